/*
 * Turns pictures of a checkerboard into a lens calibration and refuses results no lens could give.
 * scanSource walks a frame range of a FrameSource, decoding each picture and keeping the frames
 * where findBoard finds the whole board. calibrateViews drops near-repeats, solves with
 * cv::calibrateCamera, and solves again without views whose error lies far above the median. It
 * then checks the board's tilt, the focal length's uncertainty, the centre's position and the
 * distortion's shape. calibrateSource checks the picture size and chains the two. Failing
 * functions return true, with the reason in *error and, for refusals, the kind and its numbers in
 * a Refusal.
 */
#include "calibration/lenscalibrator.h"

#include "video/framesource.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace calibration {

namespace {

// Returning true lets callers write `return fail(...)`; error may be null.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return true;
}

// Mean distance between the corners of two views; a board found turned half
// way round lists the same corners backwards.
double viewDistance(const View &a, const View &b)
{
    // Both views list the corners of the same board, row by row, so index i names the same corner
    // in each.
    const std::size_t n = a.corners.size();
    double forward = 0;
    double backward = 0;
    for (std::size_t i = 0; i < n; ++i) {
        forward += cv::norm(a.corners[i] - b.corners[i]);
        backward += cv::norm(a.corners[i] - b.corners[n - 1 - i]);
    }
    return std::min(forward, backward) / double(n);
}

// The views worth calibrating from: none nearly equal to one kept before,
// and at most kMaxViews, spread evenly over the rest.
std::vector<const View *> distinctViews(const std::vector<View> &views, cv::Size size)
{
    // The threshold scales with the picture's diagonal; for 1920x1080 that is kSameViewShare ×
    // about 2203 px.
    const double near = kSameViewShare * std::hypot(size.width, size.height);
    std::vector<const View *> kept;
    // Views come in scan order, so the first of a run of similar views is the one kept.
    for (const View &v : views) {
        const bool repeat = std::any_of(kept.cbegin(), kept.cend(),
                                        [&](const View *k) { return viewDistance(*k, v) < near; });
        if (!repeat)
            kept.push_back(&v);
    }
    if (int(kept.size()) <= kMaxViews)
        return kept;
    std::vector<const View *> spread;
    // The picks run from the first kept view to the last. Were 39 views kept and kMaxViews 20, i
    // maps to index round(i × 38 / 19) = 2i, taking every other view.
    for (int i = 0; i < kMaxViews; ++i)
        spread.push_back(
            kept[std::size_t(std::lround(double(i) * double(kept.size() - 1) / (kMaxViews - 1)))]);
    return spread;
}

// The raw output of one cv::calibrateCamera call, before the lens is checked.
struct Solution
{
    double rms = 0;
    cv::Matx33d camera;
    cv::Mat distortion;
    std::vector<double> viewErrors;
    std::vector<cv::Vec3d> rotations; // of each view's board
    double fxDeviation = 0;           // standard deviations of fx and fy
    double fyDeviation = 0;
};

// Returns true when OpenCV refuses the views, with its message in *error.
bool solve(const std::vector<const View *> &views, const Board &board, cv::Size size, Solution *s,
           QString *error)
{
    const std::vector<cv::Point3f> corners = board.corners();
    // Every view sees the same board, so its plane points are repeated once per view.
    std::vector<std::vector<cv::Point3f>> objectPoints(views.size(), corners);
    std::vector<std::vector<cv::Point2f>> imagePoints;
    imagePoints.reserve(views.size());
    for (const View *v : views)
        imagePoints.push_back(v->corners);
    *s = Solution();
    try {
        cv::Mat camera;
        std::vector<cv::Mat> rvecs;
        cv::Mat tvecs, deviationsIntrinsic, deviationsExtrinsic, perView;
        // The extended overload also returns standard deviations and per-view RMS errors. It stops
        // after 100 iterations or at a change of 1e-12, and returns the overall RMS reprojection
        // error in pixels.
        s->rms = cv::calibrateCamera(
            objectPoints, imagePoints, size, camera, s->distortion, rvecs, tvecs, deviationsIntrinsic,
            deviationsExtrinsic, perView, 0,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12));
        s->camera = cv::Matx33d(camera);
        // perView comes as a column with one RMS per view, in the order of `views`.
        perView.reshape(1, 1).copyTo(s->viewErrors);
        for (const cv::Mat &r : rvecs)
            s->rotations.emplace_back(r.reshape(1, 3));
        // OpenCV lists the intrinsic deviations starting with fx and fy, so the first two values
        // are those of the focal lengths.
        const cv::Mat deviations = deviationsIntrinsic.reshape(1, 1);
        if (deviations.cols >= 2) {
            s->fxDeviation = deviations.at<double>(0, 0);
            s->fyDeviation = deviations.at<double>(0, 1);
        }
    } catch (const cv::Exception &e) {
        return fail(error, QStringLiteral("the calibration failed: %1").arg(QString::fromStdString(e.msg)));
    }
    return false;
}

