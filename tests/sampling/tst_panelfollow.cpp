// The samples panel in the real main window: it follows the video frame by
// frame, picks samples for the red marker, asks before deleting, and its
// perspective-correction button agrees with helvora-cli correct.

#include "app/helvora.h"
#include "clirun.h"
#include "ffmpegrun.h"
#include "panelsupport.h"
#include "promptscript.h"
#include "sampling/perspectivecorr.h"
#include "sampling/samplespanel.h"
#include "settle.h"
#include "store/samplesmodel.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QSpinBox>
#include <QSurfaceFormat>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace panelsupport;

namespace {

// The clip is 40 frames long, and followsTheVideoFrameByFrame visits every frame from 0 to 39.
constexpr int kVideoW = 320;
constexpr int kVideoH = 240;
constexpr int kFrames = 40;

// A plant A sample as stored; the marker is expected at this position plus originA.
struct Stored
{
    double x, y;
};

// Returns the first column of the first row on the default connection, or -1 when the query fails
// or returns nothing. count(*) cannot be -1, so a failure shows up as a mismatch.
qlonglong scalar(const QString &sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

class TestPanelFollow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void followsTheVideoFrameByFrame();
    void pickingASampleMovesTheVideoOnlyWithOneRowSelected();
    void decliningDeletionRemovesNothing_data();
    void decliningDeletionRemovesNothing();
    void newsHeadersBeforeAndAfterOpening();
    void correctButtonMatchesTheCommand();

private:
    // Searches by object name anywhere under the main window. On a miss it logs the name and
    // returns null, so a failing test says which child is missing.
    template <typename T> T *child(const char *name) const
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no child %s", name);
        return w;
    }
    VideoPlayer *movie() const { return child<VideoPlayer>("movieWidget"); }
    // The Cycles tab has tables of the same names: always ask the panel.
    SamplesPanel *panel() const { return child<SamplesPanel>("samplesPanel"); }
    QTableView *samplesTable() const { return panel()->samplesTable(); }
    QTableView *plantsTable() const { return panel()->plantsTable(); }
    void clickButton(const char *name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    void selectPlant(int row);
    void seekTo(int frame);
    int rowOfFrame(int frame) const;
    void clickSampleRow(int row);

    // Holds the clip, every project file and the copies for the whole run; it is also the working
    // directory.
    QTemporaryDir dir;
    QString video;
    QString dbPath;
    // Each init opens a new numbered file, so edits made by one test never reach the next.
    int projectNo = 0;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;
    // Passed to addPlant for Plant 1. Frame 10's sample at (-5, 22.5) is then expected at marker
    // position (95, 72.5).
    QPointF originA{100, 50};
    QMap<int, Stored> samplesA; // by frame
    qlonglong plantA = -1;
    qlonglong plantB = -1;
};

void TestPanelFollow::initTestCase()
{
    QVERIFY(dir.isValid());
    // The main window keeps its recent-projects file in the working directory.
    QVERIFY(QDir::setCurrent(dir.path()));
    video = dir.filePath(QStringLiteral("clip.avi"));
    QString error;
    // The ffmpeg testsrc2 pattern is written at 25 frames per second as MJPEG, with the error text
    // kept for the failure message.
    QVERIFY2(ffmpegrun::testClip(video,
                                 QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(kVideoW).arg(kVideoH),
                                 kFrames, {"-c:v", "mjpeg", "-q:v", "5"}, &error),
             qPrintable(error));
}

void TestPanelFollow::init()
{
    // The counter is increased before use, so the first test opens project1.db.
    dbPath = dir.filePath(QStringLiteral("project%1.db").arg(++projectNo));
    ProjectDBHelper *db = ProjectDBHelper::instance();
    QVERIFY(!db->open(dbPath, true));
    db->createTables();
    db->setSetting(QStringLiteral("videoPath"), video);
    // correctButtonMatchesTheCommand expects the perspective frame to show this 1500.
    db->setSetting(QStringLiteral("camHeight"), QStringLiteral("1500"));
    db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00"));
    db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:00"));
    plantA = addPlant(QStringLiteral("Plant 1"), originA.x(), originA.y());
    plantB = addPlant(QStringLiteral("Plant 2"), 10, 10);
    samplesA.clear();
    // x = 1.5f − 20 and y = 30 − 0.75f; frame 33 gives (29.5, 5.25).
    for (int f : {5, 10, 15, 20, 33}) {
        const Stored s{f * 1.5 - 20, 30 - f * 0.75};
        samplesA.insert(f, s);
        addSample(plantA, s.x, s.y, f);
    }
    // Plant B's frames 7 and 11 are not among plant A's, so any selection at them would come from
    // the wrong plant.
    addSample(plantB, 1, 1, 7);
    addSample(plantB, 2, 2, 11);
    addZoom(0, 250, 20, 60);
    addZoom(12, 180, 60, 90);
    addZoom(12, 500, 0, 0);
    addZoom(25, 200, 90, 300);

    // The prompt script exists before the window, so every question the window asks is answered;
    // cleanup destroys them in reverse order.
    prompts = std::make_unique<PromptScript>();
    window = std::make_unique<Helvora>();
    window->resize(1200, 800);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
    // The title check confirms that the project opened.
    window->openProject(dbPath);
    QCOMPARE(window->windowTitle(), QStringLiteral("Helvora - ") + dbPath);
    // Frame numbers become available as the video is indexed.
    QVERIFY(QTest::qWaitFor([this] { return movie()->isIndexed(); }, 60000));
    // The panel is hidden until its checkbox is on.
    child<QAbstractButton>("cbSamplesPanel")->setChecked(true);
    QVERIFY(child<QWidget>("samplesPanel")->isVisible());
}

void TestPanelFollow::cleanup()
{
    window.reset();
    prompts.reset();
}

// Clicks column 1 of the plant's row, a visible cell, the way a user picks the plant whose samples
// the panel lists.
void TestPanelFollow::selectPlant(int row)
{
    QTableView *plants = plantsTable();
    const QModelIndex cell = plants->model()->index(row, 1);
    QTest::mouseClick(plants->viewport(), Qt::LeftButton, {}, plants->visualRect(cell).center());
}

// Sets the frame through the spin box, waits for the player to settle, and then checks that it
// landed on that frame.
void TestPanelFollow::seekTo(int frame)
{
    child<QSpinBox>("frameNumber")->setValue(frame);
    QVERIFY(settle(movie()));
    QCOMPARE(movie()->currentFrame(), frame);
}

// Scans column 3 (frame) of the shown model and returns -1 when no row has that frame.
int TestPanelFollow::rowOfFrame(int frame) const
{
    QAbstractItemModel *m = samplesTable()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 3).data().toInt() == frame)
            return r;
    return -1;
}

