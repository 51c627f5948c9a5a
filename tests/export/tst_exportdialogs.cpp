/*
 * Drives the cycles and samples export dialogs, and the summary dialog in one test, through their
 * named widgets, with file prompts answered by a PromptScript or a responder. It checks the files
 * they write against stored expected files, the progress they report, and what a failed, stopped
 * or cancelled export leaves behind in the dialog and at the target. initTestCase creates one
 * project database in a temporary directory, and every later test shares it, writing outputs
 * beside it through out(). Some tests add sample rows or settings to that database, and these stay
 * for the tests that follow. Data functions supply rows for their test functions, and the Dialog
 * helper hides the different widget names of the two export dialogs.
 */
#include "dialogdriver.h"
#include "export/cyclesexportdialog.h"
#include "export/samplesexportdialog.h"
#include "export/summarydialog.h"
#include "exportfixture.h"

#include "store/projectdbhelper.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

using namespace dialogdriver;

namespace {

// Runs the export with the given choices; returns the written bytes.
// HELVORA_WRITE_EXPECTED=1 rewrites the expected file instead of comparing
// (after a deliberate format change; review the difference before committing).
void compareWithExpected(const QByteArray &actual, const QString &expectedName)
{
    // The directory comes from a compile-time string literal that is joined to "/" by literal
    // concatenation, so the expected files live outside the temporary directory.
    const QString expectedPath = QStringLiteral(HELVORA_EXPORT_EXPECTED_DIR "/") + expectedName;
    // Only the presence of the variable is tested, so any value, even an empty one, switches to
    // writing; in that mode the row passes whatever the export produced.
    if (qEnvironmentVariableIsSet("HELVORA_WRITE_EXPECTED")) {
        QFile f(expectedPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(actual);
        return;
    }
    // The comparison is byte for byte, so a change in line endings, quoting or separators in the
    // export fails the row.
    QCOMPARE(actual, readAll(expectedPath));
}

// One of the two dialogs, driven by the names of its widgets.
struct Dialog
{
    // Wrapping the cycles arm in unique_ptr<QDialog> gives both arms of the conditional one type.
    // The samples dialog covers plant 1, frames 0 to 83.
    explicit Dialog(bool cycles)
        : cycles(cycles), dialog(cycles ? std::unique_ptr<QDialog>(
                                              std::make_unique<CyclesExportDialog>(1, fixture::plantCycles()))
                                        : std::make_unique<SamplesExportDialog>(1, 0, 83))
    {
        // The dialog is shown so that the visibility checks after an export show whether it closed
        // or stayed open.
        dialog->show();
    }
    void choose(PromptScript &prompts, const QString &path)
    {
        // The two dialogs name their file button differently; this passes the right name for the
        // kind built.
        chooseFile(*dialog, prompts,
                   cycles ? QStringLiteral("btFileSelect") : QStringLiteral("btnSelectFile"), path);
    }
    void exportNow()
    {
        // The click runs the whole export before returning, so callers can inspect prompts and
        // files right after this call.
        button(*dialog, cycles ? QStringLiteral("btExport") : QStringLiteral("btnExport"))->click();
    }
    // After a failure the dialog stays open with its form usable again.
    void verifyOpenForAnotherTry()
    {
        // A result of 0 means the dialog was neither accepted nor closed by the failed export.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->result(), 0);
        // The grouping widget is enabled again and the progress bar is hidden again, so a second
        // export can start from the same form.
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("groupingWidget"))->isEnabled());
        QVERIFY(dialog->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
    }

    // Selects the widget names used by choose, exportNow and the constructor.
    bool cycles;
    // Owns the dialog, so it is destroyed when the test function returns.
    std::unique_ptr<QDialog> dialog;
};

QByteArray hashOf(const QString &path)
{
    // A SHA-256 of the whole file lets tests prove that the project, the video or another file was
    // left unchanged.
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

QStringList entries(const QString &dir)
{
    // Hidden and system entries are listed too, so a leftover temporary or dot file would show up.
    // Sorting by name lets the result be compared with a sorted expected list.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The one message box of a failed export; its text names the reason.
void verifyExportError(const PromptScript &prompts, QDialog *dialog, const QString &reason)
{
    // Exactly two prompts means the export asked no other question, such as whether to overwrite.
    QCOMPARE(prompts.requests.size(), 2); // the file dialog, then the error
    const Prompt::Request &r = prompts.requests.last();
    QCOMPARE(r.kind, Prompt::Kind::Critical);
    QCOMPARE(r.title, QStringLiteral("Export error"));
    // The error box must belong to the export dialog, not to some other window.
    QCOMPARE(r.parent, dialog);
    // Only a substring is required, because the reason is embedded in a longer message; on failure
    // the full text is printed.
    QVERIFY2(r.text.contains(reason), qPrintable(r.text));
}

// Callers must have added a single bool column first. true builds the cycles dialog, and the
// prefixes keep the two row names distinct.
void addDialogRows(const char *what)
{
    QTest::newRow(QByteArray("cycles: ") + what) << true;
    QTest::newRow(QByteArray("samples: ") + what) << false;
}

} // namespace

// Each slot is one Qt Test function; a function ending in _data fills the rows for the function of
// the same stem, which runs once per row.
class TestExportDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other test; all later tests depend on the project it creates.
    void initTestCase();
    void initialForms();
    void cyclesFiles_data();
    void cyclesFiles();
    void samplesFiles_data();
    void samplesFiles();
    void progressOfTwentyFiveCycles();
    void progressOfSamples();
    void unwritableTargetKeepsDialogOpen_data();
    void unwritableTargetKeepsDialogOpen();
    void fileNameRules_data();
    void fileNameRules();
    void typeSwitchBeforeChoosingKeepsPlaceholder();
    void theProjectIsNeverOffered_data();
    void theProjectIsNeverOffered();
    void cancelWritesNothing();
    void projectVideoAndSpecialFilesAreRefused_data();
    void projectVideoAndSpecialFilesAreRefused();
    void fullDiskKeepsTheTarget_data();
    void fullDiskKeepsTheTarget();
    void stopKeepsTheTarget_data();
    void stopKeepsTheTarget();
    void unreadableProjectWritesNothing_data();
    void unreadableProjectWritesNothing();

private:
    // Holds project.db and every output written through out(); it is removed with the test object.
    QTemporaryDir m_dir;
    QString out(const QString &name) const { return m_dir.filePath(name); }
};

void TestExportDialogs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The project is created as project.db here, which is why the file dialogs later offer
    // project.csv or project.xls in this directory.
    QVERIFY(fixture::createProject(m_dir.filePath(QStringLiteral("project.db"))));
}

