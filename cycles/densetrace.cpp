#include "cycles/densetrace.h"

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
    const size_t n = size_t(m_width) * size_t(m_height);
    // The colours count only where a cover is set.
    m_pathRgb.resize(n);
    m_dotRgb.resize(n);
    m_pathCover.assign(n, 0);
    m_dotCover.assign(n, 0);
    m_stamped.assign(n, false);
    m_origin = QPointF();
}

void DenseTrace::splat(double x, double y, double width, QRgb rgb)
{
    // A square of the pen's width centred on (x, y), each pixel covered by
    // its share of the square.
    const double half = 0.5 * width;
    const double left = x - half, right = x + half, top = y - half, bottom = y + half;
    if (!(right > 0 && bottom > 0 && left < m_width && top < m_height))
        return;
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(m_width - 1, int(std::ceil(right)) - 1);
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(m_height - 1, int(std::ceil(bottom)) - 1);
    for (int py = y0; py <= y1; ++py) {
        const double h = std::min(bottom, py + 1.0) - std::max(top, double(py));
        for (int px = x0; px <= x1; ++px) {
            const double w = std::min(right, px + 1.0) - std::max(left, double(px));
            const int cover = int(std::clamp(w * h, 0.0, 1.0) * 255 + 0.5);
            if (cover <= 0)
                continue;
            const size_t at = size_t(py) * size_t(m_width) + size_t(px);
            m_pathRgb[at] = rgb;
            if (cover > m_pathCover[at])
                m_pathCover[at] = quint8(cover);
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

void DenseTrace::startDots()
{
    std::fill(m_stamped.begin(), m_stamped.end(), false);
}

void DenseTrace::drawDots(const QPointF *pts, int count, const ColourRuns &colours, const QImage &mask,
                          int firstColour)
{
    if (count <= 0 || mask.isNull())
        return;
    const QImage alpha = mask.convertToFormat(QImage::Format_Alpha8);
    const int side = alpha.width(), tall = alpha.height();
    const double halfX = side / 2.0, halfY = tall / 2.0;
    // Stamps at one place are alike but for their colour: the latest one
    // of each place is enough, so the dots are stamped from the last on.
    std::vector<bool> &stamped = m_stamped;
    RunCursor colour(colours);
    for (int i = count - 1; i >= 0; --i) {
        const QPointF c = pts[i] + m_origin;
        if (!(c.x() >= 0 && c.x() < m_width && c.y() >= 0 && c.y() < m_height))
            continue;
        const int left = qRound(c.x() - halfX), top = qRound(c.y() - halfY);
        // One stamp per place: the places are whole pixels.
        const size_t place = size_t(std::clamp(top + tall / 2, 0, m_height - 1)) * size_t(m_width) +
                             size_t(std::clamp(left + side / 2, 0, m_width - 1));
        if (stamped[place])
            continue;
        stamped[place] = true;
        const QRgb rgb = colour.at(firstColour + i);
        for (int my = 0; my < tall; ++my) {
            const int py = top + my;
            if (py < 0 || py >= m_height)
                continue;
            const uchar *line = alpha.constScanLine(my);
            for (int mx = 0; mx < side; ++mx) {
                const int px = left + mx;
                if (px < 0 || px >= m_width || line[mx] == 0)
                    continue;
                const size_t at = size_t(py) * size_t(m_width) + size_t(px);
                // The dot covering the pixel most wins; of equals, the later
                // one (stamped first here).
                if (line[mx] > m_dotCover[at]) {
                    m_dotCover[at] = line[mx];
                    m_dotRgb[at] = rgb;
                }
            }
        }
    }
}

QImage DenseTrace::image(double dotAlpha) const
{
    QImage out(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    const uint dotOpacity = uint(std::clamp(dotAlpha, 0.0, 1.0) * 255 + 0.5);
    for (int y = 0; y < m_height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const size_t row = size_t(y) * size_t(m_width);
        for (int x = 0; x < m_width; ++x) {
            const size_t at = row + size_t(x);
            QRgb px = m_pathCover[at] ? premultiplied(m_pathRgb[at], m_pathCover[at]) : 0;
            if (m_dotCover[at])
                px = over(premultiplied(m_dotRgb[at], mul255(m_dotCover[at], dotOpacity)), px);
            line[x] = px;
        }
    }
    return out;
}