// Scrolls first so that visualRect falls inside the viewport and the click hits the row.
void TestPanelFollow::clickSampleRow(int row)
{
    QTableView *t = samplesTable();
    t->scrollTo(t->model()->index(row, 1));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(row, 1)).center());
}

void TestPanelFollow::followsTheVideoFrameByFrame()
{
    selectPlant(0);
    clickButton("rbPointEdit");
    QTableView *t = samplesTable();
    QCOMPARE(t->model()->rowCount(), samplesA.size());

    for (int frame = 0; frame < kFrames; ++frame) {
        seekTo(frame);
        const QModelIndexList selected = t->selectionModel()->selectedRows();
        if (samplesA.contains(frame)) {
            QVERIFY2(
                selected.size() == 1,
                qPrintable(QStringLiteral("frame %1: %2 rows selected").arg(frame).arg(selected.size())));
            QCOMPARE(t->model()->index(selected.first().row(), 3).data().toInt(), frame);
            // The red marker on the sample's place in the picture.
            const Stored &s = samplesA[frame];
            QCOMPARE(movie()->markerColor(), QColor(Qt::red));
            QVERIFY2(qAbs(movie()->markerX() - (s.x + originA.x())) < 1e-4,
                     qPrintable(QString::number(frame)));
            QVERIFY2(qAbs(movie()->markerY() - (s.y + originA.y())) < 1e-4,
                     qPrintable(QString::number(frame)));
            // Following never moves the video away from the frame shown.
            QCOMPARE(movie()->currentFrame(), frame);
        } else {
            // Plant 2's samples at 7 and 11 do not count.
            QVERIFY2(selected.isEmpty(), qPrintable(QString::number(frame)));
            // A negative marker x is read as "no marker shown".
            QVERIFY2(movie()->markerX() < 0, qPrintable(QString::number(frame)));
        }
    }
    // Stepping with the transport buttons follows too.
    seekTo(9);
    // Stepping from 9 lands on sample frame 10. The next step reaches 11, which is plant B's
    // sample and so selects nothing.
    clickButton("tbNextFrame");
    QVERIFY(settle(movie()));
    QCOMPARE(movie()->currentFrame(), 10);
    QCOMPARE(t->selectionModel()->selectedRows().size(), 1);
    QVERIFY(qAbs(movie()->markerX() - (samplesA[10].x + originA.x())) < 1e-4);
    clickButton("tbNextFrame");
    QVERIFY(settle(movie()));
    QVERIFY(t->selectionModel()->selectedRows().isEmpty());
    QVERIFY(movie()->markerX() < 0);
}

