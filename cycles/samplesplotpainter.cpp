#include "cycles/samplesplotpainter.h"

#include "cycles/timeaxis.h"
#include "store/keysearch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxGridLines = 4000;
// Smallest distances of grid lines, in pixels.
constexpr double kMinorSpacing = 6;
constexpr double kValueLabelSpacing = 30;

// Shown instead of the picture, in the widget's words.
QString noModelText()
{
    return QCoreApplication::translate("SamplesPlot", "No model");
}

QString noSamplesText()
{
    return QCoreApplication::translate("SamplesPlot", "Not enough samples");
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Draws a polyline whose x never decreases. Where many vertices share a pixel
// column only the first, lowest, highest and last of them are kept: the
// drawn line covers the same pixels, at a fraction of the cost.
void drawSeries(QPainter &p, const QPointF *pts, int count)
{
    if (count < 2)
        return;
    if (count <= 2 * p.device()->width()) {
        p.drawPolyline(pts, count);
        return;
    }
    QVector<QPointF> reduced;
    reduced.reserve(4 * p.device()->width() + 8);
    int i = 0;
    while (i < count) {
        const double column = std::floor(pts[i].x());
        const QPointF firstPt = pts[i];
        QPointF low = pts[i], high = pts[i], lastPt = pts[i];
        int lowAt = i, highAt = i;
        int j = i + 1;
        for (; j < count && std::floor(pts[j].x()) == column; ++j) {
            if (pts[j].y() < low.y()) {
                low = pts[j];
                lowAt = j;
            }
            if (pts[j].y() > high.y()) {
                high = pts[j];
                highAt = j;
            }
            lastPt = pts[j];
        }
        reduced.append(firstPt);
        if (lowAt < highAt) {
            reduced.append(low);
            reduced.append(high);
        } else {
            reduced.append(high);
            reduced.append(low);
        }
        reduced.append(lastPt);
        i = j;
    }
    p.drawPolyline(reduced.constData(), int(reduced.size()));
}

} // namespace

SamplesPlotPainter::SamplesPlotPainter()
    : m_valueReader([](const QVariant &v) { return v.toDouble(); }), m_font(QStringLiteral("Arial"), 9)
{
}

void SamplesPlotPainter::setKeyType(int type)
{
    m_dateKeys = type == QMetaType::QDateTime;
    m_keyLabelWidth = m_dateKeys ? 60 : 40;
    m_keyLabelHeight = m_dateKeys ? 28 : 15;
}

void SamplesPlotPainter::setSettings(const Settings &settings)
{
    m_settings = settings;
}

void SamplesPlotPainter::setRows(const QAbstractItemModel *rows)
{
    m_rows = rows;
    recomputeScale();
}

void SamplesPlotPainter::setCycles(const QAbstractItemModel *cycles, int frameColumn)
{
    m_cycles = cycles;
    m_cyclesFrameColumn = frameColumn;
}

void SamplesPlotPainter::recomputeScale()
{
    m_valueMin = m_valueMax = 0;
    m_hasValues = false;
    if (m_rows)
        growValueRange(m_rows, 0, m_rows->rowCount() - 1);
}

void SamplesPlotPainter::fitToData()
{
    recomputeScale();
    m_zoomX = m_zoomY = 1.0;
    m_offsetX = m_offsetY = 0;
}

void SamplesPlotPainter::setHighlight(double start, double end)
{
    m_highlight = PlotHighlight{true, start, end};
}

void SamplesPlotPainter::clearHighlight()
{
    m_highlight.enabled = false;
}

void SamplesPlotPainter::resize(const QSize &newSize)
{
    m_size = QSize(std::max(1, newSize.width()), std::max(1, newSize.height()));
    m_aspect = double(m_size.width()) / double(m_size.height());
    m_pointRadius = 5.0 / m_size.width();
}

void SamplesPlotPainter::growValueRange(const QAbstractItemModel *source, int top, int bottom)
{
    if (!source)
        return;
    bottom = std::min(bottom, source->rowCount() - 1);
    for (int r = std::max(0, top); r <= bottom; ++r) {
        const double v = source->data(source->index(r, m_settings.plotColumn), Qt::DisplayRole).toDouble();
        if (!std::isfinite(v))
            continue;
        m_valueMin = m_hasValues ? std::min(m_valueMin, v) : v;
        m_valueMax = m_hasValues ? std::max(m_valueMax, v) : v;
        m_hasValues = true;
    }
}

void SamplesPlotPainter::setZoomX(double zoom)
{
    if (zoom < 1e-6)
        return;
    m_zoomX = zoom;
    clampOffsetX();
}

