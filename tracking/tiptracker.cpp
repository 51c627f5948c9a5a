#include "tracking/tiptracker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Zero mean and unit spread, so that mixing patches of day and night pictures
// mixes their shapes, not their brightness.
void normalise(cv::Mat &patch)
{
    cv::Scalar mean;
    cv::Scalar sd;
    cv::meanStdDev(patch, mean, sd);
    patch -= mean[0];
    if (sd[0] > 1e-6)
        patch *= 1.0 / sd[0];
}

// Offset of the peak of the correlation around its best pixel `at` (not on
// the map's border), from a quadratic surface fitted to the 3x3 neighbourhood:
// unlike one parabola per axis it finds the top of a peak that is elongated
// along a slant, as an elongated tip gives.
cv::Point2d peakOffset(const cv::Mat &map, cv::Point at)
{
    double v[3][3];
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            v[j + 1][i + 1] = map.at<float>(at.y + j, at.x + i);
    // f = c + gx x + gy y + hxx x^2 / 2 + hxy x y + hyy y^2 / 2, least squares.
    const double gx = (v[0][2] + v[1][2] + v[2][2] - v[0][0] - v[1][0] - v[2][0]) / 6.0;
    const double gy = (v[2][0] + v[2][1] + v[2][2] - v[0][0] - v[0][1] - v[0][2]) / 6.0;
    const double hxx = (v[0][0] + v[1][0] + v[2][0] + v[0][2] + v[1][2] + v[2][2]) / 3.0 -
                       2.0 * (v[0][1] + v[1][1] + v[2][1]) / 3.0;
    const double hyy = (v[0][0] + v[0][1] + v[0][2] + v[2][0] + v[2][1] + v[2][2]) / 3.0 -
                       2.0 * (v[1][0] + v[1][1] + v[1][2]) / 3.0;
    const double hxy = (v[2][2] + v[0][0] - v[0][2] - v[2][0]) / 4.0;
    const double det = hxx * hyy - hxy * hxy;
    if (hxx >= 0 || hyy >= 0 || det <= 1e-12)
        return {0, 0};
    // The top, where the gradient vanishes.
    const double ox = -(hyy * gx - hxy * gy) / det;
    const double oy = -(hxx * gy - hxy * gx) / det;
    return {std::clamp(ox, -1.0, 1.0), std::clamp(oy, -1.0, 1.0)};
}

// Offset of a parabola's vertex through three samples, in [-0.5, 0.5].
double vertex(double left, double centre, double right)
{
    const double curvature = left - 2.0 * centre + right;
    if (curvature >= 0)
        return 0;
    return std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
}

// Pixels reachable from (x, y) over values of at least `level`: the farthest
// one's distance.
int lobeExtent(const cv::Mat &map, int x, int y, float level)
{
    std::vector<uint8_t> seen(size_t(map.rows) * size_t(map.cols), 0);
    std::vector<cv::Point> todo{{x, y}};
    seen[size_t(y) * size_t(map.cols) + size_t(x)] = 1;
    double farthest = 0;
    while (!todo.empty()) {
        const cv::Point p = todo.back();
        todo.pop_back();
        farthest = std::max(farthest, std::hypot(p.x - x, p.y - y));
        for (const cv::Point d : {cv::Point(1, 0), cv::Point(-1, 0), cv::Point(0, 1), cv::Point(0, -1)}) {
            const cv::Point q = p + d;
            if (q.x < 0 || q.y < 0 || q.x >= map.cols || q.y >= map.rows)
                continue;
            uint8_t &s = seen[size_t(q.y) * size_t(map.cols) + size_t(q.x)];
            if (s || map.at<float>(q) < level)
                continue;
            s = 1;
            todo.push_back(q);
        }
    }
    return int(std::ceil(farthest));
}

