/*
 * Checks that the command-line exporter writes byte for byte what the export dialogs write for the
 * same choices, and that it reports failures, help and notes as the tests expect. initTestCase
 * builds one fixture project in a temporary directory. The dialog tests open a dialog on that
 * project, set the same options by widget name and export; then they run the command on the
 * project file and compare the two files, and for most rows also a stored expected file. Tests
 * that need a changed project copy m_db once into another file and change the copy, and the last
 * test builds its own project and reopens m_db when it is done.
 */
#include "clirun.h"
#include "dialogdriver.h"
#include "export/cyclesexportdialog.h"
#include "export/samplesexportdialog.h"
#include "exportfixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace dialogdriver;

using FramePairs = QList<QPair<int, int>>;

// Slots ending in _data supply rows to the slot of the same name, which runs once per row. The
// temporary directory and the project in it last for the whole test case, so a file written by one
// row or slot is still there for the next.
class TestExportCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void plantsList();
    void cyclesSameAsDialog_data();
    void cyclesSameAsDialog();
    void samplesSameAsDialog_data();
    void samplesSameAsDialog();
    void cycleRatesFollowTheExactDuration_data();
    void cycleRatesFollowTheExactDuration();
    void systemLocaleOfTheCommand();
    void failuresAreOneLine_data();
    void failuresAreOneLine();
    void everyCommandHasHelp();
    void unreadableProjectWritesNothing_data();
    void unreadableProjectWritesNothing();
    void cyclesWithoutSamplesAreTold_data();
    void cyclesWithoutSamplesAreTold();

private:
    // Removed with everything in it when the test object is destroyed; every output file below is
    // created inside it.
    QTemporaryDir m_dir;
    // Path of the fixture project; createProject also leaves it open as the program's connection,
    // which is what the dialogs read.
    QString m_db;
    QString out(const QString &name) const { return m_dir.filePath(name); }
};

void TestExportCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Stops the test case before any project is built unless this environment variable is set and
    // not empty.
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
    m_db = m_dir.filePath(QStringLiteral("cli.db"));
    // createProject returns false when the open or an insert fails.
    QVERIFY(fixture::createProject(m_db));
    // A directory that has an output file's name, so the failure row that writes to taken.csv
    // finds a directory where a file would go.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("taken.csv")));
}

void TestExportCli::plantsList()
{
    const CliRun r = runCli({QStringLiteral("plants"), m_db});
    QCOMPARE(r.exitCode, 0);
    // Plant 1 has one sample for each frame 0..83, which gives 84, and three cycles. Plant 2 has a
    // sample every fourth frame from 0 to 80, which gives 21, and one cycle. The columns are
    // tab-separated, with a header line.
    QCOMPARE(r.out, QByteArray("id\tname\tsamples\tcycles\n1\tPlant 1\t84\t3\n2\tOther\t21\t1\n"));
    QCOMPARE(r.err, QByteArray());
}