void TestExportDialogs::initialForms()
{
    // The label is expected to count three cycles, one for each pair that fixture::plantCycles()
    // gives.
    CyclesExportDialog c(1, fixture::plantCycles());
    QCOMPARE(c.objectName(), QStringLiteral("CyclesExportDialog"));
    QCOMPARE(c.windowTitle(), QStringLiteral("Cycles export"));
    QCOMPARE(c.findChild<QLabel *>(QStringLiteral("infoLabel"))->text(),
             QStringLiteral("Cycles selected to be exported: 3"));
    // With no file chosen yet, the path label shows a placeholder and Export stays disabled.
    QCOMPARE(filePath(c), QStringLiteral("(no file)"));
    QVERIFY(!button(c, QStringLiteral("btExport"))->isEnabled());
    // The defaults are a semicolon separator and CSV output, with the progress bar hidden until an
    // export runs.
    QVERIFY(button(c, QStringLiteral("rbSepSemicolon"))->isChecked());
    QVERIFY(button(c, QStringLiteral("cbFTCSV"))->isChecked());
    QVERIFY(c.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());

    // Frames 0 to 10 of plant 1; only the form is checked here, so the range does not matter.
    SamplesExportDialog s(1, 0, 10);
    QCOMPARE(s.objectName(), QStringLiteral("SamplesExportDialog"));
    QCOMPARE(s.windowTitle(), QStringLiteral("Samples export"));
    QCOMPARE(filePath(s), QStringLiteral("(no file)"));
    QVERIFY(!button(s, QStringLiteral("btnExport"))->isEnabled());
    QVERIFY(button(s, QStringLiteral("rbSemicolon"))->isChecked());
    QVERIFY(button(s, QStringLiteral("rbCSV"))->isChecked());
    QVERIFY(s.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
}

void TestExportDialogs::cyclesFiles_data()
{
    // choices holds widget names passed to set(); as the row titles show, a leading '-' turns a
    // box off and a plain name selects it.
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    // An empty list keeps every default, so this expected file records the default format.
    QTest::newRow("semicolon, headers and every column by default") << QStringList() << "cycles.csv"
                                                                    << "cycles_semicolon.csv";
    QTest::newRow("comma without headers quotes grouped numbers")
        << QStringList{"rbSepComma", "-cbAddHeaders"} << "cycles.csv"
        << "cycles_comma_noheaders.csv";
    QTest::newRow("tab separated with headers") << QStringList{"rbSepTab"} << "cycles.csv"
                                                << "cycles_tab.csv";
    QTest::newRow("a few columns keep their order")
        << QStringList{"-cbStart", "-cbEnd", "-cbMiddle", "-cbLength", "-cbVelocity"} << "cycles.csv"
        << "cycles_some_columns.csv";
    // All ten column boxes off still writes one line per row, each of them empty.
    QTest::newRow("every column off gives empty lines")
        << QStringList{"-cbNumber", "-cbStart",    "-cbEnd",   "-cbMiddle",   "-cbPeriod",
                       "-cbLength", "-cbVelocity", "-cbRatio", "-cbRotation", "-cbHelicity"}
        << "cycles.csv"
        << "cycles_no_columns.csv";
    // An .xls name writes the spreadsheet table form rather than CSV.
    QTest::newRow("spreadsheet table with headers on one line") << QStringList() << "cycles.xls"
                                                                << "cycles.xls";
    QTest::newRow("spreadsheet table without headers") << QStringList{"-cbAddHeaders"} << "cycles.xls"
                                                       << "cycles_noheaders.xls";
}

void TestExportDialogs::cyclesFiles()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    PromptScript prompts;
    // Plant 1 with the fixture's cycles, the same input for every row, so only choices and file
    // name change the output.
    CyclesExportDialog d(1, fixture::plantCycles());
    d.show();
    chooseFile(d, prompts, QStringLiteral("btFileSelect"), out(fileName));
    set(d, choices);
    // The export runs synchronously inside the click, so the dialog has already been accepted and
    // hidden on return.
    button(d, QStringLiteral("btExport"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    // One prompt means the export finished without an error box or an overwrite question.
    QCOMPARE(prompts.requests.size(), 1); // only the file dialog
    compareWithExpected(readAll(out(fileName)), expected);
}

void TestExportDialogs::samplesFiles_data()
{
    // The frame range is passed to the dialog's constructor and limits which samples of plant 1
    // are written.
    QTest::addColumn<int>("firstFrame");
    QTest::addColumn<int>("lastFrame");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    // Frames 0 to 83 cover all of plant 1's samples, and the row title says they come out in frame
    // order.
    QTest::newRow("all samples of the plant in frame order, defaults")
        << 0 << 83 << QStringList() << "samples.csv"
        << "samples_semicolon.csv";
    QTest::newRow("comma separator quotes a grouped number")
        << 78 << 83 << QStringList{"rbComma"} << "samples.csv"
        << "samples_comma.csv";
    QTest::newRow("tab without headers, some columns")
        << 78 << 83 << QStringList{"rbTab", "-cbHeaders", "-cbRawY", "-cbDate"} << "samples.csv"
        << "samples_tab_some.csv";
    QTest::newRow("every column off gives empty lines")
        << 80 << 83
        << QStringList{"-cbNumber", "-cbRawX", "-cbRawY", "-cbFixedX", "-cbFixedY", "-cbFrameNo", "-cbDate"}
        << "samples.csv"
        << "samples_no_columns.csv";
    QTest::newRow("spreadsheet table with headers") << 78 << 83 << QStringList() << "samples.xls"
                                                    << "samples.xls";
    QTest::newRow("spreadsheet table without headers")
        << 78 << 83 << QStringList{"-cbHeaders"} << "samples.xls"
        << "samples_noheaders.xls";
    // Frames 500 to 600 hold no samples of plant 1, so only the table's opening and closing parts
    // are written.
    QTest::newRow("a range without samples leaves only the frame of the table")
        << 500 << 600 << QStringList() << "samples.xls"
        << "samples_empty.xls";
}

void TestExportDialogs::samplesFiles()
{
    QFETCH(int, firstFrame);
    QFETCH(int, lastFrame);
    QFETCH(QStringList, choices);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    PromptScript prompts;
    // Plant 1, with this row's frame range.
    SamplesExportDialog d(1, firstFrame, lastFrame);
    d.show();
    chooseFile(d, prompts, QStringLiteral("btnSelectFile"), out(fileName));
    set(d, choices);
    button(d, QStringLiteral("btnExport"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());
    // Unlike cyclesFiles, the prompt count is not checked here.
    compareWithExpected(readAll(out(fileName)), expected);
}

void TestExportDialogs::progressOfTwentyFiveCycles()
{
    PromptScript prompts;
    QList<QPair<int, int>> cycles;
    // Repeats the three fixture pairs to reach 25 cycles, enough for three progress steps.
    for (int i = 0; i < 25; ++i)
        cycles.append(fixture::plantCycles().at(i % 3));
    CyclesExportDialog d(1, cycles);
    d.show();
    chooseFile(d, prompts, QStringLiteral("btFileSelect"), out(QStringLiteral("many.csv")));
    // The spy sees every progress emission made during the synchronous export below.
    QSignalSpy spy(&d, &CyclesExportDialog::progress);
    button(d, QStringLiteral("btExport"))->click();
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values.append(args.first().toInt());
    // Steps fall every tenth cycle, at rows 0, 10 and 20; 10 * 100 / 25 gives 40 and 20 * 100 / 25
    // gives 80. No emission reaches 100.
    QCOMPARE(values, (QList<int>{0, 40, 80}));
    // The bar keeps the last value emitted, 80, not 100.
    QCOMPARE(d.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 80);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const QByteArray written = readAll(out(QStringLiteral("many.csv")));
    // 26 newlines are one header line plus 25 cycle lines, because headers are on by default.
    QCOMPARE(written.count('\n'), 26);
    // The last cycle line starts with its number, 25, followed by the default semicolon.
    QVERIFY(written.contains("\n25;"));
}

void TestExportDialogs::progressOfSamples()
{
    // 250 samples of a third plant: progress at rows 0, 100 and 200.
    QSqlDatabase::database().transaction();
    QSqlQuery q;
    // Plant 3 gets x=1, y=2 and date 0 on every row; only the frame varies.
    q.prepare(QStringLiteral("insert into samples (x, y, frame, date, plantid) values (1, 2, :f, 0, 3)"));
    for (int f = 0; f < 250; ++f) {
        // Position 0 is the :f placeholder, the only bound value.
        q.bindValue(0, f);
        QVERIFY(q.exec());
    }
    QSqlDatabase::database().commit();

    PromptScript prompts;
    // Frames 0 to 1000 include all 250 inserted frames, 0 to 249.
    SamplesExportDialog d(3, 0, 1000);
    d.show();
    chooseFile(d, prompts, QStringLiteral("btnSelectFile"), out(QStringLiteral("third.csv")));
    QSignalSpy spy(&d, &SamplesExportDialog::progress);
    button(d, QStringLiteral("btnExport"))->click();
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values.append(args.first().toInt());
    // Steps fall every hundredth sample, at rows 0, 100 and 200: 100 * 100 / 250 = 40 and 200 *
    // 100 / 250 = 80.
    QCOMPARE(values, (QList<int>{0, 40, 80}));
    // 251 lines are one header plus the 250 samples.
    QCOMPARE(readAll(out(QStringLiteral("third.csv"))).count('\n'), 251);
}

void TestExportDialogs::unwritableTargetKeepsDialogOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a directory stands where the file should go") << "directory";
    QTest::newRow("the file's directory does not exist") << "missing";
    QTest::newRow("a read-only file") << "readonly";
}

void TestExportDialogs::unwritableTargetKeepsDialogOpen()
{
    QFETCH(QString, kind);
    QString target;
    if (kind == QLatin1String("directory")) {
        target = out(QStringLiteral("taken.csv"));
        // A directory created at the target path means the file itself cannot be opened for
        // writing.
        QVERIFY(QDir().mkpath(target));
    } else if (kind == QLatin1String("missing")) {
        // The nowhere directory is never created, so the file cannot be created inside it.
        target = out(QStringLiteral("nowhere/out.xls"));
    } else {
        // The read-only case cannot fail for the superuser, so the row is skipped rather than
        // reported as a failure.
        if (geteuid() == 0)
            QSKIP("the superuser may write read-only files");
        target = out(QStringLiteral("locked.csv"));
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
        f.close();
        // Leaves only owner read permission, so opening the file for writing fails for a normal
        // user.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
    }

    // The same target is tried with both dialogs: 0 builds the cycles dialog and 1 the samples
    // dialog.
    for (int which = 0; which < 2; ++which) {
        PromptScript prompts;
        std::unique_ptr<QDialog> d;
        if (which == 0)
            d = std::make_unique<CyclesExportDialog>(1, fixture::plantCycles());
        else
            d = std::make_unique<SamplesExportDialog>(1, 0, 83);
        d->show();
        chooseFile(*d, prompts, which == 0 ? QStringLiteral("btFileSelect") : QStringLiteral("btnSelectFile"),
                   target);
        set(*d, {which == 0 ? QStringLiteral("rbSepTab") : QStringLiteral("rbTab")});
        button(*d, which == 0 ? QStringLiteral("btExport") : QStringLiteral("btnExport"))->click();

        QCOMPARE(prompts.requests.size(), 2);
        const Prompt::Request &r = prompts.requests.last();
        QCOMPARE(r.kind, Prompt::Kind::Critical);
        QCOMPARE(r.title, QStringLiteral("Export error"));
        // The message starts with the target path followed by ": ", and the system's reason comes
        // after it.
        QVERIFY2(r.text.startsWith(QStringLiteral("cannot write %1: ").arg(target)), qPrintable(r.text));
        QCOMPARE(r.parent, d.get());
        QVERIFY(d->isVisible());
        QCOMPARE(d->result(), 0);
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("groupingWidget"))->isEnabled());
        QVERIFY(d->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
        // The chosen path, the tab separator and the enabled Export button all survive the
        // failure, so the user can simply try again.
        QCOMPARE(filePath(*d), target);
        QVERIFY(button(*d, which == 0 ? QStringLiteral("rbSepTab") : QStringLiteral("rbTab"))->isChecked());
        QVERIFY(
            button(*d, which == 0 ? QStringLiteral("btExport") : QStringLiteral("btnExport"))->isEnabled());
    }
    if (kind == QLatin1String("readonly"))
        QCOMPARE(readAll(target), QByteArray("keep"));
}

void TestExportDialogs::fileNameRules_data()
{
    QTest::addColumn<bool>("cycles");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("afterChoice");
    QTest::addColumn<bool>("excelAfterChoice");
    QTest::addColumn<QString>("afterSwitch");

    // Every rule is checked once for each dialog, with names prefixed so the rows stay distinct.
    for (bool cycles : {true, false}) {
        const QByteArray which = cycles ? "cycles: " : "samples: ";
        // The chosen extension is replaced by the extension of the selected type; switching to
        // Excel then changes it to .xls.
        QTest::newRow(which + "data.txt becomes data.csv, then data.xls for Excel")
            << cycles << "/tmp/exp/data.txt"
            << "/tmp/exp/data.csv" << false << "/tmp/exp/data.xls";
        // An upper-case .CSV still counts as an extension and is written in lower case.
        QTest::newRow(which + "data.CSV becomes data.csv")
            << cycles << "/tmp/exp/data.CSV"
            << "/tmp/exp/data.csv" << false << "/tmp/exp/data.xls";
        QTest::newRow(which + "an .xls name selects Excel")
            << cycles << "/tmp/exp/sheet.xls"
            << "/tmp/exp/sheet.xls" << true << "/tmp/exp/sheet.csv";
        // The dot in v1.2 belongs to a directory, so a bare file name only gets .csv appended.
        QTest::newRow(which + "a dotted directory keeps its name")
            << cycles << "/tmp/v1.2/data"
            << "/tmp/v1.2/data.csv" << false << "/tmp/v1.2/data.xls";
        // From run.7.txt only .txt is replaced, so run.7 keeps its inner dot.
        QTest::newRow(which + "only the last extension goes")
            << cycles << "/tmp/run.7.txt"
            << "/tmp/run.7.csv" << false << "/tmp/run.7.xls";
    }
}

void TestExportDialogs::fileNameRules()
{
    QFETCH(bool, cycles);
    QFETCH(QString, chosen);
    QFETCH(QString, afterChoice);
    QFETCH(bool, excelAfterChoice);
    QFETCH(QString, afterSwitch);

    // A remembered path elsewhere is stored first, to show that the offer in the file dialog does
    // not use it.
    ProjectDBHelper::instance()->setSetting(QStringLiteral("lastPath"), QStringLiteral("/start/here.csv"));
    PromptScript prompts;
    std::unique_ptr<QDialog> d;
    if (cycles)
        d = std::make_unique<CyclesExportDialog>(1, fixture::plantCycles());
    else
        d = std::make_unique<SamplesExportDialog>(1, 0, 83);
    d->show();
    const QString select = cycles ? QStringLiteral("btFileSelect") : QStringLiteral("btnSelectFile");
    const QString csv = cycles ? QStringLiteral("cbFTCSV") : QStringLiteral("rbCSV");
    const QString excel = cycles ? QStringLiteral("cbFTExcel") : QStringLiteral("rbExcel");
    // The separator options sit in a group named differently in each dialog; they are visible only
    // for CSV.
    QWidget *separators =
        d->findChild<QWidget *>(cycles ? QStringLiteral("csvParams") : QStringLiteral("gCsvParams"));

    chooseFile(*d, prompts, select, chosen);
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompts.requests[0].title, QStringLiteral("Select output file"));
    // The project's name with the type's extension, whatever was remembered.
    QCOMPARE(prompts.requests[0].text, out(QStringLiteral("project.csv")));
    // Both output types are offered in the file dialog's filter, CSV first.
    QCOMPARE(prompts.requests[0].filter, QStringLiteral("CSV (*.csv);;Excel (*.xls)"));

    // The type is decided by the chosen extension: .xls checks Excel, anything else keeps CSV with
    // a .csv extension.
    QCOMPARE(filePath(*d), afterChoice);
    QCOMPARE(button(*d, excel)->isChecked(), excelAfterChoice);
    QCOMPARE(separators->isVisible(), !excelAfterChoice);
    // The normalized path, not the typed one, becomes the remembered lastPath.
    QCOMPARE(ProjectDBHelper::instance()->getSetting(QStringLiteral("lastPath")), afterChoice);

    // Clicking the other type swaps the file's extension and the visibility of the separators.
    button(*d, excelAfterChoice ? csv : excel)->click();
    QCOMPARE(filePath(*d), afterSwitch);
    QCOMPARE(separators->isVisible(), excelAfterChoice);
}

