// The lens calibration's core: a generated set of checkerboard photos
// through a known lens (tests/calibration/boardscene.h), what is refused,
// the mapping of positions and pictures, and the calibration in the project
// as the perspective correction uses it.

#include "boardscene.h"
#include "calibration/calibrationrun.h"
#include "calibration/lenscalibrator.h"
#include "calibration/lensmodel.h"
#include "session/correction.h"
#include "sqlcheck.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/framesource.h"

#include "videoclips.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>

namespace {

using correction::Corrector;
using correction::Setup;
using correction::ZoomRow;

// The camera stands 1000 mm above a plant that does not grow; the picture
// spans 200 mm, so one pixel is 0.3125 mm everywhere.
const QList<ZoomRow> kZooms{{0, 200, 0, 0}};
const Setup kSetup{640, 480, 99, 1000};
// Tests turn millimetre differences back into pixels by dividing by this figure: 200 mm over 640
// px gives 0.3125 mm per pixel, so a 0.3 px limit is about 0.094 mm.
constexpr double kMmPerPixel = 200.0 / 640.0;

// Takes the vector by value, so sorting leaves the caller's values in their order. An odd count
// gives the middle value and an even count the mean of the two middle ones: {1, 3, 4, 9} sorts
// unchanged and gives 0.5 * (3 + 4) = 3.5. Every caller here passes the 72 values of a circle.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Shoot-tip positions on a circle of 200 px radius about the picture's
// middle, in the ideal picture, as view positions (y upwards).
std::vector<cv::Point2d> circle(int count = 72)
{
    std::vector<cv::Point2d> points;
    for (int i = 0; i < count; ++i) {
        // With the default 72 points the angle steps by 5 degrees. The points reach from x 120 to
        // 520 and y 40 to 440, all inside the 640x480 picture; i = 18 gives a = pi/2 and the point
        // (320, 440).
        const double a = 2 * std::numbers::pi * i / count;
        points.emplace_back(320 + 200 * std::cos(a), 240 + 200 * std::sin(a));
    }
    return points;
}

// A view position of the ideal picture as the camera's lens records it.
cv::Point2d rawView(const boardscene::Camera &camera, cv::Point2d view)
{
    // View positions have y upwards and pixel centres at half-integers, while camera.distort works
    // with y downwards and pixel centres at integers. For h = 480 the view point (0.5, 479.5)
    // becomes (0, 0), the top-left pixel's centre; the lens is applied there and the result is
    // turned back the same way.
    const int h = camera.size.height;
    const cv::Point2d raw = camera.distort({view.x - 0.5, h - view.y - 0.5});
    return {raw.x + 0.5, h - raw.y - 0.5};
}

// One sample's corrected position. xc and yc stay QVariants, so a sample left uncorrected (NULL)
// stays apart from one corrected to 0.
struct Row
{
    qint64 id;
    QVariant xc;
    QVariant yc;
};

QList<Row> correctedRows()
{
    QList<Row> rows;
    // Ordering by id lets two reads of the table be compared row by row in sameRows and indexed
    // alike in the tests.
    QSqlQuery q(QStringLiteral("select id, xc, yc from samples order by id"));
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1), q.value(2)});
    return rows;
}

// Rows must match in count, order, id and both corrected values. QVariant equality counts NULL as
// equal only to NULL, so a sample that was uncorrected must come back uncorrected.
bool sameRows(const QList<Row> &a, const QList<Row> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].xc != b[i].xc || a[i].yc != b[i].yc)
            return false;
    }
    return true;
}

} // namespace

// The fields are filled once and shared by all test functions. Qt Test runs the private slots in
// the order they are declared, so calibrateFolders sets generated before the later tests read it.
// Each of those tests checks generated first and fails at once if it is empty.
class TestCalibration : public QObject
{
    Q_OBJECT

private:
    // Holds every generated picture folder, clip and project database; all of it goes when the
    // fixture is destroyed.
    QTemporaryDir dir;
    // Its size is passed as the project's video size to each calibrateSource call, and the
    // calibration from "set" is checked to come out at 640x480.
    boardscene::Camera camera = boardscene::barrelCamera();
    boardscene::Board board;
    std::vector<boardscene::Pose> poses;
    // Only the "set" row of calibrateFolders reaches the end of that test without returning, so
    // only a calibration of those fifteen pictures lands here.
    std::optional<calibration::Result> generated; // from the fifteen photos
    // Computed once in initTestCase and reused for each render through this camera; it is optional
    // only because it is filled after construction.
    std::optional<boardscene::Rays> rays;

    QString folder(const QString &name) const { return dir.filePath(name); }