void TestExportCli::cyclesSameAsDialog_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("dialogFile");
    // The FramePairs alias is used because the comma in QList<QPair<int, int>> would split the
    // arguments of the QFETCH macro.
    QTest::addColumn<FramePairs>("pairs");
    QTest::addColumn<QStringList>("cliArgs");
    // An empty expected name means the row has no stored file; the slot then checks how the
    // records are numbered instead.
    QTest::addColumn<QString>("expected");

    // plantCycles gives (0, 40), (40, 80) and (80, 83), the pairs the dialog gets when every cycle
    // is exported.
    const FramePairs all = fixture::plantCycles();
    QTest::newRow("defaults: semicolon, headers, every cycle")
        << QStringList() << "d.csv" << all << QStringList{"--plant", "1"} << "cycles_semicolon.csv";
    // The dialog takes the plant as an id, while the command names it here by its exact name; both
    // must give the same bytes.
    QTest::newRow("plant by name, comma, no headers")
        << QStringList{"rbSepComma", "-cbAddHeaders"} << "d.csv" << all
        << QStringList{"--plant", "Plant 1", "--sep", "comma", "--no-headers"}
        << "cycles_comma_noheaders.csv";
    QTest::newRow("tab separated") << QStringList{"rbSepTab"} << "d.csv" << all
                                   << QStringList{"--plant", "1", "--sep", "tab"} << "cycles_tab.csv";
    // Unticking five of the ten cycle boxes leaves five columns. The command lists those five in
    // its own order and by their names, so the equal file shows that the list's order does not
    // change the written order.
    QTest::newRow("some columns by their dialog names")
        << QStringList{"-cbStart", "-cbEnd", "-cbMiddle", "-cbLength", "-cbVelocity"} << "d.csv" << all
        << QStringList{"--plant", "1", "--columns", "direction,cycle number,period,shape,angle"}
        << "cycles_some_columns.csv";
    // Every box unticked on the dialog side, and an empty --columns value on the command side: an
    // empty list must mean no columns at all.
    QTest::newRow("no columns at all")
        << QStringList{"-cbNumber", "-cbStart",    "-cbEnd",   "-cbMiddle",   "-cbPeriod",
                       "-cbLength", "-cbVelocity", "-cbRatio", "-cbRotation", "-cbHelicity"}
        << "d.csv" << all << QStringList{"--plant", "1", "--columns", ""} << "cycles_no_columns.csv";
    // The .xls extension alone chooses the spreadsheet table on both sides.
    QTest::newRow("spreadsheet table from the extension")
        << QStringList() << "d.xls" << all << QStringList{"--plant", "1"} << "cycles.xls";
    QTest::newRow("spreadsheet table by --type, no headers")
        << QStringList{"-cbAddHeaders"} << "d.xls" << all
        << QStringList{"--plant", "1", "--type", "excel", "--no-headers"} << "cycles_noheaders.xls";
    // Cycles 2 and 3 are the pairs (40, 80) and (80, 83). The check in the slot expects their
    // records to be numbered 1 and 2 in the file.
    QTest::newRow("chosen cycles are numbered from 1 in the file")
        << QStringList() << "d.csv" << FramePairs{{40, 80}, {80, 83}}
        << QStringList{"--plant", "1", "--cycles", "2,3"} << QString();
    QTest::newRow("a range of cycles") << QStringList() << "d.csv" << FramePairs{{0, 40}, {40, 80}}
                                       << QStringList{"--plant", "1", "--cycles", "1-2"} << QString();
}

void TestExportCli::cyclesSameAsDialog()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, dialogFile);
    QFETCH(FramePairs, pairs);
    QFETCH(QStringList, cliArgs);
    QFETCH(QString, expected);

    PromptScript prompts;
    // The dialog takes the plant id and the frame pairs to export; the command reaches the same
    // cycles through --cycles.
    CyclesExportDialog d(1, pairs);
    d.show();
    // chooseFile queues the path before the click, so the file dialog that the click opens is
    // answered from prompts.
    chooseFile(d, prompts, QStringLiteral("btFileSelect"), out(dialogFile));
    set(d, choices);
    button(d, QStringLiteral("btExport"))->click();
    // Checked here so that a row whose dialog was not accepted fails at this point, before any
    // byte comparison.
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // readAll returns a '<missing ...>' text instead of failing, so a file that was never written
    // still shows up as a difference in the comparisons below.
    const QByteArray fromDialog = readAll(out(dialogFile));

    // With --type the command must not need the extension.
    const QString cliFile =
        out(cliArgs.contains(QStringLiteral("--type")) ? QStringLiteral("c.out")
                                                       : QStringLiteral("c") + dialogFile.mid(1));
    // For example "d.csv" gives c.csv. A row with --type writes c.out instead, an extension that
    // names no type, so the type can only come from the option.
    const CliRun r =
        runCli(QStringList{QStringLiteral("export-cycles"), m_db, QStringLiteral("-o"), cliFile} + cliArgs);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    // The dialog's bytes are the reference; a difference fails here before the stored file is
    // read.
    QCOMPARE(readAll(cliFile), fromDialog);
    // Rows without a stored file, for --cycles 2,3 and for 1-2 alike, must give two records
    // numbered 1 and 2 and no third, as the default semicolon separator writes them.
    if (!expected.isEmpty())
        QCOMPARE(fromDialog, readAll(QStringLiteral(HELVORA_EXPORT_EXPECTED_DIR "/") + expected));
    else
        QVERIFY(fromDialog.contains("\n1;") && fromDialog.contains("\n2;") && !fromDialog.contains("\n3;"));
}

