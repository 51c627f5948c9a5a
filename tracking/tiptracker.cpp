#include "tracking/tiptracker.h"

#include <QCoreApplication>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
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

// The normalised correlation of `templ` at every place of `image` (both
// float), as cv::TM_CCOEFF_NORMED gives it, computed directly: for maps of
// a few dozen places far cheaper than OpenCV's way through the Fourier
// transform.
void matchSmall(const cv::Mat &image, const cv::Mat &templ, cv::Mat &result, cv::Mat &centred)
{
    const int tw = templ.cols, th = templ.rows;
    result.create(image.rows - th + 1, image.cols - tw + 1, CV_32F);
    cv::subtract(templ, cv::mean(templ), centred);
    const double norm = std::sqrt(centred.dot(centred));
    const double n = double(tw) * th;
    for (int y = 0; y < result.rows; ++y)
        for (int x = 0; x < result.cols; ++x) {
            double product = 0, sum = 0, squares = 0;
            for (int j = 0; j < th; ++j) {
                const float *in = image.ptr<float>(y + j) + x;
                const float *t = centred.ptr<float>(j);
                for (int i = 0; i < tw; ++i) {
                    product += t[i] * in[i];
                    sum += in[i];
                    squares += in[i] * in[i];
                }
            }
            const double spread = squares - sum * sum / n;
            result.at<float>(y, x) =
                spread > 1e-6 && norm > 1e-9 ? float(product / (norm * std::sqrt(spread))) : 0.f;
        }
}

// True when every place on the straight line from a to b of the map
// matches at least `level`.
bool ridge(const cv::Mat &map, cv::Point a, cv::Point b, float level)
{
    const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    for (int k = 1; k < steps; ++k) {
        const int x = int(std::lround(a.x + double(b.x - a.x) * k / steps));
        const int y = int(std::lround(a.y + double(b.y - a.y) * k / steps));
        if (map.at<float>(y, x) < level)
            return false;
    }
    return true;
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
// covers little of each ring and does not count. *contrast is how much the
// centre stands out from the rim (signed).
double blobRadius(const cv::Mat &patch, double *contrast)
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
    *contrast = centre;
    return last + 0.5;
}

// The noise of a grey area (float), texture finer than a tip included: the
// robust spread of what is left after smoothing, by the kernel of Immerkaer
// (its response to white noise of spread s has spread 6 s).
double noiseOf(const cv::Mat &area)
{
    if (area.cols < 3 || area.rows < 3)
        return 0;
    static const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 1, -2, 1, -2, 4, -2, 1, -2, 1);
    cv::Mat response;
    cv::filter2D(area, response, CV_32F, kernel);
    const cv::Mat inner = response(cv::Rect(1, 1, area.cols - 2, area.rows - 2));
    std::vector<float> v;
    v.reserve(inner.total());
    for (int y = 0; y < inner.rows; ++y) {
        const float *row = inner.ptr<float>(y);
        for (int x = 0; x < inner.cols; ++x)
            v.push_back(std::abs(row[x]));
    }
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return 1.4826 * v[v.size() / 2] / 6.0;
}

// Offsets of the pixels whose distance from the centre lies in (inner, outer].
std::vector<cv::Point> ringOffsets(double inner, double outer)
{
    std::vector<cv::Point> out;
    const int reach = int(std::ceil(outer));
    for (int y = -reach; y <= reach; ++y)
        for (int x = -reach; x <= reach; ++x) {
            const double d = std::hypot(x, y);
            if (d > inner && d <= outer)
                out.emplace_back(x, y);
        }
    return out;
}

// Less than this many grey levels never stands out, however clean the picture.
constexpr double kLeast = 4.0;

} // namespace