    // A new project with one plant whose origin is low in the picture and
    // samples on the circle, recorded through the lens, frames 0 on.
    void makeProject(const QString &name)
    {
        // The counter outlives the calls, so each project gets a new file, for example
        // "plain-3.db". A data-driven test or a reused name therefore never opens an earlier
        // project's tables.
        static int made = 0;
        const QString path = dir.filePath(QStringLiteral("%1-%2.db").arg(name).arg(++made));
        // These helpers, like storeCalibration, correctAllSamples and undo further down, report
        // success with a false value, so each call is checked negated.
        QVERIFY(!ProjectDBHelper::instance()->open(path, true));
        QVERIFY(!ProjectDBHelper::instance()->createTables());
        // The plant's origin is the ideal view point (300.5, 60.5) as the lens records it.
        // correctionGoesThroughTheLens expects the same ideal origin back once the lens is undone.
        const cv::Point2d origin = rawView(camera, {300.5, 60.5});
        QSqlQuery q;
        q.prepare(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (1, 'p', ?, ?)"));
        q.addBindValue(origin.x);
        q.addBindValue(origin.y);
        QVERIFY(q.exec());
        int frame = 0;
        // Each sample is stored as its raw position minus the raw origin, on frames 0 to 71 in
        // circle order. Sample i therefore pairs with circle point i and frame i in later checks.
        for (const cv::Point2d &ideal : circle()) {
            const cv::Point2d raw = rawView(camera, ideal);
            q.prepare(
                QStringLiteral("insert into samples (x, y, frame, date, plantid) values (?, ?, ?, 0, 1)"));
            q.addBindValue(raw.x - origin.x);
            q.addBindValue(raw.y - origin.y);
            q.addBindValue(frame++);
            QVERIFY(q.exec());
        }
        // This zoom row holds the same figures as kZooms, so correcting from the stored zoom
        // changes and from kZooms gives the same mapping.
        exec(QStringLiteral("insert into zooms (startframe, width, starth, endh) values (0, 200, 0, 0)"));
    }

    // The store belongs to the project that is open at the moment; call it only between open and
    // close.
    ProjectStore &store() { return *ProjectDBHelper::instance()->store(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Fifteen distinct poses are needed because calibrateFolders expects fifteen found frames
        // from "set" and "late".
        poses = boardscene::poses(camera, board, 15);
        QCOMPARE(int(poses.size()), 15);
        rays = boardscene::rays(camera);
        QDir().mkpath(folder("set"));
        QDir().mkpath(folder("few"));
        QDir().mkpath(folder("none"));
        QDir().mkpath(folder("small"));
        QDir().mkpath(folder("late"));
        QDir().mkpath(folder("flat"));
        for (int i = 0; i < 15; ++i) {
            const cv::Mat picture =
                boardscene::render(camera, *rays, board, &poses[std::size_t(i)], 2.0, i + 1);
            QVERIFY(boardscene::save(picture, folder("set") + QStringLiteral("/board%1.png").arg(i + 1)));
            // "few" gets the first two board pictures here and three scene-only pictures below,
            // five in all, which gives the refusal "found in 2 of 5 frames".
            if (i < 2)
                QVERIFY(boardscene::save(picture, folder("few") + QStringLiteral("/a%1.png").arg(i + 1)));
        }
        for (int i = 0; i < 4; ++i) {
            // Four pictures without the board make up "none", so the search fails in each of them.
            const cv::Mat scene = boardscene::render(camera, *rays, board, nullptr, 2.0, 100 + i);
            QVERIFY(boardscene::save(scene, folder("none") + QStringLiteral("/scene%1.png").arg(i + 1)));
            if (i < 3)
                QVERIFY(boardscene::save(scene, folder("few") + QStringLiteral("/b%1.png").arg(i + 1)));
        }
        // Six pictures of the scene alone, then the board in the fifteen
        // poses: the first pictures of a video before the board is held up.
        for (int i = 0; i < 21; ++i) {
            const cv::Mat picture = boardscene::render(
                camera, *rays, board, i < 6 ? nullptr : &poses[std::size_t(i - 6)], 2.0, 200 + i);
            // The names run from late10 to late30, all with two digits, so sorting by name keeps
            // the picture order. The first board picture is the seventh, index 6, which
            // calibrateFolders checks.
            QVERIFY(boardscene::save(picture, folder("late") + QStringLiteral("/late%1.png").arg(i + 10)));
        }
        // Four pictures of a board held parallel to the sensor (tilted 1.2
        // degrees at most), spread over the picture.
        const std::vector<boardscene::Pose> flat = boardscene::poses(camera, board, 4, 11, 1.0, 0.02);
        QCOMPARE(int(flat.size()), 4);
        for (std::size_t i = 0; i < flat.size(); ++i)
            QVERIFY(boardscene::save(boardscene::render(camera, *rays, board, &flat[i], 2.0, 300 + int(i)),
                                     folder("flat") + QStringLiteral("/flat%1.png").arg(i + 1)));
        // A camera of half the size in each direction; its four board pictures are refused on size
        // before any search matters.
        const boardscene::Camera small = boardscene::barrelCamera(320, 240);
        const boardscene::Rays smallRays = boardscene::rays(small);
        const std::vector<boardscene::Pose> smallPoses = boardscene::poses(small, board, 4);
        for (std::size_t i = 0; i < smallPoses.size(); ++i)
            QVERIFY(boardscene::save(boardscene::render(small, smallRays, board, &smallPoses[i]),
                                     folder("small") + QStringLiteral("/s%1.png").arg(i + 1)));
    }

    void calibrateFolders_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        // The error column is compared with the reason word for word, and it also decides whether
        // calibrateSource must report a failure.
        QTest::addColumn<QString>("error"); // empty: it calibrates

        QTest::newRow("fifteen photos of the board through a barrel lens calibrate")
            << "set" << 9 << 6 << QString();
        QTest::newRow("two photos of the board are too few")
            << "few" << 9 << 6 << "board 9x6 found in 2 of 5 frames; at least 3 are needed";
        QTest::newRow("a folder without the board finds it nowhere")
            << "none" << 9 << 6 << "board 9x6 found in 0 of 4 frames; at least 3 are needed";
        QTest::newRow("a board of more corners than the one filmed stops after five pictures")
            << "set" << 10 << 7
            << "no 10x7 board found in the first 5 pictures: count the inner corners (squares minus one "
               "each way)";
        QTest::newRow("five pictures without any board, then the board: not stopped early")
            << "late" << 9 << 6 << QString();
        QTest::newRow("pictures of another size than the project's video are refused")
            << "small" << 9 << 6 << "the pictures are 320x240 pixels, but the project's video is 640x480";
    }

    void calibrateFolders()
    {
        QFETCH(QString, source);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, error);

        QString openError;
        // openFrameSource reads a folder of pictures as a frame source, and on failure its reason
        // fills the test's failure message.
        const std::unique_ptr<FrameSource> frames = openFrameSource(folder(source), &openError);
        QVERIFY2(frames, qPrintable(openError));
        calibration::Result result;
        QString reason;
        // calibrateSource returns true when it refuses, with the reason set. The board is given as
        // columns, rows and a 25 mm square, and camera.size is the size the pictures must have.
        const bool failed =
            calibration::calibrateSource(*frames, {columns, rows, 25.0}, {}, camera.size, &result, &reason);
        // The reason is compared before the return value, so a wrong refusal shows its text in the
        // failure.
        QCOMPARE(reason, error);
        QCOMPARE(failed, !error.isEmpty());
        if (failed)
            return;
        // The six leading pictures without the board do not stop the scan. All fifteen board
        // pictures are still found, and the first found frame is 6.
        if (source == QLatin1String("late")) {
            QCOMPARE(result.foundFrames.size(), 15);
            QCOMPARE(result.foundFrames.first(), 6);
            return;
        }

        const LensCalibration &lens = result.lens;
        qInfo("RMS %.4f px; fx %.2f fy %.2f cx %.2f cy %.2f; k1 %.5f k2 %.5f p1 %.6f p2 %.6f k3 %.5f; "
              "coverage %.2f",
              lens.rms, lens.fx, lens.fy, lens.cx, lens.cy, lens.k1, lens.k2, lens.p1, lens.p2, lens.k3,
              result.coverage);
        QCOMPARE(result.foundFrames.size(), 15);
        // No found view was dropped before calibrating: each of the fifteen also served the fit.
        QCOMPARE(result.usedFrames, result.foundFrames);
        QCOMPARE(result.viewErrors.size(), 15);
        QCOMPARE(lens.views, 15);
        QCOMPARE(lens.width, 640);
        QCOMPARE(lens.height, 480);
        // The board is recorded as columns x rows @ square in mm, here "9x6@25".
        QCOMPARE(lens.board, QStringLiteral("9x6@25"));
        QVERIFY2(lens.rms <= 0.3, qPrintable(QString::number(lens.rms)));
        // The calibration's time stamp must lie within an hour of now, in seconds since the epoch.
        QVERIFY(std::abs(lens.made - QDateTime::currentSecsSinceEpoch()) < 3600);
        // The lens that made the pictures.
        QVERIFY(std::abs(lens.fx / 560 - 1) < 0.01);
        QVERIFY(std::abs(lens.fy / 558 - 1) < 0.01);
        QVERIFY(std::abs(lens.cx - 322.5) < 3);
        QVERIFY(std::abs(lens.cy - 237.0) < 3);
        QVERIFY(std::abs(lens.k1 - -0.30) < 0.03);
        QVERIFY(std::abs(lens.p1 - 0.0012) < 0.001);
        QVERIFY(std::abs(lens.p2 - -0.0008) < 0.001);
        // k2 and k3 trade off against each other; together they must bend
        // the picture's corner as the lens did (radius 0.7 in focal lengths).
        const auto radial = [](double k1, double k2, double k3, double r) {
            const double r2 = r * r;
            return 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
        };
        QVERIFY(std::abs(radial(lens.k1, lens.k2, lens.k3, 0.7) - radial(-0.30, 0.10, 0, 0.7)) < 0.002);
        // Kept for the later tests, which measure and store this fitted lens rather than the one
        // that made the pictures.
        generated = result;
    }