void TestExportDialogs::typeSwitchBeforeChoosingKeepsPlaceholder()
{
    PromptScript prompts;
    CyclesExportDialog c(1, fixture::plantCycles());
    c.show();
    // Switching to Excel with no file chosen leaves the placeholder as it is instead of giving it
    // an extension.
    button(c, QStringLiteral("cbFTExcel"))->click();
    QCOMPARE(filePath(c), QStringLiteral("(no file)"));
    QVERIFY(!c.findChild<QWidget *>(QStringLiteral("csvParams"))->isVisible());
    // A cancelled file dialog changes nothing either.
    button(c, QStringLiteral("btFileSelect"))->click();
    QCOMPARE(filePath(c), QStringLiteral("(no file)"));
    QVERIFY(!button(c, QStringLiteral("btExport"))->isEnabled());

    SamplesExportDialog s(1, 0, 83);
    s.show();
    button(s, QStringLiteral("rbExcel"))->click();
    // Switching the samples dialog to Excel and back also leaves the placeholder.
    button(s, QStringLiteral("rbCSV"))->click();
    QCOMPARE(filePath(s), QStringLiteral("(no file)"));
    QVERIFY(!button(s, QStringLiteral("btnExport"))->isEnabled());
}

void TestExportDialogs::theProjectIsNeverOffered_data()
{
    QTest::addColumn<QString>("dialog"); // cycles, samples, summary
    QTest::addColumn<bool>("excel");     // the type chosen before the file
    QTest::addColumn<QString>("offered");
    // Each of the three dialogs is tried once with each output type picked before the file.
    for (const char *dialog : {"cycles", "samples", "summary"}) {
        QTest::newRow(QByteArray(dialog) + ", CSV") << dialog << false << "project.csv";
        QTest::newRow(QByteArray(dialog) + ", Excel") << dialog << true << "project.xls";
    }
}

