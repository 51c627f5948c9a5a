// The "dump frame" button of the Cycles tab, driven as a person would, with
// the dialogs answered by the test.

#include "clirun.h"
#include "cycles/cyclestab.h"
#include "cycles/xyplot.h"
#include "dumpproject.h"
#include "plot/framedump.h"
#include "promptscript.h"
#include "recorderprobe.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Only plain files matching *.svg are listed, sorted by name, so the result can be compared with
// literal lists such as 00002.svg, 00003.svg.
QStringList svgFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
}

// The files of a folder, less what the open project keeps beside it (its
// write-ahead log and lock file, as in the window).
QStringList entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // removeAll does nothing when a companion is absent, so the list is the same whether or not
    // the session has created them yet.
    for (const char *companion : {"dump.db-wal", "dump.db-shm", "dump.db.lock"})
        names.removeAll(QString::fromLatin1(companion));
    return names;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so the later endsWith and contains checks
    // fail instead of the helper stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is a Qt Test case, and init and cleanup wrap every case and every data row, so
// the fields below are rebuilt for each run.
class TestDumpTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noSelectionWritesNothing();
    void oneCycleWritesOneSvg_data();
    void oneCycleWritesOneSvg();
    void thePictureShowsTheFitAsTheTabDoes_data();
    void thePictureShowsTheFitAsTheTabDoes();
    void severalCyclesWriteNumberedSvgs();
    void severalCyclesWriteAVideo();
    void stopDuringTheFirstPicture_data();
    void stopDuringTheFirstPicture();
    void cancelledDialogWritesNothing_data();
    void cancelledDialogWritesNothing();
    void unwritableVideoIsReported();
    void buttonAndCliWriteTheSamePictures_data();
    void buttonAndCliWriteTheSamePictures();

private:
    void selectCycles(int first, int last);
    void setExportAsVideo(bool video);
    // The tests read their results right after this call, which presumes the dump, its prompts and
    // its progress have all finished when the click returns.
    void clickDump() { tab->findChild<QPushButton *>(QStringLiteral("btnDumpFrame"))->click(); }
    // The remembered path is stored in the project's settings, and several cases check it even
    // when nothing is saved.
    QString setting() const { return ProjectDBHelper::instance()->getSetting(QStringLiteral("lastPath")); }

    // Owns the temporary folder that holds the project and every output; cleanup resets it last,
    // so the outputs go with it.
    std::unique_ptr<QTemporaryDir> dir;
    QString project;
    std::unique_ptr<ProjectSession> session;
    // The plants table's model is not owned here; it is kept only to pick the first plant in init.
    QAbstractItemModel *plants = nullptr; // the tab's
    std::unique_ptr<CyclesTab> tab;       // after the models: goes first
    // Looked up once per init by object name; selectCycles and the selection checks go through it.
    QTableView *cyclesTable = nullptr;

    // What the tab told the main window, and the tab's state at each message.
    QStringList messages;
    // Kept parallel to messages, with one entry per statusMessage saying whether the tab was
    // enabled at that moment.
    QList<bool> enabledAtMessage;
    // Whether the modal progress covered every window at each message.
    QList<bool> progressAtMessage;
};

// Builds a fresh project file, opens it for editing, shows a tab bound to that session and makes
// the first plant current. It then starts recording every status message. Because init runs before
// each case and each data row, no case sees another's files, selection or options.
void TestDumpTab::init()
{
    dir = std::make_unique<QTemporaryDir>();
    project = dir->filePath(QStringLiteral("dump.db"));
    // A false or empty return counts as success here, as the negated check shows; the same
    // convention holds for open and openProject below.
    QVERIFY(!dumpproject::write(project));

    session = std::make_unique<ProjectSession>();
    QVERIFY2(!session->open(project, ProjectSession::Use::Edit), qPrintable(session->errorString()));

    tab = std::make_unique<CyclesTab>();
    tab->setSession(session.get());
    tab->resize(1100, 700);
    tab->show();
    // Waiting for exposure lets the clicks and popup menus below reach a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(tab.get(), 60000));
    QVERIFY(!tab->openProject());
    tab->updateWidgets(true);
    auto *plantsTable = tab->findChild<QTableView *>(QStringLiteral("plantsTable"));
    plants = plantsTable->model();
    // Once this plant is current, the cycles table is expected to list its cycles, which the row
    // count check confirms.
    plantsTable->setCurrentIndex(plants->index(0, 1));
    cyclesTable = tab->findChild<QTableView *>(QStringLiteral("cyclesTable"));
    QCOMPARE(cyclesTable->model()->rowCount(), dumpproject::kCycles);

    // These lists are cleared before connecting because this object outlives each row and cleanup
    // does not clear them.
    messages.clear();
    enabledAtMessage.clear();
    progressAtMessage.clear();
    // The sender is the tab, so the connection ends when cleanup destroys the tab; otherwise each
    // row would add one more handler.
    connect(tab.get(), &CyclesTab::statusMessage, this, [this](const QString &m) {
        messages.append(m);
        enabledAtMessage.append(tab->isEnabled());
        // The modal state is read at emission time, because once clickDump returns no progress is
        // expected to remain.
        QWidget *modal = QApplication::activeModalWidget();
        progressAtMessage.append(modal && modal->objectName() == QLatin1String("busyProgress") &&
                                 modal->isVisible() && modal->windowModality() == Qt::ApplicationModal);
    });
}