// Takes the values by copy, so the caller's order is untouched. For {1, 2, 3, 4} it returns 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace

cv::Mat greyPicture(const QImage &image)
{
    cv::Mat grey;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        // The Mat only wraps the image's memory, so the copy makes the grey picture its own.
        cv::Mat(image.height(), image.width(), CV_8UC1, const_cast<uchar *>(image.constBits()),
                std::size_t(image.bytesPerLine()))
            .copyTo(grey);
        break;
    case QImage::Format_RGB888:
        cv::cvtColor(cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                             std::size_t(image.bytesPerLine())),
                     grey, cv::COLOR_RGB2GRAY);
        break;
    default: {
        // Any other format goes through RGB888 and the case above. A null image gives an empty
        // Mat, which findBoard rejects.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        if (!rgb.isNull())
            grey = greyPicture(rgb);
        break;
    }
    }
    return grey;
}

// A negative range.to means the last frame. From 10 to 100 in steps of 30, total is 90 / 30 + 1 =
// 4: frames 10, 40, 70 and 100.
bool scanSource(FrameSource &source, const Board &board, const ScanRange &range, Scan *scan, QString *error,
                const Progress &progress)
{
    *scan = Scan();
    const int last = source.lastFrameIndex();
    const int to = range.to < 0 ? last : range.to;
    if (range.step < 1)
        return fail(error, QStringLiteral("the step must be at least 1, not %1").arg(range.step));
    if (range.from < 0 || range.from > last)
        return fail(
            error,
            QStringLiteral("frame %1 is not in the source (frames 0 to %2)").arg(range.from).arg(last));
    if (to > last)
        return fail(error,
                    QStringLiteral("frame %1 is not in the source (frames 0 to %2)").arg(to).arg(last));
    if (to < range.from)
        return fail(error,
                    QStringLiteral("the last frame %1 comes before the first %2").arg(to).arg(range.from));
    const int total = (to - range.from) / range.step + 1;
    BoardSearch search;
    for (int n = range.from; n <= to; n += range.step) {
        // A source already holding frame n's picture is not decoded again.
        bool held = source.currentFrame() == n && source.pictureFrame() == n;
        // Stepping to the next frame avoids a seek. Both calls return true on failure, and the
        // picture must be of frame n, since decoding may land on another frame.
        if (!held)
            held = !(n == source.currentFrame() + 1 ? source.step() : source.seek(n)) &&
                   source.pictureFrame() == n;
        ++scan->scanned;
        // A frame counts as undecodable when it was not reached or its picture could not be
        // converted.
        if (!held || source.convert()) {
            ++scan->undecodable;
        } else if (const auto corners = findBoard(greyPicture(source.image()), board, &search)) {
            scan->views.push_back({n, *corners});
        }
        if (progress && progress(scan->scanned, total))
            return fail(error, QStringLiteral("stopped"));
        // A board of another size is seen but never found: a search for it
        // costs up to a second a picture, for nothing.
        if (scan->views.empty() && search.patternOnly > kFirstPictures / 2 &&
            scan->scanned - scan->undecodable == kFirstPictures) {
            scan->refusal.kind = Refusal::Kind::NoBoardInFirstPictures;
            scan->refusal.pictures = kFirstPictures;
            return fail(error, QStringLiteral("no %1 board found in the first %2 pictures: count the inner "
                                              "corners (squares minus one each way)")
                                   .arg(board.sizeText())
                                   .arg(kFirstPictures));
        }
    }
    return false;
}