// The file dialog opens on the project's name with the output's extension,
// in the project's folder: taking the offer writes that file, never the
// project (which the file dialog would offer to replace). Offered again, the
// file chosen is what it shows.
void TestExportDialogs::theProjectIsNeverOffered()
{
    QFETCH(QString, dialog);
    QFETCH(bool, excel);
    QFETCH(QString, offered);
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // What the window remembers after opening the project.
    QVERIFY(!db->setSetting(QStringLiteral("lastPath"), db->databasePath()));
    // Removes an export left by an earlier row, so the directory comparison below sees exactly one
    // new file.
    QFile::remove(out(offered));
    const QStringList filesBefore = entries(m_dir.path());
    std::unique_ptr<QDialog> d;
    QString select = QStringLiteral("btFileSelect");
    QString exportButton = QStringLiteral("btExport");
    QString excelButton = QStringLiteral("cbFTExcel");
    // The summary dialog is driven with the same widget names as the cycles dialog; only the
    // samples dialog has its own.
    if (dialog == "cycles") {
        d = std::make_unique<CyclesExportDialog>(1, fixture::plantCycles());
    } else if (dialog == "samples") {
        d = std::make_unique<SamplesExportDialog>(1, 0, 83);
        select = QStringLiteral("btnSelectFile");
        exportButton = QStringLiteral("btnExport");
        excelButton = QStringLiteral("rbExcel");
    } else {
        auto summary = std::make_unique<SummaryDialog>();
        QSignalSpy ready(summary.get(), &SummaryDialog::summaryReady);
        // The summary dialog's data must be ready before its file button is used; the wait allows
        // up to 120 seconds.
        QVERIFY(ready.wait(120000));
        d = std::move(summary);
    }
    d->show();
    if (excel)
        button(*d, excelButton)->click();
    PromptScript prompts;
    // The person takes what the file dialog offers.
    Prompt::setResponder([&prompts](const Prompt::Request &r) {
        prompts.requests.append(r);
        Prompt::Answer a;
        a.path = r.text;
        return a;
    });
    button(*d, select)->click();
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompts.requests[0].text, out(offered));
    QCOMPARE(filePath(*d), out(offered));
    // Offered again: the file chosen.
    button(*d, select)->click();
    QCOMPARE(prompts.requests.size(), 2);
    QCOMPARE(prompts.requests[1].text, out(offered));

    button(*d, exportButton)->click();
    // Still two prompts: the export asked nothing more, not even about replacing a file.
    QCOMPARE(prompts.requests.size(), 2);
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // One new file, the export; the project is still a database.
    QStringList expected = filesBefore;
    expected.append(offered);
    expected.sort();
    QCOMPARE(entries(m_dir.path()), expected);
    // The first 16 bytes of a SQLite database are its header string including the trailing NUL;
    // the explicit length keeps that NUL in the compared bytes.
    QVERIFY(readAll(db->databasePath()).startsWith(QByteArray("SQLite format 3\0", 16)));
    // Removed so that the next row starts without this export.
    QFile::remove(out(offered));
}