void SamplesPlotPainter::setZoomY(double zoom)
{
    if (zoom < 1e-6)
        return;
    m_zoomY = zoom;
    clampOffsetY();
}

void SamplesPlotPainter::clampOffsetX()
{
    const double lim = 0.5 * (1.0 - 0.75 / m_zoomX);
    m_offsetX = std::clamp(m_offsetX, -lim, lim);
}

void SamplesPlotPainter::clampOffsetY()
{
    const double lim = 0.5 * (1.0 - 1.0 / m_zoomY);
    m_offsetY = std::clamp(m_offsetY, -lim, lim);
}

void SamplesPlotPainter::fillCache(int from, int to)
{
    m_cacheKeys.clear();
    m_cacheValues.clear();
    m_cacheBase = from;
    m_cacheKeys.reserve(std::max(0, to - from));
    m_cacheValues.reserve(std::max(0, to - from));
    for (int r = from; r < to; ++r) {
        m_cacheKeys.append(m_valueReader(m_rows->data(m_rows->index(r, m_settings.keyColumn), Qt::EditRole)));
        m_cacheValues.append(
            m_rows->data(m_rows->index(r, m_settings.plotColumn), Qt::DisplayRole).toDouble());
    }
}

double SamplesPlotPainter::key(int row) const
{
    const int i = row - m_cacheBase;
    if (i >= 0 && i < int(m_cacheKeys.size()))
        return m_cacheKeys[i];
    return m_valueReader(m_rows->data(m_rows->index(row, m_settings.keyColumn), Qt::EditRole));
}

double SamplesPlotPainter::value(int row) const
{
    const int i = row - m_cacheBase;
    if (i >= 0 && i < int(m_cacheValues.size()))
        return m_cacheValues[i];
    return m_rows->data(m_rows->index(row, m_settings.plotColumn), Qt::DisplayRole).toDouble();
}

bool SamplesPlotPainter::keyRange(double &keyMin, double &range) const
{
    if (!m_rows || m_rows->rowCount() <= 0)
        return false;
    keyMin = key(0);
    range = key(m_rows->rowCount() - 1) - keyMin;
    if (!(range > 0)) {
        // One key only: show it in the middle of one key unit.
        keyMin -= 0.5;
        range = 1.0;
    }
    return true;
}

namespace {

// The value scale: its lowest value and its span. Equal values get one
// unit round them.
void valueScale(double lowest, double highest, double &low, double &span)
{
    span = highest - lowest;
    low = lowest;
    if (!(span > 0)) {
        low = lowest - 0.5;
        span = 1.0;
    }
}

} // namespace

QRectF SamplesPlotPainter::dataArea() const
{
    const double W = m_size.width(), H = m_size.height();
    const double left = std::min(W * 0.5, double(valueLabelWidth + margin));
    const double bottom = std::min(H * 0.5, double(m_keyLabelHeight + margin));
    const double right = std::min(W * 0.25, double(margin));
    const double top = std::min(H * 0.25, double(margin));
    return QRectF(left, top, std::max(1.0, W - left - right), std::max(1.0, H - top - bottom));
}

double SamplesPlotPainter::viewX(double k, double keyMin, double range) const
{
    const QRectF a = dataArea();
    const double z = ((k - keyMin) / range - 0.5 - m_offsetX) * m_zoomX + 0.5;
    return (a.left() + z * a.width()) / m_size.width();
}

double SamplesPlotPainter::viewY(double v) const
{
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double z = ((v - low) / span - 0.5 - m_offsetY) * m_zoomY + 0.5;
    return (m_size.height() - a.bottom() + z * a.height()) / m_size.height();
}

double SamplesPlotPainter::keyAt(double px, double keyMin, double range) const
{
    const QRectF a = dataArea();
    const double z = (px - a.left()) / a.width();
    return keyMin + range * ((z - 0.5) / m_zoomX + 0.5 + m_offsetX);
}

double SamplesPlotPainter::valueAt(double py) const
{
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double z = (a.bottom() - py) / a.height();
    return low + span * ((z - 0.5) / m_zoomY + 0.5 + m_offsetY);
}

void SamplesPlotPainter::visibleKeys(double keyMin, double range, double &from, double &to) const
{
    from = keyAt(0, keyMin, range);
    to = keyAt(m_size.width(), keyMin, range);
}

bool SamplesPlotPainter::insideHighlight(double k) const
{
    return !m_highlight.enabled || (k >= m_highlight.start && k <= m_highlight.end);
}