namespace {

// The largest tilt of a view's board from the sensor's plane, in degrees.
double largestTilt(const std::vector<cv::Vec3d> &rotations)
{
    // The absolute value gives a board seen from its back the same tilt; min(1.0) keeps rounding
    // from taking acos past its domain. For r(2, 2) = 0.866 the tilt is 30 degrees.
    double tilt = 0;
    for (const cv::Vec3d &rotation : rotations) {
        cv::Matx33d r;
        cv::Rodrigues(rotation, r);
        // The board's normal is r's third column; the sensor's is (0, 0, 1).
        tilt = std::max(tilt, std::acos(std::min(1.0, std::abs(r(2, 2)))) * 180 / CV_PI);
    }
    return tilt;
}

QString degrees(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// Accepts when each focal length's standard deviation is within kMaxFocalDeviation of it; a NaN
// deviation fails that test and is reported as undetermined below.
bool uncertainFocalLength(double fx, double fy, double fxDeviation, double fyDeviation, Refusal *refusal,
                          QString *error)
{
    if (fxDeviation <= kMaxFocalDeviation * fx && fyDeviation <= kMaxFocalDeviation * fy)
        return false;
    Refusal own;
    // Without a caller's Refusal, a local one takes the writes.
    Refusal &r = refusal ? *refusal : own;
    r.kind = Refusal::Kind::UnsupportedFocalLength;
    r.fx = fx;
    // fy's uncertainty in fx's pixels, when it is the larger share.
    r.fxDeviation = std::max(fxDeviation, fyDeviation * fx / fy);
    if (!std::isfinite(r.fxDeviation) || std::isnan(fxDeviation) || std::isnan(fyDeviation)) {
        r.fxDeviation = std::numeric_limits<double>::infinity();
        return fail(error,
                    QStringLiteral("the views leave the focal length undetermined (fx %1 px): film more "
                                   "views with the board tilted by 20 to 45 degrees towards different "
                                   "sides")
                        .arg(std::lround(fx)));
    }
    return fail(error,
                QStringLiteral("the views leave the focal length uncertain (fx %1 px, give or take %2): "
                               "film more views with the board tilted by 20 to 45 degrees towards "
                               "different sides")
                    .arg(std::lround(fx))
                    .arg(std::lround(r.fxDeviation)));
}

// The centre may lie anywhere from the centre of the top-left pixel (−0.5 from its edge) to that
// of the bottom-right one. The negated comparisons also refuse a NaN centre.
bool implausibleLens(const LensCalibration &lens, Refusal *refusal, QString *error)
{
    Refusal own;
    Refusal &r = refusal ? *refusal : own;
    const double right = lens.width - 0.5;
    const double bottom = lens.height - 0.5;
    if (!(lens.cx >= -0.5 && lens.cx <= right && lens.cy >= -0.5 && lens.cy <= bottom)) {
        r.kind = Refusal::Kind::CentreOutside;
        r.cx = lens.cx;
        r.cy = lens.cy;
        return fail(error, QStringLiteral("the lens's centre (cx %1, cy %2 px) lies outside the picture of "
                                          "%3x%4: film more views with the board tilted towards different "
                                          "sides and near the picture's edges")
                               .arg(QString::number(lens.cx, 'f', 1), QString::number(lens.cy, 'f', 1))
                               .arg(lens.width)
                               .arg(lens.height));
    }
    // The radius of the farthest corner of the picture, in focal lengths.
    double corner = 0;
    // The corner radius is measured in focal lengths, the units the distortion polynomial works
    // in.
    for (const double x : {-0.5, right})
        for (const double y : {-0.5, bottom})
            corner = std::max(corner, std::hypot((x - lens.cx) / lens.fx, (y - lens.cy) / lens.fy));
    // The radial distortion takes the ideal radius r to r (1 + k1 r^2 + k2 r^4
    // + k3 r^6); from the centre out to the radius that reaches the corner it
    // must grow all the way, or two places of the scene meet in one pixel.
    const auto radial = [&](double u) {
        const double u2 = u * u;
        return u * (1 + u2 * (lens.k1 + u2 * (lens.k2 + u2 * lens.k3)));
    };
    // The slope is the derivative of radial: 1 + 3 k1 u² + 5 k2 u⁴ + 7 k3 u⁶.
    const auto slope = [&](double u) {
        const double u2 = u * u;
        return 1 + u2 * (3 * lens.k1 + u2 * (5 * lens.k2 + u2 * 7 * lens.k3));
    };
    // The walk goes from 0 in steps of corner / 2000, for up to four times the corner's radius. It
    // ends when the slope stops being positive, a fold, or when the distorted radius reaches the
    // corner. With no distortion, radial(u) = u reaches it at step 2000.
    constexpr int kSteps = 2000;
    const double step = corner / kSteps;
    bool reached = false;
    double u = 0;
    for (int i = 0; i <= 4 * kSteps && !reached; ++i, u += step) {
        if (!(slope(u) > 0))
            break;
        reached = radial(u) >= corner;
    }
    // Not reaching the corner is refused too, whether the curve folded first or grew too slowly
    // within the four radii walked.
    if (!reached) {
        r.kind = Refusal::Kind::FoldingDistortion;
        // The share of the way to the corner that the distorted radius covered before the walk
        // stopped, kept within 0 to 1.
        r.radius = std::clamp(radial(u) / corner, 0.0, 1.0);
        return fail(error, QStringLiteral("the distortion found folds the picture back on itself %1% of the "
                                          "way from its centre to a corner, as no lens does: film more "
                                          "views with the board near the picture's edges and corners, "
                                          "tilted towards different sides")
                               .arg(std::lround(100 * r.radius)));
    }
    return false;
}

bool calibrateViews(const Scan &scan, const Board &board, cv::Size pictureSize, Result *result,
                    QString *error)
{
    *result = Result();
    result->scanned = scan.scanned;
    result->undecodable = scan.undecodable;
    // foundFrames lists every frame with the board, before repeats are dropped.
    for (const View &v : scan.views)
        result->foundFrames.append(v.frame);
    if (int(scan.views.size()) < kMinViews)
        return fail(error, QStringLiteral("board %1 found in %2 of %3 frames; at least %4 are needed")
                               .arg(board.sizeText())
                               .arg(scan.views.size())
                               .arg(scan.scanned)
                               .arg(kMinViews));
    std::vector<const View *> views = distinctViews(scan.views, pictureSize);
    if (int(views.size()) < kMinViews)
        return fail(error, QStringLiteral("board %1 found in %2 of %3 frames, but in only %4 different "
                                          "places; at least %5 are needed")
                               .arg(board.sizeText())
                               .arg(scan.views.size())
                               .arg(scan.scanned)
                               .arg(views.size())
                               .arg(kMinViews));
    // The negated form also refuses a NaN square size.
    if (!(board.squareMm >= kMinSquareMm && board.squareMm <= kMaxSquareMm))
        return fail(error, QStringLiteral("a square of %1 mm is not a board's (%2 to %3 mm)")
                               .arg(board.squareMm)
                               .arg(kMinSquareMm)
                               .arg(kMaxSquareMm));
    Solution s;
    if (solve(views, board, pictureSize, &s, error))
        return true;
    // A view far worse than the others holds a misplaced corner; it would
    // bend the lens for all of them.
    const double limit = std::max(3.0 * median(s.viewErrors), 1.0);
    std::vector<const View *> good;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (s.viewErrors[i] <= limit)
            good.push_back(views[i]);
    }
    // The solve is repeated only when views were dropped and enough remain; otherwise the first
    // solution stands.
    if (good.size() < views.size() && int(good.size()) >= kMinViews) {
        views = good;
        if (solve(views, board, pictureSize, &s, error))
            return true;
    }
    // The size checks guard the per-view indexing below; the negated focal length tests also catch
    // NaN.
    if (!std::isfinite(s.rms) || !(s.camera(0, 0) > 0) || !(s.camera(1, 1) > 0) ||
        int(s.viewErrors.size()) != int(views.size()) || s.rotations.size() != views.size())
        return fail(error, QStringLiteral("the calibration did not converge"));
    // A focal length is seen only in the perspective of a board tilted from
    // the sensor's plane.
    Refusal &refusal = result->refusal;
    result->largestTilt = largestTilt(s.rotations);
    if (result->largestTilt < kMinTilt) {
        refusal.kind = Refusal::Kind::FlatViews;
        refusal.tilt = result->largestTilt;
        return fail(error, QStringLiteral("the board is nearly parallel to the sensor in every view (tilted "
                                          "%1 degrees at most; at least %2 are needed): film it tilted by "
                                          "20 to 45 degrees towards different sides")
                               .arg(degrees(result->largestTilt), degrees(kMinTilt)));
    }
    if (uncertainFocalLength(s.camera(0, 0), s.camera(1, 1), s.fxDeviation, s.fyDeviation, &refusal, error))
        return true;

    LensCalibration &lens = result->lens;
    lens.fx = s.camera(0, 0);
    lens.fy = s.camera(1, 1);
    lens.cx = s.camera(0, 2);
    lens.cy = s.camera(1, 2);
    const cv::Mat d = s.distortion.reshape(1, 1);
    // OpenCV orders the coefficients k1, k2, p1, p2, k3; any it did not return count as 0.
    const auto coefficient = [&](int i) { return i < d.cols ? d.at<double>(0, i) : 0.0; };
    lens.k1 = coefficient(0);
    lens.k2 = coefficient(1);
    lens.p1 = coefficient(2);
    lens.p2 = coefficient(3);
    lens.k3 = coefficient(4);
    lens.width = pictureSize.width;
    lens.height = pictureSize.height;
    lens.rms = s.rms;
    lens.views = int(views.size());
    lens.board = board.text();
    lens.made = QDateTime::currentSecsSinceEpoch();
    // The lens is filled in before this check because the check reads its fields.
    if (implausibleLens(lens, &refusal, error))
        return true;

    // Coverage marks the cells of a 10x10 grid over the picture that hold a corner of a used view.
    constexpr int kCells = 10;
    bool reached[kCells][kCells] = {};
    std::vector<std::pair<int, double>> used;
    for (std::size_t i = 0; i < views.size(); ++i) {
        used.emplace_back(views[i]->frame, s.viewErrors[i]);
        for (const cv::Point2f &p : views[i]->corners) {
            // A corner at (960, 540) in 1920x1080 falls in cell (5, 5); the clamp keeps corners on
            // or past the right and bottom edges in the grid.
            const int cx = std::clamp(int(p.x * kCells / pictureSize.width), 0, kCells - 1);
            const int cy = std::clamp(int(p.y * kCells / pictureSize.height), 0, kCells - 1);
            reached[cy][cx] = true;
        }
    }
    // Sorting the pairs by frame puts usedFrames in frame order and keeps each view's error beside
    // its frame.
    std::sort(used.begin(), used.end());
    for (const auto &[frame, viewError] : used) {
        result->usedFrames.append(frame);
        result->viewErrors.append(viewError);
    }
    int cells = 0;
    for (const auto &row : reached)
        cells += int(std::count(std::begin(row), std::end(row), true));
    // The result lies between 0 and 1: the share of the 100 cells reached.
    result->coverage = double(cells) / (kCells * kCells);
    return false;
}

bool calibrateSource(FrameSource &source, const Board &board, const ScanRange &range, cv::Size expected,
                     Result *result, QString *error, const Progress &progress, Scan *scanned)
{
    const cv::Size size(source.width(), source.height());
    // An empty expected size accepts pictures of any size.
    if (!expected.empty() && size != expected)
        return fail(error, QStringLiteral("the pictures are %1x%2 pixels, but the project's video is %3x%4")
                               .arg(size.width)
                               .arg(size.height)
                               .arg(expected.width)
                               .arg(expected.height));
    Scan own;
    Scan &scan = scanned ? *scanned : own;
    // On a failed scan the result still reports how many frames were scanned and undecodable, and
    // why the scan was refused.
    if (scanSource(source, board, range, &scan, error, progress)) {
        *result = Result();
        result->scanned = scan.scanned;
        result->undecodable = scan.undecodable;
        result->refusal = scan.refusal;
        return true;
    }
    return calibrateViews(scan, board, size, result, error);
}

// Consecutive frames collapse into ranges: {1, 2, 3, 5, 7, 8} gives "1-3, 5, 7-8", and an empty
// list gives an empty string.
QString frameList(const QList<int> &frames)
{
    QStringList parts;
    for (qsizetype i = 0; i < frames.size();) {
        qsizetype j = i;
        while (j + 1 < frames.size() && frames.at(j + 1) == frames.at(j) + 1)
            ++j;
        parts.append(j == i ? QString::number(frames.at(i))
                            : QStringLiteral("%1-%2").arg(frames.at(i)).arg(frames.at(j)));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace calibration
