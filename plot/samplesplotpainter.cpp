#include "plot/samplesplotpainter.h"

#include "plot/axisticker.h"
#include "plot/axistitles.h"
#include "plot/plotsamples.h"
#include "plot/plotview.h"
#include "plot/timeaxis.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace {

// Frame numbers are whole: no grid step below one frame.
constexpr double kFrameStep = 1;
// The value columns followed: the plotted one, and the frames the cycle
// markers are found by.
constexpr int kPlotValues = 0;
constexpr int kFrameValues = 1;
// Rows in view per pixel column beyond which the series is drawn as envelopes.
constexpr int kDrawnPerPixel = 2;
// Half the width of the series' pen, in pixels.
constexpr double kHalfPen = 0.5;
// A dot within this distance of the last one drawn of its kind, in pixels
// along both axes, is left out: it would cover the same pixels within one.
constexpr double kDotMerge = 0.5;
// More dots than this in a picture are stamped from one painted dot.
constexpr int kStampedDots = 64;
// Columns per tile of an envelope drawn as pixels.
constexpr int kEnvelopeTile = 32;
// Envelopes kept drawn: those of one view (a series and its smoothing, in
// up to three runs each).
constexpr size_t kEnvelopesKept = 6;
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

SamplesPlotPainter::SamplesPlotPainter() : m_font(QStringLiteral("Arial"), 9) {}

SamplesPlotPainter::~SamplesPlotPainter() = default;

void SamplesPlotPainter::setKeyType(int type)
{
    m_dateKeys = type == QMetaType::QDateTime;
    m_keyLabelWidth = m_dateKeys ? 60 : 40;
    m_keyLabelHeight = m_dateKeys ? 28 : 15;
}

void SamplesPlotPainter::setSettings(const Settings &settings)
{
    const bool columns =
        settings.keyColumn != m_settings.keyColumn || settings.plotColumn != m_settings.plotColumn;
    m_settings = settings;
    if (columns && m_samples)
        follow(m_samples->model());
}

void SamplesPlotPainter::setRows(const QAbstractItemModel *rows)
{
    follow(rows);
    recomputeScale();
}

void SamplesPlotPainter::follow(const QAbstractItemModel *rows)
{
    m_samples = std::make_shared<PlotSamples>();
    m_samples->follow(rows, m_settings.keyColumn, {m_settings.plotColumn, SampleCol::Frame});
    m_seenRevision = m_samples->revision();
    m_pyramid.build(values());
    m_smoothing.reset();
}

namespace {

const std::vector<double> kNone;

} // namespace

int SamplesPlotPainter::count() const
{
    return m_samples ? m_samples->size() : 0;
}

const std::vector<double> &SamplesPlotPainter::keys() const
{
    return m_samples ? m_samples->keys() : kNone;
}

const std::vector<double> &SamplesPlotPainter::values() const
{
    return m_samples ? m_samples->values(kPlotValues) : kNone;
}

const std::vector<double> &SamplesPlotPainter::frames() const
{
    return m_samples ? m_samples->values(kFrameValues) : kNone;
}

int SamplesPlotPainter::rowOf(int i) const
{
    return m_samples->rowOf(i);
}

void SamplesPlotPainter::sync() const
{
    if (!m_samples || m_samples->revision() == m_seenRevision)
        return;
    const int from = m_samples->changedSince(m_seenRevision);
    m_seenRevision = m_samples->revision();
    m_pyramid.update(values(), from);
    // The scale grows with what changed: every entry from the first one
    // changed on (the others were inside it already).
    const MinMaxPyramid::Extremes e = m_pyramid.extremes(values(), from, count());
    if (e.lowest >= 0) {
        const double low = value(e.lowest), high = value(e.highest);
        m_valueMin = m_hasValues ? std::min(m_valueMin, low) : low;
        m_valueMax = m_hasValues ? std::max(m_valueMax, high) : high;
        m_hasValues = true;
    }
}

double SamplesPlotPainter::valueMin() const
{
    sync();
    return m_valueMin;
}

double SamplesPlotPainter::valueMax() const
{
    sync();
    return m_valueMax;
}

void SamplesPlotPainter::setCycles(const QAbstractItemModel *cycles, int frameColumn)
{
    m_cycles = cycles;
    m_cyclesFrameColumn = frameColumn;
}

