#include "calibration/board.h"

#include <QRegularExpression>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace calibration {

namespace {

// The board is searched for in copies about these widths, smallest first.
constexpr int kSearchWidths[] = {640, 960};

// The smallest distance between neighbouring corners.
double cornerSpacing(const std::vector<cv::Point2f> &corners, const cv::Size &pattern)
{
    double spacing = std::numeric_limits<double>::max();
    for (int r = 0; r < pattern.height; ++r) {
        for (int c = 0; c < pattern.width; ++c) {
            const cv::Point2f &p = corners[std::size_t(r * pattern.width + c)];
            if (c + 1 < pattern.width)
                spacing =
                    std::min(spacing, double(cv::norm(corners[std::size_t(r * pattern.width + c + 1)] - p)));
            if (r + 1 < pattern.height)
                spacing = std::min(spacing,
                                   double(cv::norm(corners[std::size_t((r + 1) * pattern.width + c)] - p)));
        }
    }
    return spacing;
}

} // namespace

QString Board::sizeText() const
{
    return QStringLiteral("%1x%2").arg(columns).arg(rows);
}

QString Board::text() const
{
    return sizeText() + QLatin1Char('@') + QString::number(squareMm, 'g', 10);
}

std::vector<cv::Point3f> Board::corners() const
{
    std::vector<cv::Point3f> points;
    points.reserve(std::size_t(columns * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            points.emplace_back(float(c * squareMm), float(r * squareMm), 0.0f);
    return points;
}

bool parseBoardSize(const QString &text, int *columns, int *rows, QString *error)
{
    static const QRegularExpression size(QStringLiteral("^\\s*(\\d{1,4})\\s*[xX]\\s*(\\d{1,4})\\s*$"));
    const QRegularExpressionMatch m = size.match(text);
    if (!m.hasMatch()) {
        if (error)
            *error = QStringLiteral("not a board size COLSxROWS (inner corners, e.g. 9x6): %1").arg(text);
        return true;
    }
    *columns = m.captured(1).toInt();
    *rows = m.captured(2).toInt();
    if (*columns < 3 || *rows < 3) {
        if (error)
            *error = QStringLiteral("a board needs at least 3x3 inner corners: %1").arg(text);
        return true;
    }
    return false;
}

std::vector<int> searchWidths(int pictureWidth)
{
    std::vector<int> widths;
    for (const int width : kSearchWidths) {
        if (pictureWidth > width * 5 / 4) {
            widths.push_back(width);
        } else {
            widths.push_back(pictureWidth);
            break;
        }
    }
    return widths;
}

namespace {

// The board in a copy `width` pixels wide, its corners in the full picture's
// pixels; nothing when it is not there.
std::optional<std::vector<cv::Point2f>> findAtWidth(const cv::Mat &grey, const cv::Size &pattern, int width,
                                                    bool *patternSeen)
{
    const double scale = width < grey.cols ? double(width) / grey.cols : 1.0;
    cv::Mat small;
    if (scale < 1.0)
        cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = grey;
    // OpenCV's quick check, on its own so that a pattern seen is known.
    if (cv::checkChessboard(small, pattern) == 0)
        return std::nullopt;
    *patternSeen = true;
    std::vector<cv::Point2f> corners;
    if (!cv::findChessboardCorners(small, pattern, corners,
                                   cv::CALIB_CB_ADAPTIVE_THRESH | cv::CALIB_CB_NORMALIZE_IMAGE))
        return std::nullopt;
    if (scale < 1.0) {
        // Pixel centres: (x + 0.5) / scale - 0.5 on the full picture.
        for (cv::Point2f &p : corners)
            p = cv::Point2f(float((p.x + 0.5) / scale - 0.5), float((p.y + 0.5) / scale - 0.5));
    }
    return corners;
}

} // namespace

std::optional<std::vector<cv::Point2f>> findBoard(const cv::Mat &grey, const Board &board,
                                                  BoardSearch *search)
{
    if (grey.empty() || grey.type() != CV_8UC1 || board.columns < 3 || board.rows < 3)
        return std::nullopt;
    const cv::Size pattern = board.patternSize();
    std::vector<int> widths = searchWidths(grey.cols);
    // The width that found the board last goes first.
    if (search && search->width > 0) {
        const auto last = std::find(widths.begin(), widths.end(), search->width);
        if (last != widths.end())
            std::rotate(widths.begin(), last, last + 1);
    }
    bool seen = false;
    std::optional<std::vector<cv::Point2f>> corners;
    try {
        for (const int width : widths) {
            corners = findAtWidth(grey, pattern, width, &seen);
            if (corners) {
                if (search)
                    search->width = width;
                break;
            }
            // A checkerboard seen at this scale is large enough to be found
            // at it: a larger copy would only repeat the slow failure.
            if (seen)
                break;
        }
        if (search && seen && !corners)
            ++search->patternOnly;
        if (!corners)
            return std::nullopt;
        // A window that reaches a third of the way to the next corner: wide
        // enough for the search's error on the small copy, never reaching a
        // neighbour.
        const int half = std::clamp(int(std::lround(cornerSpacing(*corners, pattern) * 0.35)), 3, 20);
        cv::cornerSubPix(grey, *corners, cv::Size(half, half), cv::Size(-1, -1),
                         cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 40, 0.001));
    } catch (const cv::Exception &) {
        // A picture OpenCV cannot search holds no board to use.
        return std::nullopt;
    }
    for (const cv::Point2f &p : *corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return std::nullopt;
    }
    return corners;
}

} // namespace calibration
