/*
 * Draws two sample coordinates against each other as a trajectory, with grid, axis labels, the
 * fitted ellipse with its sense of rotation, proposed cycles and a key highlight that picks the
 * rows drawn. PlotSamples follows the model and keeps the x and y columns. A data box, grown as
 * the samples change, is mapped to pixels by one pixels-per-unit factor on both axes and then by
 * the plotview zoom and offsets, so sync() must run before any mapping. paint() builds a Trace of
 * pixel positions, cached by TraceKey. It draws that trace as coloured polylines and dots, or,
 * when too dense, as a pixel layer that is reused while a pan stays within its margin. The ellipse
 * fit is cached by revision and rows.
 */
#include "plot/xyplotpainter.h"

#include "plot/axisticker.h"
#include "plot/axistitles.h"
#include "plot/plotsamples.h"
#include "plot/plotview.h"
#include "store/keysearch.h"
#include "store/projectschema.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Grid lines are made for this share of the view beyond each edge.
constexpr double kGridOverhang = 0.1;
// Smallest distance of minor grid lines, in pixels.
constexpr double kMinorSpacing = 6;

// Beyond this many vertices in view per pixel of the picture's width, the
// path and the dots are drawn pixel by pixel.
constexpr double kDensePerPixel = 2;
// The value columns followed: the two coordinates.
constexpr int kXValues = 0;
// Index into the value list that follow() gives PlotSamples, which puts xColumn first and yColumn
// second; these two constants must keep that order.
constexpr int kYValues = 1;
// Vertices move less than this, in pixels, or the path leaves them out.
constexpr double kSamePixel = 0.5;
// Vertices per block of the index that finds the vertices near the view.
constexpr int kBlockVertices = 64;
// Dot pictures kept for the colours of the path.
constexpr qsizetype kDotImagesKept = 4096;
// How far a pixel-by-pixel picture reaches beyond each edge, as a share of
// the picture: as far as a pan at zoom 1 can go.
constexpr double kLayerMargin = 0.25;

// Room between the data box and the picture's edges, in pixels.
constexpr double kMargin = 10;

// Shown instead of the picture, in the widget's words.
QString noModelText()
{
    // paintMessage shows this when there is no PlotSamples, or when it follows no model.
    return QCoreApplication::translate("XYPlot", "No model");
}

// Shown when a model is followed but holds no samples.
QString noSamplesText()
{
    return QCoreApplication::translate("XYPlot", "Not enough samples");
}

// A grid line's value with the decimals its step needs; never "-0".
QString axisNumber(const QLocale &locale, double v, double step)
{
    // A value within a millionth of a step of zero, such as rounding residue of -1e-17, is set to
    // exactly zero so it prints as 0 rather than a negative zero.
    if (std::abs(v) < step * 1e-6)
        v = 0;
    // The decimals come from the step, so every label of one axis has the same number of them.
    return locale.toString(v, 'f', AxisTicker::decimals(step));
}

QColor pathColour(int u, int first, int last)
{
    // Hue runs linearly from 0 at vertex first to 0.5 at vertex last; for first 0 and last 100,
    // vertex 50 gets hue 0.25. A single vertex (last <= first) gets hue 0.
    const double hue = last > first ? double(u - first) / double(last - first) * 0.5 : 0.0;
    // Full saturation at middle lightness, so the colours are pure hues.
    return QColor::fromHslF(float(hue), 1.0f, 0.5f);
}

// pathColour of vertices first..last as runs of one colour (vertex 0 is
// entry first): each colour holds for one stretch of vertices, whose end is
// found by bisection.
ColourRuns pathColours(int first, int last)
{
    // Each run records its start as an offset from first and its colour; the bisection treats each
    // colour as holding for one unbroken stretch of vertices.
    ColourRuns c;
    int u = first;
    while (u <= last) {
        const QRgb rgb = pathColour(u, first, last).rgb();
        c.runs.push_back({u - first, rgb});
        // The last vertex of this colour: double the stride, then bisect.
        int lo = u, step = 1;
        // Galloping search: if the colour holds for u..u+5, lo moves to u+1, then u+3, and stops
        // because u+7 differs.
        while (lo + step <= last && pathColour(lo + step, first, last).rgb() == rgb) {
            lo += step;
            step *= 2;
        }
        // hi is capped at last + 1 so the bisection never tests a vertex past last. In the
        // example, hi = u+7, and the bisection narrows lo to u+5.
        int hi = std::min(last + 1, lo + step);
        while (hi - lo > 1) {
            const int mid = lo + (hi - lo) / 2;
            if (pathColour(mid, first, last).rgb() == rgb)
                lo = mid;
            else
                hi = mid;
        }
        // The next run starts at the first vertex with a new colour.
        u = lo + 1;
    }
    return c;
}

// Draws a polyline, leaving out vertices less than half a pixel from the last
// one kept and segments that lie wholly outside `view`; a cut segment splits
// the line. The picture is the same, the work follows what can be seen.
void drawPath(QPainter &p, const QPointF *pts, int count, const QRectF &view)
{
    // The polyline being built; it is drawn and emptied whenever a segment falls outside the view,
    // and once at the end.
    QVector<QPointF> part;
    auto flush = [&] {
        if (part.size() >= 2)
            p.drawPolyline(part.constData(), int(part.size()));
        part.clear();
    };
    // Each segment is judged on its own, from vertex i-1 to vertex i.
    for (int i = 1; i < count; ++i) {
        const QPointF &a = pts[i - 1];
        const QPointF &b = pts[i];
        // The box is widened by a hundredth of a pixel so that a horizontal or vertical segment,
        // whose box has no width or height, still counts as meeting the view.
        const QRectF box = QRectF(a, b).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
        if (!box.intersects(view)) {
            // A segment out of view ends the current polyline, so the next visible segment starts
            // a new one from its own first vertex.
            flush();
            continue;
        }
        // A new part takes both ends of its first segment.
        if (part.isEmpty()) {
            part.append(a);
        } else if (i < count - 1 && std::abs(b.x() - part.last().x()) < kSamePixel &&
                   std::abs(b.y() - part.last().y()) < kSamePixel) {
            // The end vertex b is dropped when it lies within half a pixel of the last kept vertex
            // on both axes. The line's final vertex (i == count - 1) is always kept, so the path
            // ends where the data does.
            continue;
        }
        part.append(b);
    }
    // Draws what remains. A part is never left with a single vertex, because parts start with two.
    flush();
}