void TestExportDialogs::cancelWritesNothing()
{
    PromptScript prompts;
    CyclesExportDialog d(1, fixture::plantCycles());
    d.show();
    chooseFile(d, prompts, QStringLiteral("btFileSelect"), out(QStringLiteral("cancelled.csv")));
    // Cancel after a file is chosen rejects the dialog, and the chosen file is never created.
    button(d, QStringLiteral("btCancel"))->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(out(QStringLiteral("cancelled.csv"))));
}

void TestExportDialogs::projectVideoAndSpecialFilesAreRefused_data()
{
    QTest::addColumn<bool>("cycles");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // Names and reasons are paired by index; each reason only has to appear in the error text.
    const QStringList names{"project-link.csv", "project-hard.csv", "video-link.xls", "pipe.csv",
                            "other-project.csv"};
    // The first three names lead back to the project or the video, so the refusal names an input.
    const QStringList reasons{"input", "input", "input", "not a regular file", "SQLite database"};
    for (int i = 0; i < names.size(); ++i) {
        // Each of the five names runs once for each dialog, ten rows in all.
        for (bool cycles : {true, false})
            QTest::newRow(qPrintable((cycles ? "cycles: " : "samples: ") + names[i]))
                << cycles << names[i] << reasons[i];
    }
}

