// End to end: the real main window, Samples tab, panel and video player on a
// video made by the ffmpeg tool; clicks are Qt Test mouse events.

#include "app/helvora.h"
#include "clirun.h"
#include "ffmpegrun.h"
#include "panelsupport.h"
#include "promptscript.h"
#include "sampling/samplestab.h"
#include "session/timestamps.h"
#include "settle.h"
#include "sqlcheck.h"
#include "store/projectdbhelper.h"
#include "store/samplesmodel.h"
#include "ui/videoplayer.h"
#include "videoclips.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace {

// Checks the Samples tab end to end: clicks on the video player become sample rows for the
// selected plant, and the test also covers the plant origin, time stamps, undo and redo, and how
// database errors are reported. initTestCase builds one clip with the ffmpeg tool in a temporary
// directory. Before each test, init creates a fresh project database file, opens it in a new main
// window and shows the samples panel; cleanup destroys the window again. Every test then reads the
// results straight from the project database through the default connection, using storedSamples,
// plantOrigin and scalar. Prompts are captured by a PromptScript, so tests can both answer dialogs
// and assert that none appeared.
constexpr int kVideoW = 320;
constexpr int kVideoH = 240;
constexpr int kFrames = 40;

// One samples row as read back from the database; x and y are relative to the plant origin, and
// date is in seconds since the epoch, so it compares directly with seconds().
struct Sample
{
    double x = 0, y = 0;
    int frame = 0;
    qint64 date = 0;
};

// Sorting by frame lets tests index the result by frame order, whatever order the clicks came in,
// e.g. clicks on frames 4, 10, 13, 7 read back as 4, 7, 10, 13.
QList<Sample> storedSamples(qint64 plant)
{
    QList<Sample> out;
    QSqlQuery q;
    q.prepare(QStringLiteral("select x, y, frame, date from samples where plantid=? order by frame"));
    q.addBindValue(plant);
    q.exec();
    while (q.next())
        out.append(
            {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toInt(), q.value(3).toLongLong()});
    return out;
}

// Returns (-1, -1) when no plant has that id, which no origin assertion in these tests would
// accept.
QPointF plantOrigin(qint64 plant)
{
    QSqlQuery q;
    q.exec(QStringLiteral("select xorigin, yorigin from plants where id=%1").arg(plant));
    return q.next() ? QPointF(q.value(0).toDouble(), q.value(1).toDouble()) : QPointF(-1, -1);
}

// Parses with the same format the application uses for its settings, so begin times written here
// match the strings stored under "begints".
qint64 seconds(const char *localText)
{
    return QDateTime::fromString(QString::fromLatin1(localText), timestamps::DateTimeFormat)
        .toSecsSinceEpoch();
}

} // namespace

class TestSamplesTab : public QObject
{
    Q_OBJECT

private:
    // Holds the generated clip and one database file per test; it lives as long as the test
    // object, so the clip is built once and shared.
    QTemporaryDir dir;
    QString video;
    QString dbPath;
    // Incremented in init so each test function, and each data row, opens a new, empty project
    // file.
    int projectNo = 0;
    // Created before the window and reset after it, so prompt requests raised while the window
    // closes are still recorded.
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;

    // Looked up again on each call because the window, and with it every widget, is recreated for
    // each test.
    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    // Names are looked up in the Samples tab and the samples panel only: the
    // Cycles tab has tables of the same names.
    template <typename T> T *child(const char *name) const
    {
        // Scopes are searched in order (tab, panel, whole window) and the first hit wins; a scope
        // that does not exist yet is skipped.
        T *w = nullptr;
        for (QObject *scope :
             {static_cast<QObject *>(tab()), window->findChild<QObject *>(QStringLiteral("samplesPanel")),
              static_cast<QObject *>(window.get())}) {
            if (!w && scope)
                w = scope->findChild<T *>(QLatin1String(name));
        }
        if (!w)
            qWarning("no child %s", name);
        return w;
    }

    // Where a widget position lands on the picture: the frame is fitted
    // into the player keeping its proportions, centred, y counted upwards.
    QPointF imagePoint(QPoint pos) const
    {
        // Worked example, for a player 640 wide and 400 high: scale = min(2, 1.667) = 1.667, left
        // = 53.3 and bottom = 0, so the widget point (320, 200) maps to picture point (160, 120),
        // the centre of the 320x240 frame.
        const double w = movie()->width();
        const double h = movie()->height();
        const double scale = std::min(w / kVideoW, h / kVideoH);
        const double left = (w - kVideoW * scale) / 2;
        const double bottom = (h - kVideoH * scale) / 2;
        // Widget y grows downwards, so it is flipped against the player height before the bottom
        // margin is removed.
        return {(pos.x() - left) / scale, (h - pos.y() - bottom) / scale};
    }