void TestDumpTab::cleanup()
{
    // The tab goes first because it holds the session pointer, and the session goes before the
    // folder because it has the project file inside it open.
    tab.reset();
    plants = nullptr;
    session.reset();
    dir.reset();
}

// Selects whole rows from first to last, inclusive, replacing any earlier selection; for example
// (1, 3) picks the second to fourth cycles.
void TestDumpTab::selectCycles(int first, int last)
{
    QAbstractItemModel *m = cyclesTable->model();
    cyclesTable->selectionModel()->select(QItemSelection(m->index(first, 0), m->index(last, 0)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Through the options menu, as the user does it.
void TestDumpTab::setExportAsVideo(bool video)
{
    // This assumes the fresh tab from init, so it must run at most once per case and before
    // anything else changes the option; calling it with true does nothing.
    bool current = true; // the tab starts in video mode
    if (current == video)
        return;
    bool found = false;
    // The zero-delay timer runs while the options menu is open; the check after the click relies
    // on the click returning only after this lambda has run.
    QTimer::singleShot(0, this, [&found] {
        // found is captured by reference, which works only because the lambda runs before this
        // function returns.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            if (a->text() == QLatin1String("Export as video")) {
                // Records that the option was checked before it is triggered; Return on the active
                // action then toggles it off, which selects SVG output.
                found = a->isChecked();
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // With no matching action the menu is closed, so the click returns and the QVERIFY below
        // reports the failure.
        menu->close();
    });
    tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    QVERIFY2(found, "the options menu offered no checked \"Export as video\"");
}

void TestDumpTab::noSelectionWritesNothing()
{
    // For this case it records every dialog the tab asks for and supplies the scripted answers.
    PromptScript prompts;
    // A distinctive value, so any overwrite of the setting, even with an empty path, would show.
    ProjectDBHelper::instance()->setSetting(QStringLiteral("lastPath"), QStringLiteral("/kept/as/is"));
    cyclesTable->clearSelection();
    clickDump();
    QVERIFY(prompts.requests.isEmpty());
    QVERIFY(messages.isEmpty());
    QCOMPARE(setting(), QStringLiteral("/kept/as/is"));
}

void TestDumpTab::oneCycleWritesOneSvg_data()
{
    // The third row types a name without an extension and expects .svg to be added; its non-ASCII
    // name also checks that the path survives unchanged.
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("acceptProposal");
    QTest::addColumn<QString>("written");
    QTest::newRow("export as video on, the proposed name") << true << true << "00003.svg";
    QTest::newRow("export as video off, the proposed name") << false << true << "00003.svg";
    QTest::newRow("a typed name gets the extension") << true << false << "wykres łodygi.svg";
}

void TestDumpTab::oneCycleWritesOneSvg()
{
    QFETCH(bool, video);
    QFETCH(bool, acceptProposal);
    QFETCH(QString, written);
    setExportAsVideo(video);
    // The path used last was a video in the same directory.
    ProjectDBHelper::instance()->setSetting(QStringLiteral("lastPath"),
                                            dir->filePath(QStringLiteral("cycles.avi")));
    // Row 2 is proposed as 00003.svg because file names count cycles from 1; the proposal keeps
    // the folder of the remembered video but uses the cycle's SVG name.
    const QString proposed = QDir::toNativeSeparators(dir->filePath(QStringLiteral("00003.svg")));
    PromptScript prompts;
    prompts.answerPath(acceptProposal ? proposed : dir->filePath(QStringLiteral("wykres łodygi")));
    selectCycles(2, 2);
    clickDump();

    QCOMPARE(prompts.requests.size(), 1);
    const Prompt::Request &r = prompts.requests.first();
    QCOMPARE(r.kind, Prompt::Kind::SaveFile);
    QCOMPARE(r.title, QStringLiteral("Select file name"));
    QCOMPARE(r.text, proposed);
    QCOMPARE(r.filter, QStringLiteral("Vector image (*.svg)"));

    // The folder must hold only the project and the single picture.
    QStringList expected{QStringLiteral("dump.db"), written};
    expected.sort();
    QStringList actual = entries(dir->path());
    actual.sort();
    QCOMPARE(actual, expected);
    const QByteArray svg = readFile(dir->filePath(written));
    QVERIFY(svg.trimmed().endsWith("</svg>"));
    // The size helvora-cli writes, whatever the size of the plot.
    QVERIFY(svg.contains("width=\"960"));
    QVERIFY(svg.contains("viewBox=\"0 0 960 720\""));
    // The proposed name is remembered, not the chosen one.
    QCOMPARE(setting(), proposed);
    QVERIFY(messages.isEmpty());
}

void TestDumpTab::severalCyclesWriteNumberedSvgs()
{
    // SVG mode is chosen, so several rows ask for a folder rather than a file name.
    setExportAsVideo(false);
    PromptScript prompts;
    const QString out = dir->filePath(QStringLiteral("series"));
    QVERIFY(QDir().mkpath(out));
    prompts.answerPath(out);
    selectCycles(1, 3);
    clickDump();

    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.first().kind, Prompt::Kind::Directory);
    QCOMPARE(prompts.requests.first().title, QStringLiteral("Select directory to save files"));
    QCOMPARE(prompts.requests.first().text, QString()); // nothing remembered yet

    // Three rows give three numbered files, each named after its row plus one.
    QCOMPARE(svgFiles(out), QStringList({"00002.svg", "00003.svg", "00004.svg"}));
    QCOMPARE(entries(out).size(), 3);
    // Percentages count from row 0: rows 1..3 of 0..3.
    QCOMPARE(messages,
             QStringList({"Saving images... 33.3%", "Saving images... 66.7%", "Saving images... 100.0%"}));
    // While saving, the tab is disabled and the application-modal progress is up at every message;
    // the two checks after this confirm both are undone afterwards.
    QCOMPARE(enabledAtMessage, QList<bool>(3, false));
    QCOMPARE(progressAtMessage, QList<bool>(3, true));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(tab->isEnabled());
    QCOMPARE(setting(), out);
    // Each picture is its own cycle's, and the last one stays selected.
    QVERIFY(readFile(QDir(out).filePath("00002.svg")) != readFile(QDir(out).filePath("00003.svg")));
    QCOMPARE(cyclesTable->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(cyclesTable->selectionModel()->selectedRows().first().row(), 3);
}

void TestDumpTab::severalCyclesWriteAVideo()
{
    // setExportAsVideo is not called, so the tab's starting video mode is used.
    PromptScript prompts;
    const QString out = dir->filePath(QStringLiteral("cykle roślin.avi"));
    prompts.answerPath(out);
    ProjectDBHelper::instance()->setSetting(QStringLiteral("lastPath"), QStringLiteral("/old/place"));
    selectCycles(0, 1);
    clickDump();

    // The proposal for a video keeps the remembered folder but replaces the name with
    // trajectories.avi, in native separators.
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.first().kind, Prompt::Kind::SaveFile);
    QCOMPARE(prompts.requests.first().filter, QStringLiteral("H264 Video (*.avi)"));
    // A video name of its own, in the folder used last.
    QCOMPARE(prompts.requests.first().text,
             QDir::toNativeSeparators(QStringLiteral("/old/place/trajectories.avi")));
    // Each message is the row divided by the last selected row, as in the SVG series: row 0 of 1
    // gives 0.0% and row 1 gives 100.0%.
    QCOMPARE(messages, QStringList({"Saving frames... 0.0%", "Saving frames... 100.0%"}));

    const ProbedVideo v = probeVideo(out);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.formatName, QStringLiteral("avi"));
    QCOMPARE(v.streamCount, 1);
    QCOMPARE(v.codecName, QStringLiteral("h264"));
    const QSize size(960, 720);
    QCOMPARE(QSize(v.width, v.height), size);
    // Beyond the exact size, both sides must also be multiples of 8.
    QCOMPARE(v.width % 8, 0);
    QCOMPARE(v.height % 8, 0);
    QCOMPARE(v.frameRate, QStringLiteral("25/1"));
    // The video is expected to hold the two cycle frames plus five more; the stop case expects the
    // same five after one frame, so that number does not depend on the cycle count.
    QCOMPARE(v.frames, 2 + 5);
    // The picture is painted on white.
    const QImage first = decodeFrame(out, 0, size.width(), size.height());
    QVERIFY(!first.isNull());
    // Counts the pixels within 40 of white along the row a third of the way down; more than half
    // of the width must pass.
    int white = 0;
    for (int x = 0; x < size.width(); ++x)
        white += colourNear(first.pixelColor(x, size.height() / 3), Qt::white, 40) ? 1 : 0;
    QVERIFY2(white > size.width() / 2, qPrintable(QString::number(white)));
    QCOMPARE(setting(), out);
}

void TestDumpTab::stopDuringTheFirstPicture_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("SVG series") << false;
    QTest::newRow("video") << true;
}