// The radius of the blob the user clicked, from a patch centred on it: the
// largest ring around the centre of which at least 12% still differs from
// the patch's rim as much as half the centre does. A stem leaving the tip
// covers little of each ring and does not count. Returns a negative value
// when the centre does not stand out from the rim.
double blobRadius(const cv::Mat &patch)
{
    const int r = patch.cols / 2;
    std::vector<float> rim;
    for (int y = 0; y < patch.rows; ++y)
        for (int x = 0; x < patch.cols; ++x) {
            const double d = std::hypot(x - r, y - r);
            if (d >= r - 2 && d <= r)
                rim.push_back(patch.at<float>(y, x));
        }
    std::nth_element(rim.begin(), rim.begin() + rim.size() / 2, rim.end());
    const double background = rim[rim.size() / 2];
    double centre = 0;
    int count = 0;
    for (int y = r - 1; y <= r + 1; ++y)
        for (int x = r - 1; x <= r + 1; ++x, ++count)
            centre += patch.at<float>(y, x) - background;
    centre /= count;
    std::vector<int> inside(size_t(r) + 2, 0), total(size_t(r) + 2, 0);
    for (int y = 0; y < patch.rows; ++y)
        for (int x = 0; x < patch.cols; ++x) {
            const int ring = int(std::lround(std::hypot(x - r, y - r)));
            if (ring > r)
                continue;
            ++total[size_t(ring)];
            if ((patch.at<float>(y, x) - background) * centre > 0.5 * centre * centre)
                ++inside[size_t(ring)];
        }
    int last = 0;
    for (int ring = 1; ring <= r; ++ring) {
        if (inside[size_t(ring)] < 0.12 * total[size_t(ring)])
            break;
        last = ring;
    }
    return std::abs(centre) < 4.0 ? -1.0 : last + 0.5;
}

} // namespace

QString describe(TrackStatus status)
{
    switch (status) {
    case TrackStatus::Ok:
        return QStringLiteral("tracked");
    case TrackStatus::LowMatch:
        return QStringLiteral("the tip no longer matches well");
    case TrackStatus::Ambiguous:
        return QStringLiteral("the match is ambiguous: another place looks nearly the same");
    case TrackStatus::LeftPicture:
        return QStringLiteral("the tip left the picture");
    case TrackStatus::NotDecoded:
        return QStringLiteral("the frame does not decode");
    case TrackStatus::Blank:
        return QStringLiteral("the picture is blank");
    }
    return {};
}

double TipTracker::spread(const cv::Mat &grey)
{
    if (grey.empty())
        return 0;
    // Every fourth row, averaged over blocks of 8 pixels by 2 of those rows:
    // sensor noise all but vanishes while the scene keeps its spread.
    const cv::Mat rows((grey.rows + 3) / 4, grey.cols, CV_8UC1, grey.data, grey.step[0] * 4);
    cv::Mat small;
    cv::resize(rows, small, cv::Size(std::max(1, rows.cols / 8), std::max(1, rows.rows / 2)), 0, 0,
               cv::INTER_AREA);
    cv::Scalar mean;
    cv::Scalar sd;
    cv::meanStdDev(small, mean, sd);
    return sd[0];
}

bool TipTracker::tooCloseToEdge(double x, double y, int width, int height) const
{
    const double r = m_radius;
    return x < r || y < r || x > width - 1 - r || y > height - 1 - r;
}