void TestExportDialogs::projectVideoAndSpecialFilesAreRefused()
{
    QFETCH(bool, cycles);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString project = db->databasePath();
    const QString video = out(QStringLiteral("video.avi"));
    // The shared files are created by the first row only; later rows find the video and reuse
    // them.
    if (!QFile::exists(video)) {
        QFile f(video);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("a video");
        f.close();
        QVERIFY(QFile::link(project, out(QStringLiteral("project-link.csv"))));
        // POSIX link() makes a hard link, which Qt offers no call for; the other name is then the
        // project's own file, not a link.
        QCOMPARE(::link(QFile::encodeName(project).constData(),
                        QFile::encodeName(out(QStringLiteral("project-hard.csv"))).constData()),
                 0);
        QVERIFY(QFile::link(video, out(QStringLiteral("video-link.xls"))));
        // A named pipe with mode 0600, so it is not a regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(out(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
        // Another project, named like an export.
        QVERIFY(QFile::copy(project, out(QStringLiteral("other-project.csv"))));
    }
    // Storing the video's path in the project lets the export recognise a link to the video as an
    // input.
    db->setSetting(QStringLiteral("videoPath"), video);
    const QByteArray otherBefore = hashOf(out(QStringLiteral("other-project.csv")));

    PromptScript prompts;
    Dialog d(cycles);
    d.choose(prompts, out(name));
    // Choosing the file stores it in the project; from here on nothing may change.
    const QByteArray projectBefore = hashOf(project);
    const QByteArray videoBefore = hashOf(video);
    d.exportNow();
    verifyExportError(prompts, d.dialog.get(), reason);
    d.verifyOpenForAnotherTry();
    QCOMPARE(hashOf(project), projectBefore);
    QCOMPARE(hashOf(video), videoBefore);
    // Beyond the hashes, the pipe must still be a FIFO and the symlink still a link; lstat does
    // not follow the link.
    QCOMPARE(hashOf(out(QStringLiteral("other-project.csv"))), otherBefore);
    struct stat pipe;
    QCOMPARE(::lstat(QFile::encodeName(out(QStringLiteral("pipe.csv"))).constData(), &pipe), 0);
    QVERIFY(S_ISFIFO(pipe.st_mode));
    QVERIFY(QFileInfo(out(QStringLiteral("project-link.csv"))).isSymLink());
}