void SamplesPlotPainter::recomputeScale()
{
    sync();
    m_valueMin = m_valueMax = 0;
    m_hasValues = false;
    const MinMaxPyramid::Extremes e = m_pyramid.extremes(values(), 0, count());
    if (e.lowest >= 0) {
        m_valueMin = value(e.lowest);
        m_valueMax = value(e.highest);
        m_hasValues = true;
    }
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

void SamplesPlotPainter::setZoomX(double zoom)
{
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

bool SamplesPlotPainter::keyRange(double &keyMin, double &range) const
{
    if (count() <= 0)
        return false;
    keyMin = key(0);
    range = key(count() - 1) - keyMin;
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
    const double z = plotview::viewShare((k - keyMin) / range, m_zoomX, m_offsetX);
    return (a.left() + z * a.width()) / m_size.width();
}

double SamplesPlotPainter::viewY(double v) const
{
    sync();
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double z = plotview::viewShare((v - low) / span, m_zoomY, m_offsetY);
    return (m_size.height() - a.bottom() + z * a.height()) / m_size.height();
}

double SamplesPlotPainter::keyAt(double px, double keyMin, double range) const
{
    const QRectF a = dataArea();
    const double z = (px - a.left()) / a.width();
    return keyMin + range * plotview::dataShare(z, m_zoomX, m_offsetX);
}

double SamplesPlotPainter::valueAt(double py) const
{
    sync();
    const QRectF a = dataArea();
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double z = (a.bottom() - py) / a.height();
    return low + span * plotview::dataShare(z, m_zoomY, m_offsetY);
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
    sync();
    double keyMin = 0, range = 1;
    const int i = m_samples ? m_samples->indexOfRow(row) : -1;
    if (i < 0 || !keyRange(keyMin, range))
        return false;
    // Centred on the row, as far as the view can go without showing past
    // the data.
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    xOffset = plotview::clampOffset((key(i) - keyMin) / range - 0.5, m_zoomX, plotview::kNoOverscroll);
    yOffset = plotview::clampOffset((value(i) - low) / span - 0.5, m_zoomY, plotview::kNoOverscroll);
    return true;
}

bool SamplesPlotPainter::fitToRows(int firstRow, int lastRow)
{
    sync();
    double keyMin = 0, range = 1;
    int a = m_samples ? m_samples->indexOfRow(firstRow) : -1;
    int b = m_samples ? m_samples->indexOfRow(lastRow) : -1;
    if (a < 0 || b < 0 || !keyRange(keyMin, range))
        return false;
    if (a > b)
        std::swap(a, b);
    double low = 0, span = 1;
    valueScale(m_valueMin, m_valueMax, low, span);
    const double from = key(a), to = key(b);
    if (to > from) {
        m_zoomX = range / (to - from);
        m_offsetX = plotview::offsetShowing(((from + to) / 2 - keyMin) / range, 0.5, m_zoomX);
    } else {
        m_offsetX = plotview::offsetShowing((from - keyMin) / range, 0.5, m_zoomX);
    }
    const MinMaxPyramid::Extremes e = m_pyramid.extremes(values(), a, b + 1);
    if (e.lowest >= 0) {
        const double lowest = value(e.lowest), highest = value(e.highest);
        if (highest > lowest)
            m_zoomY = span / (highest - lowest);
        m_offsetY = plotview::offsetShowing(((lowest + highest) / 2 - low) / span, 0.5, m_zoomY);
    }
    clampOffsetX();
    clampOffsetY();
    return true;
}

bool SamplesPlotPainter::wheel(int delta, bool modifier)
{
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
    const int p = int(std::lower_bound(keys().cbegin(), keys().cend(), k) - keys().cbegin());
    const int n = count();
    for (int r = std::max(0, p - 2); r <= std::min(n - 1, p + 1); ++r) {
        const double rk = key(r);
        const double vx = viewX(rk, keyMin, range);
        const double vy = viewY(value(r));
        const double d = pixelDistance(vx, vy);
        if (d < best) {
            best = d;
            found = Extremum{vx, vy, rk, rowOf(r), false};
            any = true;
        }
    }
    return any;
}

void SamplesPlotPainter::clearHover()
{
    m_pointerIn = false;
    m_hoverActive = false;
}

bool SamplesPlotPainter::hoverAt(const QPoint &pos)
{
    m_pointerIn = true;
    m_pointer = pos;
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

const SamplesPlotPainter::Smoothing &SamplesPlotPainter::smoothing() const
{
    sync();
    const int r = std::max(1, m_settings.mafRadius);
    const quint64 revision = m_samples ? m_samples->revision() : 0;
    if (m_smoothing && m_smoothing->revision == revision && m_smoothing->radius == r &&
        m_smoothing->low == m_valueMin && m_smoothing->high == m_valueMax)
        return *m_smoothing;
    auto made = std::make_unique<Smoothing>();
    made->revision = revision;
    made->radius = r;
    made->low = m_valueMin;
    made->high = m_valueMax;
    const std::span<const double> k(keys().data(), keys().size());
    const std::span<const double> v(values().data(), values().size());
    const int n = count();
    made->average = movingAverage(k, v, r, r, n - r);
    made->pyramid.build(made->average.values);
    made->turns = turningPoints(k, made->average, TurningTolerances::forRange(m_valueMin, m_valueMax));
    ++m_smoothingsMade;
    made->stamp = (quint64(1) << 63) | quint64(m_smoothingsMade);
    m_smoothing = std::move(made);
    return *m_smoothing;
}

void SamplesPlotPainter::collectExtrema(int first, int end, double keyMin, double range)
{
    // The turning points of entries first..end, as the smoothing over
    // those rows alone would mark them in the middle of the view.
    m_extrema.clear();
    const std::vector<TurningPoint> &turns = smoothing().turns;
    auto it = std::lower_bound(turns.cbegin(), turns.cend(), first,
                               [](const TurningPoint &t, int row) { return t.row < row; });
    for (; it != turns.cend() && it->row <= end; ++it) {
        const double k = key(it->row);
        m_extrema.append(
            Extremum{viewX(k, keyMin, range), viewY(value(it->row)), k, rowOf(it->row), it->isMaximum});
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
    const AxisTicker::Ticks ticks = AxisTicker(kFrameStep).ticks(from, to, minStep, kMinorSpacing * perPixel);
    t.major = ticks.major;
    t.minor = ticks.minor;
    const int decimals = AxisTicker::decimals(ticks.step);
    for (double k : t.major)
        t.labels.append(m_settings.locale.toString(k, 'f', decimals));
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
    const AxisTicker::Ticks ticks =
        AxisTicker().ticks(low, high, kValueLabelSpacing * perPixel, kMinorSpacing * perPixel);
    t.major = ticks.major;
    t.minor = ticks.minor;
    const int decimals = AxisTicker::decimals(ticks.step);
    for (double v : t.major)
        t.labels.append(m_settings.locale.toString(std::abs(v) < ticks.step * 1e-9 ? 0.0 : v, 'f', decimals));
    return t;
}

void SamplesPlotPainter::paintGrid(QPainter &p, double keyMin, double range) const
{
    const double W = m_size.width(), H = m_size.height();
    const QColor orange = QColor::fromRgbF(1.0f, 0.5f, 0.0f);
    const QColor darkRed = QColor::fromRgbF(0.5f, 0.0f, 0.0f);
    const QColor minorColour = withAlpha(orange, 0.15), majorColour = withAlpha(darkRed, 0.3);

    // Lines a pixel wide, smoothed, as rectangles: QPainter fills them far
    // faster than it strokes lines.
    const Ticks vt = valueTicks();
    const Ticks kt = keyTicks(keyMin, range);
    const auto rows = [&](const QVector<double> &values, const QColor &colour) {
        for (double v : values)
            p.fillRect(QRectF(0, (1 - viewY(v)) * H - kHalfPen, W, 2 * kHalfPen), colour);
    };
    rows(vt.minor, minorColour);
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (raster) {
        // The vertical lines as one row of pixels stretched over the picture
        // (they lie at least kMinorSpacing apart, so none share a pixel).
        QImage row(m_size.width(), 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::transparent);
        QRgb *pixels = reinterpret_cast<QRgb *>(row.bits());
        const auto columns = [&](const QVector<double> &keys, const QColor &colour) {
            for (double k : keys) {
                const double left = viewX(k, keyMin, range) * W - kHalfPen;
                const int c = int(std::floor(left));
                const double share = c + 1 - left; // of the line in column c
                for (const auto &[x, cover] : {std::pair{c, share}, std::pair{c + 1, 1 - share}}) {
                    if (x < 0 || x >= row.width())
                        continue;
                    QColor part = colour;
                    part.setAlphaF(float(colour.alphaF() * cover));
                    pixels[x] = qPremultiply(part.rgba());
                }
            }
        };
        columns(kt.minor, minorColour);
        columns(kt.major, majorColour);
        p.drawImage(QRectF(0, 0, W, H), row, QRectF(0, 0, row.width(), 1));
    } else {
        for (const auto &[keys, colour] :
             {std::pair{&kt.minor, minorColour}, std::pair{&kt.major, majorColour}})
            for (double k : *keys)
                p.fillRect(QRectF(viewX(k, keyMin, range) * W - kHalfPen, 0, 2 * kHalfPen, H), colour);
    }
    rows(vt.major, majorColour);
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
    const double line = 14;
    p.setFont(m_font);
    const QFontMetricsF metrics(m_font, p.device());
    p.setBrush(withAlpha(m_windowColor, 200 / 255.0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, 0, valueLabelWidth, H));
    p.setPen(Qt::black);
    // The value axis's title on top of its labels; a label is drawn whole
    // or not at all.
    const QRectF valueTitle(0, 0, valueLabelWidth - 4, valueLabelHeight);
    p.drawText(valueTitle, Qt::AlignRight | Qt::AlignVCenter, positionAxisTitle(m_settings.plotColumn));
    const Ticks vt = valueTicks();
    for (int i = 0; i < int(vt.major.size()); ++i) {
        const double y = (1 - viewY(vt.major[i])) * H;
        const QRectF box(0, y - valueLabelHeight / 2.0, valueLabelWidth - 4, valueLabelHeight);
        if (box.top() < valueTitle.bottom() || box.bottom() > H - strip)
            continue;
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, vt.labels[i]);
    }
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, H - strip, W, strip));
    p.setPen(QColor(0, 0, 0, 220));
    // Key labels at the ends are moved inside the picture; one that would
    // then cover the one before it is left out.
    const Ticks kt = keyTicks(keyMin, range);
    double labelsEnd = valueLabelWidth, datesEnd = valueLabelWidth;
    for (int i = 0; i < int(kt.major.size()); ++i) {
        const double x = viewX(kt.major[i], keyMin, range) * W;
        if (x < valueLabelWidth || x > W)
            continue;
        const QString &label = kt.labels[i];
        if (!label.isEmpty()) {
            const double width = std::max<double>(m_keyLabelWidth, metrics.horizontalAdvance(label) + 4);
            const QRectF box = keptWithin(QRectF(x - width / 2, H - strip, width, line), valueLabelWidth, W);
            if (box.left() >= labelsEnd) {
                p.drawText(box, Qt::AlignCenter, label);
                labelsEnd = box.right();
            }
        }
        if (i < int(kt.dates.size()) && !kt.dates[i].isEmpty()) {
            // The date under the first time of its day (or alone for whole days).
            const double top = label.isEmpty() ? H - strip : H - strip + line;
            const double width = metrics.horizontalAdvance(kt.dates[i]) + 6;
            const QRectF box = keptWithin(QRectF(x - width / 2, top, width, line), valueLabelWidth, W);
            if (box.left() >= datesEnd) {
                p.drawText(box, Qt::AlignCenter, kt.dates[i]);
                datesEnd = box.right();
            }
        }
    }
    // The key axis's title in the corner, beside its labels.
    p.fillRect(QRectF(0, H - strip, valueLabelWidth, strip), QColor(m_windowColor.rgb()));
    p.setPen(Qt::black);
    const QRectF corner(0, H - strip, valueLabelWidth - 4, line);
    if (m_dateKeys) {
        p.drawText(corner, Qt::AlignRight | Qt::AlignVCenter, timeAxisTitle());
        p.drawText(corner.translated(0, line), Qt::AlignRight | Qt::AlignVCenter, dateAxisTitle());
    } else {
        p.drawText(corner, Qt::AlignRight | Qt::AlignVCenter, frameAxisTitle());
    }
}

void SamplesPlotPainter::paint(QPainter &p)
{
    sync();
    p.save();
    paintBackground(p);
    m_lastFirstRow = m_lastEndRow = 0;
    m_smoothed.clear();
    m_proposalLines.clear();
    if (!m_samples || !m_samples->model() || count() <= 0) {
        m_extrema.clear();
        m_hoverActive = false;
        paintMessage(p);
        p.restore();
        return;
    }
    const ViewRows v = rowsInView();
    m_lastFirstRow = v.first;
    m_lastEndRow = v.end;

    paintGrid(p, v.keyMin, v.range);
    if (drawnAsTheyAre(v.first, v.end)) {
        const Series series = seriesOf(v);
        paintSeries(p, series);
        paintSampleDots(p, series, v);
    } else {
        paintDenseSeries(p, v);
    }
    paintExtrema(p, v);
    paintCycleMarkers(p, v);
    paintProposals(p, v);
    // The point under the pointer as the view shows it now: a zoom, a pan or
    // new samples move it.
    m_hoverActive = m_pointerIn && pick(m_pointer, m_hovered);
    paintHover(p);
    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p, v.keyMin, v.range);

    p.restore();
}