QString describe(TrackStatus status)
{
    // English where nothing is translated (helvora-cli), the window's
    // language in the window: the same words either way.
    const auto text = [](const char *source) { return QCoreApplication::translate("TrackStatus", source); };
    switch (status) {
    case TrackStatus::Ok:
        return text(QT_TRANSLATE_NOOP("TrackStatus", "tracked"));
    case TrackStatus::LowMatch:
        return text(QT_TRANSLATE_NOOP("TrackStatus", "the tip no longer matches well"));
    case TrackStatus::Ambiguous:
        return text(
            QT_TRANSLATE_NOOP("TrackStatus", "the match is ambiguous: another place looks nearly the same"));
    case TrackStatus::LeftPicture:
        return text(QT_TRANSLATE_NOOP("TrackStatus", "the tip left the picture"));
    case TrackStatus::NotDecoded:
        return text(QT_TRANSLATE_NOOP("TrackStatus", "the frame does not decode"));
    case TrackStatus::Blank:
        return text(QT_TRANSLATE_NOOP("TrackStatus", "the picture is blank"));
    }
    return {};
}

bool TipTracker::isBlank(const cv::Mat &grey)
{
    if (grey.empty())
        return true;
    // A small copy: sensor noise averages out, a tip stays a few pixels wide.
    const double factor = std::max(1.0, grey.cols / 320.0);
    cv::Mat small;
    cv::resize(grey, small,
               cv::Size(std::max(1, int(std::lround(grey.cols / factor))),
                        std::max(1, int(std::lround(grey.rows / factor)))),
               0, 0, cv::INTER_AREA);
    small.convertTo(small, CV_32F);
    const double noise = noiseOf(small);
    // Anything smaller than a few dozen pixels of the copy, against an
    // uneven light that changes slowly across the picture.
    cv::Mat fine;
    cv::Mat coarse;
    cv::GaussianBlur(small, fine, cv::Size(), 1.0);
    cv::GaussianBlur(small, coarse, cv::Size(), 8.0);
    cv::Mat detail = fine - coarse;
    double least = 0;
    double most = 0;
    cv::minMaxLoc(detail, &least, &most);
    return std::max(-least, most) < std::max(kLeast, 3.0 * noise);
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

    m_width = grey.cols;
    m_height = grey.rows;
    // The patch and its weights fit the size of the tip: the background
    // around it stands still while the tip moves, and would hold the match
    // back if it weighed as much as the tip.
    const int widest = m_settings.patchRadius;
    double standing = 0;
    {
        const int reach = widest + 2;
        const cv::Rect area =
            cv::Rect(int(std::lround(x)) - reach, int(std::lround(y)) - reach, 2 * reach + 1, 2 * reach + 1) &
            cv::Rect(0, 0, grey.cols, grey.rows);
        grey(area).convertTo(m_roi, CV_32F);
        m_noise = noiseOf(m_roi);
        cv::GaussianBlur(m_roi, m_smooth, cv::Size(), m_settings.blurSigma);
        cv::getRectSubPix(m_smooth, cv::Size(2 * widest + 1, 2 * widest + 1),
                          cv::Point2f(float(x - area.x), float(y - area.y)), m_patch, CV_32F);
    }
    const double tip = blobRadius(m_patch, &standing);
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
    // The tip must stand out from what surrounds it beyond the noise there;
    // when nothing does, the picture may be blank as a whole.
    if (std::abs(standing) < std::max(kLeast, m_settings.standOut * m_noise)) {
        if (isBlank(grey))
            return fail(QStringLiteral("the picture is blank"));
        return fail(QStringLiteral("nothing stands out at %1,%2").arg(x).arg(y));
    }
    m_core = ringOffsets(-1, std::max(1.5, 0.5 * tip));
    m_ring = ringOffsets(tip + 2, tip + 4);
    m_near = ringOffsets(tip + 1.5, tip + 1.5 + m_settings.coverReach);

    const int r = m_radius;
    const int reach = r + m_search;
    m_area =
        cv::Rect(int(std::lround(x)) - reach, int(std::lround(y)) - reach, 2 * reach + 1, 2 * reach + 1) &
        cv::Rect(0, 0, grey.cols, grey.rows);
    cv::GaussianBlur(grey(m_area), m_smooth, cv::Size(), m_settings.blurSigma);
    m_smooth.convertTo(m_roi, CV_32F);
    // Wide enough to be turned by any angle and still fill the template.
    const int wide = int(std::ceil(r * 1.415)) + 1;
    cv::getRectSubPix(m_roi, cv::Size(2 * wide + 1, 2 * wide + 1),
                      cv::Point2f(float(x - m_area.x), float(y - m_area.y)), m_anchor, CV_32F);
    m_angle = 0;
    turnedAnchor(0, m_learnt);
    rebuildTemplate();

    const cv::Point2d centre(x - m_area.x, y - m_area.y);
    m_contrast = standing; // the tip's side for contrastAt()
    m_contrast = contrastAt(centre);
    if (m_contrast * standing <= 0)
        m_contrast = standing;
    m_tip = tip;
    m_lastContrast = m_contrast;
    m_roi.copyTo(m_last);
    m_lastArea = m_area;
    m_lastAt = {x, y};

    // The width of the tip's own correlation peak: a second peak is looked
    // for only outside it.
    cv::matchTemplate(m_roi, m_template, m_result, cv::TM_CCOEFF_NORMED);
    const int cx = std::clamp(int(std::lround(x)) - m_area.x - r, 0, m_result.cols - 1);
    const int cy = std::clamp(int(std::lround(y)) - m_area.y - r, 0, m_result.rows - 1);
    m_lobeRadius = std::clamp(lobeExtent(m_result, cx, cy, 0.3f) + 1, 3, r);

    m_x = x;
    m_y = y;
    m_vx = 0;
    m_vy = 0;
    m_usualScore = -1;
    m_usualChanged = 0;
    return false;
}