void TestExportDialogs::stopKeepsTheTarget_data()
{
    QTest::addColumn<bool>("cycles");
    addDialogRows("stopped after the first step");
}

void TestExportDialogs::stopKeepsTheTarget()
{
    QFETCH(bool, cycles);
    // Long enough for a second step: 25 cycles (every tenth), or 250 samples
    // of a fourth plant (every hundredth).
    QList<QPair<int, int>> manyCycles;
    for (int i = 0; i < 25; ++i)
        manyCycles.append(fixture::plantCycles().at(i % 3));
    if (!cycles) {
        QSqlQuery q;
        // Removes any existing rows of plant 4 so that it holds exactly 250 samples.
        QVERIFY(q.exec(QStringLiteral("delete from samples where plantid=4")));
        QVERIFY(q.prepare(
            QStringLiteral("insert into samples (x, y, frame, date, plantid) values (1, 2, ?, 0, 4)")));
        for (int f = 0; f < 250; ++f) {
            q.addBindValue(f);
            QVERIFY(q.exec());
        }
    }
    // A private directory, so the listing after the stop can show that no partial or temporary
    // file is left.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("earlier.csv"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("earlier export\n");
    f.close();

    PromptScript prompts;
    std::unique_ptr<QDialog> d;
    if (cycles)
        d = std::make_unique<CyclesExportDialog>(1, manyCycles);
    else
        d = std::make_unique<SamplesExportDialog>(4, 0, 1000);
    d->show();
    chooseFile(*d, prompts, cycles ? QStringLiteral("btFileSelect") : QStringLiteral("btnSelectFile"),
               target);

    // At the first step the progress covers every window; Stop is clicked
    // there and seen before the next step.
    QList<int> steps;
    bool modal = false;
    // Records every percentage emitted. At the first step only, if the active modal widget is the
    // one named busyProgress, it notes whether that window is visible and application-modal and
    // queues a click on its Stop button.
    const auto onProgress = [&](int percent) {
        steps.append(percent);
        QWidget *busy = QApplication::activeModalWidget();
        if (steps.size() > 1 || !busy || busy->objectName() != QLatin1String("busyProgress"))
            return;
        modal = busy->isVisible() && busy->windowModality() == Qt::ApplicationModal;
        // The queued click is delivered later from the event loop, not inside the signal emission,
        // so Stop is seen before the second step.
        QMetaObject::invokeMethod(busy->findChild<QPushButton *>(QStringLiteral("btnStop")),
                                  &QAbstractButton::click, Qt::QueuedConnection);
    };
    // Both dialogs derive from ExportDialog, so one connection to its progress signal serves
    // either row.
    connect(static_cast<ExportDialog *>(d.get()), &ExportDialog::progress, this, onProgress);
    button(*d, cycles ? QStringLiteral("btExport") : QStringLiteral("btnExport"))->click();

    QVERIFY(modal);
    // Only step 0 was reported, so the stop ended the export before the second step.
    QCOMPARE(steps, QList<int>{0});
    // The stopped export left the earlier contents and no other file in the directory.
    QCOMPARE(readAll(target), QByteArray("earlier export\n"));
    QCOMPARE(entries(dir.path()), QStringList{"earlier.csv"});
    QCOMPARE(prompts.requests.size(), 1); // no error box
    // The busy window is gone once the export has stopped.
    QVERIFY(!QApplication::activeModalWidget());
    // The dialog stays open for another try.
    QVERIFY(d->isVisible());
    QCOMPARE(d->result(), 0);
    QVERIFY(d->findChild<QWidget *>(QStringLiteral("groupingWidget"))->isEnabled());
    QVERIFY(d->findChild<QProgressBar *>(QStringLiteral("progressBar"))->isHidden());
}