void TestExportCli::samplesSameAsDialog_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QString>("dialogFile");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("cliArgs");
    QTest::addColumn<QString>("expected");

    // The dialog gets frames 0..83 here but the command gets only the plant name, so the command's
    // default range must cover every sample of plant 1.
    QTest::newRow("every sample of the plant by default")
        << QStringList() << "d.csv" << 0 << 83 << QStringList{"--plant", "Plant 1"}
        << "samples_semicolon.csv";
    QTest::newRow("a frame range with the comma separator")
        << QStringList{"rbComma"} << "d.csv" << 78 << 83
        << QStringList{"--plant", "1", "--from-frame", "78", "--to-frame", "83", "--sep", "comma"}
        << "samples_comma.csv";
    // The command gets no --to-frame, so matching the dialog's 78..83 requires the range to run on
    // to the last sample, 83. The column names are given in mixed letter case.
    QTest::newRow("tab, no headers, some columns")
        << QStringList{"rbTab", "-cbHeaders", "-cbRawY", "-cbDate"} << "d.csv" << 78 << 83
        << QStringList{"--plant",      "1",         "--from-frame",
                       "78",           "--sep",     "tab",
                       "--no-headers", "--columns", "sample number,Raw X,fixed x,Fixed Y,frame number"}
        << "samples_tab_some.csv";
    QTest::newRow("spreadsheet table")
        << QStringList() << "d.xls" << 78 << 83
        << QStringList{"--plant", "1", "--from-frame", "78", "--to-frame", "83"} << "samples.xls";
    // No sample lies in frames 500..600; the file must still be written and match a stored empty
    // table.
    QTest::newRow("a range without samples")
        << QStringList() << "d.xls" << 500 << 600
        << QStringList{"--plant", "1", "--from-frame", "500", "--to-frame", "600"} << "samples_empty.xls";
}

void TestExportCli::samplesSameAsDialog()
{
    QFETCH(QStringList, choices);
    QFETCH(QString, dialogFile);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, cliArgs);
    QFETCH(QString, expected);

    PromptScript prompts;
    // The dialog takes the plant id and the first and last frame.
    SamplesExportDialog d(1, first, last);
    d.show();
    chooseFile(d, prompts, QStringLiteral("btnSelectFile"), out(dialogFile));
    set(d, choices);
    button(d, QStringLiteral("btnExport"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const QByteArray fromDialog = readAll(out(dialogFile));

    // These rows choose the type by extension only, so the command's file keeps the dialog's
    // extension: d.xls gives c.xls.
    const QString cliFile = out(QStringLiteral("c") + dialogFile.mid(1));
    const CliRun r =
        runCli(QStringList{QStringLiteral("export-samples"), m_db, QStringLiteral("-o"), cliFile} + cliArgs);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(readAll(cliFile), fromDialog);
    QCOMPARE(fromDialog, readAll(QStringLiteral(HELVORA_EXPORT_EXPECTED_DIR "/") + expected));
}

void TestExportCli::cycleRatesFollowTheExactDuration_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("text") << "rates.csv";
    QTest::newRow("spreadsheet table") << "rates.xls";
}

void TestExportCli::cycleRatesFollowTheExactDuration()
{
    QFETCH(QString, file);
    // A copy of the project with one more cycle at frame 81 and the samples
    // of frames 81 to 83 all taken 1 min 59 s after frame 80: cycle 3 (80..81)
    // lasts 119 s, cycle 4 (81..83) no time at all.
    const QString timed = out(QStringLiteral("timed.db"));
    // kBase + 60 * 80 is frame 80's own time, so adding 119 places every later sample of plant 1
    // 119 s after it.
    const qint64 at81 = fixture::kBase + 60 * 80 + 119;
    // Both data rows use this copy; only the first run creates it, and the second finds it.
    if (!QFile::exists(timed)) {
        QVERIFY(QFile::copy(m_db, timed));
        {
            // A connection with its own name, so the program's default connection on m_db is left
            // as it is.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("timer"));
            db.setDatabaseName(timed);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(
                QStringLiteral("update samples set date = %1 where plantid = 1 and frame > 80").arg(at81)));
            QVERIFY(q.exec(QStringLiteral("insert into cycles (plantid, frame) values (1, 81)")));
        }
        // The inner block destroys db and q first; removing a connection that a QSqlDatabase or
        // query object still holds would leave it in use.
        QSqlDatabase::removeDatabase(QStringLiteral("timer"));
    }
    // In the timed project, cycles 3 and 4 are (80, 81) and (81, 83); only period, length and rate
    // are written.
    const CliRun r = runCli({QStringLiteral("export-cycles"), timed, QStringLiteral("--plant"),
                             QStringLiteral("1"), QStringLiteral("--cycles"), QStringLiteral("3-4"),
                             QStringLiteral("--columns"), QStringLiteral("period,length,rate"),
                             QStringLiteral("--no-headers"), QStringLiteral("-o"), out(file)});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);

    // None of frames 80..83 has both corrected values: lengths run on x, y.
    const QVector<fixture::Sample> s = fixture::plantSamples();
    // The index into plantSamples equals the frame number, since frames 0..83 are appended in
    // order; step is the straight distance between the raw positions of two frames.
    const auto step = [&s](int a, int b) { return std::hypot(s[b].x - s[a].x, s[b].y - s[a].y); };
    const double length3 = step(80, 81);
    const double length4 = step(81, 82) + step(82, 83);
    const QLocale locale = QLocale::system();
    const auto text = [&locale](double v) { return locale.toString(v, 'g', 6).toLatin1(); };
    // The period is written in whole minutes, so 119 s gives 1, while the rate divides by the
    // exact 119/60 minutes. Cycle 4 has period 0 and an empty rate cell.
    const QByteArray expected =
        file.endsWith(QLatin1String(".xls"))
            ? "<table><tr><td>1</td><td>" + text(length3) + "</td><td>" + text(length3 / (119.0 / 60.0)) +
                  "</td></tr><tr><td>0</td><td>" + text(length4) + "</td><td></td></tr></table>"
            : "1;" + text(length3) + ";" + text(length3 / (119.0 / 60.0)) + "\n0;" + text(length4) + ";\n";
    QCOMPARE(readAll(out(file)), expected);
}