// Dots inside `view`, leaving out one that falls on the dot drawn just before.
QVector<QPointF> visibleDots(const QPointF *pts, int count, const QRectF &view)
{
    // Only the dot just kept is compared, so a dot that revisits an earlier place is drawn again.
    QVector<QPointF> out;
    for (int i = 0; i < count; ++i) {
        if (!view.contains(pts[i]))
            continue;
        if (!out.isEmpty() && std::abs(out.last().x() - pts[i].x()) < kSamePixel &&
            std::abs(out.last().y() - pts[i].y()) < kSamePixel)
            continue;
        out.append(pts[i]);
    }
    return out;
}

// One smoothed dot, painted once per colour and then copied to every sample
// of that colour.
QImage paintedDot(const QColor &colour, double diameter)
{
    // Two spare pixels keep the antialiased rim inside the image; for a diameter of 4.5 the image
    // is 7 by 7, with the centre at 3.5.
    const int side = int(std::ceil(diameter)) + 2;
    QImage dot(side, side, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so it has finished with the image before the image
        // is returned.
        QPainter dp(&dot);
        dp.setRenderHint(QPainter::Antialiasing, true);
        dp.setPen(Qt::NoPen);
        dp.setBrush(colour);
        dp.drawEllipse(QPointF(side / 2.0, side / 2.0), diameter / 2, diameter / 2);
    }
    return dot;
}

} // namespace

// The direction icons come from the resources. The dot-picture cache is shared, and copies keep
// sharing it.
XYPlotPainter::XYPlotPainter()
    : m_font(QStringLiteral("Arial"), 9), m_ccwIcon(QStringLiteral(":/data/ccw.png")),
      m_cwIcon(QStringLiteral(":/data/cw.png")), m_unknownIcon(QStringLiteral(":/data/unknown.png")),
      m_dots(std::make_shared<DotImages>())
{
    // Runs resize on the starting size, so m_aspect and the offsets follow from it as after any
    // later resize.
    resize(m_size);
}

XYPlotPainter::~XYPlotPainter() = default;

// The copy shares every shared pointer it holds (samples, dot pictures and the cached blocks,
// trace, fit and layer). follow() gives a painter a new PlotSamples rather than changing the
// shared one.
XYPlotPainter::XYPlotPainter(const XYPlotPainter &other) = default;

bool XYPlotPainter::TraceKey::operator==(const TraceKey &o) const
{
    // samePlace leaves the offsets out, so a layer made before a pan can still match after it;
    // full equality also needs the offsets.
    return samePlace(o) && offsetX == o.offsetX && offsetY == o.offsetY;
}

bool XYPlotPainter::TraceKey::samePlace(const TraceKey &o) const
{
    return revision == o.revision && first == o.first && last == o.last && size == o.size && zoom == o.zoom &&
           box == o.box && diamondSize == o.diamondSize && plotLineWidth == o.plotLineWidth;
}

void XYPlotPainter::setSettings(const Settings &settings)
{
    // Only a change of key, x or y column reads the rows again; other settings take effect on the
    // next paint.
    const bool columns = settings.keyColumn != m_settings.keyColumn ||
                         settings.xColumn != m_settings.xColumn || settings.yColumn != m_settings.yColumn;
    m_settings = settings;
    // The box is not refitted here: follow() marks the new revision as seen, so the old box stands
    // until recomputeExtent() or fitToData().
    if (columns && m_samples)
        follow(m_samples->model());
}

void XYPlotPainter::setRows(const QAbstractItemModel *rows)
{
    // After following the new rows, the box is fitted to them from scratch.
    follow(rows);
    recomputeExtent();
}

void XYPlotPainter::follow(const QAbstractItemModel *rows)
{
    // A copy keeps following what it followed; this painter reads anew.
    m_samples = std::make_shared<PlotSamples>();
    m_samples->follow(rows, m_settings.keyColumn, {m_settings.xColumn, m_settings.yColumn});
    // Marks the rows just read as seen, so sync() does not grow the box again with them.
    m_seenRevision = m_samples->revision();
}

void XYPlotPainter::sync() const
{
    // Nothing is done while the samples' revision is the one last seen.
    if (!m_samples || m_samples->revision() == m_seenRevision)
        return;
    // The box only grows here, over the rows drawn (the highlighted ones when a highlight is on);
    // it shrinks only through recomputeExtent().
    m_seenRevision = m_samples->revision();
    int first = 0, last = -1;
    if (drawnRows(first, last))
        growBox(first, last);
}

void XYPlotPainter::recomputeExtent()
{
    if (m_samples)
        m_seenRevision = m_samples->revision();
    // Empties the box, so rows no longer drawn stop counting.
    m_box = QRectF();
    m_hasPoint = false;
    int first = 0, last = -1;
    if (drawnRows(first, last))
        growBox(first, last);
}

void XYPlotPainter::fitToData()
{
    recomputeExtent();
    // Fit to data also undoes any zoom and pan.
    m_zoom = 1.0;
    m_offsetX = m_offsetY = 0;
}

void XYPlotPainter::setHighlight(double start, double end)
{
    // The start and end are keys; drawnRows takes both as included. The box is not refitted here.
    m_highlight = PlotHighlight{true, start, end};
}

void XYPlotPainter::clearHighlight()
{
    // Start and end are kept; only the flag is cleared.
    m_highlight.enabled = false;
}

void XYPlotPainter::resize(const QSize &newSize)
{
    // Width and height are at least 1, so the divisions by them elsewhere stay finite.
    m_size = QSize(std::max(1, newSize.width()), std::max(1, newSize.height()));
    // Width over height, which the saved look's dot radii use.
    m_aspect = double(m_size.width()) / double(m_size.height());
    clampOffsets();
}

void XYPlotPainter::clampOffsets()
{
    // Both axes share one zoom and the same overscroll limit.
    m_offsetX = plotview::clampOffset(m_offsetX, m_zoom, plotview::kTrajectory.overscroll);
    m_offsetY = plotview::clampOffset(m_offsetY, m_zoom, plotview::kTrajectory.overscroll);
}

double XYPlotPainter::pointFactor() const
{
    // The dot diameter as a share of the width: diamondSize 2 gives 10 pixels, which is 0.02 of a
    // 500-pixel width.
    return m_settings.diamondSize * 5.0 / m_size.width();
}

void XYPlotPainter::setZoom(double zoom)
{
    // A zoom below the smallest allowed leaves zoom and offsets untouched.
    if (zoom < plotview::kSmallestZoom)
        return;
    m_zoom = zoom;
    clampOffsets();
}

void XYPlotPainter::wheel(int delta)
{
    m_zoom = plotview::wheelZoom(m_zoom, delta, plotview::kTrajectory);
    clampOffsets();
}

