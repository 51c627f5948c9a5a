// Tracking in the real window: the Track button and the T key on a clip of a
// moving tip whose positions are known, with Xvfb and Mesa's GL.

#include "app/helvora.h"
#include "promptscript.h"
#include "sampling/samplespanel.h"
#include "sampling/samplestab.h"
#include "settle.h"
#include "store/projectdbhelper.h"
#include "tipscene.h"
#include "tracking/planttrack.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

struct Stored
{
    int frame = 0;
    qint64 plant = -1;
    cv::Point2d tip; // tracker pixels
    bool tracked = false;
};

} // namespace

class TestTrackTab : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString video;
    tipscene::Scene scene;
    std::vector<tipscene::Truth> truth;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;
    qint64 plant = -1;

    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    // The Samples tab and the samples panel first: the Cycles tab has
    // tables of the same names.
    template <typename T> T *child(const char *name) const
    {
        for (QObject *scope :
             {static_cast<QObject *>(tab()), static_cast<QObject *>(window->findChild<SamplesPanel *>()),
              static_cast<QObject *>(window.get())}) {
            if (T *w = scope ? scope->findChild<T *>(QLatin1String(name)) : nullptr)
                return w;
        }
        return nullptr;
    }

    // The widget point over a tracker position (pixel centres, y down): the
    // picture is fitted into the player keeping its proportions, centred.
    QPoint widgetPoint(cv::Point2d tip) const
    {
        const double w = movie()->width();
        const double h = movie()->height();
        const double scale = std::min(w / scene.width, h / scene.height);
        const double left = (w - scene.width * scale) / 2;
        const double bottom = (h - scene.height * scale) / 2;
        const double vx = planttrack::viewX(tip.x);
        const double vy = planttrack::flipY(tip.y, scene.height);
        return QPoint(int(std::lround(left + vx * scale)), int(std::lround(h - bottom - vy * scale)));
    }

    void clickTipOn(int frame)
    {
        child<QSpinBox>("frameNumber")->setValue(frame);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), frame);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, widgetPoint(truth[size_t(frame)].tip));
        QVERIFY(settle(movie()));
    }

    QList<Stored> stored() const
    {
        QList<Stored> out;
        QSqlQuery q;
        q.exec(QStringLiteral(
            "select s.frame, s.x + p.xorigin, s.y + p.yorigin, s.tracked, s.plantid from samples "
            "s join plants p on p.id = s.plantid order by s.frame"));
        while (q.next())
            out.append({q.value(0).toInt(),
                        q.value(4).toLongLong(),
                        {planttrack::trackerX(q.value(1).toDouble()),
                         planttrack::flipY(q.value(2).toDouble(), scene.height)},
                        q.value(3).toBool()});
        return out;
    }

    // Presses T and waits for the run to end.
    void track()
    {
        pressT();
        QVERIFY(tab()->isTracking());
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 120000));
    }

    // Every sample from `first` to `last` is there, tracked, on the tip.
    void checkTracked(int first, int last)
    {
        const QList<Stored> all = stored();
        int seen = 0;
        for (const Stored &s : all) {
            if (s.frame < first || s.frame > last || s.plant != plant)
                continue;
            ++seen;
            QVERIFY2(s.tracked, qPrintable(QStringLiteral("frame %1").arg(s.frame)));
            const double off = cv::norm(s.tip - truth[size_t(s.frame)].tip);
            QVERIFY2(off < 1.0, qPrintable(QStringLiteral("frame %1: %2 px off").arg(s.frame).arg(off)));
        }
        QCOMPARE(seen, last - first + 1);
    }

    // The Track button, which the T key presses too.
    void pressT()
    {
        auto *button = child<QAbstractButton>("tbTrack");
        QCOMPARE(button->shortcut(), QKeySequence(Qt::Key_T));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString status() const { return window->statusBar()->currentMessage(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        scene.frames = 50;
        scene.ax = 20;
        scene.ay = 12;
        scene.period = 50;
        // The pot is knocked: the tip jumps out of reach of the search.
        scene.jumpAt = 25;
        scene.jumpX = 45;
        // A second seedling, well out of the first one's reach.
        tipscene::Plant second;
        second.cx = 265;
        second.cy = 45;
        second.ax = 12;
        second.ay = 8;
        second.period = 60;
        scene.more.push_back(second);
        video = dir.filePath(QStringLiteral("tip.mkv"));
        QString error;
        QVERIFY2(tipscene::make(scene, video, &error), qPrintable(error));
        truth = tipscene::truth(scene);
    }

    void init()
    {
        static int n = 0;
        const QString dbPath = dir.filePath(QStringLiteral("project%1.db").arg(++n));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(dbPath, true));
        QVERIFY(!db->createTables());
        QVERIFY(!db->setSetting(QStringLiteral("videoPath"), video));
        QVERIFY(!db->setSetting(QStringLiteral("begints"), QStringLiteral("2024-05-01 12:00:00")));
        QVERIFY(!db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:05:00")));
        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        window->openProject(dbPath);
        QVERIFY(movie()->isLoaded());
        QVERIFY(QTest::qWaitFor([this] { return movie()->isIndexed(); }, 60000));
        QVERIFY(settle(movie()));

        // The samples panel, a plant, its origin at the bottom left, the
        // point tool.
        QTest::mouseClick(child<QAbstractButton>("cbSamplesPanel"), Qt::LeftButton);
        QVERIFY(child<QWidget>("samplesPanel")->isVisible());
        // The T key is a shortcut of the window: it must be the active one.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), 60000));
        QTest::mouseClick(child<QAbstractButton>("tbAddPlant"), Qt::LeftButton);
        auto *plants = child<QTableView>("plantsTable");
        QCOMPARE(plants->model()->rowCount(), 1);
        plant = plants->model()->index(0, 0).data().toLongLong();
        // Once the panel is laid out.
        QVERIFY(QTest::qWaitFor(
            [plants] { return plants->visualRect(plants->model()->index(0, 1)).isValid(); }, 60000));
        QTest::mouseClick(plants->viewport(), Qt::LeftButton, {},
                          plants->visualRect(plants->model()->index(0, 1)).center());
        QTest::mouseClick(child<QAbstractButton>("rbOriginEdit"), Qt::LeftButton);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, widgetPoint({40, 200}));
        {
            QSqlQuery origin;
            QVERIFY(origin.exec(QStringLiteral("select xorigin from plants")) && origin.next());
            QVERIFY(origin.value(0).toDouble() > 30);
        }
        QTest::mouseClick(child<QAbstractButton>("rbPointEdit"), Qt::LeftButton);
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    // One click, T: the tip is followed until it jumps; the run is one undo
    // step; a click on the frame where it stopped and T again go on to the end.
    void tracksStopsAndGoesOnFromACorrection()
    {
        clickTipOn(0);
        QCOMPARE(movie()->targetFrame(), 1); // the click moved on

        pressT();
        QVERIFY(tab()->isTracking());
        // Other edits wait for the run. The button that started it reads
        // Stop, and still answers to T; the other waits.
        QVERIFY(!child<QWidget>("samplesPanel")->isEnabled());
        auto *trackOne = child<QAbstractButton>("tbTrack");
        auto *trackAll = child<QAbstractButton>("tbTrackAll");
        QCOMPARE(trackOne->text(), QStringLiteral("Stop"));
        QCOMPARE(trackOne->shortcut(), QKeySequence(Qt::Key_T));
        QVERIFY(trackOne->isEnabled());
        QVERIFY(!trackAll->isEnabled());
        child<QAction>("actionUndo")->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 120000));
        QVERIFY(child<QWidget>("samplesPanel")->isEnabled());
        QCOMPARE(trackOne->text(), QStringLiteral("Track"));
        QCOMPARE(trackOne->shortcut(), QKeySequence(Qt::Key_T));
        QVERIFY(!trackOne->isChecked());
        QVERIFY(trackAll->isEnabled());
        QCOMPARE(trackAll->text(), QStringLiteral("Track all plants"));
        QCOMPARE(trackAll->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_T));

        checkTracked(1, 24);
        QCOMPARE(stored().size(), 25);
        QVERIFY2(status().contains(QStringLiteral("stopped at frame 25")), qPrintable(status()));
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), 25); // shown, for the correction

        auto *undo = child<QAction>("actionUndo");
        QCOMPARE(undo->text(), QStringLiteral("Undo track 24 samples"));
        undo->trigger();
        QCOMPARE(stored().size(), 1);
        child<QAction>("actionRedo")->trigger();
        checkTracked(1, 24);

        // The correction is a clicked sample; the next run starts there.
        clickTipOn(25);
        const QList<Stored> afterClick = stored();
        QCOMPARE(afterClick.size(), 26);
        QCOMPARE(afterClick.last().frame, 25);
        QVERIFY(!afterClick.last().tracked);
        track();
        checkTracked(26, scene.frames - 1);
        QVERIFY2(status().contains(QStringLiteral("last frame")), qPrintable(status()));

        // Undo takes back the second run only.
        undo->trigger();
        QCOMPARE(stored().size(), 26);
        QCOMPARE(stored().last().frame, 25);
    }

    // A run stops before the plant's next sample; without a sample to start
    // from, nothing runs and the status bar says why.
    void stopsBeforeTheNextSampleAndNeedsAStart()
    {
        pressT();
        QVERIFY(!tab()->isTracking());
        QVERIFY2(status().contains(QStringLiteral("click the tip")), qPrintable(status()));

        clickTipOn(12);
        clickTipOn(4);
        QCOMPARE(movie()->targetFrame(), 5);
        track();
        checkTracked(5, 11);
        QCOMPARE(stored().size(), 9);
        QVERIFY2(status().contains(QStringLiteral("frame 12")), qPrintable(status()));
    }

    // Shift+T follows every plant with a start in one pass, as one undo
    // step; a plant that stops early is listed, a click on it shows its frame
    // with the plant selected, and T goes on from a correction there.
    void trackAllPlantsFollowsEachAndListsTheStopped()
    {
        clickTipOn(0);
        QTest::mouseClick(child<QAbstractButton>("tbAddPlant"), Qt::LeftButton);
        auto *plants = child<QTableView>("plantsTable");
        QCOMPARE(plants->model()->rowCount(), 2);
        const qint64 second = plants->model()->index(1, 0).data().toLongLong();
        QCOMPARE(tab()->selectedPlant(), int(second));
        child<QSpinBox>("frameNumber")->setValue(0);
        QVERIFY(settle(movie()));
        QTest::mouseClick(movie(), Qt::LeftButton, {}, widgetPoint(truth[0].more.at(0)));
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), 1);

        auto *all = child<QAbstractButton>("tbTrackAll");
        QCOMPARE(all->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_T));
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(tab()->isTracking());
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 180000));

        const auto of = [this](qint64 id) {
            QList<Stored> out;
            QSqlQuery q;
            q.prepare(
                QStringLiteral("select s.frame, s.x + p.xorigin, s.y + p.yorigin, s.tracked from samples s "
                               "join plants p on p.id = s.plantid where p.id = ? order by s.frame"));
            q.addBindValue(id);
            q.exec();
            while (q.next())
                out.append({q.value(0).toInt(),
                            id,
                            {planttrack::trackerX(q.value(1).toDouble()),
                             planttrack::flipY(q.value(2).toDouble(), scene.height)},
                            q.value(3).toBool()});
            return out;
        };
        // The second seedling is followed to the last frame, the first until
        // its tip jumps out of reach.
        const QList<Stored> two = of(second);
        QCOMPARE(two.size(), scene.frames);
        for (const Stored &s : two)
            QVERIFY2(cv::norm(s.tip - truth[size_t(s.frame)].more.at(0)) < 1.0,
                     qPrintable(QStringLiteral("frame %1").arg(s.frame)));
        checkTracked(1, 24);
        QCOMPARE(of(plant).size(), 25);

        auto *undo = child<QAction>("actionUndo");
        QCOMPARE(undo->text(), QStringLiteral("Undo track 2 plants, %1 samples").arg(24 + scene.frames - 1));
        undo->trigger();
        QCOMPARE(stored().size(), 2);
        child<QAction>("actionRedo")->trigger();
        QCOMPARE(stored().size(), 25 + scene.frames);

        // The plant that stopped is listed; a click shows its frame with it
        // selected.
        auto *stops = tab()->findChild<QTableWidget *>(QStringLiteral("trackStopsTable"));
        QVERIFY(stops && stops->isVisible());
        QCOMPARE(stops->rowCount(), 1);
        QCOMPARE(stops->item(0, 0)->text(), QStringLiteral("Plant 1"));
        QCOMPARE(stops->item(0, 1)->text(), QStringLiteral("25"));
        QTest::mouseClick(stops->viewport(), Qt::LeftButton, {},
                          stops->visualItemRect(stops->item(0, 0)).center());
        QCOMPARE(tab()->selectedPlant(), int(plant));
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), 25);

        // The correction there, and T goes on to the end.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), 60000));
        QTest::mouseClick(movie(), Qt::LeftButton, {}, widgetPoint(truth[25].tip));
        QVERIFY(settle(movie()));
        track();
        checkTracked(26, scene.frames - 1);
    }

    // Stop ends a run at once; what it stored stays.
    void stopEndsTheRun()
    {
        clickTipOn(0);
        pressT();
        QVERIFY(tab()->isTracking());
        auto *stop = child<QAbstractButton>("tbTrack");
        QCOMPARE(stop->text(), QStringLiteral("Stop"));
        QTest::mouseClick(stop, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 60000));
        const QList<Stored> all = stored();
        QVERIFY(all.size() < 25);
        checkTracked(1, all.last().frame);
        QVERIFY2(status().contains(QStringLiteral("stopped after frame")), qPrintable(status()));
    }

    void quittingDuringARunAsks_data()
    {
        QTest::addColumn<bool>("menu"); // File > Quit, or Ctrl+Q
        QTest::addColumn<bool>("yes");
        QTest::newRow("Ctrl+Q, stop and quit") << false << true;
        QTest::newRow("File > Quit, stop and quit") << true << true;
        QTest::newRow("Ctrl+Q, go on tracking") << false << false;
    }

    // Quitting while a run goes asks first: Yes stops the run, keeps what it
    // stored and quits; No leaves the run going.
    void quittingDuringARunAsks()
    {
        QFETCH(bool, menu);
        QFETCH(bool, yes);
        clickTipOn(0);
        prompts->requests.clear();
        prompts->answerButton(yes ? QMessageBox::Yes : QMessageBox::No);
        // Asked once the run has stored its first sample (after the frame
        // the run is handling now, which the worker waits on).
        bool asked = false;
        QMetaObject::Connection once;
        once = connect(tab(), &SamplesTab::trackingMessage, this, [&, this](const QString &message) {
            if (asked || !message.startsWith(QStringLiteral("Tracking: frame")))
                return;
            asked = true;
            disconnect(once);
            QTimer::singleShot(0, window.get(), [this, menu] {
                if (menu)
                    child<QAction>("actionQuit")->trigger();
                else
                    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
            });
        });
        pressT();
        QVERIFY(tab()->isTracking());
        QVERIFY(QTest::qWaitFor([&asked, this] { return asked && !prompts->requests.isEmpty(); }, 60000));
        QCOMPARE(prompts->requests.size(), 1);
        QCOMPARE(prompts->requests.first().kind, Prompt::Kind::Question);
        QVERIFY2(prompts->requests.first().text.contains(QStringLiteral("tracking run")),
                 qPrintable(prompts->requests.first().text));
        if (!yes) {
            QVERIFY(window->isVisible());
            QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 120000));
            checkTracked(1, 24); // the run went on to its end
            return;
        }
        QVERIFY(!window->isVisible());
        QVERIFY(!tab()->isTracking());
        // What the run stored is kept, as one step of Undo.
        const QList<Stored> all = stored();
        QVERIFY(all.size() >= 2);
        QVERIFY(all.size() < 25);
        checkTracked(1, all.last().frame);
        QVERIFY2(child<QAction>("actionUndo")->text().startsWith(QStringLiteral("Undo track")),
                 qPrintable(child<QAction>("actionUndo")->text()));
    }
};

QTEST_MAIN(TestTrackTab)
#include "tst_tracktab.moc"