SamplesPlotPainter::ViewRows SamplesPlotPainter::rowsInView() const
{
    const int n = count();
    ViewRows v;
    keyRange(v.keyMin, v.range);
    double from = 0, to = 0;
    visibleKeys(v.keyMin, v.range, from, to);
    const std::vector<double> &k = keys();
    const int nearFrom = int(std::lower_bound(k.cbegin(), k.cend(), from) - k.cbegin());
    const int nearTo = int(std::upper_bound(k.cbegin(), k.cend(), to) - k.cbegin()) - 1;
    v.first = std::clamp(nearFrom - 2, 0, n);
    v.end = std::clamp(nearTo + 3, v.first, n);
    return v;
}

bool SamplesPlotPainter::drawnAsTheyAre(int first, int end) const
{
    return m_drawEverySample || end - first <= kDrawnPerPixel * m_size.width();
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
               m_samples && m_samples->model() ? noSamplesText() : noModelText());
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
        return;
    }
    const Smoothing &s = smoothing();
    const int n = count();
    const int r = s.radius;
    // The rows the smoothing is drawn over: those in view and one more on
    // each side, as far as the window reaches.
    const int first = std::max(v.first - 1, r);
    const int end = std::min(v.end + 1, n - r);
    if (end <= first || s.average.size() == 0) {
        m_extrema.clear();
        return;
    }
    collectExtrema(first, end - 1, v.keyMin, v.range);
    // Points first - 1 to end - 1 of the average.
    const int a = first - 1 - s.average.firstPoint;
    const int b = end - 1 - s.average.firstPoint;
    if (drawnAsTheyAre(a, b + 1)) {
        m_smoothed.reserve(b - a + 1);
        for (int i = a; i <= b; ++i) {
            const double kc = s.average.keys[size_t(i)];
            const double x = viewX(kc, v.keyMin, v.range);
            const double y = viewY(s.average.values[size_t(i)]);
            if (i == a) {
                m_smoothed.append({x, y, 1.0});
                continue;
            }
            // Segments far outside the picture are not drawn.
            const double prevX = m_smoothed.constLast().x;
            const bool lit = !m_highlight.enabled || (kc > m_highlight.start && kc <= m_highlight.end);
            m_smoothed.append({x, y, (prevX > -1 && x < 2) ? (lit ? 1.0 : 0.1) : 0.0});
        }
        paintSmoothed(p, m_smoothed);
    } else {
        paintDenseSmoothed(p, s, a, b, v.keyMin, v.range);
    }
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
    QVector<QPointF> maxima, minima;
    for (const Extremum &e : m_extrema) {
        const bool shown =
            e.isMaximum ? (m_settings.extremaOptions & ShowMaxima) : (m_settings.extremaOptions & ShowMinima);
        if (shown)
            (e.isMaximum ? maxima : minima).append(QPointF(e.x * W, (1 - e.y) * H));
    }
    paintDotSet(p, maxima, QColor::fromRgbF(0, 1, 0, 0.9f));
    paintDotSet(p, minima, QColor::fromRgbF(0, 0, 1, 0.9f));
}