void TestExportDialogs::fullDiskKeepsTheTarget_data()
{
    QTest::addColumn<bool>("cycles");
    addDialogRows("an export beyond the file size limit");
}

void TestExportDialogs::fullDiskKeepsTheTarget()
{
    QFETCH(bool, cycles);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("kept.csv"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();

    PromptScript prompts;
    Dialog d(cycles);
    d.choose(prompts, target);
    {
        // The export is larger than 256 bytes: writing it fails as on a full
        // disk (the signal is ignored, so the write reports EFBIG).
        struct rlimit saved;
        // The current limits are saved so they can be restored right after the export.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, exceeding the limit does not end the process; the write fails with
        // EFBIG instead.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered to 256 bytes, so it can be raised back to the saved
        // value.
        small.rlim_cur = 256;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        d.exportNow();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // "File too large" is the system's message for EFBIG.
    verifyExportError(prompts, d.dialog.get(), QStringLiteral("File too large"));
    d.verifyOpenForAnotherTry();
    QCOMPARE(readAll(target), QByteArray("keep"));
    // The failed write did not replace or truncate the target and left no partial file beside it.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("kept.csv")});
}

void TestExportDialogs::unreadableProjectWritesNothing_data()
{
    QTest::addColumn<bool>("cycles");
    addDialogRows("the samples table is gone");
}

void TestExportDialogs::unreadableProjectWritesNothing()
{
    QFETCH(bool, cycles);
    const QString target = out(QStringLiteral("unread.csv"));
    // Removes the target first so the final existence check shows that this export wrote nothing.
    QFile::remove(target);
    PromptScript prompts;
    Dialog d(cycles);
    d.choose(prompts, target);
    QSqlQuery q;
    // Renaming the table makes the export's query fail; both dialogs are expected to report the
    // missing samples table.
    QVERIFY(q.exec(QStringLiteral("alter table samples rename to samples_away")));
    d.exportNow();
    // The table gets its name back before the checks, so the tests that follow still find it.
    QVERIFY(q.exec(QStringLiteral("alter table samples_away rename to samples")));
    verifyExportError(prompts, d.dialog.get(), QStringLiteral("no such table: samples"));
    d.verifyOpenForAnotherTry();
    QVERIFY(!QFile::exists(target));
}

// Builds the application object and runs every private slot of the class, using the _data rows
// where present.
QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