void TestPanelFollow::pickingASampleMovesTheVideoOnlyWithOneRowSelected()
{
    selectPlant(0);
    clickButton("rbPointEdit");
    // Starting at 30, away from both samples, makes any move of the video visible.
    seekTo(30);
    QTableView *t = samplesTable();

    // One row: a click shows the sample and goes to its frame.
    clickSampleRow(rowOfFrame(15));
    QVERIFY(settle(movie()));
    QCOMPARE(movie()->currentFrame(), 15);
    QVERIFY(qAbs(movie()->markerX() - (samplesA[15].x + originA.x())) < 1e-4);

    // Two rows: clicking either of them leaves the video alone.
    for (int frame : {10, 15}) {
        seekTo(30);
        // The current index is put on frame 10's row without changing the selection, so the click
        // that follows does not reset a stale anchor.
        t->selectionModel()->setCurrentIndex(t->model()->index(rowOfFrame(10), 1),
                                             QItemSelectionModel::NoUpdate);
        t->selectionModel()->select(
            QItemSelection(t->model()->index(rowOfFrame(10), 0), t->model()->index(rowOfFrame(15), 7)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(t->selectionModel()->selectedRows().size(), 2);
        clickSampleRow(rowOfFrame(frame));
        QVERIFY(settle(movie()));
        QVERIFY2(movie()->currentFrame() == 30, qPrintable(QString::number(frame)));
    }
}

void TestPanelFollow::decliningDeletionRemovesNothing_data()
{
    QTest::addColumn<bool>("plants");
    QTest::addColumn<int>("answer");
    QTest::newRow("declining the samples question") << false << int(QMessageBox::No);
    QTest::newRow("accepting the samples question") << false << int(QMessageBox::Yes);
    QTest::newRow("declining the plants question") << true << int(QMessageBox::No);
    QTest::newRow("accepting the plants question") << true << int(QMessageBox::Yes);
}

void TestPanelFollow::decliningDeletionRemovesNothing()
{
    QFETCH(bool, plants);
    QFETCH(int, answer);
    selectPlant(0);
    const qlonglong samplesBefore = scalar(QStringLiteral("select count(*) from samples"));
    const qlonglong plantsBefore = scalar(QStringLiteral("select count(*) from plants"));
    QTableView *t = plants ? plantsTable() : samplesTable();
    // Samples rows 0 and 1 are frames 5 and 10; plants row 0 is plant A.
    t->selectionModel()->select(QItemSelection(t->model()->index(0, 0), t->model()->index(plants ? 0 : 1, 1)),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    prompts->answerButton(QMessageBox::StandardButton(answer));
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    emit t->customContextMenuRequested(t->visualRect(t->model()->index(0, 1)).center());
    QVERIFY(outcome->shown);
    QCOMPARE(prompts->requests.size(), 1);
    QCOMPARE(prompts->requests.first().title, QStringLiteral("Confirm deletion"));
    const bool yes = answer == QMessageBox::Yes;
    if (plants) {
        // Accepting removes plant A together with all five of its samples, so the samples count
        // falls by samplesA.size().
        QCOMPARE(scalar(QStringLiteral("select count(*) from plants")), plantsBefore - (yes ? 1 : 0));
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")),
                 samplesBefore - (yes ? samplesA.size() : 0));
    } else {
        QCOMPARE(scalar(QStringLiteral("select count(*) from plants")), plantsBefore);
        // Only the two selected samples go, and the panel's table shrinks by the same two rows.
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")), samplesBefore - (yes ? 2 : 0));
        QCOMPARE(samplesTable()->model()->rowCount(), samplesA.size() - (yes ? 2 : 0));
    }
}

void TestPanelFollow::newsHeadersBeforeAndAfterOpening()
{
    // A second window with no project: NS-WE can be switched at will.
    Helvora empty;
    empty.show();
    auto *panel = empty.findChild<SamplesPanel *>(QStringLiteral("samplesPanel"));
    auto *news = panel ? panel->findChild<QCheckBox *>(QStringLiteral("cbNEWS")) : nullptr;
    QVERIFY(panel && news);
    news->setChecked(true);
    news->setChecked(false);
    news->setChecked(true);
    // The first window holds its project for writing; the second opens a copy.
    clickButton("dbSync");
    const QString second = dir.filePath(QStringLiteral("second%1.db").arg(projectNo));
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(second);
    QVERIFY(QFile::copy(dbPath, second));
    empty.openProject(second);
    QCOMPARE(empty.windowTitle(), QStringLiteral("Helvora - ") + second);
    // The model is taken after opening; the headers must reflect the NS-WE choice made before
    // there was a project.
    QAbstractItemModel *m = panel->samplesTable()->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X (W-E) [px]"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Y (N-S) [px]"));
    QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("X (W-E) corrected [mm]"));
    news->setChecked(false);
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Y (px)"));
    QCOMPARE(m->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Y corrected (mm)"));
}