void XYPlotPainter::wheelAt(int delta, const QPointF &pos)
{
    // The pointer's place before zooming, as an unzoomed view position.
    const double vx = pos.x() / m_size.width();
    // Pixel y grows downwards while view y grows upwards, hence 1 minus the share.
    const double vy = 1.0 - pos.y() / m_size.height();
    // The unzoomed share of the picture under the pointer, found before the zoom changes.
    const double nx = plotview::dataShare(vx, m_zoom, m_offsetX);
    const double ny = plotview::dataShare(vy, m_zoom, m_offsetY);
    wheel(delta);
    // After zooming, the offsets are chosen so that the same share lies under the pointer again.
    m_offsetX = plotview::offsetShowing(nx, vx, m_zoom);
    m_offsetY = plotview::offsetShowing(ny, vy, m_zoom);
    // Near the limits the clamp can move the point away from the pointer.
    clampOffsets();
}

QPointF XYPlotPainter::dataAt(const QPointF &pos) const
{
    sync();
    const QRectF a = dataArea();
    const double ppu = pixelsPerUnit();
    const double W = m_size.width(), H = m_size.height();
    const double nx = plotview::dataShare(pos.x() / W, m_zoom, m_offsetX);
    const double ny = plotview::dataShare(1.0 - pos.y() / H, m_zoom, m_offsetY);
    const QPointF c = m_hasPoint ? m_box.center() : QPointF();
    // The inverse of viewX and viewY. nx * W is the pixel in the unzoomed picture; its distance
    // from the data area's centre, divided by pixels per unit, is the distance from the box
    // centre. Y is measured from the bottom, hence H minus the area's centre y.
    return QPointF(c.x() + (nx * W - a.center().x()) / ppu, c.y() + (ny * H - (H - a.center().y())) / ppu);
}

void XYPlotPainter::pan(int dx, int dy)
{
    m_offsetX = plotview::pannedOffset(m_offsetX, dx, m_zoom, m_size.width());
    // The vertical drag is negated because pixel y and view y run in opposite directions.
    m_offsetY = plotview::pannedOffset(m_offsetY, -dy, m_zoom, m_size.height());
    clampOffsets();
}

void XYPlotPainter::growBox(int first, int last) const
{
    const std::vector<double> &xs = m_samples->values(kXValues);
    const std::vector<double> &ys = m_samples->values(kYValues);
    // The rows asked for are clipped to the samples held.
    for (int r = std::max(0, first); r <= last && r < m_samples->size(); ++r) {
        const double x = xs[size_t(r)];
        const double y = ys[size_t(r)];
        // Non-finite coordinates are skipped, so the box stays finite.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // A null QRectF cannot hold a single point: the first one starts the box.
        if (!m_hasPoint) {
            m_box = QRectF(x, y, 0, 0);
            m_hasPoint = true;
            continue;
        }
        m_box.setLeft(std::min(m_box.left(), x));
        m_box.setRight(std::max(m_box.right(), x));
        // The box is in data units with y upwards, so top holds the lowest value and bottom the
        // highest, and the height never goes negative.
        m_box.setTop(std::min(m_box.top(), y));
        m_box.setBottom(std::max(m_box.bottom(), y));
    }
}

QRectF XYPlotPainter::dataArea() const
{
    const double W = m_size.width(), H = m_size.height();
    // Each side's room is capped at a share of the picture: on a 1-pixel-wide picture, left is 0.5
    // and right 0.25, and the width falls back to its floor of 1.
    const double left = std::min(W * 0.5, yLabelWidth + kMargin);
    const double bottom = std::min(H * 0.5, xLabelHeight + kMargin);
    const double right = std::min(W * 0.25, kMargin);
    const double top = std::min(H * 0.25, kMargin);
    return QRectF(left, top, std::max(1.0, W - left - right), std::max(1.0, H - top - bottom));
}

double XYPlotPainter::pixelsPerUnit() const
{
    sync();
    // A box without width or height is fitted by its other side; a single
    // point (or none) shows one data unit round it.
    const QRectF a = dataArea();
    // One factor serves both axes, so a circle in data units stays a circle on screen.
    const double w = m_box.width(), h = m_box.height();
    double ppu = std::numeric_limits<double>::infinity();
    if (w > 0)
        ppu = a.width() / w;
    if (h > 0)
        ppu = std::min(ppu, a.height() / h);
    if (!std::isfinite(ppu))
        ppu = std::min(a.width(), a.height()) / 2.0;
    return ppu;
}

double XYPlotPainter::viewX(double v) const
{
    sync();
    const QRectF a = dataArea();
    const double cx = m_hasPoint ? m_box.center().x() : 0.0;
    // The pixel of the unzoomed picture is the area's centre plus the distance from the box centre
    // times pixels per unit; dividing by W gives the share that viewShare then zooms and shifts.
    // With no point the centre is data 0.
    const double n = (a.center().x() + (v - cx) * pixelsPerUnit()) / m_size.width();
    return plotview::viewShare(n, m_zoom, m_offsetX);
}

double XYPlotPainter::viewY(double v) const
{
    sync();
    const QRectF a = dataArea();
    const double H = m_size.height();
    const double cy = m_hasPoint ? m_box.center().y() : 0.0;
    // As viewX, but measured from the bottom of the picture.
    const double n = ((H - a.center().y()) + (v - cy) * pixelsPerUnit()) / H;
    return plotview::viewShare(n, m_zoom, m_offsetY);
}

bool XYPlotPainter::drawnRows(int &first, int &last) const
{
    if (!m_samples || m_samples->size() <= 0)
        return false;
    // The keys must be ascending for the binary searches below.
    const std::vector<double> &keys = m_samples->keys();
    if (!m_highlight.enabled) {
        first = 0;
        last = m_samples->size() - 1;
        return true;
    }
    // The entries with keys from start to end.
    first = int(std::lower_bound(keys.cbegin(), keys.cend(), m_highlight.start) - keys.cbegin());
    // Keys 1, 2, 3, 5 with a highlight from 2 to 4 give first 1 and last 2. A highlight holding no
    // key gives first > last and returns false.
    last = int(std::upper_bound(keys.cbegin(), keys.cend(), m_highlight.end) - keys.cbegin()) - 1;
    return first <= last;
}