bool SamplesPlotPainter::rowToOffsets(int row, double &xOffset, double &yOffset) const
{
    double keyMin = 0, range = 1;
    if (!keyRange(keyMin, range))
        return false;
    const QVariant k = m_rows->data(m_rows->index(row, m_settings.keyColumn), Qt::EditRole);
    const QVariant v = m_rows->data(m_rows->index(row, m_settings.plotColumn), Qt::DisplayRole);
    if (!k.isValid() || !v.isValid())
        return false;
    const double limX = 0.5 * (1.0 - 1.0 / m_zoomX);
    const double limY = 0.5 * (1.0 - 1.0 / m_zoomY);
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    xOffset = std::clamp((m_valueReader(k) - keyMin) / range - 0.5, -limX, limX);
    yOffset = std::clamp((v.toDouble() - low) / span - 0.5, -limY, limY);
    return true;
}

bool SamplesPlotPainter::wheel(int delta, bool modifier)
{
    double &z = modifier ? m_zoomY : m_zoomX;
    z *= delta > 0 ? 1.25 : 0.75;
    if (z < 1.0)
        z = 1.0;
    clampOffsetX();
    clampOffsetY();
    return !modifier;
}

bool SamplesPlotPainter::wheelAt(int delta, bool modifier, const QPointF &pos)
{
    const QRectF a = dataArea();
    // The pointer's place on the zoomed axis, as a share of the scale.
    const double z = modifier ? (a.bottom() - pos.y()) / a.height() : (pos.x() - a.left()) / a.width();
    double &zoom = modifier ? m_zoomY : m_zoomX;
    double &offset = modifier ? m_offsetY : m_offsetX;
    const double share = (z - 0.5) / zoom + 0.5 + offset;
    const bool changed = wheel(delta, modifier);
    offset = share - 0.5 - (z - 0.5) / zoom;
    clampOffsetX();
    clampOffsetY();
    return changed;
}

void SamplesPlotPainter::pan(int dx, int dy)
{
    const QRectF a = dataArea();
    m_offsetX -= dx / (m_zoomX * a.width());
    m_offsetY += dy / (m_zoomY * a.height());
    clampOffsetX();
    clampOffsetY();
}

bool SamplesPlotPainter::pick(const QPoint &pos, Extremum &found) const
{
    const double W = m_size.width(), H = m_size.height();
    auto pixelDistance = [&](double vx, double vy) {
        return std::hypot(vx * W - pos.x(), (1 - vy) * H - pos.y());
    };
    double best = 20.0;
    bool any = false;
    if (m_settings.extremaOptions != 0 && !m_extrema.isEmpty()) {
        // The list is in ascending view x; look at the neighbours of the
        // pointer's place in it.
        const double px = pos.x() / W;
        const auto it = std::lower_bound(m_extrema.cbegin(), m_extrema.cend(), px,
                                         [](const Extremum &e, double x) { return e.x < x; });
        const int index = int(it - m_extrema.cbegin());
        for (int i = std::max(0, index - 2); i <= std::min(int(m_extrema.size()) - 1, index + 1); ++i) {
            const Extremum &e = m_extrema[i];
            const bool shown = e.isMaximum ? (m_settings.extremaOptions & ShowMaxima)
                                           : (m_settings.extremaOptions & ShowMinima);
            if (!shown)
                continue;
            const double d = pixelDistance(e.x, e.y);
            if (d < best) {
                best = d;
                found = e;
                any = true;
            }
        }
        return any;
    }
    double keyMin = 0, range = 1;
    if (!keyRange(keyMin, range))
        return false;
    const double k = keyAt(pos.x(), keyMin, range);
    int p = 0;
    findKeyRow(m_rows, k, m_settings.keyColumn, &p, m_valueReader);
    const int n = m_rows->rowCount();
    for (int r = std::max(0, p - 2); r <= std::min(n - 1, p + 1); ++r) {
        const double rk = key(r);
        const double vx = viewX(rk, keyMin, range);
        const double vy = viewY(value(r));
        const double d = pixelDistance(vx, vy);
        if (d < best) {
            best = d;
            found = Extremum{vx, vy, rk, r, false};
            any = true;
        }
    }
    return any;
}

bool SamplesPlotPainter::hoverAt(const QPoint &pos)
{
    Extremum found;
    if (pick(pos, found)) {
        const bool changed =
            !m_hoverActive || found.row != m_hovered.row || found.isMaximum != m_hovered.isMaximum;
        m_hovered = found;
        m_hoverActive = true;
        return changed;
    }
    const bool changed = m_hoverActive;
    m_hoverActive = false;
    return changed;
}