void TestDumpTab::stopDuringTheFirstPicture()
{
    QFETCH(bool, video);
    setExportAsVideo(video);
    PromptScript prompts;
    const QString out =
        video ? dir->filePath(QStringLiteral("stopped.avi")) : dir->filePath(QStringLiteral("stopped"));
    if (!video)
        QVERIFY(QDir().mkpath(out));
    prompts.answerPath(out);
    // Stop of the progress that covers the window is clicked while the
    // first picture is being saved; the click is handled when the dump lets
    // events through.
    QString said;
    // This handler is connected after the recording one in init, and Qt calls slots in connection
    // order, so messages already holds the first message when its size is checked.
    connect(tab.get(), &CyclesTab::statusMessage, this, [this, &said] {
        if (messages.size() != 1)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        auto *stop = modal ? modal->findChild<QPushButton *>(QStringLiteral("btnStop")) : nullptr;
        // A failing QVERIFY returns only from this lambda; the failure is still recorded, and said
        // stays empty.
        QVERIFY(stop);
        said = modal->findChild<QLabel *>(QStringLiteral("busyNote"))->text();
        QMetaObject::invokeMethod(stop, &QAbstractButton::click, Qt::QueuedConnection);
    });
    selectCycles(0, 3);
    clickDump();

    // Only the first progress message and the abort notice are expected, so no picture after the
    // first is reported.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.last(), QStringLiteral("Aborted"));
    QCOMPARE(progressAtMessage, QList<bool>(2, true));
    // The progress says that Stop is the way out.
    QVERIFY2(said.contains(QStringLiteral("Stop")), qPrintable(said));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(tab->isEnabled());
    QVERIFY(prompts.requests.size() == 1); // no error box
    if (video) {
        const ProbedVideo v = probeVideo(out);
        QVERIFY2(v.ok, qPrintable(v.error));
        // One frame was written before Stop took effect, plus the same five extra frames as a full
        // video.
        QCOMPARE(v.frames, 1 + 5);
    } else {
        // Only row 0's picture exists, named 00001.svg.
        QCOMPARE(entries(out), QStringList({"00001.svg"}));
    }
    QCOMPARE(cyclesTable->selectionModel()->selectedRows().first().row(), 0);
}