XYPlotPainter::Grid XYPlotPainter::grid(bool xAxis) const
{
    sync();
    Grid g;
    const double pixels = xAxis ? m_size.width() : m_size.height();
    const double minSpacing = xAxis ? xLabelWidth : yLabelHeight;
    // origin is the view position of data 0 and unit the view span of one data unit; both can lie
    // outside 0..1.
    g.origin = xAxis ? viewX(0) : viewY(0);
    g.unit = (xAxis ? viewX(1) : viewY(1)) - g.origin;
    // A scale with no positive, finite unit gives a grid with no lines.
    if (!(g.unit > 0) || !std::isfinite(g.unit))
        return g;
    // Major lines at least a label apart, in steps a person would choose;
    // minor lines divide them in four or five.
    const double perPixel = 1 / (g.unit * pixels); // data units
    // The data values at view positions -0.1 and 1.1, so lines just past each edge exist while the
    // view moves.
    const double from = (-kGridOverhang - g.origin) / g.unit;
    const double to = (1 + kGridOverhang - g.origin) / g.unit;
    const AxisTicker::Ticks ticks =
        AxisTicker().ticks(from, to, minSpacing * perPixel, kMinorSpacing * perPixel);
    g.majorStep = ticks.step;
    g.minorStep = ticks.minorStep;
    auto addLines = [&](const QVector<double> &values, double step, bool major) {
        // Placed from the origin by whole steps, so that lines keep their
        // places exactly as the view moves.
        const double spacing = g.unit * step;
        for (double v : values) {
            // Rounding to a whole number of steps removes floating drift; the label value j * step
            // is exact in steps.
            const double j = std::round(v / step);
            const double pos = g.origin + j * spacing;
            if (pos > -kGridOverhang && pos < 1 + kGridOverhang)
                g.lines.append({pos, major, j * step});
        }
    };
    // Minor lines are listed before major ones.
    addLines(ticks.minor, ticks.minorStep, false);
    addLines(ticks.major, ticks.step, true);
    return g;
}

QVector<QPointF> XYPlotPainter::points(int first, int last) const
{
    QVector<QPointF> out;
    if (!m_samples)
        return out;
    const std::vector<double> &xs = m_samples->values(kXValues);
    const std::vector<double> &ys = m_samples->values(kYValues);
    first = std::max(first, 0);
    // The range is clipped to the samples held; the points are in data units, not pixels.
    last = std::min(last, m_samples->size() - 1);
    out.reserve(std::max(0, last - first + 1));
    for (int u = first; u <= last; ++u)
        out.append(QPointF(xs[size_t(u)], ys[size_t(u)]));
    return out;
}

XYPlotPainter::Fit XYPlotPainter::fit(int first, int last) const
{
    // A default Fit when fitting is off or there are no samples.
    if (!m_settings.fitEnabled || !m_samples)
        return Fit();
    return fitEllipseAndSense(points(first, last));
}

XYPlotPainter::Fit XYPlotPainter::drawnFit() const
{
    int first = 0, last = -1;
    if (!m_settings.fitEnabled || !drawnRows(first, last))
        return Fit();
    // Still the fit of these rows while no change since reached them.
    const std::shared_ptr<const FitCache> kept = m_fit;
    if (kept && kept->valid && kept->first == first && kept->last == last &&
        m_samples->changedSince(kept->revision) > last)
        return kept->fit;
    auto made = std::make_shared<FitCache>();
    made->valid = true;
    made->first = first;
    made->last = last;
    made->revision = m_samples->revision();
    made->fit = fitEllipseAndSense(points(first, last));
    // Counts fits actually computed.
    ++m_fitsMade;
    m_fit = made;
    return made->fit;
}

const QImage &XYPlotPainter::directionIcon(RotationDirection direction) const
{
    switch (direction) {
    case RotationDirection::CW:
        return m_cwIcon;
    case RotationDirection::CCW:
        return m_ccwIcon;
    case RotationDirection::Unknown:
        break;
    }
    // Unknown direction, and any other value, show the unknown icon.
    return m_unknownIcon;
}

XYPlotPainter::Palette XYPlotPainter::screenPalette() const
{
    // rgb() drops the background's alpha, so the palette is worked out on an opaque colour.
    return paletteOn(QColor(m_settings.bgColor.rgb()));
}

XYPlotPainter::Palette XYPlotPainter::paletteOn(const QColor &bg)
{
    // On a dark background faint light lines and a white ellipse; on a light
    // one faint dark lines and a dark ellipse. The grid always stays close
    // to the background, the ellipse far from it.
    const bool light = bg.lightnessF() > 0.5;
    // Linear blend of each channel from the background towards another colour: on black towards
    // white, 0.1 gives a grey of about 26 out of 255.
    const auto mix = [&bg](const QColor &towards, double share) {
        return QColor::fromRgbF(float(bg.redF() + (towards.redF() - bg.redF()) * share),
                                float(bg.greenF() + (towards.greenF() - bg.greenF()) * share),
                                float(bg.blueF() + (towards.blueF() - bg.blueF()) * share));
    };
    const QColor ink = light ? QColor(Qt::black) : QColor(Qt::white);
    Palette c;
    c.minorGrid = mix(ink, 0.1);
    c.majorGrid = mix(ink, 0.2);
    c.axes = mix(ink, 0.5);
    c.ellipse = light ? QColor(20, 20, 20) : QColor(Qt::white);
    c.axis1 = light ? QColor(0, 0, 200) : QColor::fromRgbF(0.4f, 0.4f, 1.0f);
    c.axis2 = light ? QColor(0, 130, 0) : QColor::fromRgbF(0.4f, 1.0f, 0.4f);
    return c;
}

void XYPlotPainter::paintGrid(QPainter &p, Style style) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    const bool print = style == Style::Print;
    const Palette screen = screenPalette();
    // Saved pictures use fixed greys, whatever the screen background.
    const QColor minorColour = print ? QColor(Qt::lightGray) : screen.minorGrid;
    const QColor majorColour = print ? QColor(Qt::darkGray) : screen.majorGrid;
    const Grid gx = grid(true);
    const Grid gy = grid(false);
    // The minor pass comes first, so major lines are drawn over minor ones.
    for (bool major : {false, true}) {
        if (major ? !m_settings.majorGridVisible : !m_settings.minorGridVisible)
            continue;
        p.setPen(QPen(major ? majorColour : minorColour, m_settings.lineWidth));
        for (const GridLine &l : gx.lines)
            if (l.major == major)
                p.drawLine(QPointF(l.position * W, 0), QPointF(l.position * W, H));
        for (const GridLine &l : gy.lines)
            if (l.major == major)
                p.drawLine(QPointF(0, (1 - l.position) * H), QPointF(W, (1 - l.position) * H));
    }
    if (m_settings.axesVisible) {
        p.setPen(QPen(print ? QColor(Qt::black) : screen.axes, 2 * m_settings.lineWidth));
        // The axes pass through data 0; when 0 is outside the view they fall off the picture.
        const double y0 = (1 - viewY(0)) * H;
        const double x0 = viewX(0) * W;
        p.drawLine(QPointF(0, y0), QPointF(W, y0));
        p.drawLine(QPointF(x0, 0), QPointF(x0, H));
    }
}