namespace {

// Key of the top of a parabola through three points with distinct keys; the
// middle key when the three lie on a line.
double parabolaTop(double k0, double y0, double k1, double y1, double k2, double y2)
{
    const double a = (k1 - k0) * (y1 - y2);
    const double b = (k1 - k2) * (y1 - y0);
    const double d = a - b;
    if (d == 0)
        return k1;
    return k1 - 0.5 * ((k1 - k0) * a - (k1 - k2) * b) / d;
}

} // namespace

void SamplesPlotPainter::computeExtrema(int first, int end)
{
    m_extrema.clear();
    m_smoothed.clear();
    m_smoothedKeys.clear();
    const int r = std::max(1, m_settings.mafRadius);
    double keyMin = 0, range = 1;
    if (!keyRange(keyMin, range) || end <= first || first - r < 0)
        return;

    // Point q of the smoothed series averages rows [q - r + 1, q + r] and
    // sits at the mean of their keys, so it lies among its samples whatever
    // their spacing. Point first - 1 opens the line.
    double sum = 0, keySum = 0;
    for (int q = first - r; q <= first + r - 1; ++q) {
        sum += value(q);
        keySum += key(q);
    }
    const double width = 2 * r;
    m_smoothed.reserve(end - first + 1);
    m_smoothedKeys.reserve(end - first + 1);
    m_smoothed.append({viewX(keySum / width, keyMin, range), viewY(sum / width), 1.0});
    m_smoothedKeys.append(keySum / width);
    m_smoothedValues.clear();
    m_smoothedValues.append(sum / width);
    // Equal values up to rounding of the running sums.
    const double flat = 1e-9 * std::max({1.0, std::abs(m_valueMin), std::abs(m_valueMax)});
    // The key where the smoothed series peaks (or dips) at point top: the
    // middle of a run of equal points, or the top of the parabola through
    // the point and its neighbours.
    const auto peakKey = [&](int top) {
        const int at = top - (first - 1); // index into the line
        int from = at;
        while (from > 0 && std::abs(m_smoothedValues[from - 1] - m_smoothedValues[at]) <= flat)
            --from;
        if (from < at || at == 0 || at + 1 >= int(m_smoothedKeys.size()))
            return 0.5 * (m_smoothedKeys[from] + m_smoothedKeys[at]);
        return parabolaTop(m_smoothedKeys[at - 1], m_smoothedValues[at - 1], m_smoothedKeys[at],
                           m_smoothedValues[at], m_smoothedKeys[at + 1], m_smoothedValues[at + 1]);
    };
    // The sample nearest to key k among rows [from, to].
    const auto nearestRow = [&](double k, int from, int to) {
        int best = from;
        for (int u = from + 1; u <= to; ++u)
            if (std::abs(key(u) - k) < std::abs(key(best) - k))
                best = u;
        return best;
    };

    double remembered = 0;
    enum class Last { None, Max, Min } last = Last::None;
    for (int q = first; q < end; ++q) {
        sum = sum - value(q - r) + value(q + r);
        keySum = keySum - key(q - r) + key(q + r);
        const double kc = keySum / width;
        const double smoothedValue = sum / width;
        const double x = viewX(kc, keyMin, range);
        const double y = viewY(smoothedValue);
        const SmoothPoint prev = m_smoothed.constLast();
        const double slope = y - prev.y;
        const bool lit = !m_highlight.enabled || (kc > m_highlight.start && kc <= m_highlight.end);
        m_smoothed.append({x, y, (prev.x > -1 && x < 2) ? (lit ? 1.0 : 0.1) : 0.0});
        m_smoothedKeys.append(kc);
        m_smoothedValues.append(smoothedValue);
        // A turning point is marked on the sample nearest to where the
        // smoothed series turns.
        auto record = [&](bool isMax, int row) {
            const double kr = key(row);
            m_extrema.append(Extremum{viewX(kr, keyMin, range), viewY(value(row)), kr, row, isMax});
            last = isMax ? Last::Max : Last::Min;
        };
        const bool turns = std::abs(smoothedValue - m_smoothedValues[m_smoothedValues.size() - 2]) > flat;
        if (q == first) {
            if (turns && slope < 0)
                record(true, q);
            else if (turns && slope > 0)
                record(false, q);
        } else if (turns && ((remembered > 0 && slope < 0 && last != Last::Max) ||
                             (remembered < 0 && slope > 0 && last != Last::Min))) {
            // Rows stay in ascending order, the closing record last.
            const int top = q - 1;
            const int from = std::max(top - r, m_extrema.isEmpty() ? first : m_extrema.constLast().row);
            record(remembered > 0, nearestRow(peakKey(top), from, std::min(q + r, end - 1)));
        }
        if (std::abs(slope) > 0.001)
            remembered = slope;
    }
    const int closing = end - 1;
    m_extrema.append(Extremum{viewX(key(closing), keyMin, range), viewY(value(closing)), key(closing),
                              closing, last == Last::Max ? false : true});
}

