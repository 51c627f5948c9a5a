/*
 * Draws the time series of one model column against a key column into a QPainter, with grid,
 * labels, sample dots, a moving-average line with turning points, cycle markers and a hover ring.
 * The view is a zoom and an offset per axis over shares of the key and value scales; viewX and
 * viewY map data to shares of the picture, and keyAt and valueAt map back. paint() finds the rows
 * in view, caches their cells plus the smoothing radius for one pass, draws layer by layer and
 * clears the cache. Hover picking uses the turning points from the last paint.
 */
#include "cycles/samplesplotpainter.h"

#include "cycles/axisticker.h"
#include "cycles/plotview.h"
#include "cycles/timeaxis.h"
#include "geometry/turningpoints.h"
#include "store/keysearch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Frame numbers are whole: no grid step below one frame.
constexpr double kFrameStep = 1;
// Smallest distances of grid lines, in pixels.
constexpr double kMinorSpacing = 6;
// Major value ticks, which carry labels, lie at least this far apart; key ticks use the key
// label's width instead.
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

// Alpha is clamped to [0, 1], so 1.2 gives an opaque colour.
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
    // Fewer than two points draw nothing, and up to two points per pixel column are drawn as they
    // are.
    if (count < 2)
        return;
    if (count <= 2 * p.device()->width()) {
        p.drawPolyline(pts, count);
        return;
    }
    // A column holding y 3, 1, 5, 2 keeps all four; one holding 3, 1, 4, 0, 5, 2 keeps 3, 0, 5, 2,
    // with lowest and highest in the order they occur. At most four points are kept per column,
    // hence the reservation.
    QVector<QPointF> reduced;
    reduced.reserve(4 * p.device()->width() + 8);
    int i = 0;
    while (i < count) {
        const double column = std::floor(pts[i].x());
        const QPointF firstPt = pts[i];
        QPointF low = pts[i], high = pts[i], lastPt = pts[i];
        int lowAt = i, highAt = i;
        int j = i + 1;
        // This relies on x never decreasing: a column, once left, is never met again.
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
    // Date keys need wider labels and two lines, time above date, each 14 pixels high in
    // paintLabels.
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
    // A new model resets the value scale from all of its rows.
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
    // Starting from no values, the first finite value seeds both ends. With no rows both ends stay
    // 0, which valueScale widens to the span -0.5 to 0.5.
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
    // The size is at least one pixel each way, so the aspect ratio and the point radius never
    // divide by zero; the point radius is 5 pixels as a share of the width.
    m_size = QSize(std::max(1, newSize.width()), std::max(1, newSize.height()));
    m_aspect = double(m_size.width()) / double(m_size.height());
    m_pointRadius = 5.0 / m_size.width();
}

void SamplesPlotPainter::growValueRange(const QAbstractItemModel *source, int top, int bottom)
{
    if (!source)
        return;
    // Rows are clamped to the model, and non-finite values such as NaN or infinity are left out of
    // the scale.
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
    // Zooms below kSmallestZoom are ignored. After a change the offset is clamped again, because
    // the allowed offsets depend on the zoom.
    if (zoom < plotview::kSmallestZoom)
        return;
    m_zoomX = zoom;
    clampOffsetX();
}

void SamplesPlotPainter::setZoomY(double zoom)
{
    if (zoom < plotview::kSmallestZoom)
        return;
    m_zoomY = zoom;
    clampOffsetY();
}

void SamplesPlotPainter::clampOffsetX()
{
    m_offsetX = plotview::clampOffset(m_offsetX, m_zoomX, plotview::kSeriesKeys.overscroll);
}

void SamplesPlotPainter::clampOffsetY()
{
    m_offsetY = plotview::clampOffset(m_offsetY, m_zoomY, plotview::kSeriesValues.overscroll);
}

