#include "calibration/lenscalibrator.h"

#include "video/framesource.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace calibration {

namespace {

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
    const double near = kSameViewShare * std::hypot(size.width, size.height);
    std::vector<const View *> kept;
    for (const View &v : views) {
        const bool repeat = std::any_of(kept.cbegin(), kept.cend(),
                                        [&](const View *k) { return viewDistance(*k, v) < near; });
        if (!repeat)
            kept.push_back(&v);
    }
    if (int(kept.size()) <= kMaxViews)
        return kept;
    std::vector<const View *> spread;
    for (int i = 0; i < kMaxViews; ++i)
        spread.push_back(
            kept[std::size_t(std::lround(double(i) * double(kept.size() - 1) / (kMaxViews - 1)))]);
    return spread;
}

struct Solution
{
    double rms = 0;
    cv::Matx33d camera;
    cv::Mat distortion;
    std::vector<double> viewErrors;
};

Solution solve(const std::vector<const View *> &views, const Board &board, cv::Size size)
{
    const std::vector<cv::Point3f> corners = board.corners();
    std::vector<std::vector<cv::Point3f>> objectPoints(views.size(), corners);
    std::vector<std::vector<cv::Point2f>> imagePoints;
    imagePoints.reserve(views.size());
    for (const View *v : views)
        imagePoints.push_back(v->corners);
    Solution s;
    cv::Mat camera;
    cv::Mat rvecs, tvecs, deviationsIntrinsic, deviationsExtrinsic, perView;
    s.rms =
        cv::calibrateCamera(objectPoints, imagePoints, size, camera, s.distortion, rvecs, tvecs,
                            deviationsIntrinsic, deviationsExtrinsic, perView, 0,
                            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-12));
    s.camera = cv::Matx33d(camera);
    perView.reshape(1, 1).copyTo(s.viewErrors);
    return s;
}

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
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        if (!rgb.isNull())
            grey = greyPicture(rgb);
        break;
    }
    }
    return grey;
}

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
    for (int n = range.from; n <= to; n += range.step) {
        bool held = source.currentFrame() == n && source.pictureFrame() == n;
        if (!held)
            held = !(n == source.currentFrame() + 1 ? source.step() : source.seek(n)) &&
                   source.pictureFrame() == n;
        ++scan->scanned;
        if (!held || source.convert()) {
            ++scan->undecodable;
        } else if (const auto corners = findBoard(greyPicture(source.image()), board)) {
            scan->views.push_back({n, *corners});
        }
        if (progress && progress(scan->scanned, total))
            return fail(error, QStringLiteral("stopped"));
    }
    return false;
}

bool calibrateViews(const Scan &scan, const Board &board, cv::Size pictureSize, Result *result,
                    QString *error)
{
    *result = Result();
    result->scanned = scan.scanned;
    result->undecodable = scan.undecodable;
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
    Solution s = solve(views, board, pictureSize);
    // A view far worse than the others holds a misplaced corner; it would
    // bend the lens for all of them.
    const double limit = std::max(3.0 * median(s.viewErrors), 1.0);
    std::vector<const View *> good;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (s.viewErrors[i] <= limit)
            good.push_back(views[i]);
    }
    if (good.size() < views.size() && int(good.size()) >= kMinViews) {
        views = good;
        s = solve(views, board, pictureSize);
    }
    if (!std::isfinite(s.rms) || !(s.camera(0, 0) > 0) || !(s.camera(1, 1) > 0))
        return fail(error, QStringLiteral("the calibration did not converge"));

    LensCalibration &lens = result->lens;
    lens.fx = s.camera(0, 0);
    lens.fy = s.camera(1, 1);
    lens.cx = s.camera(0, 2);
    lens.cy = s.camera(1, 2);
    const cv::Mat d = s.distortion.reshape(1, 1);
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

    constexpr int kCells = 10;
    bool reached[kCells][kCells] = {};
    std::vector<std::pair<int, double>> used;
    for (std::size_t i = 0; i < views.size(); ++i) {
        used.emplace_back(views[i]->frame, s.viewErrors[i]);
        for (const cv::Point2f &p : views[i]->corners) {
            const int cx = std::clamp(int(p.x * kCells / pictureSize.width), 0, kCells - 1);
            const int cy = std::clamp(int(p.y * kCells / pictureSize.height), 0, kCells - 1);
            reached[cy][cx] = true;
        }
    }
    std::sort(used.begin(), used.end());
    for (const auto &[frame, viewError] : used) {
        result->usedFrames.append(frame);
        result->viewErrors.append(viewError);
    }
    int cells = 0;
    for (const auto &row : reached)
        cells += int(std::count(std::begin(row), std::end(row), true));
    result->coverage = double(cells) / (kCells * kCells);
    return false;
}

bool calibrateSource(FrameSource &source, const Board &board, const ScanRange &range, cv::Size expected,
                     Result *result, QString *error, const Progress &progress, Scan *scanned)
{
    const cv::Size size(source.width(), source.height());
    if (!expected.empty() && size != expected)
        return fail(error, QStringLiteral("the pictures are %1x%2 pixels, but the project's video is %3x%4")
                               .arg(size.width)
                               .arg(size.height)
                               .arg(expected.width)
                               .arg(expected.height));
    Scan own;
    Scan &scan = scanned ? *scanned : own;
    if (scanSource(source, board, range, &scan, error, progress))
        return true;
    return calibrateViews(scan, board, size, result, error);
}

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