    // A board size other than the one filmed: the scan stops after the
    // first five pictures with the reason, not after every picture's slow
    // search for a board that is not there.
    void wrongBoardSizeStopsEarly_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one column more") << 10 << 6;
        QTest::newRow("one row more") << 9 << 7;
        QTest::newRow("one more each way (the squares counted)") << 10 << 7;
        QTest::newRow("one column fewer") << 8 << 6;
        QTest::newRow("one row fewer") << 9 << 5;
    }

    void wrongBoardSizeStopsEarly()
    {
        QFETCH(int, columns);
        QFETCH(int, rows);
        const std::unique_ptr<FrameSource> frames = openFrameSource(folder("set"));
        QVERIFY(frames);
        calibration::Result result;
        QString reason;
        // Every wrong size must be refused, and with the same early-stop reason, whether it is one
        // too many or one too few in either direction.
        QVERIFY(
            calibration::calibrateSource(*frames, {columns, rows, 25.0}, {}, camera.size, &result, &reason));
        QCOMPARE(reason,
                 QStringLiteral("no %1x%2 board found in the first 5 pictures: count the inner corners "
                                "(squares minus one each way)")
                     .arg(columns)
                     .arg(rows));
        // The scan read exactly the first kFirstPictures pictures, and the refusal records 5 of
        // them.
        QCOMPARE(result.scanned, calibration::kFirstPictures);
        QCOMPARE(result.refusal.kind, calibration::Refusal::Kind::NoBoardInFirstPictures);
        QCOMPARE(result.refusal.pictures, 5);
    }

    // A board far off in a full-HD picture (its squares about 40 pixels) is
    // too small for a search on a copy 640 pixels wide; it is found on a
    // larger copy and its corners refined on the full picture.
    void farBoardIsFoundAtTheScaleItShows()
    {
        const boardscene::Camera hd = boardscene::barrelCamera(1920, 1080);
        const boardscene::Rays hdRays = boardscene::rays(hd, 2);
        const std::vector<boardscene::Pose> far = boardscene::poses(hd, board, 5, 7, 1.8);
        QCOMPARE(int(far.size()), 5);
        const calibration::Board target{9, 6, 25.0};
        std::vector<cv::Point3d> corners;
        for (const cv::Point3f &p : target.corners())
            corners.emplace_back(p.x, p.y, p.z);
        // The search state passes through every findBoard call. Its width records the copy the
        // board was last found on; 960 is expected after these five pictures.
        calibration::BoardSearch search;
        int missedSmall = 0;
        for (std::size_t i = 0; i < far.size(); ++i) {
            const cv::Mat picture = boardscene::render(hd, hdRays, board, &far[i], 2.0, 400 + int(i));
            const auto found = calibration::findBoard(picture, target, &search);
            QVERIFY2(found, qPrintable(QStringLiteral("picture %1").arg(i)));
            // Where the lens put the corners, found to a fraction of a pixel.
            std::vector<cv::Point2d> truth;
            // The true corner positions: the board corners projected through the pose and the
            // camera's own distortion.
            cv::projectPoints(corners, far[i].rotation, far[i].translation, hd.matrix, hd.distortion, truth);
            double forward = 0;
            double backward = 0;
            // A board can be found turned half a round, which reverses the corner order. Both
            // orders are summed and the smaller mean per corner counts.
            for (std::size_t c = 0; c < truth.size(); ++c) {
                forward += cv::norm(cv::Point2d((*found)[c]) - truth[c]);
                backward += cv::norm(cv::Point2d((*found)[c]) - truth[truth.size() - 1 - c]);
            }
            const double off = std::min(forward, backward) / double(truth.size());
            QVERIFY2(off < 0.2, qPrintable(QString::number(off)));
            // A copy 640 pixels wide, searched as it is.
            cv::Mat small;
            // 640x360 keeps the 16:9 shape of 1920x1080, so the squares shrink evenly to a third.
            cv::resize(picture, small, cv::Size(640, 360), 0, 0, cv::INTER_AREA);
            missedSmall += calibration::findBoard(small, target) ? 0 : 1;
        }
        qInfo("a search on the 640-pixel copy alone misses %d of 5", missedSmall);
        // At least two of the five far boards must be missed on the 640-pixel copy alone, so this
        // picture set really needs the larger search.
        QVERIFY(missedSmall >= 2);
        QCOMPARE(search.width, 960);
        // The widths tried, as these four cases fix them: 640 first, then 960 for pictures 1280 or
        // wider, the picture's own width for 1024, and only 640 for a 640-pixel picture.
        QCOMPARE(calibration::searchWidths(1920), (std::vector<int>{640, 960}));
        QCOMPARE(calibration::searchWidths(1280), (std::vector<int>{640, 960}));
        QCOMPARE(calibration::searchWidths(1024), (std::vector<int>{640, 1024}));
        QCOMPARE(calibration::searchWidths(640), (std::vector<int>{640}));
    }

    // Boards held parallel to the sensor leave the focal length and the
    // distortion free: whatever calibrateCamera makes of them is refused.
    void flatViewsAreRefused()
    {
        const std::unique_ptr<FrameSource> frames = openFrameSource(folder("flat"));
        QVERIFY(frames);
        calibration::Result result;
        QString reason;
        // All four boards are found, so the refusal comes from the views' geometry after the
        // search.
        QVERIFY(calibration::calibrateSource(*frames, {9, 6, 25.0}, {}, camera.size, &result, &reason));
        qInfo("%s", qPrintable(reason));
        QCOMPARE(result.foundFrames.size(), 4);
        QCOMPARE(result.refusal.kind, calibration::Refusal::Kind::FlatViews);
        QVERIFY2(result.refusal.tilt < 3, qPrintable(QString::number(result.refusal.tilt)));
        // The reason gives the largest tilt with one decimal, the same figure as refusal.tilt,
        // followed by the advice text.
        QVERIFY2(reason.startsWith(QStringLiteral("the board is nearly parallel to the sensor in every view "
                                                  "(tilted %1 degrees at most; at least 10.0 are needed): "
                                                  "film it tilted by 20 to 45 degrees")
                                       .arg(result.refusal.tilt, 0, 'f', 1)),
                 qPrintable(reason));
        // The fifteen poses tilt far more.
        QVERIFY(generated);
        // Against this, the good set's largest tilt is above 25 degrees, well over the 10 needed.
        QVERIFY2(generated->largestTilt > 25, qPrintable(QString::number(generated->largestTilt)));
    }

    // Squares OpenCV cannot compute with (it holds the board in single
    // precision) are refused with the reason; no exception leaves.
    void squaresOutOfReachAreRefused_data()
    {
        QTest::addColumn<double>("square");
        QTest::newRow("1e300 mm") << 1e300;
        QTest::newRow("1e308 mm") << 1e308;
        QTest::newRow("1e-300 mm") << 1e-300;
        QTest::newRow("the smallest double") << 4.9e-324;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("negative") << -25.0;
    }

    void squaresOutOfReachAreRefused()
    {
        QFETCH(double, square);
        const std::unique_ptr<FrameSource> frames = openFrameSource(folder("set"));
        QVERIFY(frames);
        calibration::Scan scan;
        QString reason;
        // The scan runs with the valid 25 mm square. Only calibrateViews then gets the bad square,
        // so its own check is what is tested. The range {0, 3, 1} yields four views, as the count
        // check confirms.
        QVERIFY(!calibration::scanSource(*frames, {9, 6, 25.0}, {0, 3, 1}, &scan, &reason));
        QCOMPARE(int(scan.views.size()), 4);
        calibration::Result result;
        bool failed = false;
        // Any std::exception from calibrateViews becomes a test failure with its message, rather
        // than ending the test run.
        try {
            failed = calibration::calibrateViews(scan, {9, 6, square}, camera.size, &result, &reason);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY(failed);
        // Every row, from a square too large, too small, infinite, NaN or negative, gets the same
        // framed reason, with the 0.001 to 10000 mm limits.
        QVERIFY2(reason.startsWith(QStringLiteral("a square of ")) &&
                     reason.endsWith(QStringLiteral(" mm is not a board's (0.001 to 10000 mm)")),
                 qPrintable(reason));
    }

    // A focal length the views leave uncertain is refused.
    void uncertainFocalLengthsAreRefused_data()
    {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("fy");
        QTest::addColumn<double>("fxDeviation");
        QTest::addColumn<double>("fyDeviation");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("the fifteen views' figures") << 559.7 << 557.7 << 0.7 << 0.7 << QString();
        // 28 / 560 is a deviation of exactly 5%, and it is still accepted; the next row's 56 / 560
        // = 10% is not.
        QTest::newRow("5% exactly") << 560.0 << 560.0 << 28.0 << 28.0 << QString();
        QTest::newRow("fx uncertain by a tenth")
            << 560.0 << 558.0 << 56.0 << 1.0
            << "the views leave the focal length uncertain (fx 560 px, give or take 56): film more views "
               "with "
               "the board tilted by 20 to 45 degrees towards different sides";
        // fy's deviation is 4000 of 7796.5, about 51%. Since fx is twice fy, it is reported as
        // 4000 * 2 = 8000 in fx's pixels.
        QTest::newRow("fy uncertain, told in fx's pixels")
            << 15593.0 << 7796.5 << 10.0 << 4000.0
            << "the views leave the focal length uncertain (fx 15593 px, give or take 8000): film more views "
               "with the board tilted by 20 to 45 degrees towards different sides";
        // A NaN or infinite deviation gets the wording "undetermined" and no give-or-take figure.
        QTest::newRow("a deviation that is not a number")
            << 560.0 << 560.0 << std::numeric_limits<double>::quiet_NaN() << 1.0
            << "the views leave the focal length undetermined (fx 560 px): film more views with the board "
               "tilted by 20 to 45 degrees towards different sides";
        QTest::newRow("an infinite deviation")
            << 560.0 << 560.0 << 1.0 << std::numeric_limits<double>::infinity()
            << "the views leave the focal length undetermined (fx 560 px): film more views with the board "
               "tilted by 20 to 45 degrees towards different sides";
    }

    void uncertainFocalLengthsAreRefused()
    {
        QFETCH(double, fx);
        QFETCH(double, fy);
        QFETCH(double, fxDeviation);
        QFETCH(double, fyDeviation);
        QFETCH(QString, error);
        calibration::Refusal refusal;
        QString reason;
        // uncertainFocalLength returns true when it refuses; a refusal is expected exactly when
        // the row gives an error.
        QCOMPARE(calibration::uncertainFocalLength(fx, fy, fxDeviation, fyDeviation, &refusal, &reason),
                 !error.isEmpty());
        QCOMPARE(reason, error);
        // An accepted lens leaves the refusal kind at None; each refusal here is of the
        // UnsupportedFocalLength kind.
        QCOMPARE(refusal.kind, error.isEmpty() ? calibration::Refusal::Kind::None
                                               : calibration::Refusal::Kind::UnsupportedFocalLength);
    }

    // Lenses no camera has are refused, whatever views gave them.
    void implausibleLensesAreRefused_data()
    {
        QTest::addColumn<double>("fx");
        QTest::addColumn<double>("cx");
        QTest::addColumn<double>("k1");
        QTest::addColumn<double>("k2");
        QTest::addColumn<double>("k3");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        const int none = int(calibration::Refusal::Kind::None);
        const int folds = int(calibration::Refusal::Kind::FoldingDistortion);
        const int outside = int(calibration::Refusal::Kind::CentreOutside);
        QTest::newRow("the generated barrel lens")
            << 560.0 << 322.5 << -0.30 << 0.10 << 0.0 << none << QString();
        QTest::newRow("strong pincushion") << 560.0 << 322.5 << 0.50 << 0.20 << 0.0 << none << QString();
        QTest::newRow("an ideal lens") << 560.0 << 322.5 << 0.0 << 0.0 << 0.0 << none << QString();
        QTest::newRow("k1 -21 at a normal focal length folds near the centre")
            << 560.0 << 322.5 << -21.1 << 0.0 << 0.0 << folds
            << "the distortion found folds the picture back on itself 12% of the way from its centre to a "
               "corner, as no lens does: film more views with the board near the picture's edges and "
               "corners, tilted towards different sides";
        QTest::newRow("a barrel that turns back before the corner")
            << 560.0 << 322.5 << -0.9 << 0.0 << 0.0 << folds << QString();
        QTest::newRow("k3 that bends the edge back inwards")
            << 560.0 << 322.5 << -0.3 << 0.1 << -2.0 << folds << QString();
        QTest::newRow("a centre beyond the picture's right edge")
            << 560.0 << 700.0 << -0.3 << 0.1 << 0.0 << outside
            << "the lens's centre (cx 700.0, cy 237.0 px) lies outside the picture of 640x480: film more "
               "views with the board tilted towards different sides and near the picture's edges";
        QTest::newRow("a centre left of the picture")
            << 560.0 << -3.0 << -0.3 << 0.1 << 0.0 << outside << QString();
    }

    void implausibleLensesAreRefused()
    {
        QFETCH(double, fx);
        QFETCH(double, cx);
        QFETCH(double, k1);
        QFETCH(double, k2);
        QFETCH(double, k3);
        QFETCH(int, kind);
        QFETCH(QString, error);
        // Starts from the true lens and overwrites only the tested figures, with fy kept equal to
        // fx, so each row differs from a plausible lens only in what it names.
        LensCalibration lens = camera.calibration();
        lens.fx = fx;
        lens.fy = fx;
        lens.cx = cx;
        lens.k1 = k1;
        lens.k2 = k2;
        lens.k3 = k3;
        calibration::Refusal refusal;
        QString reason;
        QCOMPARE(calibration::implausibleLens(lens, &refusal, &reason),
                 kind != int(calibration::Refusal::Kind::None));
        QCOMPARE(int(refusal.kind), kind);
        if (!error.isEmpty())
            QCOMPARE(reason, error);
    }

    // The figures of the task: a tip on a circle of 200 px radius is 6 to 9
    // px off through the lens, and within a few tenths after the correction.
    void tipOnACircleComesBackToTheIdealLens()
    {
        QVERIFY(generated);
        // The LensModel is built from the fitted lens, not the true one, so the figures below
        // measure the calibration's own error.
        const calibration::LensModel lens(generated->lens);
        std::vector<double> before;
        std::vector<double> after;
        for (const cv::Point2d &ideal : circle()) {
            // The true lens moves each circle point at least 5 px here, so the correction has
            // something to undo.
            const cv::Point2d raw = camera.distort(ideal);
            before.push_back(cv::norm(raw - ideal));
            after.push_back(cv::norm(lens.undistort(raw) - ideal));
        }
        qInfo("through the lens %.2f to %.2f px off; corrected: median %.3f px, largest %.3f px",
              *std::min_element(before.begin(), before.end()),
              *std::max_element(before.begin(), before.end()), median(after),
              *std::max_element(after.begin(), after.end()));
        QVERIFY(*std::min_element(before.begin(), before.end()) > 5);
        QVERIFY(median(after) <= 0.3);
        QVERIFY(*std::max_element(after.begin(), after.end()) <= 0.6);
    }

    void positionsMapBothWays()
    {
        // The grid steps by 40 px, 16 columns by 12 rows, over the whole picture, corners
        // included.
        const calibration::LensModel lens(camera.calibration());
        for (int y = 0; y < 480; y += 40) {
            for (int x = 0; x < 640; x += 40) {
                const cv::Point2d raw(x, y);
                const cv::Point2d ideal = lens.undistort(raw);
                // Undistorting and distorting again must return to the start within a thousandth
                // of a pixel, so the two directions are inverses to that accuracy.
                QVERIFY2(cv::norm(lens.distort(ideal) - raw) < 1e-3,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                // The scene's own distortion agrees with LensModel's, so both use the same lens
                // model for the same figures.
                QVERIFY(cv::norm(camera.distort(ideal) - raw) < 1e-3);
            }
        }
        // The centre keeps its place; a barrel lens pulls the picture's
        // corners in, so undistorting moves the top-left corner up and to
        // the left, which in view positions (y upwards) is a larger y.
        QVERIFY(cv::norm(lens.undistort({322.5, 237.0}) - cv::Point2d(322.5, 237.0)) < 1e-9);
        // The top-left pixel's centre in view positions (y upwards, 480 rows) is (0.5, 479.5).
        std::vector<cv::Point2d> corner{{0.5, 479.5}};
        // undistortView and distortView work in view positions and change the points in place.
        lens.undistortView(corner);
        QVERIFY(corner[0].x < -30);
        QVERIFY(corner[0].y > 479.5 + 30);
        lens.distortView(corner);
        QVERIFY(cv::norm(corner[0] - cv::Point2d(0.5, 479.5)) < 1e-3);
    }

    // The picture maps give the picture an ideal lens would have taken: the
    // board's corners found in it lie where the pinhole camera puts them.
    void undistortedPictureIsThePinholePicture()
    {
        const calibration::LensModel lens(camera.calibration());
        cv::Mat map1, map2;
        // The maps are built for remap and must cover the camera's whole picture, one entry per
        // output pixel.
        lens.undistortMaps(&map1, &map2);
        QCOMPARE(map1.size(), camera.size);
        const boardscene::Pose &pose = poses[3];
        const cv::Mat raw = boardscene::render(camera, *rays, board, &pose);
        cv::Mat straight;
        cv::remap(raw, straight, map1, map2, cv::INTER_LINEAR);
        const calibration::Board target{9, 6, 25.0};
        std::vector<cv::Point2d> pinhole;
        std::vector<cv::Point3d> corners;
        for (const cv::Point3f &p : target.corners())
            corners.emplace_back(p.x, p.y, p.z);
        // With no distortion this is where the pinhole camera puts each corner, the target for the
        // straightened picture.
        cv::projectPoints(corners, pose.rotation, pose.translation, camera.matrix, cv::noArray(), pinhole);
        const auto meanError = [&](const std::vector<cv::Point2f> &found) {
            // Either order of the corners (the board is found turned either way).
            double forward = 0;
            double backward = 0;
            for (std::size_t i = 0; i < found.size(); ++i) {
                forward += cv::norm(cv::Point2d(found[i]) - pinhole[i]);
                backward += cv::norm(cv::Point2d(found[i]) - pinhole[found.size() - 1 - i]);
            }
            return std::min(forward, backward) / double(found.size());
        };
        const auto inRaw = calibration::findBoard(raw, target);
        const auto inStraight = calibration::findBoard(straight, target);
        QVERIFY(inRaw && inStraight);
        qInfo("corners off the pinhole picture: raw %.2f px, undistorted %.3f px", meanError(*inRaw),
              meanError(*inStraight));
        // The raw picture's corners are more than 2 px off the pinhole positions and the
        // straightened ones less than 0.2, so remap does undo the lens.
        QVERIFY(meanError(*inRaw) > 2);
        QVERIFY(meanError(*inStraight) < 0.2);
    }

    // Correct all, through the stored lens, gives the millimetres the ideal
    // lens would have given, the origin taken through the lens too.
    void correctionGoesThroughTheLens()
    {
        QVERIFY(generated);
        makeProject(QStringLiteral("through"));
        // The calibration is stored first; correctAllSamples then picks it up from the store, and
        // 72 samples are written.
        QVERIFY(!correction::storeCalibration(store(), generated->lens, kSetup));
        int written = 0;
        QString error;
        QVERIFY2(!correction::correctAllSamples(store(), kZooms, kSetup, &written, &error),
                 qPrintable(error));
        QCOMPARE(written, 72);

        // A corrector without any lens gives the expected millimetres from the ideal circle points
        // and the ideal origin, on frame i.
        const auto ideal = Corrector::create(kZooms, kSetup);
        QVERIFY(ideal);
        const cv::Point2d origin(300.5, 60.5);
        const std::vector<cv::Point2d> tips = circle();
        const QList<Row> rows = correctedRows();
        QCOMPARE(rows.size(), qsizetype(tips.size()));
        std::vector<double> off;
        for (std::size_t i = 0; i < tips.size(); ++i) {
            const auto expected =
                ideal->correct(tips[i].x - origin.x, tips[i].y - origin.y, int(i), origin.x, origin.y);
            QVERIFY(expected);
            // Each distance in millimetres is divided by kMmPerPixel, so the limits below are in
            // pixels.
            off.push_back(std::hypot(rows[qsizetype(i)].xc.toDouble() - expected->xc,
                                     rows[qsizetype(i)].yc.toDouble() - expected->yc) /
                          kMmPerPixel);
        }
        qInfo("corrected through the calibrated lens: median %.3f px, largest %.3f px off the ideal lens",
              median(off), *std::max_element(off.begin(), off.end()));
        QVERIFY(median(off) <= 0.3);
        QVERIFY(*std::max_element(off.begin(), off.end()) <= 0.6);
    }

    // Without a calibration the correction is what it always was, to the bit.
    void withoutCalibrationNothingChanges_data()
    {
        QTest::addColumn<bool>("undone");
        QTest::newRow("a project without the calibration table") << false;
        QTest::newRow("a project whose calibration was undone") << true;
    }

    void withoutCalibrationNothingChanges()
    {
        QFETCH(bool, undone);
        QVERIFY(generated);
        makeProject(QStringLiteral("plain"));
        // One row stores a calibration and undoes it, leaving an empty calibration table; the
        // other never creates the table at all.
        if (undone) {
            QVERIFY(!correction::storeCalibration(store(), generated->lens, kSetup));
            QVERIFY(!store().undo());
            QCOMPARE(scalar(QStringLiteral("select count(*) from calibration")), 0);
        } else {
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name='calibration'")),
                     0);
        }
        QVERIFY(!correction::correctAllSamples(store(), kZooms, kSetup));
        const auto plain = Corrector::create(kZooms, kSetup);
        QSqlQuery q(
            QStringLiteral("select samples.x, samples.y, samples.frame, plants.xorigin, plants.yorigin, "
                           "samples.xc, samples.yc from samples, plants where plants.id = "
                           "samples.plantid order by samples.id"));
        int n = 0;
        while (q.next()) {
            // Each stored corrected value must equal what a plain corrector gives from the same
            // sample, frame and origin.
            const auto c = plain->correct(q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toInt(),
                                          q.value(3).toDouble(), q.value(4).toDouble());
            QVERIFY(c);
            QCOMPARE(q.value(5).toDouble(), c->xc);
            QCOMPARE(q.value(6).toDouble(), c->yc);
            ++n;
        }
        // All 72 samples are checked, so none was skipped or left uncorrected.
        QCOMPARE(n, 72);
    }

    // Storing a calibration corrects the corrected samples again, in the
    // same step; undo takes back both, and so does undoing its removal.
    void undoRestoresCalibrationAndCorrectedValues()
    {
        QVERIFY(generated);
        makeProject(QStringLiteral("undo"));
        // One sample not corrected stays so.
        QVERIFY(!correction::correctAllSamples(store(), kZooms, kSetup));
        // Sample 5 is made uncorrected, and clearing the history afterwards leaves storing the
        // calibration as the only step undo can take back.
        exec(QStringLiteral("update samples set xc = NULL, yc = NULL where id = 5"));
        const QList<Row> plain = correctedRows();
        store().clearHistory();

        int recorrected = 0;
        QString error;
        QVERIFY2(!correction::storeCalibration(store(), generated->lens, kSetup, &recorrected, &error),
                 qPrintable(error));
        // Only the 71 corrected samples are corrected again; the NULL one is skipped and stays
        // NULL at index 4.
        QCOMPARE(recorrected, 71);
        QCOMPARE(store().undoText(), QStringLiteral("store lens calibration"));
        const QList<Row> calibrated = correctedRows();
        QVERIFY(calibrated[4].xc.isNull() && calibrated[4].yc.isNull());
        // The lens moves the positions near the circle by several pixels.
        QVERIFY(std::abs(calibrated[0].xc.toDouble() - plain[0].xc.toDouble()) > 3 * kMmPerPixel);

        // One undo removes the calibration row and restores the corrected values exactly, and redo
        // brings back both the stored lens and the calibrated values.
        QVERIFY(!store().undo());
        QCOMPARE(scalar(QStringLiteral("select count(*) from calibration")), 0);
        QVERIFY(sameRows(correctedRows(), plain));
        QVERIFY(!store().redo());
        std::optional<LensCalibration> stored;
        QVERIFY(!lenscalibration::read(store().database(), &stored));
        QVERIFY(stored && *stored == generated->lens);
        QVERIFY(sameRows(correctedRows(), calibrated));

        // Removing it brings back the ideal lens's values, exactly.
        QVERIFY(!correction::storeCalibration(store(), std::nullopt, kSetup, &recorrected));
        QCOMPARE(recorrected, 71);
        QCOMPARE(store().undoText(), QStringLiteral("remove lens calibration"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from calibration")), 0);
        QVERIFY(sameRows(correctedRows(), plain));
        QVERIFY(!store().undo());
        QCOMPARE(scalar(QStringLiteral("select count(*) from calibration")), 1);
        QVERIFY(sameRows(correctedRows(), calibrated));
    }

    void storedCalibrationSurvivesReopening()
    {
        QVERIFY(generated);
        makeProject(QStringLiteral("reopen"));
        QVERIFY(!correction::storeCalibration(store(), generated->lens, kSetup));
        const QString path = ProjectDBHelper::instance()->databasePath();
        // The project is closed and opened again from its path, so the lens is read back from the
        // file, not from memory.
        ProjectDBHelper::instance()->close();
        QVERIFY(!ProjectDBHelper::instance()->open(path, false));
        std::optional<LensCalibration> stored;
        QVERIFY(!lenscalibration::read(store().database(), &stored));
        QVERIFY(stored);
        QVERIFY(*stored == generated->lens);
        // The board text survives the round trip along with the figures compared above.
        QCOMPARE(stored->board, QStringLiteral("9x6@25"));
    }

    // Nothing is stored that the project cannot use as it stands.
    void storingRefusesWhatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("error");
        QTest::newRow("a calibration of pictures of another size")
            << QString() << 1280
            << "the lens calibration is for pictures of 1280x480 pixels, but the video is 640x480";
        QTest::newRow("corrected samples whose zoom changes are gone")
            << "delete from zooms" << 640
            << "71 corrected samples cannot be corrected again through the new lens: the project has no zoom "
               "changes";
        QTest::newRow("corrected samples under a zoom change of no width")
            << "update zooms set width = 0" << 640
            << "71 corrected samples cannot be corrected again through the new lens: Zoom change at frame 0: "
               "the real width 0 is not above 0";
    }

    void storingRefusesWhatCannotBeUsed()
    {
        QFETCH(QString, change);
        QFETCH(int, width);
        QFETCH(QString, error);
        QVERIFY(generated);
        makeProject(QStringLiteral("refuse"));
        // Corrected samples, one of them made uncorrected, then the row's change to the zooms, all
        // before the history is cleared.
        QVERIFY(!correction::correctAllSamples(store(), kZooms, kSetup));
        exec(QStringLiteral("update samples set xc = NULL, yc = NULL where id = 5"));
        if (!change.isEmpty())
            exec(change);
        const QList<Row> before = correctedRows();
        store().clearHistory();
        LensCalibration lens = generated->lens;
        lens.width = width;
        QString reason;
        // storeCalibration returns true on refusal. Afterwards the table was never created, no
        // corrected value changed and no undo step was left.
        QVERIFY(correction::storeCalibration(store(), lens, kSetup, nullptr, &reason));
        QCOMPARE(reason, error);
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name='calibration'")), 0);
        QVERIFY(sameRows(correctedRows(), before));
        QVERIFY(!store().canUndo());
    }

    // The window's calibration run reads the board's pictures in the
    // project's orientation: a phone video of 320x240 that players turn a
    // quarter is 240x320 for a project that measures turned pictures, and
    // refused by size for one that measures them as stored.
    void aRunReadsTheBoardInTheProjectsOrientation_data()
    {
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QString>("error");
        QTest::newRow("a project measuring turned pictures: the board is looked for")
            << true << "board 9x6 found in 0 of 3 frames";
        QTest::newRow("a project measuring as stored: refused by size")
            << false << "the pictures are 320x240 pixels, but the project's video is 240x320";
    }

    void aRunReadsTheBoardInTheProjectsOrientation()
    {
        QFETCH(bool, turned);
        QFETCH(QString, error);
        const QString lying = folder("lying.mp4");
        const QString phone = folder("phone.mp4");
        QString made;
        // The clip is made only once: the second data row reuses the file made by the first.
        if (!QFile::exists(phone)) {
            QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "3",
                                     "-c:v", "libx264", "-pix_fmt", "yuv420p", lying},
                                    &made)
                          .isNull(),
                     qPrintable(made));
            // 320x240 frames tagged with a 90 degree rotation, so a player shows them as 240x320.
            QVERIFY2(clips::tagRotation(lying, phone, 90, &made), qPrintable(made));
        }
        calibration::RunRequest request;
        request.source = phone;
        request.board = calibration::Board{9, 6, 25.0};
        // The range {0, 2, 1} is meant to read the clip's three frames, matching the "0 of 3
        // frames" reason.
        request.range = {0, 2, 1};
        request.expected = cv::Size(240, 320);
        // Shown reads the frames turned, so they match the expected 240x320 and the board is
        // searched for. Stored reads them as 320x240 and is refused by size.
        request.orientation = turned ? Orientation::Shown : Orientation::Stored;
        calibration::CalibrationRun run;
        QSignalSpy finished(&run, &calibration::CalibrationRun::finished);
        QVERIFY(!run.start(request));
        // The run reports through its finished signal; the test waits up to two minutes and takes
        // the outcome from the signal's first argument.
        QVERIFY(finished.wait(120000));
        const auto outcome = finished.first().first().value<calibration::RunOutcome>();
        // Compared by prefix, because the turned row's reason goes on after the frame count.
        QVERIFY2(outcome.error.startsWith(error), qPrintable(outcome.error));
    }

    // Closes the last project opened, so its database file is released before the temporary folder
    // goes.
    void cleanupTestCase() { ProjectDBHelper::instance()->close(); }
};

// A main without a GUI application suffices, since these tests show no windows.
QTEST_GUILESS_MAIN(TestCalibration)
#include "tst_calibration.moc"