void TestDumpTab::thePictureShowsTheFitAsTheTabDoes_data()
{
    QTest::addColumn<bool>("fit");
    QTest::newRow("fit ellipse on: the ellipse and its semi-axes") << true;
    QTest::newRow("fit ellipse off: neither") << false;
}

void TestDumpTab::thePictureShowsTheFitAsTheTabDoes()
{
    QFETCH(bool, fit);
    // The checkbox is set on the tab itself, so the picture is expected to follow what the tab
    // displays.
    tab->findChild<QCheckBox *>(QStringLiteral("cbFitEllipse"))->setChecked(fit);
    PromptScript prompts;
    const QString out = dir->filePath(QStringLiteral("fit.svg"));
    prompts.answerPath(out);
    selectCycles(1, 1);
    clickDump();
    QCOMPARE(prompts.requests.size(), 1);
    const QByteArray svg = readFile(out);
    // The fixed 960 by 720 view box is checked before looking for the fit's colours.
    QVERIFY(svg.contains("viewBox=\"0 0 960 720\""));
    // The ellipse is dark on the white picture, its semi-axes blue and green.
    for (const char *colour : {"#141414", "#0000c8", "#008200"})
        QVERIFY2(svg.contains(colour) == fit, colour);
}

void TestDumpTab::cancelledDialogWritesNothing_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("rows");
    QTest::newRow("one cycle") << true << 1;
    QTest::newRow("several cycles, video") << true << 3;
    QTest::newRow("several cycles, SVG series") << false << 3;
}