double TipTracker::ringBackground(cv::Point2d centre, double core) const
{
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
    m_values.clear();
    for (const cv::Point &d : m_ring) {
        const int x = cx + d.x, y = cy + d.y;
        if (x >= 0 && y >= 0 && x < m_roi.cols && y < m_roi.rows)
            m_values.push_back(m_roi.at<float>(y, x));
    }
    if (m_values.size() * 2 < m_ring.size())
        return std::numeric_limits<double>::quiet_NaN();
    // The background is the part of the ring least like the tip: a tip's
    // own stem, or the rest of a wide plant, may fill half of it.
    const bool bright = m_contrast != 0 ? m_contrast > 0 : core > 0;
    const size_t k = bright ? m_values.size() / 4 : m_values.size() - 1 - m_values.size() / 4;
    std::nth_element(m_values.begin(), m_values.begin() + long(k), m_values.end());
    return m_values[k];
}

double TipTracker::contrastAt(cv::Point2d centre) const
{
    const int cx = int(std::lround(centre.x)), cy = int(std::lround(centre.y));
    double sum = 0;
    int count = 0;
    for (const cv::Point &d : m_core) {
        const int x = cx + d.x, y = cy + d.y;
        if (x >= 0 && y >= 0 && x < m_roi.cols && y < m_roi.rows) {
            sum += m_roi.at<float>(y, x);
            ++count;
        }
    }
    if (!count)
        return 0;
    const double core = sum / count;
    // Which side the tip is on, before the start knows it: against the
    // ring's middle.
    double side = 0;
    if (m_contrast == 0) {
        m_values.clear();
        for (const cv::Point &d : m_ring) {
            const int x = cx + d.x, y = cy + d.y;
            if (x >= 0 && y >= 0 && x < m_roi.cols && y < m_roi.rows)
                m_values.push_back(m_roi.at<float>(y, x));
        }
        if (m_values.empty())
            return 0;
        std::nth_element(m_values.begin(), m_values.begin() + long(m_values.size() / 2), m_values.end());
        side = core - m_values[m_values.size() / 2];
    }
    const double background = ringBackground(centre, side);
    if (!std::isfinite(background))
        return 0;
    return core - background;
}