// Caches rows from up to but not including to: keys are read through the reader from the edit
// role, values from the display role. m_cacheBase is the model row of index 0.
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
    // Rows outside the cache are read from the model, and so is every row between paints, when the
    // cache is empty.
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
    // The key span runs from the first row to the last, so the rows are taken as sorted by key. A
    // single row with key 100 gives keyMin 99.5 and range 1, which puts it in the middle of the
    // scale.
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
    // For example, lowest = highest = 3 gives low 2.5 and span 1.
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
    // Each margin is capped at a share of the picture, half for the label sides and a quarter for
    // the others, so a tiny widget keeps a data area of at least one pixel each way.
    const double left = std::min(W * 0.5, double(valueLabelWidth + margin));
    const double bottom = std::min(H * 0.5, double(m_keyLabelHeight + margin));
    const double right = std::min(W * 0.25, double(margin));
    const double top = std::min(H * 0.25, double(margin));
    return QRectF(left, top, std::max(1.0, W - left - right), std::max(1.0, H - top - bottom));
}

double SamplesPlotPainter::viewX(double k, double keyMin, double range) const
{
    const QRectF a = dataArea();
    const double z = plotview::viewShare((k - keyMin) / range, m_zoomX, m_offsetX);
    // Returns a share of the whole picture's width, not of the data area; 0 is the picture's left
    // edge.
    return (a.left() + z * a.width()) / m_size.width();
}

double SamplesPlotPainter::viewY(double v) const
{
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double z = plotview::viewShare((v - low) / span, m_zoomY, m_offsetY);
    // Returns a share of the height counted from the bottom, which painting turns into pixels as
    // (1 - y) * H. A scale share of 0 lands on the data area's lower edge.
    return (m_size.height() - a.bottom() + z * a.height()) / m_size.height();
}

double SamplesPlotPainter::keyAt(double px, double keyMin, double range) const
{
    const QRectF a = dataArea();
    // This is the inverse of viewX for a pixel column.
    const double z = (px - a.left()) / a.width();
    return keyMin + range * plotview::dataShare(z, m_zoomX, m_offsetX);
}

double SamplesPlotPainter::valueAt(double py) const
{
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    // This is the inverse of viewY. Pixel rows grow downward, so the share is measured up from the
    // data area's bottom.
    const double z = (a.bottom() - py) / a.height();
    return low + span * plotview::dataShare(z, m_zoomY, m_offsetY);
}

void SamplesPlotPainter::visibleKeys(double keyMin, double range, double &from, double &to) const
{
    // These are the keys at the picture's left and right edges, which lie beyond the data area.
    from = keyAt(0, keyMin, range);
    to = keyAt(m_size.width(), keyMin, range);
}

bool SamplesPlotPainter::insideHighlight(double k) const
{
    // With no highlight every key counts as inside; when there is one, the interval includes both
    // ends.
    return !m_highlight.enabled || (k >= m_highlight.start && k <= m_highlight.end);
}

bool SamplesPlotPainter::rowToOffsets(int row, double &xOffset, double &yOffset) const
{
    double keyMin = 0, range = 1;
    if (!keyRange(keyMin, range))
        return false;
    const QVariant k = m_rows->data(m_rows->index(row, m_settings.keyColumn), Qt::EditRole);
    const QVariant v = m_rows->data(m_rows->index(row, m_settings.plotColumn), Qt::DisplayRole);
    // Rows outside the model give invalid cells, and so false.
    if (!k.isValid() || !v.isValid())
        return false;
    // Centred on the row, as far as the view can go without showing past
    // the data.
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    // Subtracting 0.5 from a share puts the row mid-view; a row halfway along the keys gives 0,
    // the offset fitToData uses.
    xOffset =
        plotview::clampOffset((m_valueReader(k) - keyMin) / range - 0.5, m_zoomX, plotview::kNoOverscroll);
    yOffset = plotview::clampOffset((v.toDouble() - low) / span - 0.5, m_zoomY, plotview::kNoOverscroll);
    return true;
}

bool SamplesPlotPainter::wheel(int delta, bool modifier)
{
    // The modifier selects the value axis. Both offsets are clamped again, and the result is true
    // for a key zoom.
    double &z = modifier ? m_zoomY : m_zoomX;
    z = plotview::wheelZoom(z, delta, modifier ? plotview::kSeriesValues : plotview::kSeriesKeys);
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
    // The data share under the pointer is taken before zooming and put back under it afterwards,
    // so the wheel zooms about the pointer.
    const double share = plotview::dataShare(z, zoom, offset);
    const bool changed = wheel(delta, modifier);
    offset = plotview::offsetShowing(share, z, zoom);
    clampOffsetX();
    clampOffsetY();
    return changed;
}