void TestExportCli::systemLocaleOfTheCommand()
{
    const QString file = out(QStringLiteral("german.csv"));
    // LC_ALL is set only for the command. Frame 81's raw x and y are 1234.5 and 12.5.
    const CliRun r =
        runCli({QStringLiteral("export-samples"), m_db, QStringLiteral("--plant"), QStringLiteral("1"),
                QStringLiteral("--from-frame"), QStringLiteral("81"), QStringLiteral("--to-frame"),
                QStringLiteral("81"), QStringLiteral("--columns"), QStringLiteral("raw X,raw Y"),
                QStringLiteral("--no-headers"), QStringLiteral("--sep"), QStringLiteral("comma"),
                QStringLiteral("-o"), file},
               CliOptions::withVariable(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8")));
    QCOMPARE(r.exitCode, 0);
    // The German locale turns them into 1.234,5 and 12,5, and each is quoted because its decimal
    // comma is also the separator.
    QCOMPARE(readAll(file), QByteArray("\"1.234,5\",\"12,5\"\n"));
}

void TestExportCli::failuresAreOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("fragment");
    // @DB, @OUT and @DIR mark paths that are known only when the slot runs, and the slot replaces
    // them.
    QTest::newRow("an unknown plant")
        << QStringList{"export-cycles", "@DB", "--plant", "Sunflower", "-o", "@OUT"} << "Sunflower";
    QTest::newRow("an unknown plant id for samples")
        << QStringList{"export-samples", "@DB", "--plant", "99", "-o", "@OUT"} << "99";
    // Plant 1 has three cycles, so 4 is out of range even though 1 is valid.
    QTest::newRow("a cycle number beyond the plant's cycles")
        << QStringList{"export-cycles", "@DB", "--plant", "1", "--cycles", "1,4", "-o", "@OUT"} << "4";
    QTest::newRow("cycle number zero")
        << QStringList{"export-cycles", "@DB", "--plant", "1", "--cycles", "0", "-o", "@OUT"} << "0";
    QTest::newRow("an unwritable output")
        << QStringList{"export-cycles", "@DB", "--plant", "1", "-o", "@DIR/missing/out.csv"} << "missing";
    QTest::newRow("an output where a directory stands")
        << QStringList{"export-samples", "@DB", "--plant", "1", "-o", "@DIR/taken.csv"} << "taken.csv";
    // The slot later checks that trying to open none.db did not create it.
    QTest::newRow("a missing project file") << QStringList{"plants", "@DIR/none.db"} << "none.db";
    QTest::newRow("an unknown column")
        << QStringList{"export-samples", "@DB", "--plant", "1", "--columns", "colour", "-o", "@OUT"}
        << "colour";
    // .txt names no file type, so the message must point to the --type option.
    QTest::newRow("a file type the extension does not tell")
        << QStringList{"export-samples", "@DB", "--plant", "1", "-o", "@DIR/out.txt"} << "--type";
}

void TestExportCli::failuresAreOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, fragment);
    // Every row names this same output file, so a row that created it before failing would leave
    // it behind for the check below.
    const QString output = out(QStringLiteral("never.csv"));
    for (QString &a : args) {
        a.replace(QStringLiteral("@DB"), m_db);
        a.replace(QStringLiteral("@OUT"), output);
        a.replace(QStringLiteral("@DIR"), m_dir.path());
    }
    const CliRun r = runCli(args);
    QVERIFY(r.exitCode != 0);
    // Exactly one line on stderr, with the tool's prefix and a fragment that names the bad input.
    QCOMPARE(r.err.count('\n'), 1);
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.contains(fragment.toUtf8()), r.err.constData());
    QVERIFY(!QFile::exists(output));
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.db"))));
}

