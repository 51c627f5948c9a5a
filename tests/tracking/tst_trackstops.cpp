// The list of plants a tracking run of every plant left early, in the real
// window: beside the video, as high as its rows, advice that fits the stop,
// and kept up to date when T goes on with one of its plants.

#include "app/helvora.h"
#include "promptscript.h"
#include "sampling/samplestab.h"
#include "settle.h"
#include "store/projectdbhelper.h"
#include "tipscene.h"
#include "tracking/planttrack.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestTrackStops : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;
    tipscene::Scene scene;
    std::vector<tipscene::Truth> truth;

    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    QTableWidget *stops() const
    {
        return tab()->findChild<QTableWidget *>(QStringLiteral("trackStopsTable"));
    }
    QWidget *stopsPanel() const { return tab()->findChild<QWidget *>(QStringLiteral("trackStops")); }

    // The widget point over a tracker position, the picture fitted into the
    // player keeping its proportions, centred.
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

    // A project on the clip with one plant per tip, each with its sample on
    // frame 0 (origin at the picture's corner), opened in the window.
    void openProjectWithPlants(const QString &video, int plants)
    {
        static int n = 0;
        const QString path = dir.filePath(QStringLiteral("stops%1.db").arg(++n));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(path, true));
        QVERIFY(!db->createTables());
        QVERIFY(!db->setSetting(QStringLiteral("videoPath"), video));
        QVERIFY(!db->setSetting(QStringLiteral("begints"), QStringLiteral("2024-05-01 12:00:00")));
        QVERIFY(!db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:05:00")));
        QSqlQuery q;
        for (int p = 0; p < plants; ++p) {
            const cv::Point2d tip = p == 0 ? truth[0].tip : truth[0].more.at(size_t(p - 1));
            QVERIFY(q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (%1, "
                                          "'Plant %1', 0, 0)")
                               .arg(p + 1)));
            QVERIFY(q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid) values "
                                             "(NULL, ?, ?, 0, ?, ?)")));
            q.addBindValue(planttrack::viewX(tip.x));
            q.addBindValue(planttrack::flipY(tip.y, scene.height));
            q.addBindValue(QDateTime(QDate(2024, 5, 1), QTime(12, 0)).toSecsSinceEpoch());
            q.addBindValue(p + 1);
            QVERIFY(q.exec());
        }
        db->close();

        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        window->openProject(path);
        QVERIFY(movie()->isLoaded());
        QVERIFY(QTest::qWaitFor([this] { return movie()->isIndexed(); }, 60000));
        QVERIFY(settle(movie()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), 60000));
    }

    void trackAll()
    {
        QTest::mouseClick(tab()->findChild<QAbstractButton *>(QStringLiteral("tbTrackAll")), Qt::LeftButton);
        QVERIFY(tab()->isTracking());
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 180000));
    }

    // Every row shows whole, without scrolling, and the list leaves the
    // video uncovered.
    void checkShownBesideTheVideo(int rows)
    {
        QTableWidget *table = stops();
        QVERIFY(table && table->isVisible());
        QCOMPARE(table->rowCount(), rows);
        QVERIFY(!table->verticalScrollBar()->isVisible());
        for (int r = 0; r < rows; ++r) {
            const QRect cell = table->visualItemRect(table->item(r, 2));
            QVERIFY2(cell.top() >= 0 && cell.bottom() < table->viewport()->height(),
                     qPrintable(QStringLiteral("row %1 at %2..%3 of %4")
                                    .arg(r)
                                    .arg(cell.top())
                                    .arg(cell.bottom())
                                    .arg(table->viewport()->height())));
        }
        // No more than a row's worth of empty room below the last row.
        const int last = table->visualItemRect(table->item(rows - 1, 2)).bottom();
        QVERIFY(table->viewport()->height() - last <= table->rowHeight(rows - 1));
        const QRect panel(stopsPanel()->mapTo(window.get(), QPoint()), stopsPanel()->size());
        const QRect video(movie()->mapTo(window.get(), QPoint()), movie()->size());
        QVERIFY2(!panel.intersects(video), "the list covers the video");
        QVERIFY(video.width() > 300);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    // Every plant meets a blank picture: all are listed, each row whole,
    // and none is told to click a tip on the blank frame.
    void theListIsSizedToItsRows_data()
    {
        QTest::addColumn<int>("plants");
        QTest::newRow("two plants") << 2;
        QTest::newRow("six plants") << 6;
    }

    void theListIsSizedToItsRows()
    {
        QFETCH(int, plants);
        scene = {};
        scene.frames = 24;
        scene.blankFrom = 12;
        scene.ax = 10;
        scene.ay = 6;
        scene.cx = 60;
        scene.cy = 60;
        const cv::Point2d centres[] = {{160, 60}, {260, 60}, {60, 180}, {160, 180}, {260, 180}};
        scene.more.clear();
        for (int p = 1; p < plants; ++p) {
            tipscene::Plant more;
            more.cx = centres[p - 1].x;
            more.cy = centres[p - 1].y;
            more.ax = 10;
            more.ay = 6;
            more.phase = p;
            scene.more.push_back(more);
        }
        const QString video = dir.filePath(QStringLiteral("blank%1.mkv").arg(plants));
        QString error;
        QVERIFY2(tipscene::make(scene, video, &error), qPrintable(error));
        truth = tipscene::truth(scene);
        openProjectWithPlants(video, plants);

        trackAll();
        checkShownBesideTheVideo(plants);
        for (int r = 0; r < plants; ++r) {
            QCOMPARE(stops()->item(r, 1)->text(), QString::number(scene.blankFrom));
            const QString reason = stops()->item(r, 2)->text();
            QVERIFY2(reason.startsWith(QStringLiteral("the picture is blank\n")), qPrintable(reason));
            QVERIFY2(!reason.contains(QStringLiteral("click the tip there")), qPrintable(reason));
            QVERIFY2(reason.contains(QStringLiteral("later frame")), qPrintable(reason));
        }

        // Its close button hides it; the video takes the room back.
        const int before = movie()->width();
        QTest::mouseClick(stopsPanel()->findChild<QAbstractButton *>(QStringLiteral("btnCloseTrackStops")),
                          Qt::LeftButton);
        QVERIFY(!stopsPanel()->isVisible());
        QTRY_VERIFY(movie()->width() > before);
    }

    // A plant of the list that T takes on to its end leaves it; one that
    // stops again (on a blank picture) shows its new frame and reason; the
    // list goes when it is empty.
    void goingOnWithTUpdatesTheList_data()
    {
        QTest::addColumn<int>("blankFrom");
        QTest::newRow("on to the end") << -1;
        QTest::newRow("stopped again by a blank picture") << 40;
    }

    void goingOnWithTUpdatesTheList()
    {
        QFETCH(int, blankFrom);
        scene = {};
        scene.frames = 50;
        scene.ax = 20;
        scene.ay = 12;
        scene.period = 50;
        // The pot is knocked: the tip jumps out of reach of the search.
        scene.jumpAt = 25;
        scene.jumpX = 45;
        scene.blankFrom = blankFrom;
        tipscene::Plant second;
        second.cx = 265;
        second.cy = 45;
        second.ax = 12;
        second.ay = 8;
        second.period = 60;
        scene.more = {second};
        const QString video = dir.filePath(QStringLiteral("jump%1.mkv").arg(QTest::currentDataTag()));
        QString error;
        QVERIFY2(tipscene::make(scene, video, &error), qPrintable(error));
        truth = tipscene::truth(scene);
        openProjectWithPlants(video, 2);

        trackAll();
        // With the blank pictures the second plant stops there too.
        const int rows = blankFrom < 0 ? 1 : 2;
        checkShownBesideTheVideo(rows);
        QCOMPARE(stops()->item(0, 0)->text(), QStringLiteral("Plant 1"));
        QCOMPARE(stops()->item(0, 1)->text(), QStringLiteral("25"));
        QVERIFY(stops()->item(0, 2)->text().contains(QStringLiteral("click the tip there")));

        // The row shows the frame with the plant selected; the tip is put
        // right there and T goes on.
        QTest::mouseClick(stops()->viewport(), Qt::LeftButton, {},
                          stops()->visualItemRect(stops()->item(0, 0)).center());
        QCOMPARE(tab()->selectedPlant(), 1);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), 25);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get(), 60000));
        QTest::mouseClick(movie(), Qt::LeftButton, {}, widgetPoint(truth[25].tip));
        QVERIFY(settle(movie()));
        QTest::mouseClick(tab()->findChild<QAbstractButton *>(QStringLiteral("tbTrack")), Qt::LeftButton);
        QVERIFY(tab()->isTracking());
        QVERIFY(QTest::qWaitFor([this] { return !tab()->isTracking(); }, 120000));

        if (blankFrom < 0) {
            QVERIFY(!stopsPanel()->isVisible());
            QCOMPARE(stops()->rowCount(), 0);
            return;
        }
        // Plant 1's row tells its new stop; the other row stays as it was.
        checkShownBesideTheVideo(2);
        QCOMPARE(stops()->item(0, 0)->text(), QStringLiteral("Plant 1"));
        QCOMPARE(stops()->item(0, 1)->text(), QString::number(blankFrom));
        QVERIFY(stops()->item(0, 2)->text().startsWith(QStringLiteral("the picture is blank\n")));
        QVERIFY(!stops()->item(0, 2)->text().contains(QStringLiteral("click the tip there")));
        QCOMPARE(stops()->item(1, 0)->text(), QStringLiteral("Plant 2"));
        QCOMPARE(stops()->item(1, 1)->text(), QString::number(blankFrom));
        // The status bar gives the same advice.
        const QString status = window->statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("later frame")), qPrintable(status));
    }
};

QTEST_MAIN(TestTrackStops)
#include "tst_trackstops.moc"