void SamplesPlotPainter::pan(int dx, int dy)
{
    const QRectF a = dataArea();
    m_offsetX = plotview::pannedOffset(m_offsetX, dx, m_zoomX, a.width());
    // dy is negated because pixel rows grow downward while value shares grow upward.
    m_offsetY = plotview::pannedOffset(m_offsetY, -dy, m_zoomY, a.height());
    clampOffsetX();
    clampOffsetY();
}

bool SamplesPlotPainter::pick(const QPoint &pos, Extremum &found) const
{
    const double W = m_size.width(), H = m_size.height();
    auto pixelDistance = [&](double vx, double vy) {
        return std::hypot(vx * W - pos.x(), (1 - vy) * H - pos.y());
    };
    // Only points within 20 pixels of the pointer are picked, the same as the hover ring's radius.
    double best = 20.0;
    bool any = false;
    // While turning points are drawn, only they can be picked; the samples are not tried, even
    // when no turning point is near.
    if (m_settings.extremaOptions != 0 && !m_extrema.isEmpty()) {
        // The list is in ascending view x; look at the neighbours of the
        // pointer's place in it.
        const double px = pos.x() / W;
        const auto it = std::lower_bound(m_extrema.cbegin(), m_extrema.cend(), px,
                                         [](const Extremum &e, double x) { return e.x < x; });
        const int index = int(it - m_extrema.cbegin());
        // lower_bound gives the first point at or right of the pointer; two before it and one
        // after it are tried, so index 5 tries 3 to 6.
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
    // Rows from two before to one after the row findKeyRow reports for the key under the pointer
    // are measured in pixels.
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
        // A repaint is due when the hover starts, or moves to another row or to the other kind of
        // point. It is also due when the hover ends, below.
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

void SamplesPlotPainter::computeExtrema(int first, int end)
{
    m_extrema.clear();
    m_smoothed.clear();
    double keyMin = 0, range = 1;
    if (!keyRange(keyMin, range))
        return;
    // The cached cells hold every row the smoothing reaches.
    const std::span<const double> keys(m_cacheKeys.constData(), size_t(m_cacheKeys.size()));
    const std::span<const double> values(m_cacheValues.constData(), size_t(m_cacheValues.size()));
    const int base = m_cacheBase;
    // first and end are model rows, while the smoothing works on cache indices, hence the base is
    // subtracted.
    const MovingAverage average = movingAverage(keys, values, m_settings.mafRadius, first - base, end - base);
    if (average.size() == 0)
        return;
    m_smoothed.reserve(average.size());
    for (int i = 0; i < average.size(); ++i) {
        const double kc = average.keys[size_t(i)];
        const double x = viewX(kc, keyMin, range);
        const double y = viewY(average.values[size_t(i)]);
        if (i == 0) {
            m_smoothed.append({x, y, 1.0});
            continue;
        }
        // Segments far outside the picture are not drawn.
        const double prevX = m_smoothed.constLast().x;
        // Alpha is 0 for segments that start a picture width or more left of the picture, or end a
        // width or more right of it. Otherwise it is 1 when the end key lies after the highlight's
        // start and up to its end, and 0.1 when it does not.
        const bool lit = !m_highlight.enabled || (kc > m_highlight.start && kc <= m_highlight.end);
        m_smoothed.append({x, y, (prevX > -1 && x < 2) ? (lit ? 1.0 : 0.1) : 0.0});
    }
    // A turning point is marked on the sample nearest to where the smoothed
    // series turns.
    const TurningTolerances tolerances = TurningTolerances::forRange(m_valueMin, m_valueMax);
    for (const TurningPoint &t : turningPoints(keys, average, tolerances)) {
        const int row = t.row + base;
        const double kr = key(row);
        // t.row counts within the cached cells, so adding base turns it into a model row.
        m_extrema.append(Extremum{viewX(kr, keyMin, range), viewY(value(row)), kr, row, t.isMaximum});
    }
}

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
            const double step = t.major[1] - t.major[0];
            const int per = timeSubdivisions(step);
            // Minor date ticks are drawn only when they lie at least kMinorSpacing pixels apart. k
            // starts at -per to fill the stretch before the first major tick, skips multiples of
            // per (the majors), and stops past to or at kMaxTicks.
            if (step / per / perPixel >= kMinorSpacing) {
                for (int k = -per; t.minor.size() < AxisTicker::kMaxTicks; ++k) {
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
    // Frame keys use whole steps only, and labels get as many decimals as the step needs.
    const AxisTicker::Ticks ticks = AxisTicker(kFrameStep).ticks(from, to, minStep, kMinorSpacing * perPixel);
    t.major = ticks.major;
    t.minor = ticks.minor;
    const int decimals = AxisTicker::decimals(ticks.step);
    for (double k : t.major)
        t.labels.append(QString::number(k, 'f', decimals));
    return t;
}

SamplesPlotPainter::Ticks SamplesPlotPainter::valueTicks() const
{
    Ticks t;
    // Pixel row H is the bottom of the picture and 0 the top.
    const double low = valueAt(m_size.height());
    const double high = valueAt(0);
    const double perPixel = (high - low) / std::max(1, m_size.height());
    if (!(perPixel > 0))
        return t;
    const AxisTicker::Ticks ticks =
        AxisTicker().ticks(low, high, kValueLabelSpacing * perPixel, kMinorSpacing * perPixel);
    t.major = ticks.major;
    t.minor = ticks.minor;
    const int decimals = AxisTicker::decimals(ticks.step);
    for (double v : t.major)
        t.labels.append(QString::number(std::abs(v) < ticks.step * 1e-9 ? 0.0 : v, 'f', decimals));
    return t;
}

void SamplesPlotPainter::paintGrid(QPainter &p, double keyMin, double range) const
{
    const double W = m_size.width(), H = m_size.height();
    const QColor orange = QColor::fromRgbF(1.0f, 0.5f, 0.0f);
    const QColor darkRed = QColor::fromRgbF(0.5f, 0.0f, 0.0f);

    const Ticks vt = valueTicks();
    const Ticks kt = keyTicks(keyMin, range);
    // Minor lines are drawn first and the majors over them. All lines cross the whole picture,
    // under the labels painted last.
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
    // The zero line is drawn only where zero lies inside the picture.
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
    // A translucent band behind the value labels lets the data show through, and the key strip
    // below gets the same brush.
    p.setBrush(withAlpha(m_windowColor, 200 / 255.0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, 0, valueLabelWidth, H));
    p.setPen(Qt::black);
    const Ticks vt = valueTicks();
    for (int i = 0; i < int(vt.major.size()); ++i) {
        const double y = (1 - viewY(vt.major[i])) * H;
        // Value labels that would fall in the key strip are left out.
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
        // Key ticks behind the value labels get no label.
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
    // The corner where both strips meet is filled opaque, over any labels that reached it.
    p.fillRect(QRectF(0, H - strip, valueLabelWidth, strip), QColor(m_windowColor.rgb()));
}

void SamplesPlotPainter::paint(QPainter &p)
{
    // save and restore keep the caller's painter state.
    p.save();
    paintBackground(p);
    // The rows drawn are recorded here, as 0 and 0 when nothing is drawn.
    m_lastFirstRow = m_lastEndRow = 0;
    if (!m_rows || m_rows->rowCount() <= 0) {
        // The turning points are dropped along with the picture, so hovering finds none.
        m_extrema.clear();
        paintMessage(p);
        p.restore();
        return;
    }
    const ViewRows v = rowsInView();
    m_lastFirstRow = v.first;
    m_lastEndRow = v.end;
    cacheCells(v);

    // Layers are drawn back to front, and the labels come last, without antialiasing, over
    // everything else.
    paintGrid(p, v.keyMin, v.range);
    const Series series = seriesOf(v);
    paintSeries(p, series);
    paintSampleDots(p, series, v);
    paintExtrema(p, v);
    paintCycleMarkers(p, v);
    paintHover(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p, v.keyMin, v.range);

    p.restore();
    // The cache lasts for one paint only; afterwards key() and value() read the model, so a
    // changed model is never read from stale cells.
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
    // Two rows of slack on each side let the lines reach the picture's edges. end is never below
    // first, and both stay in [0, n].
    v.first = std::clamp(nearFrom - 2, 0, n);
    v.end = std::clamp(nearTo + 2, v.first, n);
    return v;
}

void SamplesPlotPainter::cacheCells(const ViewRows &v)
{
    // The smoothing reaches a radius beyond the rows it is drawn over.
    const int n = m_rows->rowCount();
    const int r = std::max(1, m_settings.mafRadius);
    // The cache covers the rows paintExtrema smooths, max(first - 1, r) to min(end + 1, n - r),
    // plus r rows on each side, and never less than the rows in view. With first 10, end 50, r 3
    // and n 100 it caches rows 6 up to 54.
    const int from = std::max(0, std::min(v.first, std::max(v.first - 1, r) - r));
    const int to = std::min(n, std::max(v.end, std::min(v.end + 1, n - r) + r));
    fillCache(from, to);
}

// The raw series is dimmed to a quarter while the smoothed line and turning points are shown.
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
    // Dots are 5 pixels across whatever the size: for 500 by 250, x is 0.01 * 500 = 5 and y is
    // 0.01 * 2 * 250 = 5.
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
    // Without a model the text reads "No model"; a model with no rows gets "Not enough samples".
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
        // The points are in pixels, each with a flag for whether its key lies in the highlight.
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
        // With flags ?, T, T, F, F for points 0 to 4 (point 0's own flag is unused), points 0 to 2
        // are drawn bright and 2 to 4 dim. The runs share point 2, so the line has no gap.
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
    // Dots are drawn only below 0.1 rows per pixel. For example, 20 rows over 400 pixels (0.05)
    // get alpha 0.5, before seriesAlpha is applied.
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
        // These are cleared when turned off, so pick() does not use turning points from an earlier
        // paint.
        m_extrema.clear();
        m_smoothed.clear();
        return;
    }
    const int n = m_rows->rowCount();
    const int r = std::max(1, m_settings.mafRadius);
    // The smoothed rows stop r short of either end of the model, so every average has r rows on
    // each side.
    computeExtrema(std::max(v.first - 1, r), std::min(v.end + 1, n - r));
    paintSmoothed(p, m_smoothed);
    paintTurningPoints(p);
}

void SamplesPlotPainter::paintSmoothed(QPainter &p, const QVector<SmoothPoint> &line) const
{
    const double W = m_size.width(), H = m_size.height();
    // Runs of segments with one alpha, as polylines.
    QVector<QPointF> run;
    // -1 matches no alpha, so the first segment starts a run; flush skips runs of alpha 0.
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
        // Maxima are green and minima blue, each drawn only when its kind is shown.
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
    // Starting one cycle row before s also tries the cycle just before the first one found.
    int s = 0, e = m_cycles->rowCount() - 1;
    findKeyRow(m_cycles, frameOf(v.first), m_cyclesFrameColumn, &s, m_valueReader);
    findKeyRow(m_cycles, frameOf(v.end - 1), m_cyclesFrameColumn, &e, m_valueReader);
    p.setPen(Qt::NoPen);
    for (int c = std::max(0, s - 1); c <= std::min(e, m_cycles->rowCount() - 1); ++c) {
        const QVariant cell = m_cycles->data(m_cycles->index(c, m_cyclesFrameColumn), Qt::EditRole);
        if (!cell.isValid())
            continue;
        const int sampleRow = findKeyRow(m_rows, cell.toInt(), SampleCol::Frame, nullptr, m_valueReader);
        // Cycles whose frame has no sample are not marked.
        if (sampleRow < 0)
            continue;
        const double k = key(sampleRow);
        // Markers are bright inside the highlight and faint outside it.
        p.setBrush(QColor::fromRgbF(1, 0, 0, insideHighlight(k) ? 0.75f : 0.1f));
        p.drawEllipse(QPointF(viewX(k, v.keyMin, v.range) * W, (1 - viewY(value(sampleRow))) * H), rx, ry);
    }
}

void SamplesPlotPainter::paintHover(QPainter &p) const
{
    if (!m_hoverActive)
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(128, 0, 0), 2, Qt::DashDotLine));
    // The ring's 20-pixel radius matches pick()'s reach.
    p.drawEllipse(QPointF(m_hovered.x * m_size.width(), (1 - m_hovered.y) * m_size.height()), 20, 20);
}