void TestPanelFollow::correctButtonMatchesTheCommand()
{
    selectPlant(0);
    clickButton("rbPointEdit");
    // A click made just before the button is pressed is in the file already.
    seekTo(25);
    // In point-edit mode a click on the picture adds plant A's sample at frame 25, a frame that
    // had none.
    QTest::mouseClick(movie(), Qt::LeftButton, {},
                      QPoint(movie()->width() / 2 + 20, movie()->height() / 2 - 10));
    QCOMPARE(scalar(QStringLiteral("select count(*) from samples where frame=25")), 1);

    // The frame opens with the stored camera height.
    clickButton("btnPerspectiveCorr");
    auto *frame = window->findChild<PerspectiveCorr *>();
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(child<QSpinBox>("camHeight")->value(), 1500);
    // After this every sample, the new one included, must have xc set.
    clickButton("btnCorrectAll");

    // The new sample was corrected with the rest.
    QCOMPARE(scalar(QStringLiteral("select count(*) from samples where frame=25 and xc is not null")), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from samples where xc is null")), 0);
    // The panel shows the corrected values after the reload.
    QAbstractItemModel *m = samplesTable()->model();
    // Five stored samples plus the one just clicked.
    QCOMPARE(m->rowCount(), samplesA.size() + 1);
    for (int r = 0; r < m->rowCount(); ++r)
        QVERIFY(!m->index(r, 6).data(Qt::EditRole).isNull());

    // The command on a copy whose corrected values were emptied writes the
    // very same numbers. "Synchronize database" puts every edit into the
    // project file itself, so that a copy of the file holds them.
    clickButton("dbSync");
    // A click outside closed the frame.
    QVERIFY(!frame->isVisible());
    const QString copy = dir.filePath(QStringLiteral("copy%1.db").arg(projectNo));
    // QFile::copy will not replace an existing file, so any stale copy goes first.
    QFile::remove(copy);
    QVERIFY(QFile::copy(dbPath, copy));
    const QString conn = QStringLiteral("copy");
    // The button's results, read through the default connection and keyed by sample id.
    QMap<qlonglong, std::pair<double, double>> fromButton;
    {
        QSqlQuery q(QStringLiteral("select id, xc, yc from samples"));
        while (q.next())
            fromButton.insert(q.value(0).toLongLong(), {q.value(1).toDouble(), q.value(2).toDouble()});
    }
    {
        // A separate named connection edits the copy. It is closed before the command runs so the
        // file is not held open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        // Emptying xc and yc means every value afterwards must have come from the command itself.
        QSqlQuery(QStringLiteral("update samples set xc=NULL, yc=NULL"), db);
        db.close();
    }
    // Called only after the block's QSqlDatabase handle is gone, since Qt warns when a connection
    // is removed while still in use.
    QSqlDatabase::removeDatabase(conn);
    const CliRun corrected = runCli({QStringLiteral("correct"), copy});
    QVERIFY2(corrected.exitCode == 0, corrected.err.constData());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("select id, xc, yc from samples"), db);
        int n = 0;
        while (q.next()) {
            ++n;
            const auto expected = fromButton.value(q.value(0).toLongLong());
            QVERIFY(!q.value(1).isNull());
            // Exact equality: the button and the command must produce the same doubles, not merely
            // close ones.
            QVERIFY(q.value(1).toDouble() == expected.first);
            QVERIFY(q.value(2).toDouble() == expected.second);
        }
        QCOMPARE(n, fromButton.size());
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);

    // A new camera height is stored for the command, and the frame closes
    // by its button.
    clickButton("btnPerspectiveCorr");
    QVERIFY(frame->isVisible());
    // Pressing the button again closes the frame and must store the new height as the camHeight
    // setting.
    child<QSpinBox>("camHeight")->setValue(1750);
    clickButton("btnPerspectiveCorr");
    QVERIFY(!frame->isVisible());
    QCOMPARE(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")), QStringLiteral("1750"));
}

int main(int argc, char *argv[])
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The default format is set before the QApplication is built so that it applies to the
    // contexts created afterwards.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestPanelFollow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_panelfollow.moc"