void TestDumpTab::cancelledDialogWritesNothing()
{
    QFETCH(bool, video);
    QFETCH(int, rows);
    setExportAsVideo(video);
    ProjectDBHelper::instance()->setSetting(QStringLiteral("lastPath"), QStringLiteral("/somewhere/else/"));
    PromptScript prompts; // no answer: the dialog is cancelled
    selectCycles(0, rows - 1);
    clickDump();
    QCOMPARE(prompts.requests.size(), 1);
    // Nothing is written, not even an empty video or an empty folder.
    QCOMPARE(entries(dir->path()), QStringList({"dump.db"}));
    QVERIFY(messages.isEmpty());
    // The remembered path is still written.
    const QString proposed = rows == 1 ? QStringLiteral("/somewhere/else/00001.svg")
                             : video   ? QStringLiteral("/somewhere/else/trajectories.avi")
                                       : QStringLiteral("/somewhere/else/");
    // For one row the proposal is 00001.svg in the remembered folder; for several rows it is
    // trajectories.avi there, or the folder itself with its trailing separator kept.
    QCOMPARE(setting(), QDir::toNativeSeparators(proposed));
}

void TestDumpTab::unwritableVideoIsReported()
{
    PromptScript prompts;
    // The parent folder does not exist, so the video cannot be created.
    const QString out = dir->filePath(QStringLiteral("no such directory/film.avi"));
    prompts.answerPath(out);
    selectCycles(0, 2);
    clickDump();
    // The dialogs are the save dialog and then one critical box, whose text only has to be
    // non-empty.
    QCOMPARE(prompts.requests.size(), 2);
    QCOMPARE(prompts.requests.last().kind, Prompt::Kind::Critical);
    QCOMPARE(prompts.requests.last().title, QStringLiteral("Export error"));
    QVERIFY(!prompts.requests.last().text.isEmpty());
    // The failure leaves no partial file behind and the tab enabled again.
    QCOMPARE(entries(dir->path()), QStringList({"dump.db"}));
    QVERIFY(tab->isEnabled());
}

void TestDumpTab::buttonAndCliWriteTheSamePictures_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("SVG series") << false;
    QTest::newRow("video") << true;
}

void TestDumpTab::buttonAndCliWriteTheSamePictures()
{
    QFETCH(bool, video);
    // The case fails outright when this environment variable is empty, before any dump runs.
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
    setExportAsVideo(video);
    PromptScript prompts;
    const QString byButton = dir->filePath(video ? QStringLiteral("button.avi") : QStringLiteral("button"));
    const QString byCli = dir->filePath(video ? QStringLiteral("cli.avi") : QStringLiteral("cli"));
    if (!video) {
        QVERIFY(QDir().mkpath(byButton));
        QVERIFY(QDir().mkpath(byCli));
    }
    prompts.answerPath(byButton);
    // Rows 1 and 2 are the cycles that the command line names as 2-3, counted from 1.
    selectCycles(1, 2);
    clickDump();

    const CliRun r = runCli(
        {"dump", project, "--plant", "Sunflower", "--cycles", "2-3", video ? "--video" : "--svg-dir", byCli});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    if (video) {
        const ProbedVideo a = probeVideo(byButton);
        const ProbedVideo b = probeVideo(byCli);
        QVERIFY(a.ok && b.ok);
        QCOMPARE(a.frames, 2 + 5);
        // Videos are compared only by frame count and SVG series only by file names, not by
        // content.
        QCOMPARE(b.frames, a.frames);
    } else {
        QCOMPARE(svgFiles(byButton), QStringList({"00002.svg", "00003.svg"}));
        QCOMPARE(svgFiles(byCli), svgFiles(byButton));
    }
}

QTEST_MAIN(TestDumpTab)
#include "tst_dumptab.moc"