void XYPlotPainter::paintLabels(QPainter &p) const
{
    const Grid gx = grid(true);
    const Grid gy = grid(false);
    const int W = m_size.width();
    const int H = m_size.height();
    const bool labels = m_settings.labelsVisible;
    p.setFont(m_font);
    // Metrics for the device painted on, so label sizes match printed and on-screen output alike.
    const QFontMetricsF metrics(m_font, p.device());
    const double line = metrics.height() + 2;
    // Half-transparent white strips, so grid and data show faintly under the labels.
    p.setBrush(QColor(255, 255, 255, 128));
    p.setPen(QPen(Qt::black, m_settings.lineWidth));
    p.drawRect(QRectF(0, 0, yLabelWidth - 1, H));
    // Each axis's title, then its labels; a label is drawn whole or not at
    // all.
    const QRectF yTitle(0, 2, yLabelWidth - 4, line);
    if (labels) {
        p.drawText(yTitle, Qt::AlignRight | Qt::AlignVCenter, positionAxisTitle(m_settings.yColumn));
        for (const GridLine &l : gy.lines) {
            if (!l.major)
                continue;
            const QRectF r(0, (1 - l.position) * H - line / 2, yLabelWidth - 4, line);
            // A y label that would overlap the title row or reach into the bottom strip is
            // skipped.
            if (r.top() < yTitle.bottom() || r.bottom() > H - xLabelHeight)
                continue;
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                       axisNumber(m_settings.locale, l.value, gy.majorStep));
        }
    }
    // The bottom strip is drawn after the y labels and over the foot of the left strip.
    p.drawRect(QRectF(0, H - xLabelHeight, W - 1, xLabelHeight - 1));
    if (labels) {
        // Labels at the ends move inside the picture; one that would then
        // cover the one before it is left out.
        double end = yLabelWidth;
        for (const GridLine &l : gx.lines) {
            const double x = l.position * W;
            if (!l.major || x < yLabelWidth || x > W)
                continue;
            const QString text = axisNumber(m_settings.locale, l.value, gx.majorStep);
            // Labels are at least 40 pixels wide, so neighbours keep some room between them.
            const double width = std::max(40.0, metrics.horizontalAdvance(text) + 4);
            const QRectF r = keptWithin(QRectF(x - width / 2, H - xLabelHeight, width, xLabelHeight - 1),
                                        yLabelWidth, W - 2);
            if (r.left() < end)
                continue;
            p.drawText(r, Qt::AlignCenter, text);
            end = r.right();
        }
    }
    // The corner is drawn last in the window colour, covering where the two strips overlap, and
    // holds the x axis title.
    p.setBrush(m_windowColor);
    const QRectF corner(0, H - xLabelHeight, yLabelWidth - 1, xLabelHeight - 1);
    p.drawRect(corner);
    if (labels)
        p.drawText(corner, Qt::AlignCenter, positionAxisTitle(m_settings.xColumn));
}

void XYPlotPainter::paint(QPainter &p, Style style) const
{
    // Brings the box up to date before any mapping in this paint.
    sync();
    p.save();
    paintBackground(p, style);
    // Reset here and set again only when a layer is drawn, so it reports on this paint alone.
    m_lastPaintDense = false;
    if (!m_samples || !m_samples->model() || m_samples->size() <= 0) {
        paintMessage(p, style);
        p.restore();
        return;
    }
    // Grid lines sit on whole pixels; only the data is smoothed.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintGrid(p, style);
    p.setRenderHint(QPainter::Antialiasing, true);

    Fit fitted;
    int first = 0, last = -1;
    if (drawnRows(first, last)) {
        QPointF at;
        // A kept layer is tried first, before any trace is built, so a small pan does no work per
        // vertex.
        if (!m_drawEverySample && keptLayer(first, last, style, at)) {
            // A pan within the layer's margin: moved, not drawn again.
            paintLayer(p, at);
            m_lastPaintDense = true;
        } else if (const Trace &trace = traceOf(first, last); dense(trace)) {
            // A layer just made matches the present offsets, so keptLayer finds a shift of zero
            // and returns at = minus the margin, putting the layer's centre over the picture.
            makeLayer(trace, style);
            keptLayer(first, last, style, at);
            paintLayer(p, at);
            m_lastPaintDense = true;
        } else {
            // Few enough visible vertices: the path and dots are drawn as vectors.
            paintPath(p, style, trace);
            if (m_settings.samplesDiamondsVisible)
                paintDots(p, style, trace);
        }
        // The fit is drawn after the data, so the ellipse lies on top.
        fitted = drawnFit();
        // Saved pictures show the fit as the plot does.
        if (fitted.ok)
            paintFit(p, style, fitted.ellipse);
        // Proposals appear only on screen.
        if (style == Style::Screen)
            paintProposals(p, first, last);
    }

    // Labels and strips sit on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p);
    if (m_settings.fitEnabled)
        p.drawImage(QPointF(m_size.width() - 55, 7), directionIcon(fitted.direction));
    p.restore();
}

void XYPlotPainter::paintProposals(QPainter &p, int first, int last) const
{
    // Cleared on every paint, so the marks describe only the last paint.
    m_proposalMarks.clear();
    if (m_proposed.isEmpty())
        return;
    // The entry of a frame's sample among those drawn, or -1.
    const auto entryOf = [this, first, last](int frame) {
        // The frame's model row, then its entry among the samples held; an entry outside the rows
        // drawn counts as missing.
        const int row = findKeyRow(m_samples->model(), frame, SampleCol::Frame);
        const int i = row < 0 ? -1 : m_samples->indexOfRow(row);
        return i >= first && i <= last ? i : -1;
    };
    const std::vector<double> &xs = m_samples->values(kXValues);
    const std::vector<double> &ys = m_samples->values(kYValues);
    const double W = m_size.width(), H = m_size.height();
    const QColor colour = QColor::fromRgb(kProposedCycleRgb);
    p.setFont(m_font);
    // The circle grows with the dot size: diamondSize 2 gives a radius of 11 pixels.
    const double radius = 6.0 + 2.5 * m_settings.diamondSize;
    for (const ProposalMark &mark : proposalFrames(m_proposed)) {
        const int i = entryOf(mark.frame);
        if (i < 0)
            continue;
        const QPointF centre(viewX(xs[size_t(i)]) * W, (1 - viewY(ys[size_t(i)])) * H);
        // Marks are recorded before the visibility test, so centres outside the picture are listed
        // too.
        m_proposalMarks.append(centre);
        if (!QRectF(0, 0, W, H).contains(centre))
            continue;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 2, Qt::DashLine));
        p.drawEllipse(centre, radius, radius);
        // Only the marks that start a cycle carry a label.
        if (!mark.start)
            continue;
        // The label sits just above and to the right of the circle, in a box 160 by 14 pixels.
        const QRectF box(centre.x() + radius + 2, centre.y() - radius - 14, 160, 14);
        p.setPen(colour);
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, mark.label);
    }
}