namespace {

// Multiples of step (and of its minor step) from `from` to `to`.
void multiples(double from, double to, double step, double minorStep, QVector<double> &major,
               QVector<double> &minor)
{
    if (!(step > 0) || !((to - from) / step < kMaxGridLines))
        return;
    for (double j = std::ceil(from / step); j * step <= to; ++j)
        major.append(j * step);
    if (!(minorStep > 0) || !((to - from) / minorStep < kMaxGridLines))
        return;
    const int per = int(std::lround(step / minorStep));
    for (double j = std::ceil(from / minorStep); j * minorStep <= to; ++j)
        if (per <= 1 || std::llround(j) % per != 0)
            minor.append(j * minorStep);
}

// A fifth of a step of 1 or 5 times a power of ten, a quarter of one of 2.
double minorOf(double step)
{
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return step / (std::abs(mantissa - 2) < 1e-6 ? 4 : 5);
}

} // namespace

SamplesPlotPainter::Ticks SamplesPlotPainter::keyTicks(double keyMin, double range) const
{
    Ticks t;
    // From the first key right of the value labels, so that the first
    // label shown carries the date.
    const double from = keyAt(valueLabelWidth, keyMin, range);
    const double to = keyAt(m_size.width(), keyMin, range);
    const double perPixel = (to - from) / std::max(1, m_size.width());
    if (!(perPixel > 0))
        return t;
    // Labels need their width and a gap.
    const double minStep = (m_keyLabelWidth + 10) * perPixel;
    if (m_dateKeys) {
        for (const TimeTick &tick : timeTicks(from, to, minStep)) {
            t.major.append(tick.secs);
            t.labels.append(tick.time);
            t.dates.append(tick.date);
        }
        if (t.major.size() >= 2) {
            // Thirds of steps of whole multiples of three hours, quarters of others.
            const double step = t.major[1] - t.major[0];
            const int per = step >= 3 * 3600 && std::fmod(step, 3 * 3600) == 0 ? 3 : 4;
            if (step / per / perPixel >= kMinorSpacing) {
                for (int k = -per; t.minor.size() < kMaxGridLines; ++k) {
                    const double m = t.major[0] + k * step / per;
                    if (m > to)
                        break;
                    if (k % per != 0 && m >= from)
                        t.minor.append(m);
                }
            }
        }
        return t;
    }
    const double step = niceStep(minStep, 1); // frames are whole numbers
    multiples(from, to, step, step >= 5 ? minorOf(step) : 0, t.major, t.minor);
    const int decimals = stepDecimals(step);
    for (double k : t.major)
        t.labels.append(QString::number(k, 'f', decimals));
    return t;
}

SamplesPlotPainter::Ticks SamplesPlotPainter::valueTicks() const
{
    Ticks t;
    const double low = valueAt(m_size.height());
    const double high = valueAt(0);
    const double perPixel = (high - low) / std::max(1, m_size.height());
    if (!(perPixel > 0))
        return t;
    const double step = niceStep(kValueLabelSpacing * perPixel);
    const double minor = minorOf(step);
    multiples(low, high, step, minor / perPixel >= kMinorSpacing ? minor : 0, t.major, t.minor);
    const int decimals = stepDecimals(step);
    for (double v : t.major)
        t.labels.append(QString::number(std::abs(v) < step * 1e-9 ? 0.0 : v, 'f', decimals));
    return t;
}