double TipTracker::changedNear(cv::Point2d centre, double contrast)
{
    // Both areas in picture pixels, each measured from its median in units
    // of the tip's contrast on it: a change of the light (day and night)
    // changes all of them alike and does not count.
    const cv::Rect both = m_area & m_lastArea;
    if (m_last.empty() || both.empty() || std::abs(contrast) < 1e-6 || std::abs(m_lastContrast) < 1e-6)
        return 0;
    double scaleNow = 1.0 / std::abs(contrast), scaleBefore = 1.0 / std::abs(m_lastContrast);
    // The tip's contrast also moves as its surroundings change; only a
    // change of the light (day and night) rescales the picture.
    if (scaleNow < 1.4 * scaleBefore && scaleBefore < 1.4 * scaleNow)
        scaleNow = scaleBefore = 0.5 * (scaleNow + scaleBefore);
    // The light's change: the median change of the common part, which most
    // of it shares even when a plant fills half of it.
    m_values.clear();
    for (int y = both.y; y < both.br().y; y += 3)
        for (int x = both.x; x < both.br().x; x += 3)
            m_values.push_back(float(m_roi.at<float>(y - m_area.y, x - m_area.x) * scaleNow -
                                     m_last.at<float>(y - m_lastArea.y, x - m_lastArea.x) * scaleBefore));
    std::nth_element(m_values.begin(), m_values.begin() + m_values.size() / 2, m_values.end());
    const double light = m_values[m_values.size() / 2];

    const int cx = int(std::lround(centre.x)) + m_area.x, cy = int(std::lround(centre.y)) + m_area.y;
    const double level = std::max(m_settings.coverLevel, 1.5 * m_noise * scaleNow);
    const double gone = (m_tip + 1.5) * (m_tip + 1.5); // where the tip itself was
    int changed = 0;
    int count = 0;
    for (const cv::Point &d : m_near) {
        const int x = cx + d.x, y = cy + d.y;
        if (!both.contains(cv::Point(x, y)))
            continue;
        const double gx = x - m_lastAt.x, gy = y - m_lastAt.y;
        if (gx * gx + gy * gy <= gone)
            continue;
        ++count;
        const double value = m_roi.at<float>(y - m_area.y, x - m_area.x) * scaleNow - light;
        const double change = value - m_last.at<float>(y - m_lastArea.y, x - m_lastArea.x) * scaleBefore;
        if (std::abs(change) <= level)
            continue;
        // What moves along with the tip (its own stem, the leaves it carries)
        // is where it was beside the tip before.
        const int ox = int(std::lround(m_lastAt.x)) + d.x, oy = int(std::lround(m_lastAt.y)) + d.y;
        if (m_lastArea.contains(cv::Point(ox, oy)) &&
            std::abs(value - m_last.at<float>(oy - m_lastArea.y, ox - m_lastArea.x) * scaleBefore) <= level)
            continue;
        ++changed;
    }
    return count ? double(changed) / count : 0;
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

void TipTracker::rebuildTemplate()
{
    const double w = m_settings.anchorWeight;
    turnedAnchor(m_angle, m_turned);
    cv::addWeighted(m_turned, w, m_learnt, 1.0 - w, 0.0, m_template);
    normalise(m_template);
    m_template = m_template.mul(m_window);
}

TrackStatus TipTracker::lost(const cv::Mat &grey) const
{
    return isBlank(grey) ? TrackStatus::Blank : TrackStatus::LowMatch;
}

TrackResult TipTracker::track(const cv::Mat &grey, const std::vector<cv::Point2d> &others)
{
    TrackResult out;
    out.x = m_x;
    out.y = m_y;
    if (!isStarted() || grey.empty() || grey.type() != CV_8UC1 || grey.cols != m_width ||
        grey.rows != m_height)
        return out;

    const double px = m_x + m_vx;
    const double py = m_y + m_vy;
    if (tooCloseToEdge(px, py, m_width, m_height)) {
        out.status = TrackStatus::LeftPicture;
        return out;
    }
    // Another plant's tip within reach could be taken for this one.
    for (const cv::Point2d &o : others) {
        if (std::hypot(o.x - px, o.y - py) <= m_search) {
            out.status = TrackStatus::Ambiguous;
            return out;
        }
    }

    const int r = m_radius;
    const int reach = r + m_search;
    const cv::Rect frame(0, 0, m_width, m_height);
    const cv::Rect area =
        cv::Rect(int(std::lround(px)) - reach, int(std::lround(py)) - reach, 2 * reach + 1, 2 * reach + 1) &
        frame;
    m_area = area;
    cv::GaussianBlur(grey(area), m_smooth, cv::Size(), m_settings.blurSigma);
    m_smooth.convertTo(m_roi, CV_32F);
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

    // The tip must still stand out from its surroundings as at the start.
    const cv::Point2d found(at.x + r, at.y + r);
    const double contrast = contrastAt(found);
    if (contrast * m_contrast <= 0 || std::abs(contrast) < std::max(kLeast, m_settings.standOut * m_noise)) {
        out.status = lost(grey);
        return out;
    }

    // Rivals: local maxima outside the main peak that match nearly as well
    // and are blobs that stand out about as much as the tip, as a twin does.
    // Texture may raise correlation peaks of the tip's shape, but no blob.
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
    for (const auto &p : peaks) {
        // A peak joined to the best by a ridge of good matches is the same
        // outline seen a little further along (the edge of a wide hook), no
        // second object.
        if (ridge(m_result, at, p.second, std::min(p.first, float(best)) - float(m_settings.ambiguityMargin)))
            continue;
        const double c = contrastAt(cv::Point2d(p.second.x + r, p.second.y + r));
        if (c * contrast > 0 && std::abs(c) >= m_settings.rivalContrast * std::abs(contrast)) {
            second = p.first;
            break;
        }
    }
    out.second = std::max(second, 0.0);

    const double quality = (best - m_settings.minScore) / (0.95 - m_settings.minScore);
    const double distinct =
        (best - out.second - m_settings.ambiguityMargin) / std::max(1e-6, m_settings.ambiguityMargin);
    out.confidence = std::clamp(std::min(quality, distinct), 0.0, 1.0);

    if (leftEdge || rightEdge || topEdge || bottomEdge || best < m_settings.minScore ||
        (m_usualScore > 0 && best < m_usualScore - m_settings.maxDrop)) {
        out.status = lost(grey);
        return out;
    }
    if (best - out.second < m_settings.ambiguityMargin) {
        out.status = TrackStatus::Ambiguous;
        return out;
    }
    // Something coming close to the tip (a leaf) would soon pull the match
    // off it.
    const double changed = changedNear(found, contrast);
    // A plant's own parts move around its tip as it grows (a hook opening):
    // what counts is a change well beyond the usual one that the match
    // already feels.
    const bool feels = m_usualScore > 0 && best < m_usualScore - 0.25 * m_settings.maxDrop;
    if (changed > std::max(m_settings.coverShare, 2.5 * m_usualChanged) && (feels || changed > 0.5)) {
        out.status = TrackStatus::LowMatch;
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
        matchSmall(m_roi(near), m_turned, m_small, m_patch);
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
    bool reanchor = false;
    if (anchored) {
        const bool inside = anchorAt.x > 0 && anchorAt.y > 0 && anchorAt.x < m_anchorMap.cols - 1 &&
                            anchorAt.y < m_anchorMap.rows - 1;
        const cv::Point2d fine = inside ? peakOffset(m_anchorMap, anchorAt) : cv::Point2d(0, 0);
        const double ax = area.x + near.x + anchorAt.x + r + fine.x;
        const double ay = area.y + near.y + anchorAt.y + r + fine.y;
        // The two templates must agree on where the tip is. Where they do
        // not, the tip's look changed since the anchor was taken (a hook
        // opening, a leaf unfolding): a strong, usual match of the learnt
        // template takes the anchor's place; anything less stops.
        if (std::hypot(ax - nx, ay - ny) > m_settings.maxDisagreement) {
            if (best < m_settings.learnAbove ||
                (m_usualScore > 0 && best < m_usualScore - 0.5 * m_settings.maxDrop)) {
                out.status = TrackStatus::LowMatch;
                return out;
            }
            reanchor = true;
        } else {
            nx = ax;
            ny = ay;
        }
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
    m_usualChanged = 0.8 * m_usualChanged + 0.2 * changed;
    if (reanchor) {
        cv::getRectSubPix(m_roi, m_anchor.size(), cv::Point2f(float(nx - area.x), float(ny - area.y)),
                          m_anchor, CV_32F);
        m_angle = 0;
    } else if (anchored && best >= m_settings.learnAbove) {
        cv::getRectSubPix(m_roi, m_template.size(), cv::Point2f(float(nx - area.x), float(ny - area.y)),
                          m_patch, CV_32F);
        normalise(m_patch);
        cv::addWeighted(m_learnt, 1.0 - m_settings.learnRate, m_patch, m_settings.learnRate, 0.0, m_learnt);
    }
    rebuildTemplate();
    std::swap(m_last, m_roi);
    m_lastArea = m_area;
    m_lastContrast = contrast;
    m_lastAt = {nx, ny};
    return out;
}