bool TipTracker::start(const cv::Mat &grey, double x, double y, QString *error)
{
    // The areas worked on are small: OpenCV's worker threads would cost more
    // than they give, and would compete with the video decoder.
    cv::setNumThreads(0);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        m_anchor.release();
        return true;
    };
    if (grey.empty() || grey.type() != CV_8UC1)
        return fail(QStringLiteral("no grey picture to start from"));
    if (!std::isfinite(x) || !std::isfinite(y) || x < -0.5 || y < -0.5 || x > grey.cols - 0.5 ||
        y > grey.rows - 0.5)
        return fail(QStringLiteral("the position %1,%2 is outside the picture (%3x%4)")
                        .arg(x)
                        .arg(y)
                        .arg(grey.cols)
                        .arg(grey.rows));
    if (spread(grey) < m_settings.blankLevel)
        return fail(QStringLiteral("the picture is blank"));

    m_width = grey.cols;
    m_height = grey.rows;
    // The patch and its weights fit the size of the tip: the background
    // around it stands still while the tip moves, and would hold the match
    // back if it weighed as much as the tip.
    const int widest = m_settings.patchRadius;
    {
        const int reach = widest + 2;
        const cv::Rect area =
            cv::Rect(int(std::lround(x)) - reach, int(std::lround(y)) - reach, 2 * reach + 1, 2 * reach + 1) &
            cv::Rect(0, 0, grey.cols, grey.rows);
        cv::Mat smooth;
        cv::GaussianBlur(grey(area), smooth, cv::Size(), m_settings.blurSigma);
        smooth.convertTo(m_roi, CV_32F);
        cv::getRectSubPix(m_roi, cv::Size(2 * widest + 1, 2 * widest + 1),
                          cv::Point2f(float(x - area.x), float(y - area.y)), m_patch, CV_32F);
    }
    double tip = blobRadius(m_patch);
    if (tip < 0)
        tip = 0.5 * widest;
    // Full weight on the tip and its outline, little a few pixels outside.
    const double fall = m_settings.windowFall;
    m_radius = std::clamp(int(std::ceil(tip + 0.5 + 3 * fall)), 5, std::max(5, widest));
    m_window.create(2 * m_radius + 1, 2 * m_radius + 1, CV_32F);
    for (int yy = 0; yy < m_window.rows; ++yy)
        for (int xx = 0; xx < m_window.cols; ++xx) {
            const double d = std::max(0.0, std::hypot(xx - m_radius, yy - m_radius) - tip - 0.5);
            m_window.at<float>(yy, xx) = float(std::exp(-d * d / (2 * fall * fall)));
        }
    // A twin must show as a second peak before it reaches into the patch.
    m_search = std::max(m_settings.searchRadius, m_radius + int(std::ceil(tip)) + 2);
    if (tooCloseToEdge(x, y, grey.cols, grey.rows))
        return fail(QStringLiteral("the position %1,%2 is closer than %3 pixels to the edge of the picture")
                        .arg(x)
                        .arg(y)
                        .arg(m_radius));

    const int r = m_radius;
    const int reach = r + m_search;
    const cv::Rect area =
        cv::Rect(int(std::lround(x)) - reach, int(std::lround(y)) - reach, 2 * reach + 1, 2 * reach + 1) &
        cv::Rect(0, 0, grey.cols, grey.rows);
    cv::Mat smooth;
    cv::GaussianBlur(grey(area), smooth, cv::Size(), m_settings.blurSigma);
    smooth.convertTo(m_roi, CV_32F);
    // Wide enough to be turned by any angle and still fill the template.
    const int wide = int(std::ceil(r * 1.415)) + 1;
    cv::getRectSubPix(m_roi, cv::Size(2 * wide + 1, 2 * wide + 1),
                      cv::Point2f(float(x - area.x), float(y - area.y)), m_anchor, CV_32F);
    m_angle = 0;
    turnedAnchor(0, m_learnt);
    rebuildTemplate();

    // The width of the tip's own correlation peak: a second peak is looked
    // for only outside it.
    cv::matchTemplate(m_roi, m_template, m_result, cv::TM_CCOEFF_NORMED);
    const int cx = std::clamp(int(std::lround(x)) - area.x - r, 0, m_result.cols - 1);
    const int cy = std::clamp(int(std::lround(y)) - area.y - r, 0, m_result.rows - 1);
    m_lobeRadius = std::clamp(lobeExtent(m_result, cx, cy, 0.3f) + 1, 3, r);

    m_x = x;
    m_y = y;
    m_vx = 0;
    m_vy = 0;
    m_usualScore = -1;
    return false;
}

void TipTracker::turnedAnchor(double degrees, cv::Mat &out) const
{
    const int wide = m_anchor.cols / 2;
    cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(float(wide), float(wide)), degrees, 1.0);
    turn.at<double>(0, 2) -= wide - m_radius;
    turn.at<double>(1, 2) -= wide - m_radius;
    cv::warpAffine(m_anchor, out, turn, cv::Size(2 * m_radius + 1, 2 * m_radius + 1), cv::INTER_LINEAR);
    normalise(out);
}