void SamplesPlotPainter::paintGrid(QPainter &p, double keyMin, double range) const
{
    const double W = m_size.width(), H = m_size.height();
    const QColor orange = QColor::fromRgbF(1.0f, 0.5f, 0.0f);
    const QColor darkRed = QColor::fromRgbF(0.5f, 0.0f, 0.0f);

    const Ticks vt = valueTicks();
    const Ticks kt = keyTicks(keyMin, range);
    p.setPen(QPen(withAlpha(orange, 0.15), 1));
    for (double v : vt.minor) {
        const double y = (1 - viewY(v)) * H;
        p.drawLine(QPointF(0, y), QPointF(W, y));
    }
    for (double k : kt.minor) {
        const double x = viewX(k, keyMin, range) * W;
        p.drawLine(QPointF(x, H), QPointF(x, 0));
    }
    p.setPen(QPen(withAlpha(darkRed, 0.3), 1));
    for (double v : vt.major) {
        const double y = (1 - viewY(v)) * H;
        p.drawLine(QPointF(0, y), QPointF(W, y));
    }
    for (double k : kt.major) {
        const double x = viewX(k, keyMin, range) * W;
        p.drawLine(QPointF(x, H), QPointF(x, 0));
    }
    // The zero line, where it is in view.
    const double zero = (1 - viewY(0)) * H;
    if (zero >= 0 && zero <= H) {
        p.setPen(QPen(QColor(255, 0, 0, 160), 1.5));
        p.drawLine(QPointF(0, zero), QPointF(W, zero));
    }
}

void SamplesPlotPainter::paintLabels(QPainter &p, double keyMin, double range) const
{
    const double W = m_size.width(), H = m_size.height();
    const double strip = m_keyLabelHeight;
    p.setFont(m_font);
    p.setBrush(withAlpha(m_windowColor, 200 / 255.0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, 0, valueLabelWidth, H));
    p.setPen(Qt::black);
    const Ticks vt = valueTicks();
    for (int i = 0; i < int(vt.major.size()); ++i) {
        const double y = (1 - viewY(vt.major[i])) * H;
        if (y > H - strip)
            continue;
        p.drawText(QRectF(0, y - valueLabelHeight / 2.0, valueLabelWidth - 4, valueLabelHeight),
                   Qt::AlignRight | Qt::AlignVCenter, vt.labels[i]);
    }
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, H - strip, W, strip));
    p.setPen(QColor(0, 0, 0, 220));
    const Ticks kt = keyTicks(keyMin, range);
    const double line = 14;
    for (int i = 0; i < int(kt.major.size()); ++i) {
        const double x = viewX(kt.major[i], keyMin, range) * W;
        if (x < valueLabelWidth)
            continue;
        const QString &label = kt.labels[i];
        if (!label.isEmpty())
            p.drawText(QRectF(x - m_keyLabelWidth / 2.0, H - strip, m_keyLabelWidth, line), Qt::AlignCenter,
                       label);
        if (i < int(kt.dates.size()) && !kt.dates[i].isEmpty()) {
            // The date under the first time of its day (or alone for whole days).
            const double top = label.isEmpty() ? H - strip : H - strip + line;
            p.drawText(QRectF(x - 50, top, 100, line), Qt::AlignCenter, kt.dates[i]);
        }
    }
    p.fillRect(QRectF(0, H - strip, valueLabelWidth, strip), QColor(m_windowColor.rgb()));
}

void SamplesPlotPainter::paint(QPainter &p)
{
    p.save();
    paintBackground(p);
    m_lastFirstRow = m_lastEndRow = 0;
    m_proposalLines.clear();
    if (!m_rows || m_rows->rowCount() <= 0) {
        m_extrema.clear();
        paintMessage(p);
        p.restore();
        return;
    }
    const ViewRows v = rowsInView();
    m_lastFirstRow = v.first;
    m_lastEndRow = v.end;
    cacheCells(v);

    paintGrid(p, v.keyMin, v.range);
    const Series series = seriesOf(v);
    paintSeries(p, series);
    paintSampleDots(p, series, v);
    paintExtrema(p, v);
    paintCycleMarkers(p, v);
    paintProposals(p, v);
    paintHover(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p, v.keyMin, v.range);

    p.restore();
    m_cacheKeys.clear();
    m_cacheValues.clear();
}

SamplesPlotPainter::ViewRows SamplesPlotPainter::rowsInView() const
{
    const int n = m_rows->rowCount();
    ViewRows v;
    keyRange(v.keyMin, v.range);
    double from = 0, to = 0;
    visibleKeys(v.keyMin, v.range, from, to);
    int nearFrom = 0, nearTo = n - 1;
    findKeyRow(m_rows, from, m_settings.keyColumn, &nearFrom, m_valueReader);
    findKeyRow(m_rows, to, m_settings.keyColumn, &nearTo, m_valueReader);
    v.first = std::clamp(nearFrom - 2, 0, n);
    v.end = std::clamp(nearTo + 2, v.first, n);
    return v;
}

void SamplesPlotPainter::cacheCells(const ViewRows &v)
{
    // The smoothing reaches a radius beyond the rows it is drawn over.
    const int n = m_rows->rowCount();
    const int r = std::max(1, m_settings.mafRadius);
    const int from = std::max(0, std::min(v.first, std::max(v.first - 1, r) - r));
    const int to = std::min(n, std::max(v.end, std::min(v.end + 1, n - r) + r));
    fillCache(from, to);
}

