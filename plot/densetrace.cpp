/*
 * Rasterises a trace into its own premultiplied image, in two layers. drawPath sweeps a square pen
 * along the path, adding coverage per pixel and keeping the colour of the last pen there. addDots
 * counts dot centres per pixel, then stampDots spreads the mask from each counted pixel, adding up
 * an optical depth and keeping the colour of the highest-ordered dot. image() lays the dots over
 * the path. reset sizes and clears every buffer, and points are shifted by m_origin. addDots must
 * come before stampDots, and both before image().
 */
#include "plot/densetrace.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour of vertex i, moving a run index along as i moves on.
class RunCursor
{
public:
    explicit RunCursor(const ColourRuns &c) : m_runs(c.runs) {}
    QRgb at(int i)
    {
        // Runs are taken as sorted by start. The cursor moves forward or back from the run it last
        // used, so nearby indices cost little, and an index before every run gets the first run's
        // colour.
        while (m_at + 1 < m_runs.size() && m_runs[m_at + 1].start <= i)
            ++m_at;
        while (m_at > 0 && m_runs[m_at].start > i)
            --m_at;
        return m_runs.empty() ? qRgb(0, 0, 0) : m_runs[m_at].rgb;
    }

private:
    const std::vector<ColourRuns::Run> &m_runs;
    size_t m_at = 0;
};

// a * b / 255, rounded.
inline uint mul255(uint a, uint b)
{
    const uint t = a * b + 128;
    // Rounds a*b/255 without dividing: for 255 and 255, t = 65153 and (65153 + 254) >> 8 = 255.
    return (t + (t >> 8)) >> 8;
}

// Premultiplied colour of an opaque rgb at alpha a (0..255).
inline QRgb premultiplied(QRgb rgb, uint a)
{
    return qRgba(int(mul255(uint(qRed(rgb)), a)), int(mul255(uint(qGreen(rgb)), a)),
                 int(mul255(uint(qBlue(rgb)), a)), int(a));
}

// Premultiplied source over premultiplied destination.
inline QRgb over(QRgb src, QRgb dst)
{
    // Source over: the destination keeps 255 minus the source's alpha, so an opaque source
    // replaces it.
    const uint keep = 255 - uint(qAlpha(src));
    return qRgba(
        qRed(src) + int(mul255(uint(qRed(dst)), keep)), qGreen(src) + int(mul255(uint(qGreen(dst)), keep)),
        qBlue(src) + int(mul255(uint(qBlue(dst)), keep)), qAlpha(src) + int(mul255(uint(qAlpha(dst)), keep)));
}

} // namespace

DenseTrace::DenseTrace(const QSize &size)
{
    reset(size);
}

void DenseTrace::reset(const QSize &size)
{
    m_width = std::max(1, size.width());
    m_height = std::max(1, size.height());
    // The picture is at least 1 by 1, so no buffer is ever empty.
    const size_t n = size_t(m_width) * size_t(m_height);
    // The colours count only where a cover is set.
    m_pathRgb.resize(n);
    m_dotRgb.resize(n);
    m_placeRgb.resize(n);
    // Orders of -1 lose to any dot order of 0 or more.
    m_pathCover.assign(n, 0);
    m_placeCount.assign(n, 0);
    m_placeOrder.assign(n, -1);
    m_dotOrder.assign(n, -1);
    m_dotDepth.assign(n, 0.0f);
    m_origin = QPointF();
}

void DenseTrace::splat(double x, double y, double width, QRgb rgb)
{
    // A square of the pen's width centred on (x, y), each pixel covered by
    // its share of the square.
    const double half = 0.5 * width;
    const double left = x - half, right = x + half, top = y - half, bottom = y + half;
    // A square lying wholly outside the picture touches no pixel.
    if (!(right > 0 && bottom > 0 && left < m_width && top < m_height))
        return;
    // With x = 10.25 and width 2 the square spans 9.25 to 11.25, so it covers columns 9 to 11.
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(m_width - 1, int(std::ceil(right)) - 1);
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(m_height - 1, int(std::ceil(bottom)) - 1);
    for (int py = y0; py <= y1; ++py) {
        const double h = std::min(bottom, py + 1.0) - std::max(top, double(py));
        for (int px = x0; px <= x1; ++px) {
            const double w = std::min(right, px + 1.0) - std::max(left, double(px));
            // The overlap area scaled to 0..255: column 9 above overlaps 0.75, so at full height
            // it gets 191.
            const int cover = int(std::clamp(w * h, 0.0, 1.0) * 255 + 0.5);
            if (cover <= 0)
                continue;
            const size_t at = size_t(py) * size_t(m_width) + size_t(px);
            m_pathRgb[at] = rgb;
            // Coverage stops at 255 instead of wrapping in the 8-bit buffer; the colour is the
            // last splat's.
            m_pathCover[at] = quint8(std::min(255, m_pathCover[at] + cover));
        }
    }
}