    // A click on the picture shown, once the frame asked for has decoded; the
    // frame the click moves on to is waited for as well.
    void clickPicture(QPoint pos)
    {
        // Settling first makes the click land on the frame that was requested, not on one still
        // being decoded.
        QVERIFY(settle(movie()));
        QTest::mouseClick(movie(), Qt::LeftButton, {}, pos);
        QVERIFY(settle(movie()));
    }

    void seekTo(int frame)
    {
        // Seeking goes through the frame spin box, as a user would do it, so both the box and the
        // player must agree on the frame afterwards.
        child<QSpinBox>("frameNumber")->setValue(frame);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), frame);
    }

    void clickButton(const char *name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    // Adds a plant with the panel's button and selects it in the plants table.
    qint64 addAndSelectPlant()
    {
        // Success means exactly one new plants row; any other count returns -1, and callers check
        // for that with plant > 0.
        const qint64 before = scalar(QStringLiteral("select count(*) from plants"));
        clickButton("tbAddPlant");
        if (scalar(QStringLiteral("select count(*) from plants")) != before + 1)
            return -1;
        auto *plants = child<QTableView>("plantsTable");
        // Assumes the new plant is the last row of the plants table; column 1 is clicked to select
        // it, and column 0 is read as its id.
        const int row = plants->model()->rowCount() - 1;
        const QModelIndex cell = plants->model()->index(row, 1);
        QTest::mouseClick(plants->viewport(), Qt::LeftButton, {}, plants->visualRect(cell).center());
        return plants->model()->index(row, 0).data().toLongLong();
    }

    SamplesModel *samplesModel() const
    {
        auto *table = child<QTableView>("samplesTable");
        return table ? qobject_cast<SamplesModel *>(table->model()) : nullptr;
    }

    QModelIndexList idIndexesOfFrames(const QList<int> &frames) const
    {
        // Column 3 is the frame and column 0 the id. Output follows the order of frames; with 1000
        // frames and 2500 rows this loops 2.5 million times.
        SamplesModel *m = samplesModel();
        QModelIndexList out;
        for (int f : frames)
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 3).data(Qt::EditRole).toInt() == f)
                    out.append(m->index(r, 0));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The 320x240 testsrc2 pattern at 25 fps has 40 frames. "-g 12" makes ffmpeg place a
        // keyframe at most every 12 frames, so seeking usually has to decode from an earlier
        // keyframe.
        QVERIFY(dir.isValid());
        video = dir.filePath(QStringLiteral("growth.avi"));
        QString error;
        QVERIFY2(ffmpegrun::testClip(video,
                                     QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(kVideoW).arg(kVideoH),
                                     kFrames, {"-c:v", "mpeg4", "-g", "12", "-q:v", "5"}, &error),
                 qPrintable(error));
    }

    void init()
    {
        // A new file name for every test, so no rows, triggers or settings carry over between
        // tests.
        dbPath = dir.filePath(QStringLiteral("project%1.db").arg(++projectNo));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // The test continues only when open's result converts to false.
        QVERIFY(!db->open(dbPath, true));
        db->createTables();
        db->setSetting(QStringLiteral("videoPath"), video);
        db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00"));
        // A step of 90 seconds per frame: a sample clicked on frame f is dated the begin time plus
        // 90 * f seconds.
        db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:30"));

        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1200, 800);
        window->show();
        // The long timeouts here and below allow for slow machines that have to show the window
        // and index the video.
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        window->openProject(dbPath);
        // The title confirms that the window opened this test's file and not an earlier one.
        QCOMPARE(window->windowTitle(), QStringLiteral("Helvora - ") + dbPath);
        QVERIFY(movie()->isLoaded());
        // The frame box grows to the whole video as it is indexed.
        QTRY_COMPARE_WITH_TIMEOUT(child<QSpinBox>("frameNumber")->maximum(), kFrames - 1, 60000);
        // The panel shows with its check box, like a user would open it.
        clickButton("cbSamplesPanel");
        QVERIFY(child<QWidget>("samplesPanel")->isVisible());
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    void clicksBecomeSamplesAtTheRightPlaceFrameAndDate()
    {
        // Every sample needs a selected plant, so this comes first.
        const qint64 plant = addAndSelectPlant();
        QVERIFY(plant > 0);

        // The origin first: later positions are relative to it.
        clickButton("rbOriginEdit");
        // Clicked below the centre, so in picture coordinates (y counted upwards) the origin lies
        // under the middle.
        const QPoint originPos(movie()->width() / 2 - 40, movie()->height() / 2 + 60);
        clickPicture(originPos);
        const QPointF origin = imagePoint(originPos);
        // The origin is stored in absolute picture coordinates, with a tighter tolerance than the
        // relative sample positions.
        QVERIFY(qAbs(plantOrigin(plant).x() - origin.x()) < 1e-3);
        QVERIFY(qAbs(plantOrigin(plant).y() - origin.y()) < 1e-3);
        QVERIFY(origin.y() < kVideoH / 2.0); // below the middle: y counts upwards

        clickButton("rbPointEdit");
        auto *perClick = child<QSpinBox>("framesPerClick");

        // frame is where the click happens; after is the frame the player should move to, which is
        // frame + perClick (e.g. 10 + 3 = 13).
        struct Click
        {
            int frame;
            QPoint pos;
            int perClick;
            int after;
        };
        // Frame 7 is clicked last and out of order, to check both the model's frame sorting and
        // the undo text naming the latest click.
        const QList<Click> clicks = {
            {4, {movie()->width() / 2 + 10, movie()->height() / 2 - 50}, 1, 5},
            {10, {movie()->width() / 2 + 30, movie()->height() / 2 - 70}, 3, 13},
            {13, {movie()->width() / 2 + 35, movie()->height() / 2 - 75}, 3, 16},
            {7, {movie()->width() / 2 + 20, movie()->height() / 2 - 60}, 1, 8},
        };
        for (const Click &c : clicks) {
            // The step is set before seeking, so the advance that follows the click uses this
            // row's value.
            perClick->setValue(c.perClick);
            seekTo(c.frame);
            clickPicture(c.pos);
            QCOMPARE(movie()->currentFrame(), c.after);
            QCOMPARE(child<QSpinBox>("frameNumber")->value(), c.after);
        }
        // In the file at once, and in frame order in the model.
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")), 4);
        auto *undo = window->findChild<QAction *>(QStringLiteral("actionUndo"));
        QVERIFY(undo && undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("Undo add sample at frame 7"));
        SamplesModel *model = samplesModel();
        QVERIFY(model);
        QCOMPARE(model->rowCount(), 4);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(model->index(r, 3).data().toInt(), QList<int>({4, 7, 10, 13}).at(r));

        clickButton("dbSync");
        const QList<Sample> rows = storedSamples(plant);
        QCOMPARE(rows.size(), 4);
        // Clicks reordered to match storedSamples' frame order: 4, 7, 10, 13.
        const QList<Click> byFrame = {clicks[0], clicks[3], clicks[1], clicks[2]};
        for (int i = 0; i < 4; ++i) {
            // Stored positions are picture coordinates minus the origin, so moving the origin
            // later must rewrite them.
            const QPointF expected = imagePoint(byFrame[i].pos) - origin;
            QCOMPARE(rows[i].frame, byFrame[i].frame);
            QVERIFY2(qAbs(rows[i].x - expected.x()) < 1e-2 && qAbs(rows[i].y - expected.y()) < 1e-2,
                     qPrintable(QStringLiteral("frame %1: (%2, %3) instead of (%4, %5)")
                                    .arg(rows[i].frame)
                                    .arg(rows[i].x)
                                    .arg(rows[i].y)
                                    .arg(expected.x())
                                    .arg(expected.y())));
            QVERIFY(rows[i].y > 0); // clicked above the origin
            QCOMPARE(rows[i].date, seconds("2013-05-01 12:00:00") + 90 * qint64(byFrame[i].frame));
        }
        QCOMPARE(timestamps::dateText(rows[0].date), QStringLiteral("2013-05-01 12:06:00"));
        QVERIFY(prompts->requests.isEmpty());

        // A second click on frame 10 moves its sample and keeps one row.
        perClick->setValue(1);
        seekTo(10);
        const QPoint moved(movie()->width() / 2 - 90, movie()->height() / 2 - 20);
        clickPicture(moved);
        clickButton("dbSync");
        const QList<Sample> after = storedSamples(plant);
        QCOMPARE(after.size(), 4);
        const QPointF expected = imagePoint(moved) - origin;
        // Index 2 is frame 10 in the frame order 4, 7, 10, 13; the row count staying at 4 shows
        // the click replaced the sample instead of adding one.
        QVERIFY(qAbs(after[2].x - expected.x()) < 1e-2 && qAbs(after[2].y - expected.y()) < 1e-2);
        QCOMPARE(after[2].frame, 10);

        // A new origin keeps every sample on the same place of the picture.
        clickButton("rbOriginEdit");
        const QPoint newOriginPos(movie()->width() / 2 + 70, movie()->height() / 2 + 10);
        clickPicture(newOriginPos);
        const QPointF newOrigin = imagePoint(newOriginPos);
        QVERIFY(qAbs(plantOrigin(plant).x() - newOrigin.x()) < 1e-3);
        const QList<Sample> shifted = storedSamples(plant);
        QCOMPARE(shifted.size(), 4);
        for (int i = 0; i < 4; ++i) {
            // Sample plus origin is the absolute picture position, and it must be the same before
            // and after the move.
            QVERIFY(qAbs(shifted[i].x + newOrigin.x() - (after[i].x + origin.x())) < 1e-2);
            QVERIFY(qAbs(shifted[i].y + newOrigin.y() - (after[i].y + origin.y())) < 1e-2);
            QVERIFY(qAbs(shifted[i].x - after[i].x) > 1);
        }

        // Undo (Ctrl+Z) takes the origin and its samples back in one step;
        // Redo (Ctrl+Shift+Z) brings both again.
        auto *redo = window->findChild<QAction *>(QStringLiteral("actionRedo"));
        // Shortcuts are checked, but the steps below are run with trigger() rather than key
        // presses.
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(undo->text(), QStringLiteral("Undo move origin of Plant 1"));
        // One undo step must restore the origin and all four relative positions; the exact
        // comparison on x shows the old values come back as they were.
        undo->trigger();
        QVERIFY(qAbs(plantOrigin(plant).x() - origin.x()) < 1e-3);
        const QList<Sample> undone = storedSamples(plant);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(undone[i].x, after[i].x);
        QCOMPARE(redo->text(), QStringLiteral("Redo move origin of Plant 1"));
        redo->trigger();
        QVERIFY(qAbs(plantOrigin(plant).x() - newOrigin.x()) < 1e-3);
        QCOMPARE(storedSamples(plant)[0].x, shifted[0].x);
        QVERIFY(prompts->requests.isEmpty());
    }

    void holdingLeftEndsOnTheFrameShownAndClicksThere()
    {
        // Reference hashes, one per frame, used to check that each picture shown matches its frame
        // number.
        const QList<QByteArray> expected = clips::oracle(video);
        QCOMPARE(expected.size(), kFrames);
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        // Starts on the last frame, so 30 steps back end on frame 9.
        seekTo(kFrames - 1);

        // Every picture shown on the way is labelled with its own number.
        auto *spin = child<QSpinBox>("frameNumber");
        QStringList wrong;
        // Any frame where the spin box, the player's frame or the picture hash disagree is
        // collected and reported at the end instead of failing at once.
        connect(movie(), &VideoPlayer::frameChanged, this, [&](int n) {
            if (spin->value() != n || movie()->currentFrame() != n || movie()->pictureMd5() != expected[n])
                wrong << QString::number(n);
        });
        // The key held down: auto-repeated presses faster than frames decode.
        movie()->setFocus();
        const int presses = 30;
        for (int i = 0; i < presses; ++i) {
            // The last argument marks every press after the first as an auto-repeat, as a held key
            // would produce.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(movie(), &press);
            QCoreApplication::processEvents(); // frames that came meanwhile show between presses
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(movie(), &release);
        // 40 - 1 - 30 = 9: each press must move exactly one frame, even though presses arrive
        // faster than frames decode.
        const int target = kFrames - 1 - presses;
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), target);
        QCOMPARE(spin->value(), target);
        QCOMPARE(movie()->pictureMd5(), expected[target]);
        QCOMPARE(wrong, QStringList());

        // The play button plays and shows it.
        clickButton("tbPlay");
        QVERIFY(movie()->isPlaying());
        QVERIFY(child<QAbstractButton>("tbPlay")->isChecked());
        // Pausing from code must also uncheck the play button, so the button follows the player's
        // state both ways.
        movie()->pause();
        QVERIFY(!child<QAbstractButton>("tbPlay")->isChecked());
        QVERIFY(settle(movie()));
        seekTo(target);

        // A click is a sample on the frame shown, and it stops playing: sent
        // right after play starts, before any frame is asked for.
        movie()->play();
        QVERIFY(movie()->isPlaying());
        const QPointF at(movie()->width() / 2, movie()->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, movie()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(movie(), &press);
        QVERIFY(!movie()->isPlaying());
        QVERIFY(settle(movie()));
        const QList<Sample> rows = storedSamples(plant);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].frame, target);
    }

    void aClickWhileTheNextFrameDecodesIsNotStored()
    {
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        seekTo(5);
        // A frame asked for and not shown yet: the click would not be on it.
        child<QSpinBox>("frameNumber")->setValue(30);
        // A fast machine may have decoded frame 30 already, which would make the click valid, so
        // the test is skipped rather than failed.
        if (movie()->isSettled())
            QSKIP("the frame decoded before the click could be sent");
        // Sent directly: no event is handled in between, so the frame cannot
        // arrive before the click.
        const QPointF at(movie()->width() / 2, movie()->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, movie()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(movie(), &press);
        // The refused click writes nothing and explains why in the status bar.
        QVERIFY(storedSamples(plant).isEmpty());
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("still being decoded")));
        QVERIFY(settle(movie()));
        // The refused click did not advance the player, so it still ends on the requested frame.
        QCOMPARE(movie()->currentFrame(), 30);
    }

    void clicksWithoutPlantOrToolStoreNothing()
    {
        clickButton("rbPointEdit");
        // With point editing on but no plant selected, a click stores nothing and the player does
        // not advance.
        clickPicture(QPoint(movie()->width() / 2, movie()->height() / 2));
        QCOMPARE(movie()->currentFrame(), 0);
        const qint64 plant = addAndSelectPlant();
        QVERIFY(plant > 0);
        clickButton("rbNoTool");
        // With a plant but with rbNoTool checked, a click also stores nothing; the sync afterwards
        // shows nothing was held back unsaved either.
        clickPicture(QPoint(movie()->width() / 2, movie()->height() / 2));
        clickButton("dbSync");
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")), 0);
        QCOMPARE(movie()->currentFrame(), 0);
    }

    void everyClickIsInTheFileAtOnce()
    {
        const qint64 first = addAndSelectPlant();
        const qint64 second = addAndSelectPlant();
        QVERIFY(first > 0 && second > first);
        clickButton("rbPointEdit");
        const QPoint pos(movie()->width() / 2, movie()->height() / 2);

        // The second plant is the one selected last, so the first click belongs to it.
        clickPicture(pos);
        QCOMPARE(storedSamples(second).size(), 1);
        auto *plants = child<QTableView>("plantsTable");
        // Selecting row 0 switches the target to the first plant.
        QTest::mouseClick(plants->viewport(), Qt::LeftButton, {},
                          plants->visualRect(plants->model()->index(0, 1)).center());
        clickPicture(pos);
        QCOMPARE(storedSamples(first).size(), 1);
        auto *tabs = child<QTabWidget>("tabsWidget");
        // Switching to another tab and back must not drop the selected plant or the point tool.
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        clickPicture(pos);
        QCOMPARE(storedSamples(first).size(), 2);
        // Synchronising has nothing left to write.
        clickButton("dbSync");
        QCOMPARE(storedSamples(first).size(), 2);
        QCOMPARE(samplesModel()->rowCount(), 2);
        // After the window closes, the rows are still in the file.
        window->close();
        window.reset();
        QCOMPARE(storedSamples(first).size(), 2);
        QVERIFY(prompts->requests.isEmpty());
    }

    void aFailedClickReportsTheDriverAndLosesNothingElse()
    {
        const qint64 plant = addAndSelectPlant();
        QSqlQuery trigger;
        // The trigger refuses only frame 3, so a failed insert can be caused between two good
        // ones.
        QVERIFY(
            trigger.exec(QStringLiteral("create trigger refuse before insert on samples when new.frame = 3 "
                                        "begin select raise(abort, 'frame three is refused'); end")));
        clickButton("rbPointEdit");
        // Frame 2 is stored, then the click steps on to frame 3, where the second click is
        // refused.
        seekTo(2);
        clickPicture(QPoint(movie()->width() / 2, movie()->height() / 2));
        clickPicture(QPoint(movie()->width() / 2 + 5, movie()->height() / 2));

        // Exactly one critical prompt: the error is reported once, with the driver's own message
        // text.
        QCOMPARE(prompts->requests.size(), 1);
        const Prompt::Request &r = prompts->requests.first();
        QCOMPARE(r.kind, Prompt::Kind::Critical);
        QCOMPARE(r.title, QStringLiteral("Database error"));
        QVERIFY2(r.text.contains(QStringLiteral("frame three is refused")), qPrintable(r.text));
        // Only the refused click is missing: frame 2 stays.
        const QList<Sample> rows = storedSamples(plant);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().frame, 2);
        // The model drops the refused row too and stays in step with the file.
        QCOMPARE(samplesModel()->rowCount(), 1);
    }

    void aRefusedBulkActionIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("trigger");
        // Each row pairs a bulk action with the trigger timing that makes it fail; moving the
        // origin fails on sample updates because it rewrites relative positions.
        QTest::newRow("remove selected samples") << "removeSamples"
                                                 << "before delete on samples";
        QTest::newRow("fix timestamp") << "fixTimestamp"
                                       << "before update on samples";
        QTest::newRow("remove a plant with its samples") << "removePlant"
                                                         << "before delete on plants";
        QTest::newRow("clear all corrections") << "clearAll"
                                               << "before update on samples";
        QTest::newRow("move the origin") << "moveOrigin"
                                         << "before update on samples";
    }

    void aRefusedBulkActionIsReportedAndChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, trigger);
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        // Three samples on frames 2, 3 and 4 at different x, so each can be told apart after a
        // refused action.
        for (int f : {2, 3, 4}) {
            seekTo(f);
            clickPicture(QPoint(movie()->width() / 2 + 10 * f, movie()->height() / 2));
        }
        QSqlQuery set(QStringLiteral("update samples set xc=1, yc=2"));
        const QList<Sample> before = storedSamples(plant);
        QCOMPARE(before.size(), 3);
        QSqlQuery refuse;
        // The trigger is created after the samples exist, so only the action below hits it.
        QVERIFY(refuse.exec(QStringLiteral("create trigger refuse %1 begin "
                                           "select raise(abort, 'injected failure'); end")
                                .arg(trigger)));

        auto *tab = window->findChild<SamplesTab *>();
        if (action == QLatin1String("removeSamples")) {
            tab->removeSelectedSamples(idIndexesOfFrames({2, 4}));
        } else if (action == QLatin1String("fixTimestamp")) {
            tab->fixTimestampForSelectedSamples(idIndexesOfFrames({3, 4}));
        } else if (action == QLatin1String("removePlant")) {
            auto *plants = child<QTableView>("plantsTable");
            // Row 0 is the only plant; its removal would also delete its samples if it were not
            // refused.
            tab->removeSelectedPlants({plants->model()->index(0, 0)});
        } else if (action == QLatin1String("clearAll")) {
            clickButton("btnPerspectiveCorr");
            clickButton("btnClearAll");
        } else {
            clickButton("rbOriginEdit");
            clickPicture(QPoint(movie()->width() / 2 - 30, movie()->height() / 2 + 30));
        }

        QCOMPARE(prompts->requests.size(), 1);
        const Prompt::Request &r = prompts->requests.first();
        QCOMPARE(r.kind, Prompt::Kind::Critical);
        QCOMPARE(r.title, QStringLiteral("Database error"));
        QVERIFY2(r.text.contains(QStringLiteral("injected failure")), qPrintable(r.text));
        // The positions, dates and row count are all as before, and so is the model: the action is
        // all or nothing.
        const QList<Sample> after = storedSamples(plant);
        QCOMPARE(after.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(after[i].x, before[i].x);
            QCOMPARE(after[i].date, before[i].date);
        }
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where xc=1")), 3);
        QCOMPARE(samplesModel()->rowCount(), 3);
        QCOMPARE(scalar(QStringLiteral("select count(*) from plants")), 1);
    }

    void fixTimestampRedatesFromTheReferenceSample()
    {
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        for (int f : {10, 12, 15, 20}) {
            seekTo(f);
            clickPicture(QPoint(movie()->width() / 2 + f, movie()->height() / 2));
        }
        clickButton("dbSync");

        // The user sets the first frame and the step in the pop-up.
        clickButton("btnSetTimeStamp");
        auto *firstFrame = child<QDateTimeEdit>("firstFrame");
        QVERIFY(firstFrame->isVisible());
        // The pop-up is filled with a new begin time and a 10 s step; the project settings take
        // the same text.
        firstFrame->setDateTime(
            QDateTime::fromString(QStringLiteral("2013-05-01 08:00:00"), timestamps::DateTimeFormat));
        child<QTimeEdit>("frameStep")->setTime(QTime(0, 0, 10));
        clickButton("submit");
        QVERIFY(!firstFrame->isVisible());
        // Submitting closes the pop-up and unchecks the button that opened it.
        QVERIFY(!child<QAbstractButton>("btnSetTimeStamp")->isChecked());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2013-05-01 08:00:00"));
        QCOMPARE(db->getSetting(QStringLiteral("stepts")), QStringLiteral("00:00:10"));

        // The first selected sample (frame 10) takes the begin time and the others keep their
        // frame distance to it: frame 12 is 20 s later and frame 15 is 50 s later.
        tab()->fixTimestampForSelectedSamples(idIndexesOfFrames({10, 12, 15}));
        const QList<Sample> rows = storedSamples(plant);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(timestamps::dateText(rows[0].date), QStringLiteral("2013-05-01 08:00:00"));
        QCOMPARE(timestamps::dateText(rows[1].date), QStringLiteral("2013-05-01 08:00:20"));
        QCOMPARE(timestamps::dateText(rows[2].date), QStringLiteral("2013-05-01 08:00:50"));
        // Frame 20 was not listed and keeps its date from the click.
        QCOMPARE(timestamps::dateText(rows[3].date), QStringLiteral("2013-05-01 12:30:00"));
    }

    // Sets the pop-up's values and closes it with "Ok".
    void setTimeStamps(const char *first, QTime step)
    {
        clickButton("btnSetTimeStamp");
        child<QDateTimeEdit>("firstFrame")
            ->setDateTime(QDateTime::fromString(QString::fromLatin1(first), timestamps::DateTimeFormat));
        child<QTimeEdit>("frameStep")->setTime(step);
        clickButton("submit");
    }

    QList<qint64> datesOf(qint64 plant) const
    {
        QList<qint64> dates;
        for (const Sample &s : storedSamples(plant))
            dates.append(s.date);
        return dates;
    }

    void changedTimeStampsOfferToRedate_data()
    {
        QTest::addColumn<bool>("accept");
        // Both rows check that the settings are saved; only the sample dates differ with the
        // answer.
        QTest::newRow("yes: every sample gets its frame's new date") << true;
        QTest::newRow("no: the dates stay, the time stamps are stored") << false;
    }

    void changedTimeStampsOfferToRedate()
    {
        QFETCH(bool, accept);
        const QList<int> frames{10, 12, 15};
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        for (int f : frames) {
            seekTo(f);
            clickPicture(QPoint(movie()->width() / 2 + f, movie()->height() / 2));
        }
        QList<qint64> clicked, redated;
        for (int f : frames) {
            // Old dates count 90 s per frame from the old begin; new dates count 10 s per frame
            // from the new begin, so frame 10 is 100 s after it.
            clicked.append(seconds("2013-05-01 12:00:00") + 90 * f);
            redated.append(seconds("2013-05-01 08:00:00") + 10 * f);
        }
        QCOMPARE(datesOf(plant), clicked);

        // Closing the pop-up unchanged asks nothing.
        clickButton("btnSetTimeStamp");
        clickButton("submit");
        QVERIFY(prompts->requests.isEmpty());

        // Answers the single question that the change below raises.
        prompts->answerButton(accept ? QMessageBox::Yes : QMessageBox::No);
        setTimeStamps("2013-05-01 08:00:00", QTime(0, 0, 10));
        QCOMPARE(prompts->requests.size(), 1);
        QCOMPARE(prompts->requests[0].kind, Prompt::Kind::Question);
        QCOMPARE(prompts->requests[0].title, QStringLiteral("Re-date samples"));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2013-05-01 08:00:00"));
        QCOMPARE(db->getSetting(QStringLiteral("stepts")), QStringLiteral("00:00:10"));
        QCOMPARE(datesOf(plant), accept ? redated : clicked);
        // The panel shows the file's dates.
        QCOMPARE(samplesModel()->index(0, 4).data(Qt::EditRole).toLongLong(), datesOf(plant).first());

        // One undo takes back the new time stamps and the new dates together.
        auto *undo = window->findChild<QAction *>(QStringLiteral("actionUndo"));
        QVERIFY(undo && undo->isEnabled());
        // One undo restores both settings and the dates, and the pop-up's step field shows the old
        // step again.
        undo->trigger();
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2013-05-01 12:00:00"));
        QCOMPARE(db->getSetting(QStringLiteral("stepts")), QStringLiteral("00:01:30"));
        QCOMPARE(datesOf(plant), clicked);
        QCOMPARE(child<QTimeEdit>("frameStep")->time(), QTime(0, 1, 30));

        // Without samples nothing is asked.
        tab()->removeSelectedSamples(idIndexesOfFrames(frames));
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")), 0);
        setTimeStamps("2013-05-01 09:00:00", QTime(0, 0, 5));
        QCOMPARE(prompts->requests.size(), 1);
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2013-05-01 09:00:00"));
    }

    void redateCommandUsesTheStoredTimeStamps()
    {
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        for (int f : {3, 7}) {
            seekTo(f);
            clickPicture(QPoint(movie()->width() / 2 + f, movie()->height() / 2));
        }
        setTimeStamps("2013-05-01 08:00:00", QTime(0, 2, 0)); // answered No: dates stay
        clickButton("dbSync");
        // A copy keeps the CLI's writes away from the database the open window still uses.
        const QString copy = dir.filePath(QStringLiteral("redate%1.db").arg(projectNo));
        QFile::remove(copy);
        QVERIFY(QFile::copy(dbPath, copy));

        const auto run = [](const QStringList &args) {
            const CliRun r = runCli(args);
            return std::make_pair(r.exitCode, QString::fromUtf8(r.out + r.err));
        };
        auto [code, out] =
            run({QStringLiteral("redate"), copy, QStringLiteral("--plant"), QStringLiteral("9")});
        QCOMPARE(code, 1);
        QCOMPARE(out.count(QLatin1Char('\n')), 1);
        // After the No answer the samples keep their old dates, so redating the whole file with
        // the stored time stamps changes both rows.
        std::tie(code, out) = run({QStringLiteral("redate"), copy});
        QCOMPARE(code, 0);
        QCOMPARE(out.trimmed(), QStringLiteral("re-dated 2 samples"));
        // The same plant again: its dates already match, so 0 rows change.
        std::tie(code, out) =
            run({QStringLiteral("redate"), copy, QStringLiteral("--plant"), QString::number(plant)});
        QCOMPARE(code, 0);
        QCOMPARE(out.trimmed(), QStringLiteral("re-dated 0 samples"));

        const QString conn = QStringLiteral("copy");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            db.setDatabaseName(copy);
            QVERIFY(db.open());
            QSqlQuery q(QStringLiteral("select frame, date from samples order by frame"), db);
            QList<qint64> dates;
            while (q.next())
                dates.append(q.value(1).toLongLong() - seconds("2013-05-01 08:00:00") -
                             120 * q.value(0).toLongLong());
            QCOMPARE(dates, (QList<qint64>{0, 0}));
        }
        QSqlDatabase::removeDatabase(conn);
    }

    void fixTimestampCoversEveryRowIncludingTheJustClicked()
    {
        const qint64 plant = addAndSelectPlant();
        clickButton("rbPointEdit");
        for (int f : {10, 12, 15}) {
            seekTo(f);
            clickPicture(QPoint(movie()->width() / 2 + f, movie()->height() / 2));
        }
        setTimeStamps("2013-05-01 08:00:00", QTime(0, 0, 10)); // answered No: dates stay
        // A sample clicked after the change is dated by the new values.
        seekTo(20);
        clickPicture(QPoint(movie()->width() / 2, movie()->height() / 2));

        auto *table = child<QTableView>("samplesTable");
        table->setFocus();
        // Ctrl+A selects all four rows, including the one clicked after the change.
        QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 4);
        // Answers the next context menu with the named entry; the signal is emitted directly, so
        // no real right-click is needed.
        auto menu = panelsupport::answerNextMenu(QStringLiteral("Fix timestamp"));
        emit table->customContextMenuRequested(table->visualRect(table->model()->index(0, 1)).center());
        QVERIFY(menu->shown);
        QList<qint64> expected;
        // The reference is frame 10, the first row: frames 10, 12, 15 and 20 become begin + 0, 20,
        // 50 and 100 s.
        for (int f : {10, 12, 15, 20})
            expected.append(seconds("2013-05-01 08:00:00") + 10 * (f - 10));
        QCOMPARE(datesOf(plant), expected);
    }

    void removingManySamplesCompactsOnlyAboveAThousand()
    {
        const qint64 plant = addAndSelectPlant();
        QSqlDatabase db = QSqlDatabase::database();
        // 2500 rows inserted in one transaction, with frame equal to the index, so frames 0 to
        // 2499 each appear once.
        db.transaction();
        QSqlQuery insert;
        insert.prepare(
            QStringLiteral("insert into samples (x, y, frame, date, plantid) values (?, ?, ?, 0, ?)"));
        for (int i = 0; i < 2500; ++i) {
            insert.addBindValue(double(i));
            insert.addBindValue(double(-i));
            insert.addBindValue(i);
            insert.addBindValue(plant);
            insert.exec();
        }
        db.commit();
        // The sync reloads the model so it sees the rows added behind its back.
        clickButton("dbSync");
        QCOMPARE(samplesModel()->rowCount(), 2500);

        QList<int> thousand;
        for (int f = 0; f < 1000; ++f)
            thousand.append(f);
        tab()->removeSelectedSamples(idIndexesOfFrames(thousand));
        QCOMPARE(storedSamples(plant).size(), 1500);
        QCOMPARE(samplesModel()->rowCount(), 1500);
        // 1000 removals is at the threshold, so no compaction runs and free pages remain in the
        // file.
        QVERIFY(scalar(QStringLiteral("pragma freelist_count")) > 0);

        QList<int> more;
        for (int f = 1000; f < 2001; ++f)
            more.append(f);
        tab()->removeSelectedSamples(idIndexesOfFrames(more));
        QCOMPARE(storedSamples(plant).size(), 499);
        // 1001 removals is above it: compaction runs and leaves no free pages; 2500 - 1000 - 1001
        // = 499 rows remain.
        QCOMPARE(scalar(QStringLiteral("pragma freelist_count")), 0);
    }

    void removingAPlantForgetsItsSamplesAndCycles()
    {
        const qint64 first = addAndSelectPlant();
        const qint64 second = addAndSelectPlant();
        clickButton("rbPointEdit");
        // The second plant is selected, so the one sample belongs to it.
        clickPicture(QPoint(movie()->width() / 2, movie()->height() / 2));
        clickButton("dbSync");
        QSqlQuery cycle;
        QVERIFY(cycle.exec(QStringLiteral("insert into cycles (plantid, frame) values (%1, 0)").arg(second)));

        auto *plants = child<QTableView>("plantsTable");
        // Row 1 is the second plant; its sample and its cycle must go with it.
        tab()->removeSelectedPlants({plants->model()->index(1, 0)});
        QCOMPARE(scalar(QStringLiteral("select count(*) from plants")), 1);
        QCOMPARE(storedSamples(second).size(), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from cycles")), 0);
        QCOMPARE(samplesModel()->rowCount(), 0);

        // The next plant takes the freed id; it starts without samples or cycles,
        // and its name follows the row count.
        const qint64 third = addAndSelectPlant();
        QCOMPARE(third, second);
        QCOMPARE(plants->model()->index(1, 1).data().toString(), QStringLiteral("Plant 2"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from cycles where plantid=%1").arg(third)), 0);
        QCOMPARE(storedSamples(first).size(), 0);
    }
};

int main(int argc, char **argv)
{
    // The player draws with the fixed-function pipeline.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // Set before the QApplication is created so that the player's context is made with this
    // default.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestSamplesTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_samplestab.moc"