void XYPlotPainter::paintBackground(QPainter &p, Style style) const
{
    // The antialiasing hints set here also hold for the message.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRectF(0, 0, m_size.width(), m_size.height()),
               style == Style::Print ? QColor(Qt::white) : QColor(m_settings.bgColor.rgb()));
}

void XYPlotPainter::paintMessage(QPainter &p, Style style) const
{
    // Saved pictures have a white background; the message is written in
    // black there so it can be read.
    p.setFont(m_font);
    // On screen the message is white.
    p.setPen(style == Style::Print ? Qt::black : Qt::white);
    p.drawText(QRectF(0, 0, m_size.width(), m_size.height()), Qt::AlignCenter,
               m_samples && m_samples->model() ? noSamplesText() : noModelText());
}

XYPlotPainter::TraceKey XYPlotPainter::traceKey(int first, int last) const
{
    TraceKey k;
    // The key holds everything that moves a vertex's pixel: rows, size, zoom, offsets, box and
    // drawing sizes.
    k.revision = m_samples ? m_samples->revision() : 0;
    k.first = first;
    k.last = last;
    k.size = m_size;
    k.zoom = m_zoom;
    k.offsetX = m_offsetX;
    k.offsetY = m_offsetY;
    // With no point the box is stored null, so all empty boxes compare equal.
    k.box = m_hasPoint ? m_box : QRectF();
    k.diamondSize = m_settings.diamondSize;
    k.plotLineWidth = m_settings.plotLineWidth;
    return k;
}

const XYPlotPainter::Blocks &XYPlotPainter::blocks() const
{
    const quint64 revision = m_samples->revision();
    // The block boxes are rebuilt only when the samples' revision changes.
    if (m_blocks && m_blocks->revision == revision)
        return *m_blocks;
    auto made = std::make_shared<Blocks>();
    made->revision = revision;
    const std::vector<double> &xs = m_samples->values(kXValues);
    const std::vector<double> &ys = m_samples->values(kYValues);
    const int n = m_samples->size();
    made->boxes.reserve(size_t((n + kBlockVertices - 1) / kBlockVertices));
    for (int b = 0; b * kBlockVertices < n; ++b) {
        // Its vertices and the one before, so that it holds its first segment.
        double left = std::numeric_limits<double>::infinity(), right = -left, low = left, high = -left;
        // Each block starts one vertex early, so it covers the segment into its first vertex:
        // block 1 covers vertices 63 to 127.
        for (int u = std::max(0, b * kBlockVertices - 1); u < std::min(n, (b + 1) * kBlockVertices); ++u) {
            const double x = xs[size_t(u)], y = ys[size_t(u)];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            low = std::min(low, y);
            high = std::max(high, y);
        }
        // A block with no finite vertex keeps left = +infinity and right = -infinity, so it never
        // meets any area searched.
        made->boxes.push_back({left, right, low, high});
    }
    m_blocks = made;
    return *m_blocks;
}

const XYPlotPainter::Trace &XYPlotPainter::traceOf(int first, int last) const
{
    const TraceKey key = traceKey(first, last);
    // An exact match, offsets included, reuses the trace as it is.
    if (m_trace && m_trace->key == key)
        return *m_trace;
    auto t = std::make_shared<Trace>();
    // The pixels of the trace before, when nothing else holds it: large
    // buffers cost more to have anew than to write.
    if (m_trace && m_trace.use_count() == 1)
        t->pixels = std::move(std::const_pointer_cast<Trace>(m_trace)->pixels);
    m_trace.reset();
    t->key = key;
    t->first = first;
    t->last = last;
    const double W = m_size.width();
    const double H = m_size.height();
    // What can be seen, with room for line widths and dots.
    const double margin = 4.0 + 5.0 * m_settings.diamondSize + m_settings.plotLineWidth;
    t->view = QRectF(0, 0, W, H).adjusted(-margin, -margin, margin, margin);

    // The vertices that can reach the view or a layer's margin around it:
    // all of few, else those of the blocks whose box meets that area.
    const int count = last - first + 1;
    // At most 256 vertices are all taken, without consulting the blocks.
    if (count <= kBlockVertices * 4) {
        t->ranges.append({0, count - 1});
    } else {
        const QRectF reach =
            t->view.adjusted(-W * kLayerMargin, -H * kLayerMargin, W * kLayerMargin, H * kLayerMargin);
        // The reach's corners in data units. Pixel y runs downwards, so the minimum and maximum of
        // each axis are taken afterwards.
        const QPointF a = dataAt(reach.topLeft()), b = dataAt(reach.bottomRight());
        const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
        const double low = std::min(a.y(), b.y()), high = std::max(a.y(), b.y());
        const std::vector<Blocks::Box> &boxes = blocks().boxes;
        for (int blk = first / kBlockVertices; blk <= last / kBlockVertices; ++blk) {
            const Blocks::Box &box = boxes[size_t(blk)];
            if (box.right < left || box.left > right || box.high < low || box.low > high)
                continue;
            // Offsets from first; the block's preceding vertex is included, but never a vertex
            // before first. With first 0, block 1 gives 63 to 127.
            const int from = std::max(first, blk * kBlockVertices - 1) - first;
            const int to = std::min(last, (blk + 1) * kBlockVertices - 1) - first;
            // Ranges that touch or overlap are merged: block 2's range from 127 extends the range
            // that ended at 127.
            if (!t->ranges.isEmpty() && t->ranges.last().second >= from)
                t->ranges.last().second = to;
            else
                t->ranges.append({from, to});
        }
    }

    // viewX and viewY of those vertices, their parts worked out once.
    const QRectF area = dataArea();
    const double ppu = pixelsPerUnit();
    const double cx = m_hasPoint ? m_box.center().x() : 0.0;
    const double cy = m_hasPoint ? m_box.center().y() : 0.0;
    const double ax = area.center().x(), ay = H - area.center().y();
    const std::vector<double> &xs = m_samples->values(kXValues);
    const std::vector<double> &ys = m_samples->values(kYValues);
    // Only the ranges below are written; entries outside them keep whatever the buffer held, and
    // every reader goes through ranges.
    t->pixels.resize(count);
    QPointF *pts = t->pixels.data();
    const double left = t->view.left(), right = t->view.right(), top = t->view.top(),
                 bottom = t->view.bottom();
    for (const auto &range : t->ranges) {
        for (int i = range.first; i <= range.second; ++i) {
            const size_t u = size_t(first + i);
            // The same formula as viewX and viewY, with the parts that do not change worked out
            // once above.
            const double vx = plotview::viewShare((ax + (xs[u] - cx) * ppu) / W, m_zoom, m_offsetX);
            const double vy = plotview::viewShare((ay + (ys[u] - cy) * ppu) / H, m_zoom, m_offsetY);
            pts[i] = QPointF(vx * W, (1 - vy) * H);
            // Counts vertices inside the view with its margin; dense() compares this with the
            // width.
            t->visibleCount +=
                pts[i].x() >= left && pts[i].x() <= right && pts[i].y() >= top && pts[i].y() <= bottom;
        }
    }
    m_trace = t;
    return *m_trace;
}