double TipTracker::contrastAt(cv::Point at) const
{
    const cv::Mat area = m_roi(cv::Rect(at.x, at.y, m_window.cols, m_window.rows));
    const double weight = cv::sum(m_window)[0];
    const double mean = area.dot(m_window) / weight;
    const cv::Mat centred = area - mean;
    return std::sqrt(centred.mul(centred).dot(m_window) / weight);
}

void TipTracker::rebuildTemplate()
{
    const double w = m_settings.anchorWeight;
    turnedAnchor(m_angle, m_turned);
    cv::addWeighted(m_turned, w, m_learnt, 1.0 - w, 0.0, m_template);
    normalise(m_template);
    m_template = m_template.mul(m_window);
}

TrackResult TipTracker::track(const cv::Mat &grey)
{
    TrackResult out;
    out.x = m_x;
    out.y = m_y;
    if (!isStarted() || grey.empty() || grey.type() != CV_8UC1 || grey.cols != m_width ||
        grey.rows != m_height)
        return out;
    if (spread(grey) < m_settings.blankLevel) {
        out.status = TrackStatus::Blank;
        return out;
    }

    const double px = m_x + m_vx;
    const double py = m_y + m_vy;
    if (tooCloseToEdge(px, py, m_width, m_height)) {
        out.status = TrackStatus::LeftPicture;
        return out;
    }

    const int r = m_radius;
    const int reach = r + m_search;
    const cv::Rect frame(0, 0, m_width, m_height);
    const cv::Rect area =
        cv::Rect(int(std::lround(px)) - reach, int(std::lround(py)) - reach, 2 * reach + 1, 2 * reach + 1) &
        frame;
    cv::Mat smooth;
    cv::GaussianBlur(grey(area), smooth, cv::Size(), m_settings.blurSigma);
    smooth.convertTo(m_roi, CV_32F);
    cv::Scalar mean;
    cv::Scalar sd;
    cv::meanStdDev(smooth, mean, sd);
    if (sd[0] < m_settings.blankLevel) {
        out.status = TrackStatus::LowMatch;
        return out;
    }
    cv::matchTemplate(m_roi, m_template, m_result, cv::TM_CCOEFF_NORMED);

    double best = 0;
    cv::Point at;
    cv::minMaxLoc(m_result, nullptr, &best, nullptr, &at);
    out.score = best;

    // A peak on the border of the search window is no peak: the tip either
    // goes on past the picture's edge or moved further than expected.
    const bool leftEdge = at.x == 0, rightEdge = at.x == m_result.cols - 1;
    const bool topEdge = at.y == 0, bottomEdge = at.y == m_result.rows - 1;
    if ((leftEdge && area.x == 0) || (topEdge && area.y == 0) || (rightEdge && area.br().x == m_width) ||
        (bottomEdge && area.br().y == m_height)) {
        out.status = TrackStatus::LeftPicture;
        return out;
    }

    // The best local maximum outside the main peak that has about the
    // tip's contrast: the correlation ignores contrast, so faint texture of
    // the background may have the tip's shape, but a twin or a distractor
    // that could be taken for the tip stands out as much as the tip.
    cv::dilate(m_result, m_dilated, cv::Mat());
    std::vector<std::pair<float, cv::Point>> peaks;
    const int lobe2 = m_lobeRadius * m_lobeRadius;
    const float worth = float(best - 2 * m_settings.ambiguityMargin);
    for (int yy = 0; yy < m_result.rows; ++yy) {
        const float *row = m_result.ptr<float>(yy);
        const float *dil = m_dilated.ptr<float>(yy);
        for (int xx = 0; xx < m_result.cols; ++xx) {
            if (row[xx] < dil[xx] || row[xx] < worth)
                continue;
            const int dx = xx - at.x, dy = yy - at.y;
            if (dx * dx + dy * dy > lobe2)
                peaks.push_back({row[xx], cv::Point(xx, yy)});
        }
    }
    std::sort(peaks.begin(), peaks.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    double second = -1;
    if (!peaks.empty()) {
        const double tipContrast = contrastAt(at);
        for (const auto &p : peaks) {
            if (contrastAt(p.second) >= m_settings.distractorContrast * tipContrast) {
                second = p.first;
                break;
            }
        }
    }
    out.second = std::max(second, 0.0);

    const double quality = (best - m_settings.minScore) / (0.95 - m_settings.minScore);
    const double distinct =
        (best - out.second - m_settings.ambiguityMargin) / std::max(1e-6, m_settings.ambiguityMargin);
    out.confidence = std::clamp(std::min(quality, distinct), 0.0, 1.0);

    if (leftEdge || rightEdge || topEdge || bottomEdge || best < m_settings.minScore ||
        (m_usualScore > 0 && best < m_usualScore - m_settings.maxDrop)) {
        out.status = TrackStatus::LowMatch;
        return out;
    }
    if (best - out.second < m_settings.ambiguityMargin) {
        out.status = TrackStatus::Ambiguous;
        return out;
    }

    const cv::Point2d offset = peakOffset(m_result, at);
    double nx = area.x + at.x + r + offset.x;
    double ny = area.y + at.y + r + offset.y;

    // The learnt template finds the tip however its look changed; the
    // position itself comes from the confirmed first patch, turned as the tip
    // turned, wherever that still matches about as well. So errors of the
    // learnt template do not add up from frame to frame.
    const int span = 2;
    const cv::Rect near = cv::Rect(at.x - span, at.y - span, 2 * r + 1 + 2 * span, 2 * r + 1 + 2 * span) &
                          cv::Rect(0, 0, m_roi.cols, m_roi.rows);
    constexpr int turns = 1;
    const double turnStep = m_settings.turnStep;
    double scores[2 * turns + 1];
    double anchorBest = -2;
    int bestTurn = 0;
    cv::Point anchorAt;
    for (int k = -turns; k <= turns; ++k) {
        turnedAnchor(m_angle + k * turnStep, m_turned);
        m_turned = m_turned.mul(m_window);
        cv::matchTemplate(m_roi(near), m_turned, m_small, cv::TM_CCOEFF_NORMED);
        double v = 0;
        cv::Point loc;
        cv::minMaxLoc(m_small, nullptr, &v, nullptr, &loc);
        scores[k + turns] = v;
        if (v > anchorBest) {
            anchorBest = v;
            bestTurn = k;
            anchorAt = loc;
            m_small.copyTo(m_anchorMap);
        }
    }
    const bool anchored = anchorBest >= m_settings.minScore && anchorBest >= best - m_settings.anchorSlack;
    if (anchored) {
        const bool inside = anchorAt.x > 0 && anchorAt.y > 0 && anchorAt.x < m_anchorMap.cols - 1 &&
                            anchorAt.y < m_anchorMap.rows - 1;
        const cv::Point2d fine = inside ? peakOffset(m_anchorMap, anchorAt) : cv::Point2d(0, 0);
        nx = area.x + near.x + anchorAt.x + r + fine.x;
        ny = area.y + near.y + anchorAt.y + r + fine.y;
        double turn = bestTurn;
        if (bestTurn > -turns && bestTurn < turns)
            turn +=
                vertex(scores[bestTurn + turns - 1], scores[bestTurn + turns], scores[bestTurn + turns + 1]);
        m_angle += turn * turnStep;
    }
    out.x = nx;
    out.y = ny;
    out.status = TrackStatus::Ok;

    m_vx = nx - m_x;
    m_vy = ny - m_y;
    m_x = nx;
    m_y = ny;
    m_usualScore = m_usualScore < 0 ? best : 0.9 * m_usualScore + 0.1 * best;
    if (anchored && best >= m_settings.learnAbove) {
        cv::getRectSubPix(m_roi, m_template.size(), cv::Point2f(float(nx - area.x), float(ny - area.y)),
                          m_patch, CV_32F);
        normalise(m_patch);
        cv::addWeighted(m_learnt, 1.0 - m_settings.learnRate, m_patch, m_settings.learnRate, 0.0, m_learnt);
    }
    rebuildTemplate();
    return out;
}