void SamplesPlotPainter::paintDotSet(QPainter &p, const QVector<QPointF> &centres, const QColor &colour) const
{
    const double rx = dotRadiusX(), ry = dotRadiusY();
    QVector<QPointF> drawn;
    drawn.reserve(centres.size());
    for (const QPointF &c : centres)
        if (drawn.isEmpty() || std::abs(c.x() - drawn.last().x()) >= kDotMerge ||
            std::abs(c.y() - drawn.last().y()) >= kDotMerge)
            drawn.append(c);
    // Many dots on a raster picture are copies of one, put on whole pixels
    // as QPainter puts pictures; a few, or on other devices, each its own.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (drawn.size() > kStampedDots && raster) {
        const int side = int(std::ceil(2 * std::max(rx, ry))) + 3;
        QImage dot(side, side, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::transparent);
        {
            QPainter dp(&dot);
            dp.setRenderHint(QPainter::Antialiasing, true);
            dp.setPen(Qt::NoPen);
            dp.setBrush(colour);
            dp.drawEllipse(QPointF(side / 2.0, side / 2.0), rx, ry);
        }
        const double half = side / 2.0;
        for (const QPointF &c : drawn)
            p.drawImage(QPointF(c.x() - half, c.y() - half), dot);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QPointF &c : drawn)
        p.drawEllipse(c, rx, ry);
}