void TestExportCli::everyCommandHasHelp()
{
    // For each of the three commands, --help must exit with 0 and print its usage on stdout.
    for (const char *command : {"plants", "export-cycles", "export-samples"}) {
        const CliRun r = runCli({QString::fromLatin1(command), QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("Usage:"));
    }
}

void TestExportCli::unreadableProjectWritesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("cycles") << "export-cycles";
    QTest::newRow("samples") << "export-samples";
}

void TestExportCli::unreadableProjectWritesNothing()
{
    QFETCH(QString, command);
    // A copy of the project whose samples table is gone.
    const QString broken = out(QStringLiteral("broken.db"));
    // Made once and shared by both rows.
    if (!QFile::exists(broken)) {
        QVERIFY(QFile::copy(m_db, broken));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
            db.setDatabaseName(broken);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // After the rename the file is still a database that opens, but it has no samples
            // table.
            QVERIFY(q.exec(QStringLiteral("alter table samples rename to samples_away")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
    }
    // Written with known content before each run; the failing command must leave it exactly as it
    // was.
    const QString target = out(QStringLiteral("kept.csv"));
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    const CliRun r = runCli(
        {command, broken, QStringLiteral("--plant"), QStringLiteral("1"), QStringLiteral("-o"), target});
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
    // Opening refuses it already; the dialog test covers a query that fails
    // on a project that is open.
    QVERIFY2(r.err.contains("Table \"samples\" is missing"), r.err.constData());
    QCOMPARE(readAll(target), QByteArray("keep"));
}

// A cycle whose samples were deleted after it was marked: the dialog and the
// command write the same empty cells, never a date of 1970, and both say so.
void TestExportCli::cyclesWithoutSamplesAreTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("delimited text") << "emptied.csv";
    QTest::newRow("a spreadsheet table") << "emptied.xls";
}

void TestExportCli::cyclesWithoutSamplesAreTold()
{
    QFETCH(QString, file);
    const QString emptied = out(QStringLiteral("emptied.db"));
    // createProject also points the program's connection at this new file, which the dialog then
    // reads.
    QVERIFY(fixture::createProject(emptied));
    // open returns false on success, as the check in createProject shows. The guard points the
    // connection back at m_db however the slot ends.
    const auto reopen = qScopeGuard([this] { QVERIFY(!ProjectDBHelper::instance()->open(m_db, false)); });
    QSqlQuery q;
    // Cycle 2 spans frames 40..80, so all its samples go, together with the end sample of cycle 1
    // and the start sample of cycle 3.
    QVERIFY(q.exec(QStringLiteral("delete from samples where plantid = 1 and frame between 40 and 80")));

    PromptScript prompts;
    CyclesExportDialog d(1, fixture::plantCycles());
    d.show();
    chooseFile(d, prompts, QStringLiteral("btFileSelect"), out(file));
    button(d, QStringLiteral("btExport"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Two prompts are recorded; the last must be a warning whose text ends with the number of the
    // emptied cycle.
    QCOMPARE(prompts.requests.size(), 2);
    QCOMPARE(prompts.requests.last().kind, Prompt::Kind::Warning);
    QVERIFY2(prompts.requests.last().text.endsWith(QLatin1String("empty cells: 2.")),
             qPrintable(prompts.requests.last().text));
    const QByteArray fromDialog = readAll(out(file));
    // Cycle 2's shape and angle cells each say "no samples", hence the count of 2, and its date
    // cells must stay empty instead of showing the epoch.
    QVERIFY2(!fromDialog.contains("1970") && fromDialog.count("no samples") == 2, fromDialog.constData());

    const QString cliFile = out(QStringLiteral("cli-") + file);
    const CliRun r = runCli({QStringLiteral("export-cycles"), emptied, QStringLiteral("--plant"),
                             QStringLiteral("1"), QStringLiteral("-o"), cliFile});
    QCOMPARE(r.exitCode, 0);
    // The command reports the same cycle as a note on stderr and still exits with 0.
    QCOMPARE(r.err, QByteArray("helvora-cli: note: cycle 2 has no samples (they were deleted): written with "
                               "empty cells\n"));
    // The command's file equals the dialog's, empty cells included.
    QCOMPARE(readAll(cliFile), fromDialog);
}

// QTEST_MAIN creates the application object before the slots run; the dialogs need it.
QTEST_MAIN(TestExportCli)
#include "tst_exportcli.moc"