double SamplesPlotPainter::seriesAlpha() const
{
    // The samples step back behind the smoothed series when it is shown.
    return m_settings.extremaOptions != 0 ? 0.25 : 1.0;
}

double SamplesPlotPainter::dotRadiusX() const
{
    return m_pointRadius * double(m_size.width());
}

double SamplesPlotPainter::dotRadiusY() const
{
    return m_pointRadius * m_aspect * double(m_size.height());
}

void SamplesPlotPainter::paintBackground(QPainter &p) const
{
    p.fillRect(QRectF(0, 0, m_size.width(), m_size.height()), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
}

void SamplesPlotPainter::paintMessage(QPainter &p) const
{
    p.setFont(m_font);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, m_size.width(), m_size.height()), Qt::AlignCenter,
               m_rows ? noSamplesText() : noModelText());
}

SamplesPlotPainter::Series SamplesPlotPainter::seriesOf(const ViewRows &v) const
{
    const double W = m_size.width(), H = m_size.height();
    Series s;
    s.points.reserve(v.end - v.first);
    s.lit.reserve(v.end - v.first);
    for (int u = v.first; u < v.end; ++u) {
        const double k = key(u);
        s.points.append(QPointF(viewX(k, v.keyMin, v.range) * W, (1 - viewY(value(u))) * H));
        s.lit.append(insideHighlight(k));
    }
    return s;
}

void SamplesPlotPainter::paintSeries(QPainter &p, const Series &s) const
{
    // Polylines of equal alpha. Segment i joins rows i - 1 and i and takes
    // the alpha of its end vertex.
    const QVector<QPointF> &pts = s.points;
    if (pts.size() < 2)
        return;
    const double a = seriesAlpha();
    int runStart = 0;
    bool runLit = s.lit[1];
    auto flush = [&](int endIndex) {
        p.setPen(QPen(withAlpha(Qt::black, runLit ? a : a * 0.1), 1));
        drawSeries(p, pts.constData() + runStart, endIndex - runStart + 1);
    };
    for (int i = 2; i < int(pts.size()); ++i) {
        if (s.lit[i] != runLit) {
            flush(i - 1);
            runStart = i - 1;
            runLit = s.lit[i];
        }
    }
    flush(int(pts.size()) - 1);
}

void SamplesPlotPainter::paintSampleDots(QPainter &p, const Series &s, const ViewRows &v) const
{
    // Dots where the samples are sparse, fading out as they crowd together.
    const double density = double(v.end - v.first) / double(m_size.width());
    if (density >= 0.1)
        return;
    const double alpha = (1.0 - 10.0 * density) * seriesAlpha();
    const double rx = dotRadiusX(), ry = dotRadiusY();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(s.points.size()); ++i) {
        p.setBrush(withAlpha(Qt::black, s.lit[i] ? alpha : alpha * 0.1));
        p.drawEllipse(s.points[i], rx, ry);
    }
}

void SamplesPlotPainter::paintExtrema(QPainter &p, const ViewRows &v)
{
    if (m_settings.extremaOptions == 0) {
        m_extrema.clear();
        m_smoothed.clear();
        return;
    }
    const int n = m_rows->rowCount();
    const int r = std::max(1, m_settings.mafRadius);
    computeExtrema(std::max(v.first - 1, r), std::min(v.end + 1, n - r));
    paintSmoothed(p, m_smoothed);
    paintTurningPoints(p);
}

void SamplesPlotPainter::paintSmoothed(QPainter &p, const QVector<SmoothPoint> &line) const
{
    const double W = m_size.width(), H = m_size.height();
    // Runs of segments with one alpha, as polylines.
    QVector<QPointF> run;
    double runAlpha = -1;
    auto flush = [&] {
        if (runAlpha > 0 && run.size() >= 2) {
            p.setPen(QPen(withAlpha(Qt::black, runAlpha), 1));
            drawSeries(p, run.constData(), int(run.size()));
        }
    };
    for (int i = 1; i < int(line.size()); ++i) {
        const QPointF from(line[i - 1].x * W, (1 - line[i - 1].y) * H);
        const QPointF to(line[i].x * W, (1 - line[i].y) * H);
        if (line[i].alpha != runAlpha) {
            flush();
            run.clear();
            run.append(from);
            runAlpha = line[i].alpha;
        }
        run.append(to);
    }
    flush();
}