void SamplesPlotPainter::paintCycleMarkers(QPainter &p, const ViewRows &v) const
{
    // Cycles start at frames; the frames of the rows in view bound the
    // cycles looked at, and each cycle's frame is found among the samples'
    // frames, so the marker sits on its sample in either key mode.
    if (!m_settings.cyclesMarkerEnabled || !m_cycles || m_cycles->rowCount() <= 0 || v.end <= v.first)
        return;
    const double W = m_size.width(), H = m_size.height();
    const std::vector<double> &frame = frames();
    const auto cycleFrame = [this](int c) {
        return m_cycles->data(m_cycles->index(c, m_cyclesFrameColumn), Qt::EditRole);
    };
    // The cycles are in frame order: the first and the last one in view by bisection.
    const auto firstCycleFrom = [&](double f) {
        int lo = 0, hi = m_cycles->rowCount();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (cycleFrame(mid).toDouble() < f)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const bool framesAscend = m_samples->inModelOrder();
    const auto sampleOfFrame = [&](double f) {
        if (framesAscend) {
            const auto it = std::lower_bound(frame.cbegin(), frame.cend(), f);
            return it != frame.cend() && *it == f ? int(it - frame.cbegin()) : -1;
        }
        const auto it = std::find(frame.cbegin(), frame.cend(), f);
        return it != frame.cend() ? int(it - frame.cbegin()) : -1;
    };
    const double lowFrame = framesAscend ? frame[size_t(v.first)] : -std::numeric_limits<double>::infinity();
    const double highFrame =
        framesAscend ? frame[size_t(v.end - 1)] : std::numeric_limits<double>::infinity();
    QVector<QPointF> lit, dim;
    for (int c = std::max(0, firstCycleFrom(lowFrame) - 1); c < m_cycles->rowCount(); ++c) {
        const QVariant cell = cycleFrame(c);
        if (!cell.isValid())
            continue;
        if (cell.toDouble() > highFrame)
            break;
        const int i = sampleOfFrame(double(cell.toInt()));
        if (i < 0)
            continue;
        const double k = key(i);
        (insideHighlight(k) ? lit : dim)
            .append(QPointF(viewX(k, v.keyMin, v.range) * W, (1 - viewY(value(i))) * H));
    }
    paintDotSet(p, dim, QColor::fromRgbF(1, 0, 0, 0.1f));
    paintDotSet(p, lit, QColor::fromRgbF(1, 0, 0, 0.75f));
}

void SamplesPlotPainter::paintDenseSeries(QPainter &p, const ViewRows &v) const
{
    // Segment u (from u - 1 to u) takes the alpha of vertex u: the lit
    // segments are those ending on a key inside the highlight.
    const double a = seriesAlpha();
    const QColor lit = withAlpha(Qt::black, a), dim = withAlpha(Qt::black, a * 0.1);
    const int first = v.first, last = v.end - 1;
    if (!m_highlight.enabled) {
        paintEnvelope(p, keys(), values(), m_pyramid, m_seenRevision, first, last, lit, v.keyMin, v.range);
        return;
    }
    const std::vector<double> &k = keys();
    // Vertices [litFrom, litTo] have keys inside the highlight.
    const int litFrom = std::clamp(
        int(std::lower_bound(k.cbegin() + first, k.cbegin() + last + 1, m_highlight.start) - k.cbegin()),
        first, last + 1);
    const int litTo = std::clamp(
        int(std::upper_bound(k.cbegin() + first, k.cbegin() + last + 1, m_highlight.end) - k.cbegin()) - 1,
        litFrom - 1, last);
    if (litFrom > litTo) {
        paintEnvelope(p, keys(), values(), m_pyramid, m_seenRevision, first, last, dim, v.keyMin, v.range);
        return;
    }
    if (litFrom - 1 > first)
        paintEnvelope(p, keys(), values(), m_pyramid, m_seenRevision, first, litFrom - 1, dim, v.keyMin,
                      v.range);
    paintEnvelope(p, keys(), values(), m_pyramid, m_seenRevision, std::max(first, litFrom - 1), litTo, lit,
                  v.keyMin, v.range);
    if (litTo < last)
        paintEnvelope(p, keys(), values(), m_pyramid, m_seenRevision, litTo, last, dim, v.keyMin, v.range);
}

void SamplesPlotPainter::paintDenseSmoothed(QPainter &p, const Smoothing &s, int a, int b, double keyMin,
                                            double range) const
{
    // As paintSmoothed's runs: a segment is lit when the key it ends on is
    // past the highlight's start and not past its end.
    const std::vector<double> &k = s.average.keys;
    const QColor lit(Qt::black), dim = withAlpha(Qt::black, 0.1);
    if (!m_highlight.enabled) {
        paintEnvelope(p, k, s.average.values, s.pyramid, s.stamp, a, b, lit, keyMin, range);
        return;
    }
    const int litFrom = std::clamp(
        int(std::upper_bound(k.cbegin() + a, k.cbegin() + b + 1, m_highlight.start) - k.cbegin()), a, b + 1);
    const int litTo = std::clamp(
        int(std::upper_bound(k.cbegin() + a, k.cbegin() + b + 1, m_highlight.end) - k.cbegin()) - 1,
        litFrom - 1, b);
    if (litFrom > litTo) {
        paintEnvelope(p, k, s.average.values, s.pyramid, s.stamp, a, b, dim, keyMin, range);
        return;
    }
    if (litFrom - 1 > a)
        paintEnvelope(p, k, s.average.values, s.pyramid, s.stamp, a, litFrom - 1, dim, keyMin, range);
    paintEnvelope(p, k, s.average.values, s.pyramid, s.stamp, std::max(a, litFrom - 1), litTo, lit, keyMin,
                  range);
    if (litTo < b)
        paintEnvelope(p, k, s.average.values, s.pyramid, s.stamp, litTo, b, dim, keyMin, range);
}

void SamplesPlotPainter::paintEnvelope(QPainter &p, const std::vector<double> &keys,
                                       const std::vector<double> &values, const MinMaxPyramid &pyramid,
                                       quint64 stamp, int a, int b, const QColor &colour, double keyMin,
                                       double range) const
{
    if (b <= a)
        return;
    const double W = m_size.width(), H = m_size.height();
    // Keys and values to pixels, as viewX and viewY place them.
    const double x0 = viewX(keyMin, keyMin, range) * W;
    const double xScale = (viewX(keyMin + range, keyMin, range) * W - x0) / range;
    const double low = m_valueMin, span = m_valueMax > m_valueMin ? m_valueMax - m_valueMin : 1.0;
    const double y0 = (1 - viewY(low)) * H;
    const double yScale = ((1 - viewY(low + span)) * H - y0) / span;
    if (!(xScale > 0) || !std::isfinite(xScale) || !std::isfinite(yScale))
        return;
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    // The same envelope in the same view: its tiles, as drawn before.
    Envelope key;
    key.keys = keys.data();
    key.stamp = stamp;
    key.a = a;
    key.b = b;
    key.colour = colour.rgba();
    key.size = m_size;
    key.keyMin = keyMin;
    key.x0 = x0;
    key.xScale = xScale;
    key.y0 = y0;
    key.yScale = yScale;
    if (raster) {
        for (const Envelope &kept : m_envelopes) {
            if (kept.sameAs(key)) {
                for (const auto &[at, tile] : kept.tiles)
                    p.drawImage(at, tile);
                return;
            }
        }
    }
    const auto px = [&](int i) { return x0 + (keys[size_t(i)] - keyMin) * xScale; };
    const auto py = [&](double value) { return y0 + (value - low) * yScale; };
    // The columns the pen reaches (half its width beyond the polyline), as
    // far as they can be seen.
    const int from = std::max(-1, int(std::floor(px(a) - kHalfPen)));
    const int to = std::min(int(W), int(std::floor(px(b) + kHalfPen)));
    if (to < from)
        return;
    // The polyline's height where it crosses x, between vertices i - 1 and
    // i (the first vertex at or right of x).
    const auto crossing = [&](double x, int i, double &y) {
        if (i <= a || i > b)
            return false;
        const double xa = px(i - 1), xb = px(i);
        const double ya = py(values[size_t(i - 1)]), yb = py(values[size_t(i)]);
        y = xb > xa ? ya + (yb - ya) * (x - xa) / (xb - xa) : yb;
        return std::isfinite(y);
    };
    // The first vertex at or right of x, at or after vertex lo: a search
    // that widens from where the last search's count of vertices points,
    // then bisects.
    const auto firstAt = [&](double x, int lo, int &guess) {
        const double k = keyMin + (x - x0) / xScale;
        const int start = lo;
        int hi = std::min(b + 1, lo + guess);
        if (hi <= b && keys[size_t(hi)] < k) {
            for (int step = guess; hi <= b && keys[size_t(hi)] < k; step *= 2) {
                lo = hi + 1;
                hi = std::min(b + 1, hi + step);
            }
        }
        const int at =
            int(std::lower_bound(keys.cbegin() + lo, keys.cbegin() + std::min(hi, b + 1), k) - keys.cbegin());
        guess = std::max(1, at - start + 1);
        return at;
    };
    // The whole pixels the pen touches in each column, from top to bottom:
    // those of the polyline from half a pen left of the column to half a
    // pen right of it, widened by half a pen.
    const int columns = to - from + 1;
    std::vector<int> tops(size_t(columns), 0), bottoms(size_t(columns), -1);
    int guessLeft = 1, guessRight = 1;
    int begin = firstAt(from - kHalfPen, a, guessLeft), end = begin;
    for (int c = from; c <= to; ++c) {
        const double left = c - kHalfPen, right = c + 1 + kHalfPen;
        begin = firstAt(left, begin, guessLeft);
        end = firstAt(right, std::max(begin, end), guessRight);
        double high = std::numeric_limits<double>::infinity(), deep = -high; // pixel heights
        const auto add = [&](double y) {
            high = std::min(high, y);
            deep = std::max(deep, y);
        };
        const MinMaxPyramid::Extremes e = pyramid.extremes(values, std::max(begin, a), std::min(end, b + 1));
        if (e.lowest >= 0) {
            add(py(values[size_t(e.highest)]));
            add(py(values[size_t(e.lowest)]));
        }
        double y = 0;
        if (crossing(left, begin, y))
            add(y);
        if (crossing(right, end, y))
            add(y);
        if (!(high <= deep))
            continue;
        const size_t i = size_t(c - from);
        tops[i] = std::max(-1, int(std::floor(std::max(high - kHalfPen, -1.0))));
        bottoms[i] = std::min(int(H), int(std::ceil(std::min(deep + kHalfPen, H + 1))) - 1);
    }
    if (!raster) {
        // Other devices (SVG) get the columns as one staircase polygon.
        QPolygonF top, bottom;
        for (int x = 0; x < columns; ++x) {
            if (tops[size_t(x)] > bottoms[size_t(x)])
                continue;
            top << QPointF(from + x, tops[size_t(x)]) << QPointF(from + x + 1, tops[size_t(x)]);
            bottom << QPointF(from + x, bottoms[size_t(x)] + 1)
                   << QPointF(from + x + 1, bottoms[size_t(x)] + 1);
        }
        std::reverse(bottom.begin(), bottom.end());
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(top + bottom);
        return;
    }
    // On a picture of pixels the columns are set in images and drawn at
    // once, in tiles a few columns wide that hold little more than the
    // columns: QPainter fills tall narrow rectangles slowly. The tiles are
    // kept for repaints of the same view.
    const QRgb ink = qPremultiply(colour.rgba());
    for (int t = 0; t < columns; t += kEnvelopeTile) {
        const int width = std::min(kEnvelopeTile, columns - t);
        int highest = m_size.height(), lowest = -1;
        for (int x = t; x < t + width; ++x) {
            if (tops[size_t(x)] > bottoms[size_t(x)])
                continue;
            highest = std::min(highest, std::max(0, tops[size_t(x)]));
            lowest = std::max(lowest, std::min(m_size.height() - 1, bottoms[size_t(x)]));
        }
        if (highest > lowest)
            continue;
        QImage tile(width, lowest - highest + 1, QImage::Format_ARGB32_Premultiplied);
        for (int y = highest; y <= lowest; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(tile.scanLine(y - highest));
            for (int x = 0; x < width; ++x)
                line[x] = tops[size_t(t + x)] <= y && y <= bottoms[size_t(t + x)] ? ink : 0;
        }
        p.drawImage(QPoint(from + t, highest), tile);
        key.tiles.append({QPoint(from + t, highest), std::move(tile)});
    }
    m_envelopes.push_back(std::move(key));
    if (m_envelopes.size() > kEnvelopesKept)
        m_envelopes.erase(m_envelopes.begin());
}

int SamplesPlotPainter::entryOfFrame(double f) const
{
    const std::vector<double> &frame = frames();
    if (m_samples->inModelOrder()) {
        const auto it = std::lower_bound(frame.cbegin(), frame.cend(), f);
        return it != frame.cend() && *it == f ? int(it - frame.cbegin()) : -1;
    }
    const auto it = std::find(frame.cbegin(), frame.cend(), f);
    return it != frame.cend() ? int(it - frame.cbegin()) : -1;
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
    for (const ProposalMark &mark : proposalFrames(m_proposed)) {
        // The cycle's frame among the samples' frames, so the line sits on
        // its sample in either key mode.
        const int row = entryOfFrame(mark.frame);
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
        if (!mark.start)
            continue;
        p.setPen(colour);
        p.drawText(QRectF(x + 3, area.top(), 200, 14), Qt::AlignLeft | Qt::AlignVCenter, mark.label);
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

bool SamplesPlotPainter::Envelope::sameAs(const Envelope &o) const
{
    return keys == o.keys && stamp == o.stamp && a == o.a && b == o.b && colour == o.colour &&
           size == o.size && keyMin == o.keyMin && x0 == o.x0 && xScale == o.xScale && y0 == o.y0 &&
           yScale == o.yScale;
}