const QVector<QPair<int, int>> &XYPlotPainter::visibleRuns(const Trace &t) const
{
    // Worked out once per trace and kept in it.
    if (t.hasVisible)
        return t.visible;
    // As drawPath tests them: the segment's box, widened a little, meets the view.
    const QPointF *pts = t.pixels.constData();
    const double left = t.view.left(), right = t.view.right(), top = t.view.top(), bottom = t.view.bottom();
    constexpr double slack = 0.01;
    for (const auto &range : t.ranges) {
        // A range of one vertex has no segment, so it is kept only when that vertex lies in the
        // view.
        if (range.first == range.second && t.view.contains(pts[range.first]))
            t.visible.append(range);
        for (int i = range.first + 1; i <= range.second; ++i) {
            const QPointF &a = pts[i - 1], &b = pts[i];
            if (std::max(a.x(), b.x()) + slack <= left || std::min(a.x(), b.x()) - slack >= right ||
                std::max(a.y(), b.y()) + slack <= top || std::min(a.y(), b.y()) - slack >= bottom)
                continue;
            // Consecutive segments join into one run that shares their vertex: segments 3 to 4 and
            // 4 to 5 become 3 to 5.
            if (!t.visible.isEmpty() && t.visible.last().second == i - 1)
                t.visible.last().second = i;
            else
                t.visible.append({i - 1, i});
        }
    }
    t.hasVisible = true;
    return t.visible;
}

const ColourRuns &XYPlotPainter::coloursOf(const Trace &t) const
{
    if (!t.hasColours) {
        // The colours span t.first to t.last, so a vertex keeps its colour however the view moves.
        t.colours = pathColours(t.first, t.last);
        t.hasColours = true;
    }
    return t.colours;
}

bool XYPlotPainter::dense(const Trace &t) const
{
    // With a 500-pixel width, more than 1000 visible vertices make the trace dense.
    return !m_drawEverySample && t.visibleCount > kDensePerPixel * m_size.width();
}

const QImage &XYPlotPainter::dotImage(QRgb colour, double alpha, double diameter) const
{
    QColor c(colour);
    c.setAlphaF(float(alpha));
    // The key holds the colour with its alpha and the exact bit pattern of the diameter, so any
    // change of diameter makes a new picture.
    const QPair<quint64, quint64> key(c.rgba64(), std::bit_cast<quint64>(diameter));
    auto it = m_dots->constFind(key);
    if (it == m_dots->constEnd()) {
        // Zooming makes new alphas: the old ones go once there are many.
        if (m_dots->size() >= kDotImagesKept)
            m_dots->clear();
        it = m_dots->insert(key, paintedDot(c, diameter));
    }
    return *it;
}

void XYPlotPainter::paintPath(QPainter &p, Style style, const Trace &t) const
{
    if (style == Style::Print) {
        // Saved pictures draw the path in plain black.
        p.setPen(QPen(Qt::black, m_settings.plotLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto &run : visibleRuns(t))
            drawPath(p, t.pixels.constData() + run.first, run.second - run.first + 1, t.view);
        return;
    }
    // Runs of segments that share a colour are drawn as one polyline.
    for (const auto &visible : visibleRuns(t)) {
        const QPointF *pts = t.pixels.constData() + visible.first;
        const int count = visible.second - visible.first + 1;
        const int base = t.first + visible.first; // the entry of pts[0]
        int runStart = 0;
        // A segment takes the colour of its end vertex, so the first run starts with vertex 1's
        // colour.
        QRgb runColour = pathColour(base + 1, t.first, t.last).rgb();
        for (int i = 1; i <= count; ++i) {
            const bool end = i == count;
            const QRgb c = end ? 0 : pathColour(base + i, t.first, t.last).rgb();
            if (end || c != runColour) {
                // Runs share their boundary vertex (runStart = i - 1), so the polylines join. With
                // vertices 1 and 2 red and 3 green, i = 3 draws points 0 to 2 in red, and the
                // green run starts at point 2.
                if (i - 1 > runStart) {
                    p.setPen(QPen(QColor(runColour), m_settings.plotLineWidth, Qt::SolidLine, Qt::RoundCap,
                                  Qt::RoundJoin));
                    drawPath(p, pts + runStart, i - runStart, t.view);
                }
                runStart = i - 1;
                runColour = c;
            }
        }
    }
}

void XYPlotPainter::paintDots(QPainter &p, Style style, const Trace &t) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    if (style == Style::Print) {
        const int rx = int(std::floor(pointFactor() * W / 2));
        // m_aspect * H equals W, so both radii are the same: diamondSize 2 gives 5 pixels.
        const int ry = int(std::floor(pointFactor() * m_aspect * H / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const auto &run : visibleRuns(t))
            for (const QPointF &c :
                 visibleDots(t.pixels.constData() + run.first, run.second - run.first + 1, t.view))
                p.drawEllipse(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry));
        return;
    }
    // Dots are faint at zoom 1 and opaque from zoom 5 on.
    const double alpha = std::min(1.0, m_zoom / 5.0);
    const double diameter = W * pointFactor();
    for (const auto &visible : visibleRuns(t)) {
        const QPointF *pts = t.pixels.constData() + visible.first;
        const int count = visible.second - visible.first + 1;
        const int base = t.first + visible.first;
        int runStart = 0;
        // Unlike the path, each dot takes its own vertex's colour and runs share no vertex.
        QRgb runColour = pathColour(base, t.first, t.last).rgb();
        for (int i = 1; i <= count; ++i) {
            const bool end = i == count;
            const QRgb c = end ? 0 : pathColour(base + i, t.first, t.last).rgb();
            if (end || c != runColour) {
                const QImage &dot = dotImage(runColour, alpha, diameter);
                // The picture's half width centres the dot on the sample.
                const double half = dot.width() / 2.0;
                for (const QPointF &at : visibleDots(pts + runStart, i - runStart, t.view))
                    p.drawImage(QPointF(at.x() - half, at.y() - half), dot);
                runStart = i;
                runColour = c;
            }
        }
    }
}

