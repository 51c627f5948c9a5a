// The window's lens calibration, end to end in the real main window: the
// dialog finds the board in generated photos through a known lens, stores
// it with Save (one Undo takes it back with the corrected positions), stops
// when asked; the "undistorted" view shows the remapped picture, draws the
// trail through the lens and stores the raw position of what was clicked.

#include "app/helvora.h"
#include "boardscene.h"
#include "calibration/calibrationrun.h"
#include "calibration/lensmodel.h"
#include "ffmpegrun.h"
#include "promptscript.h"
#include "sampling/calibrationdialog.h"
#include "sampling/samplestab.h"
#include "settle.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/videoplayer.h"
#include "video/videosource.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgproc.hpp>

#include <memory>

namespace {

constexpr int kPhotos = 12;
constexpr int kStopFrames = 400;

// The corrected positions of the samples, in id order.
QList<QVariant> correctedValues()
{
    QList<QVariant> values;
    QSqlQuery q(QStringLiteral("select xc, yc from samples order by id"));
    while (q.next())
        values << q.value(0) << q.value(1);
    return values;
}

std::optional<LensCalibration> storedLens()
{
    std::optional<LensCalibration> lens;
    QString error;
    if (lenscalibration::read(ProjectDBHelper::instance()->store()->database(), &lens, &error))
        qWarning("%s", qPrintable(error));
    return lens;
}

// Whether a picture holds colour: the board's photos are grey, the corners
// drawn over them are not.
int colouredPixels(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *row = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            n += std::abs(row[3 * x] - row[3 * x + 1]) > 40 || std::abs(row[3 * x + 1] - row[3 * x + 2]) > 40;
    }
    return n;
}

bool nearTrailColour(QRgb c)
{
    return qRed(c) < 90 && qGreen(c) > 170 && qBlue(c) > 170;
}

} // namespace

class TestCalibrationDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    boardscene::Camera camera = boardscene::barrelCamera();
    boardscene::Board board;
    QString photos;
    QString flatPhotos;
    QString boardVideo;
    QString video;
    int projectNo = 0;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;

    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    CalibrationDialog *dialog() const
    {
        return window->findChild<CalibrationDialog *>(QStringLiteral("lensCalibration"));
    }
    template <typename T> T *child(QObject *scope, const char *name) const
    {
        T *w = scope->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no child %s", name);
        return w;
    }
    void click(QObject *scope, const char *name)
    {
        QTest::mouseClick(child<QAbstractButton>(scope, name), Qt::LeftButton);
    }
    ProjectStore *store() const { return ProjectDBHelper::instance()->store(); }

    // Opens the dialog as a user does and waits for it to show.
    void openDialog()
    {
        click(tab(), "btnLensCalibration");
        QVERIFY(dialog());
        QVERIFY(QTest::qWaitForWindowExposed(dialog(), 60000));
    }

    // Runs the dialog's search to its end (its worker's finished signal);
    // returns whether it calibrated.
    bool search()
    {
        QSignalSpy finished(dialog(), &CalibrationDialog::searchFinished);
        click(dialog(), "btnFindBoard");
        if (!dialog()->isSearching())
            return false;
        return QTest::qWaitFor([&] { return !finished.isEmpty(); }, 600000) && finished.count() == 1 &&
               finished.first().first().toBool();
    }

    // Whether the trail's cyan covers some of the pixels around `at`.
    static bool trailAround(const QImage &painted, QPoint at)
    {
        int cyan = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                cyan += nearTrailColour(painted.pixel(at + QPoint(dx, dy))) ? 1 : 0;
        return cyan >= 6;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        photos = dir.filePath(QStringLiteral("photos"));
        QVERIFY(QDir().mkpath(photos));
        const std::vector<boardscene::Pose> poses = boardscene::poses(camera, board, kPhotos);
        QCOMPARE(int(poses.size()), kPhotos);
        const boardscene::Rays rays = boardscene::rays(camera);
        for (int i = 0; i < kPhotos; ++i)
            QVERIFY(
                boardscene::save(boardscene::render(camera, rays, board, &poses[std::size_t(i)], 2.0, i + 1),
                                 photos + QStringLiteral("/board%1.png").arg(i + 10)));
        // Four photos of a board held parallel to the sensor.
        flatPhotos = dir.filePath(QStringLiteral("flat"));
        QVERIFY(QDir().mkpath(flatPhotos));
        const std::vector<boardscene::Pose> flat = boardscene::poses(camera, board, 4, 11, 1.0, 0.02);
        QCOMPARE(int(flat.size()), 4);
        for (std::size_t i = 0; i < flat.size(); ++i)
            QVERIFY(boardscene::save(boardscene::render(camera, rays, board, &flat[i], 2.0, 300 + int(i)),
                                     flatPhotos + QStringLiteral("/flat%1.png").arg(i + 1)));
        // A long video of one view of the board, to be stopped.
        boardVideo = dir.filePath(QStringLiteral("board.avi"));
        QVERIFY(ffmpegrun::run({"-loop", "1", "-i", photos + QStringLiteral("/board10.png"), "-frames:v",
                                QString::number(kStopFrames), "-c:v", "mpeg4", "-q:v", "3", boardVideo}));
        // The project's video, of the camera's picture size.
        video = dir.filePath(QStringLiteral("growth.avi"));
        QVERIFY(ffmpegrun::run(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(camera.size.width).arg(camera.size.height),
             "-frames:v", "20", "-c:v", "mpeg4", "-g", "5", "-q:v", "4", video}));
    }

    // A project on the video with one plant, three samples holding
    // corrected positions and one zoom change, open in the window.
    void init()
    {
        const QString path = dir.filePath(QStringLiteral("project%1.db").arg(++projectNo));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(path, true));
        QVERIFY(!db->createTables());
        QVERIFY(!db->setSetting(QStringLiteral("videoPath"), video));
        QVERIFY(!db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00")));
        QVERIFY(!db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:30")));
        QVERIFY(!db->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000")));
        for (const char *sql :
             {"insert into plants (id, name, xorigin, yorigin) values (1, 'p', 320.5, 60.5)",
              "insert into samples (x, y, frame, date, plantid, xc, yc) values (-250, 380, 0, 0, 1, 1.5, "
              "2.5), "
              "(0, 10, 1, 60, 1, 3.5, 4.5), (250, 380, 2, 120, 1, 5.5, 6.5)",
              "insert into zooms (startframe, width, starth, endh) values (0, 200, 0, 0)"}) {
            QSqlQuery q;
            QVERIFY2(q.exec(QLatin1String(sql)), sql);
        }
        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        window->openProject(path);
        QVERIFY(movie()->isLoaded());
        QVERIFY(settle(movie()));
        QVERIFY(movie()->currentFrame() == 0);
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    void findSaveAndUndo()
    {
        auto *undistorted = child<QCheckBox>(tab(), "cbUndistorted");
        QVERIFY(!undistorted->isEnabled()); // no lens yet
        const QList<QVariant> before = correctedValues();
        QCOMPARE(before.size(), 6);
        QVERIFY(!storedLens());

        openDialog();
        CalibrationDialog *d = dialog();
        QVERIFY(!child<QAbstractButton>(d, "btnSaveLens")->isEnabled());
        QVERIFY(!child<QAbstractButton>(d, "btnRemoveLens")->isEnabled());
        prompts->answerPath(photos);
        click(d, "btnBoardFolder");
        QCOMPARE(prompts->requests.last().kind, Prompt::Kind::Directory);
        child<QSpinBox>(d, "boardColumns")->setValue(board.columns);
        child<QSpinBox>(d, "boardRows")->setValue(board.rows);
        child<QDoubleSpinBox>(d, "squareMm")->setValue(board.square);
        QVERIFY(search());

        // Every view used is listed with its corners drawn and its error.
        QVERIFY(d->outcome());
        const calibration::RunOutcome &outcome = *d->outcome();
        const LensCalibration lens = outcome.result.lens;
        QVERIFY2(outcome.result.usedFrames.size() >= kPhotos - 2,
                 qPrintable(calibration::frameList(outcome.result.usedFrames)));
        auto *views = child<QListWidget>(d, "viewsList");
        QCOMPARE(views->count(), outcome.result.usedFrames.size());
        for (int i = 0; i < views->count(); ++i) {
            QCOMPARE(views->item(i)->data(Qt::UserRole).toInt(), outcome.result.usedFrames.at(i));
            QVERIFY(!views->item(i)->icon().isNull());
            QVERIFY(
                views->item(i)->text().contains(QLocale().toString(outcome.result.viewErrors.at(i), 'f', 3)));
            QVERIFY(colouredPixels(outcome.views.at(i).thumbnail) > 50);
        }
        QVERIFY(child<QLabel>(d, "lensResult")->text().contains(QLocale().toString(lens.rms, 'f', 3)));
        // The generated lens, found again.
        QVERIFY2(std::abs(lens.fx - camera.matrix(0, 0)) < 0.02 * camera.matrix(0, 0),
                 qPrintable(QString::number(lens.fx)));
        QVERIFY2(std::abs(lens.k1 - camera.distortion[0]) < 0.05, qPrintable(QString::number(lens.k1)));
        QVERIFY(lens.rms < 0.5);
        QCOMPARE(lens.width, camera.size.width);
        QVERIFY(!storedLens()); // nothing stored before Save

        click(d, "btnSaveLens");
        QCOMPARE(storedLens(), std::optional<LensCalibration>(lens));
        const QList<QVariant> through = correctedValues();
        QCOMPARE(through.size(), 6);
        QVERIFY(through != before);
        QVERIFY(child<QAbstractButton>(d, "btnRemoveLens")->isEnabled());
        QCOMPARE(movie()->lens(), std::optional<LensCalibration>(lens));
        QVERIFY(undistorted->isEnabled());
        QTest::mouseClick(child<QDialogButtonBox>(d, "lensButtons")->button(QDialogButtonBox::Close),
                          Qt::LeftButton);
        QVERIFY(!d->isVisible());

        // One Undo: no calibration, the corrected positions as they were.
        QAction *undo = window->findChild<QAction *>(QStringLiteral("actionUndo"));
        QVERIFY(undo->isEnabled());
        QVERIFY2(undo->text().contains(QStringLiteral("lens calibration")), qPrintable(undo->text()));
        undo->trigger();
        QVERIFY(!storedLens());
        QCOMPARE(correctedValues(), before);
        QVERIFY(!movie()->lens());
        QVERIFY(!undistorted->isEnabled());

        // Redo, then removing it in the dialog: one Undo brings it back.
        window->findChild<QAction *>(QStringLiteral("actionRedo"))->trigger();
        QCOMPARE(storedLens(), std::optional<LensCalibration>(lens));
        QCOMPARE(correctedValues(), through);
        openDialog();
        QVERIFY(child<QLabel>(d, "storedLens")->text().contains(QStringLiteral("9x6@25")));
        click(d, "btnRemoveLens");
        QVERIFY(!storedLens());
        QVERIFY(!child<QAbstractButton>(d, "btnRemoveLens")->isEnabled());
        QTest::mouseClick(child<QDialogButtonBox>(d, "lensButtons")->button(QDialogButtonBox::Close),
                          Qt::LeftButton);
        undo->trigger();
        QCOMPARE(storedLens(), std::optional<LensCalibration>(lens));
        QCOMPARE(correctedValues(), through);
    }

    // A board size other than the one filmed: the search ends after the
    // first five pictures and says what to count; nothing can be saved.
    void wrongBoardSizeSaysSoAfterFivePictures_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("status");
        const QString hint = QStringLiteral(
            "No calibration: no %1 board found in the first 5 pictures: count the inner corners (squares "
            "minus one each way)");
        QTest::newRow("one column more") << 10 << 6 << hint.arg(QStringLiteral("10x6"));
        QTest::newRow("one row more") << 9 << 7 << hint.arg(QStringLiteral("9x7"));
        QTest::newRow("the squares counted") << 10 << 7 << hint.arg(QStringLiteral("10x7"));
        QTest::newRow("one column fewer") << 8 << 6 << hint.arg(QStringLiteral("8x6"));
    }

    void wrongBoardSizeSaysSoAfterFivePictures()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, status);
        openDialog();
        CalibrationDialog *d = dialog();
        auto *run = d->findChild<calibration::CalibrationRun *>();
        QVERIFY(run);
        QSignalSpy progress(run, &calibration::CalibrationRun::progress);
        QSignalSpy finished(d, &CalibrationDialog::searchFinished);
        prompts->answerPath(photos);
        click(d, "btnBoardFolder");
        child<QSpinBox>(d, "boardColumns")->setValue(columns);
        child<QSpinBox>(d, "boardRows")->setValue(rows);
        click(d, "btnFindBoard");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 600000);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(child<QLabel>(d, "searchStatus")->text(), status);
        // The photos after the fifth were not looked at.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toInt(), 5);
        QCOMPARE(progress.last().at(1).toInt(), kPhotos);
        QVERIFY(!d->outcome());
        QVERIFY(!child<QAbstractButton>(d, "btnSaveLens")->isEnabled());
        QVERIFY(child<QAbstractButton>(d, "btnFindBoard")->isEnabled());
        QVERIFY(!storedLens());
    }

    // Views that leave the lens free: the dialog says why and what to film,
    // and Save stays off.
    void flatViewsAreRefusedBeforeSave()
    {
        const QList<QVariant> before = correctedValues();
        openDialog();
        CalibrationDialog *d = dialog();
        QSignalSpy finished(d, &CalibrationDialog::searchFinished);
        prompts->answerPath(flatPhotos);
        click(d, "btnBoardFolder");
        click(d, "btnFindBoard");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 600000);
        QCOMPARE(finished.first().first().toBool(), false);
        const QString status = child<QLabel>(d, "searchStatus")->text();
        QVERIFY2(
            status.startsWith(QStringLiteral("No calibration: the board is nearly parallel to the sensor "
                                             "in every view (tilted ")),
            qPrintable(status));
        QVERIFY2(
            status.endsWith(QStringLiteral(" degrees at most; at least %1 are needed): film it tilted by "
                                           "20 to 45 degrees towards different sides")
                                .arg(QLocale().toString(10.0, 'f', 1))),
            qPrintable(status));
        QVERIFY(!d->outcome());
        QVERIFY(child<QListWidget>(d, "viewsList")->count() == 0);
        QVERIFY(!child<QAbstractButton>(d, "btnSaveLens")->isEnabled());
        QVERIFY(!storedLens());
        QCOMPARE(correctedValues(), before);
    }

    // Stop ends a search part way through its frames; nothing is stored.
    void stopEndsTheSearch()
    {
        openDialog();
        CalibrationDialog *d = dialog();
        auto *run = d->findChild<calibration::CalibrationRun *>();
        QVERIFY(run);
        QSignalSpy progress(run, &calibration::CalibrationRun::progress);
        QSignalSpy finished(d, &CalibrationDialog::searchFinished);
        prompts->answerPath(boardVideo);
        click(d, "btnBoardVideo");
        QCOMPARE(prompts->requests.last().kind, Prompt::Kind::OpenFile);
        click(d, "btnFindBoard");
        QVERIFY(d->isSearching());
        QVERIFY(!child<QAbstractButton>(d, "btnFindBoard")->isEnabled());
        auto *bar = child<QProgressBar>(d, "searchProgress");
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 && bar->maximum() == kStopFrames, 120000);
        click(d, "btnStopSearch");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!d->isSearching());
        QVERIFY(!d->outcome());
        QCOMPARE(child<QLabel>(d, "searchStatus")->text(),
                 QStringLiteral("Stopped: nothing was calibrated."));
        QVERIFY(!progress.isEmpty());
        QVERIFY(progress.last().at(0).toInt() < kStopFrames);
        QVERIFY(!child<QAbstractButton>(d, "btnSaveLens")->isEnabled());
        QVERIFY(child<QAbstractButton>(d, "btnFindBoard")->isEnabled());
        QVERIFY(!storedLens());
    }

    // The undistorted view: the worker's remapped picture, the trail drawn
    // through the lens, and a click stored as the raw position clicked.
    void undistortedViewMapsClicksBack()
    {
        LensCalibration lens = camera.calibration();
        lens.views = kPhotos;
        lens.rms = 0.1;
        lens.board = QStringLiteral("9x6@25");
        QVERIFY(!store()->setCalibration(lens)); // the tab follows the store
        auto *undistorted = child<QCheckBox>(tab(), "cbUndistorted");
        QVERIFY(undistorted->isEnabled());
        QVERIFY(!movie()->isUndistorted());
        const calibration::LensModel model(lens);

        click(tab(), "rbPointEdit");
        QCOMPARE(tab()->selectedPlant(), 1);
        // A frame without a sample of the plant.
        const int frame = 5;
        child<QSpinBox>(tab(), "frameNumber")->setValue(frame);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), frame);
        QTest::mouseClick(undistorted, Qt::LeftButton);
        QVERIFY(movie()->isUndistorted());
        QVERIFY(settle(movie()));
        QVERIFY(movie()->showsUndistorted());

        // The picture shown is the decoded one remapped through the lens.
        RgbConverter converter;
        QVERIFY(!converter.convert(movie()->picture()));
        const QImage &raw = converter.image();
        cv::Mat map1, map2;
        model.undistortMaps(&map1, &map2);
        QImage expected(raw.width(), raw.height(), QImage::Format_RGB888);
        cv::Mat out(expected.height(), expected.width(), CV_8UC3, expected.bits(),
                    std::size_t(expected.bytesPerLine()));
        cv::remap(cv::Mat(raw.height(), raw.width(), CV_8UC3, const_cast<uchar *>(raw.constBits()),
                          std::size_t(raw.bytesPerLine())),
                  out, map1, map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        QCOMPARE(movie()->image(), expected);

        // A click where the undistorted picture shows the raw point P.
        const cv::Point2d target(80, 400); // near the top-left corner, where the lens bends most
        std::vector<cv::Point2d> at{target};
        model.undistortView(at);
        VideoView plain = movie()->view();
        plain.mapping.reset();
        const VideoView::Point w = plain.imageToWidget(at.front().x, at.front().y);
        const QPoint pos(qRound(w.x), qRound(w.y));
        const auto shown = plain.widgetToImage(pos.x(), pos.y());
        QVERIFY(shown);
        std::vector<cv::Point2d> back{{shown->x, shown->y}};
        model.distortView(back);
        const cv::Point2d clicked = back.front();
        QVERIFY(cv::norm(clicked - target) < 1.0);
        QVERIFY(cv::norm(clicked - cv::Point2d(shown->x, shown->y)) > 3.0); // the lens matters here

        QSignalSpy clicks(movie(), &VideoPlayer::pointClicked);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, pos);
        QVERIFY(settle(movie()));
        QCOMPARE(clicks.count(), 1);
        QVERIFY(std::abs(clicks.first().at(0).toDouble() - clicked.x) < 1e-3);
        QVERIFY(std::abs(clicks.first().at(1).toDouble() - clicked.y) < 1e-3);
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("select x, y from samples where plantid=1 and frame=%1").arg(frame)));
        QVERIFY(q.next());
        QVERIFY(std::abs(q.value(0).toDouble() + 320.5 - clicked.x) < 1e-3);
        QVERIFY(std::abs(q.value(1).toDouble() + 60.5 - clicked.y) < 1e-3);

        // The trail's newest dot sits where the click was, on the
        // undistorted picture; on the raw one, at the raw position.
        QCOMPARE(movie()->currentFrame(), frame + 1);
        QVERIFY(std::abs(movie()->trail().value(0).x() - clicked.x) < 1e-3);
        QImage painted(movie()->size(), QImage::Format_ARGB32);
        movie()->renderTo(&painted);
        QVERIFY(trailAround(painted, pos));
        QTest::mouseClick(undistorted, Qt::LeftButton);
        QVERIFY(!movie()->isUndistorted());
        QVERIFY(settle(movie()));
        QVERIFY(!movie()->showsUndistorted());
        const VideoView::Point rawAt = movie()->view().imageToWidget(clicked.x, clicked.y);
        const QPoint rawPos(qRound(rawAt.x), qRound(rawAt.y));
        QVERIFY((rawPos - pos).manhattanLength() > 4);
        movie()->renderTo(&painted);
        QVERIFY(trailAround(painted, rawPos));

        // On the raw picture a click at P stores P too (to a widget pixel).
        const VideoView::Point rawTarget = movie()->view().imageToWidget(target.x, target.y);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, QPoint(qRound(rawTarget.x), qRound(rawTarget.y)));
        QVERIFY(settle(movie()));
        QCOMPARE(clicks.count(), 2);
        const cv::Point2d second(clicks.last().at(0).toDouble(), clicks.last().at(1).toDouble());
        QVERIFY(cv::norm(second - target) < 1.0);
    }
};

int main(int argc, char **argv)
{
    // The player draws with the fixed-function pipeline.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestCalibrationDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_calibrationdialog.moc"