void SamplesPlotPainter::paintTurningPoints(QPainter &p) const
{
    const double W = m_size.width(), H = m_size.height();
    const double rx = dotRadiusX(), ry = dotRadiusY();
    p.setPen(Qt::NoPen);
    for (const Extremum &e : m_extrema) {
        if (e.isMaximum && (m_settings.extremaOptions & ShowMaxima))
            p.setBrush(QColor::fromRgbF(0, 1, 0, 0.9f));
        else if (!e.isMaximum && (m_settings.extremaOptions & ShowMinima))
            p.setBrush(QColor::fromRgbF(0, 0, 1, 0.9f));
        else
            continue;
        p.drawEllipse(QPointF(e.x * W, (1 - e.y) * H), rx, ry);
    }
}

void SamplesPlotPainter::paintCycleMarkers(QPainter &p, const ViewRows &v) const
{
    // Cycles start at frames; the frames of the rows in view bound the
    // cycles looked at, and each cycle's frame is found among the samples'
    // frames, so the marker sits on its sample in either key mode.
    if (!m_settings.cyclesMarkerEnabled || !m_cycles || m_cycles->rowCount() <= 0 || v.end <= v.first)
        return;
    const double W = m_size.width(), H = m_size.height();
    const double rx = dotRadiusX(), ry = dotRadiusY();
    const auto frameOf = [this](int row) {
        return m_rows->data(m_rows->index(row, SampleCol::Frame), Qt::EditRole).toDouble();
    };
    int s = 0, e = m_cycles->rowCount() - 1;
    findKeyRow(m_cycles, frameOf(v.first), m_cyclesFrameColumn, &s, m_valueReader);
    findKeyRow(m_cycles, frameOf(v.end - 1), m_cyclesFrameColumn, &e, m_valueReader);
    p.setPen(Qt::NoPen);
    for (int c = std::max(0, s - 1); c <= std::min(e, m_cycles->rowCount() - 1); ++c) {
        const QVariant cell = m_cycles->data(m_cycles->index(c, m_cyclesFrameColumn), Qt::EditRole);
        if (!cell.isValid())
            continue;
        const int sampleRow = findKeyRow(m_rows, cell.toInt(), SampleCol::Frame, nullptr, m_valueReader);
        if (sampleRow < 0)
            continue;
        const double k = key(sampleRow);
        p.setBrush(QColor::fromRgbF(1, 0, 0, insideHighlight(k) ? 0.75f : 0.1f));
        p.drawEllipse(QPointF(viewX(k, v.keyMin, v.range) * W, (1 - viewY(value(sampleRow))) * H), rx, ry);
    }
}

void SamplesPlotPainter::paintProposals(QPainter &p, const ViewRows &v)
{
    if (m_proposed.isEmpty())
        return;
    const double W = m_size.width(), H = m_size.height();
    const QRectF area = dataArea();
    const QColor colour = QColor::fromRgb(kProposedCycleRgb);
    const double rx = std::max(4.0, 2 * dotRadiusX()), ry = std::max(4.0, 2 * dotRadiusY());
    p.setFont(m_font);
    for (qsizetype c = 0; c < m_proposed.size(); ++c) {
        const ProposedCycle &cycle = m_proposed[c];
        const bool last = c + 1 == m_proposed.size();
        for (const int frame :
             last ? QVector<int>{cycle.startFrame, cycle.endFrame} : QVector<int>{cycle.startFrame}) {
            // The cycle's frame among the samples' frames, so the line sits
            // on its sample in either key mode.
            const int row = findKeyRow(m_rows, frame, SampleCol::Frame, nullptr, m_valueReader);
            if (row < 0)
                continue;
            const double k = key(row);
            const double x = viewX(k, v.keyMin, v.range) * W;
            if (x < area.left() - 1 || x > W + 1)
                continue;
            m_proposalLines.append(x);
            p.setPen(QPen(colour, 1.5, Qt::DashLine));
            p.drawLine(QPointF(x, 0), QPointF(x, area.bottom()));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(x, (1 - viewY(value(row))) * H), rx, ry);
            if (frame != cycle.startFrame)
                continue;
            p.setPen(colour);
            p.drawText(QRectF(x + 3, area.top(), 200, 14), Qt::AlignLeft | Qt::AlignVCenter, cycle.label);
        }
    }
}

void SamplesPlotPainter::paintHover(QPainter &p) const
{
    if (!m_hoverActive)
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(128, 0, 0), 2, Qt::DashDotLine));
    p.drawEllipse(QPointF(m_hovered.x * m_size.width(), (1 - m_hovered.y) * m_size.height()), 20, 20);
}