void DenseTrace::drawPath(const QPointF *pts, int count, const ColourRuns &colours, double width,
                          int firstColour)
{
    if (count <= 0)
        return;
    width = std::max(1.0, width);
    RunCursor colour(colours);
    const double margin = width + 1;
    const auto outside = [&](const QPointF &a, const QPointF &b) {
        return (a.x() < -margin && b.x() < -margin) || (a.y() < -margin && b.y() < -margin) ||
               (a.x() > m_width + margin && b.x() > m_width + margin) ||
               (a.y() > m_height + margin && b.y() > m_height + margin);
    };
    const QPointF o = m_origin;
    // The first point takes the first segment's colour, firstColour + 1, so it matches the segment
    // leaving it; a lone point takes firstColour.
    if (std::isfinite(pts[0].x()) && std::isfinite(pts[0].y()))
        splat(pts[0].x() + o.x(), pts[0].y() + o.y(), width, colour.at(firstColour + (count > 1 ? 1 : 0)));
    // Beyond the picture by more than the pen, segments are passed over.
    for (int i = 1; i < count; ++i) {
        const QPointF a = pts[i - 1] + o;
        const QPointF b = pts[i] + o;
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
            !std::isfinite(b.y()) || outside(a, b))
            continue;
        const QRgb rgb = colour.at(firstColour + i);
        // Squares at most a pixel apart sweep the pen along the segment.
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::max(std::abs(dx), std::abs(dy));
        // The longer axis sets the steps: dx 3.4 and dy 1 give 4 steps of 0.85 px along x. k
        // starts at 1, so a segment draws its end but not its start.
        const int steps = length <= 1 ? 1 : int(std::ceil(length));
        for (int k = 1; k <= steps; ++k) {
            const double t = double(k) / steps;
            const double x = a.x() + t * dx, y = a.y() + t * dy;
            if (width == 1)
                splatPixel(x, y, rgb);
            else
                splat(x, y, width, rgb);
        }
    }
}

void DenseTrace::addDots(const QPointF *pts, int count, const ColourRuns &colours, int firstColour)
{
    RunCursor colour(colours);
    for (int i = 0; i < count; ++i) {
        const QPointF c = pts[i] + m_origin;
        // Only centres inside the picture are counted.
        if (!(c.x() >= 0 && c.x() < m_width && c.y() >= 0 && c.y() < m_height))
            continue;
        // Counted by the pixel the stamp's centre falls on: stamps whose
        // top left corners are whole pixels (as QPainter puts pictures) are
        // alike when their centres share a pixel.
        const size_t place = size_t(c.y()) * size_t(m_width) + size_t(c.x());
        ++m_placeCount[place];
        // A later dot in the same pixel replaces its order and colour.
        m_placeOrder[place] = firstColour + i;
        m_placeRgb[place] = colour.at(firstColour + i);
    }
}

void DenseTrace::stampDots(const QImage &mask, double alpha)
{
    if (mask.isNull())
        return;
    // Only the mask's alpha is used.
    const QImage shape = mask.convertToFormat(QImage::Format_Alpha8);
    const int side = shape.width(), tall = shape.height();
    const double halfX = side / 2.0, halfY = tall / 2.0;
    // How much one stamp hides, by the mask's alpha.
    float hides[256];
    for (int m = 0; m < 256; ++m)
        hides[m] = float(-std::log(std::max(1e-6, 1 - std::clamp(alpha, 0.0, 1.0) * m / 255.0)));
    for (int py = 0; py < m_height; ++py) {
        for (int px = 0; px < m_width; ++px) {
            const size_t place = size_t(py) * size_t(m_width) + size_t(px);
            const int count = m_placeCount[place];
            if (count == 0)
                continue;
            // Where the stamps of centres in this pixel put their top left.
            const int left = qRound(px + 0.5 - halfX), top = qRound(py + 0.5 - halfY);
            const int order = m_placeOrder[place];
            const QRgb rgb = m_placeRgb[place];
            for (int my = 0; my < tall; ++my) {
                const int y = top + my;
                if (y < 0 || y >= m_height)
                    continue;
                const uchar *line = shape.constScanLine(my);
                for (int mx = 0; mx < side; ++mx) {
                    const int x = left + mx;
                    if (x < 0 || x >= m_width || line[mx] == 0)
                        continue;
                    const size_t at = size_t(y) * size_t(m_width) + size_t(x);
                    // Count stamps at one place add count times the depth of one.
                    m_dotDepth[at] += float(count) * hides[line[mx]];
                    // The highest order among the stamps reaching a pixel sets its dot colour.
                    if (order > m_dotOrder[at]) {
                        m_dotOrder[at] = order;
                        m_dotRgb[at] = rgb;
                    }
                }
            }
        }
    }
}

QImage DenseTrace::image() const
{
    QImage out(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m_height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const size_t row = size_t(y) * size_t(m_width);
        for (int x = 0; x < m_width; ++x) {
            const size_t at = row + size_t(x);
            // A path pixel takes the path colour with its cover as alpha; uncovered pixels start
            // transparent.
            QRgb px = m_pathCover[at] ? premultiplied(m_pathRgb[at], m_pathCover[at]) : 0;
            if (m_dotDepth[at] > 0) {
                // A depth of 2 ln 2 gives an opacity of 0.75 * 255 + 0.5, which truncates to 191.
                const uint opacity = uint((1 - std::exp(-m_dotDepth[at])) * 255 + 0.5);
                px = over(premultiplied(m_dotRgb[at], opacity), px);
            }
            line[x] = px;
        }
    }
    return out;
}