double XYPlotPainter::dotAlpha(Style style) const
{
    // Dots are faint at zoom 1 and opaque from zoom 5 on.
    return style == Style::Print ? 1.0 : std::min(1.0, m_zoom / 5.0);
}

bool XYPlotPainter::keptLayer(int first, int last, Style style, QPointF &at) const
{
    const std::shared_ptr<const Layer> layer = m_layer;
    // A layer is reused only when style, dot visibility, dot alpha and every key field but the
    // offsets are unchanged.
    if (!layer || layer->style != style || layer->dots != m_settings.samplesDiamondsVisible ||
        layer->dotAlpha != dotAlpha(style) || !layer->key.samePlace(traceKey(first, last)))
        return false;
    // Pixels move by the zoomed offset change times the picture's size.
    const double dx = -(m_offsetX - layer->key.offsetX) * m_zoom * m_size.width();
    const double dy = (m_offsetY - layer->key.offsetY) * m_zoom * m_size.height();
    // A shift beyond the layer's margin would show its edge, so the layer is made again.
    if (std::abs(dx) > layer->margin.x() || std::abs(dy) > layer->margin.y())
        return false;
    // The layer is bigger than the picture by the margin on each side, so it is drawn at minus the
    // margin plus the shift.
    at = QPointF(dx - layer->margin.x(), dy - layer->margin.y());
    return true;
}

void XYPlotPainter::makeLayer(const Trace &t, Style style) const
{
    auto layer = std::make_shared<Layer>();
    layer->key = t.key;
    layer->style = style;
    layer->dots = m_settings.samplesDiamondsVisible;
    layer->dotAlpha = dotAlpha(style);
    // A quarter of the picture, rounded up: 500 by 400 gives margins of 125 by 100 and a layer of
    // 750 by 600.
    layer->margin =
        QPoint(int(std::ceil(m_size.width() * kLayerMargin)), int(std::ceil(m_size.height() * kLayerMargin)));
    // One DenseTrace serves every layer and is reset to the new size each time.
    if (!m_dense)
        m_dense = std::make_shared<DenseTrace>();
    DenseTrace &dense = *m_dense;
    dense.reset(m_size + 2 * QSize(layer->margin.x(), layer->margin.y()));
    dense.setOrigin(QPointF(layer->margin));
    // The saved look draws one black colour; the screen uses the trace's colour runs.
    const ColourRuns colours = style == Style::Print ? ColourRuns::single(qRgb(0, 0, 0)) : coloursOf(t);
    for (const auto &range : t.ranges)
        dense.drawPath(t.pixels.constData() + range.first, range.second - range.first + 1, colours,
                       m_settings.plotLineWidth, range.first);
    if (layer->dots) {
        const double W = m_size.width();
        const double H = m_size.height();
        QImage mask;
        if (style == Style::Print) {
            // The saved look's dots: ellipses of whole-pixel radii.
            const int rx = int(std::floor(pointFactor() * W / 2));
            const int ry = int(std::floor(pointFactor() * m_aspect * H / 2));
            // Two spare pixels keep the antialiased rim inside the mask.
            mask = QImage(2 * rx + 2, 2 * ry + 2, QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing, true);
            mp.setPen(Qt::NoPen);
            mp.setBrush(Qt::black);
            mp.drawEllipse(QRectF(1, 1, 2 * rx, 2 * ry));
        } else {
            // The mask gives only the dot's shape; addDots is given the colours.
            mask = paintedDot(Qt::black, W * pointFactor());
        }
        for (const auto &range : t.ranges)
            dense.addDots(t.pixels.constData() + range.first, range.second - range.first + 1, colours,
                          range.first);
        dense.stampDots(mask, layer->dotAlpha);
    }
    // The layer keeps the finished image, so later paints and pans draw it without the DenseTrace.
    layer->image = dense.image();
    m_layer = layer;
}

void XYPlotPainter::paintLayer(QPainter &p, const QPointF &at) const
{
    // Called only after keptLayer has succeeded, so m_layer is set.
    p.drawImage(at, m_layer->image);
}

void XYPlotPainter::paintFit(QPainter &p, Style style, const EllipseParams &e) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    const double ct = std::cos(e.angle), st = std::sin(e.angle);
    auto toPixel = [&](double x, double y) { return QPointF(viewX(x) * W, (1 - viewY(y)) * H); };
    QPolygonF curve;
    // 101 points with k from 0 to 100 close the curve, since 2π brings it back to its start.
    for (int k = 0; k <= 100; ++k) {
        const double t = k * 2.0 * std::numbers::pi / 100.0;
        const double a = e.semiAxis1 * std::cos(t), b = e.semiAxis2 * std::sin(t);
        // Each point is rotated by the ellipse's angle in data units and then mapped; with one
        // scale on both axes, the shape is kept.
        curve.append(toPixel(e.centreX + a * ct - b * st, e.centreY + a * st + b * ct));
    }
    const Palette colours = style == Style::Print ? paletteOn(Qt::white) : screenPalette();
    p.setPen(QPen(colours.ellipse, m_settings.plotLineWidth));
    p.drawPolyline(curve);
    const QPointF centre = toPixel(e.centreX, e.centreY);
    p.setPen(QPen(colours.axis1, m_settings.plotLineWidth));
    // The first semi-axis points along the angle, the second at right angles to it.
    p.drawLine(centre, toPixel(e.centreX + e.semiAxis1 * ct, e.centreY + e.semiAxis1 * st));
    p.setPen(QPen(colours.axis2, m_settings.plotLineWidth));
    p.drawLine(centre, toPixel(e.centreX - e.semiAxis2 * st, e.centreY + e.semiAxis2 * ct));
}

void XYPlotPainter::paintPicture(QPaintDevice *device) const
{
    // Painting a copy leaves this painter's size and offsets alone. Because the copy shares the
    // cached trace, traceOf finds its use count above one and does not take the original's pixels.
    XYPlotPainter sized(*this);
    sized.resize(QSize(device->width(), device->height()));
    QPainter p(device);
    // The print style gives a white background and black marks.
    sized.paint(p, Style::Print);
}
