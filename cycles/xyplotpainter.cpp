/*
 * Paints the X-Y trajectory picture on any QPainter. paint() fills the background, then either
 * writes a message or draws the grid, the coloured path, the sample dots, the fitted ellipse, the
 * label strips and the direction icon, in that order. Data reaches pixels through one chain: the
 * box m_box, built by recomputeExtent() and growExtent() over the rows drawnRows() picks, sets a
 * pixels-per-unit scale that centres it in dataArea(), and viewX()/viewY() then apply zoom and
 * offset through plotview to give a 0..1 view share. Zoom, pan and resize all end in
 * clampOffsets(), and paintPicture() paints a resized copy.
 */
#include "cycles/xyplotpainter.h"

#include "cycles/axisticker.h"
#include "cycles/plotview.h"
#include "store/keysearch.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Grid lines are made for this share of the view beyond each edge.
constexpr double kGridOverhang = 0.1;
// Smallest distance of minor grid lines, in pixels.
constexpr double kMinorSpacing = 6;

// Room between the data box and the picture's edges, in pixels.
constexpr double kMargin = 10;

// Shown instead of the picture, in the widget's words.
QString noModelText()
{
    return QCoreApplication::translate("XYPlot", "No model");
}

QString noSamplesText()
{
    return QCoreApplication::translate("XYPlot", "Not enough samples");
}

// A grid line's value with the decimals its step needs; never "-0".
QString axisNumber(double v, double step)
{
    // Values within a millionth of a step of zero become exact zero, so a tiny negative left over
    // from arithmetic prints as zero rather than with a minus sign.
    if (std::abs(v) < step * 1e-6)
        v = 0;
    return QString::number(v, 'f', AxisTicker::decimals(step));
}

// Hue runs linearly from 0 at row first to 0.5 at row last, at full saturation and half lightness;
// for example first 10, last 20 and u 15 give hue 0.25. With a single row (last == first) the hue
// is 0.
QColor pathColour(int u, int first, int last)
{
    const double hue = last > first ? double(u - first) / double(last - first) * 0.5 : 0.0;
    return QColor::fromHslF(float(hue), 1.0f, 0.5f);
}

// Draws a polyline, leaving out vertices less than half a pixel from the last
// one kept and segments that lie wholly outside `view`; a cut segment splits
// the line. The picture is the same, the work follows what can be seen.
void drawPath(QPainter &p, const QPointF *pts, int count, const QRectF &view)
{
    QVector<QPointF> part;
    auto flush = [&] {
        if (part.size() >= 2)
            p.drawPolyline(part.constData(), int(part.size()));
        part.clear();
    };
    for (int i = 1; i < count; ++i) {
        const QPointF &a = pts[i - 1];
        const QPointF &b = pts[i];
        // The segment's box is widened by a hundredth of a pixel so that horizontal or vertical
        // segments, whose box has no width or no height, can still meet the view.
        const QRectF box = QRectF(a, b).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
        // A segment outside the view ends the current polyline, so the next visible segment starts
        // a new one instead of being joined across the gap.
        if (!box.intersects(view)) {
            flush();
            continue;
        }
        // A new part starts at the segment's start point. Otherwise b is dropped when it lies
        // within half a pixel of the last kept vertex, except for the final vertex, so the line
        // still reaches its end.
        if (part.isEmpty()) {
            part.append(a);
        } else if (i < count - 1 && std::abs(b.x() - part.last().x()) < 0.5 &&
                   std::abs(b.y() - part.last().y()) < 0.5) {
            continue;
        }
        part.append(b);
    }
    // Draws whatever part is still open after the last segment.
    flush();
}

// Dots inside `view`, leaving out one that falls on the dot drawn just before.
QVector<QPointF> visibleDots(const QPointF *pts, int count, const QRectF &view)
{
    // Duplicates are checked only against the last dot kept, not against every dot, so the cost
    // stays linear in count.
    QVector<QPointF> out;
    for (int i = 0; i < count; ++i) {
        if (!view.contains(pts[i]))
            continue;
        if (!out.isEmpty() && std::abs(out.last().x() - pts[i].x()) < 0.5 &&
            std::abs(out.last().y() - pts[i].y()) < 0.5)
            continue;
        out.append(pts[i]);
    }
    return out;
}

// One smoothed dot, painted once per colour and then copied to every sample
// of that colour.
QImage dotImage(const QColor &colour, double diameter)
{
    // Two pixels larger than the diameter rounded up, leaving room for the smoothed edge; a
    // diameter of 5 gives a 7 by 7 image centred at 3.5.
    const int side = int(std::ceil(diameter)) + 2;
    QImage dot(side, side, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    {
        // The painter lives in its own scope so it has finished with the image before the image is
        // returned.
        QPainter dp(&dot);
        dp.setRenderHint(QPainter::Antialiasing, true);
        dp.setPen(Qt::NoPen);
        dp.setBrush(colour);
        dp.drawEllipse(QPointF(side / 2.0, side / 2.0), diameter / 2, diameter / 2);
    }
    return dot;
}

} // namespace

XYPlotPainter::XYPlotPainter()
    : m_keyConverter([](const QVariant &v) { return v.toDouble(); }), m_font(QStringLiteral("Arial"), 9),
      m_ccwIcon(QStringLiteral(":/data/ccw.png")), m_cwIcon(QStringLiteral(":/data/cw.png")),
      m_unknownIcon(QStringLiteral(":/data/unknown.png"))
{
    // Computes m_aspect and clamps the offsets for the starting 1 by 1 size.
    resize(m_size);
}

void XYPlotPainter::setSettings(const Settings &settings)
{
    m_settings = settings;
}

void XYPlotPainter::setRows(const QAbstractItemModel *rows)
{
    m_rows = rows;
    // The box follows the new rows at once; zoom and offsets are left as they were.
    recomputeExtent();
}

void XYPlotPainter::recomputeExtent()
{
    // Without drawn rows the box stays empty and m_hasPoint false, so viewX() and viewY() put data
    // value 0 at the centre of the data area.
    m_box = QRectF();
    m_hasPoint = false;
    int first = 0, last = -1;
    if (drawnRows(first, last))
        growExtent(m_rows, first, last);
}

void XYPlotPainter::fitToData()
{
    recomputeExtent();
    // Zoom 1 and zero offsets show the freshly fitted box exactly in dataArea().
    m_zoom = 1.0;
    m_offsetX = m_offsetY = 0;
}

void XYPlotPainter::setHighlight(double start, double end)
{
    m_highlight = PlotHighlight{true, start, end};
}

void XYPlotPainter::clearHighlight()
{
    // Start and end are kept, only the flag is cleared.
    m_highlight.enabled = false;
}

void XYPlotPainter::resize(const QSize &newSize)
{
    // Each side is at least one pixel so the aspect and every later division by width or height
    // stay finite; a 0 by 300 size becomes 1 by 300.
    m_size = QSize(std::max(1, newSize.width()), std::max(1, newSize.height()));
    m_aspect = double(m_size.width()) / double(m_size.height());
    clampOffsets();
}

void XYPlotPainter::clampOffsets()
{
    m_offsetX = plotview::clampOffset(m_offsetX, m_zoom, plotview::kTrajectory.overscroll);
    m_offsetY = plotview::clampOffset(m_offsetY, m_zoom, plotview::kTrajectory.overscroll);
}

double XYPlotPainter::pointFactor() const
{
    // The dot diameter as a share of the width; diamondSize 2 on a 500 pixel wide picture gives
    // 0.02, which paintDots turns into a 10 pixel dot.
    return m_settings.diamondSize * 5.0 / m_size.width();
}

void XYPlotPainter::setZoom(double zoom)
{
    // An ignored zoom leaves both the zoom and the offsets untouched.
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
    // View positions run upward while pixel rows run downward; pos.y 0 on a 400 pixel high picture
    // gives vy 1.
    const double vy = 1.0 - pos.y() / m_size.height();
    // The share of the unzoomed view under the pointer; after the wheel changes the zoom,
    // offsetShowing() picks the offsets that put that same share back at vx, vy, and the final
    // clamp may move it at the edge of the allowed range.
    const double nx = plotview::dataShare(vx, m_zoom, m_offsetX);
    const double ny = plotview::dataShare(vy, m_zoom, m_offsetY);
    wheel(delta);
    m_offsetX = plotview::offsetShowing(nx, vx, m_zoom);
    m_offsetY = plotview::offsetShowing(ny, vy, m_zoom);
    clampOffsets();
}

QPointF XYPlotPainter::dataAt(const QPointF &pos) const
{
    const QRectF a = dataArea();
    const double ppu = pixelsPerUnit();
    const double W = m_size.width(), H = m_size.height();
    const double nx = plotview::dataShare(pos.x() / W, m_zoom, m_offsetX);
    const double ny = plotview::dataShare(1.0 - pos.y() / H, m_zoom, m_offsetY);
    const QPointF c = m_hasPoint ? m_box.center() : QPointF();
    // Inverse of viewX()/viewY(): the unzoomed pixel distance from the data area's centre, divided
    // by pixels per unit, is added to the box centre; for y that centre is measured from the
    // bottom edge.
    return QPointF(c.x() + (nx * W - a.center().x()) / ppu, c.y() + (ny * H - (H - a.center().y())) / ppu);
}

void XYPlotPainter::pan(int dx, int dy)
{
    m_offsetX = plotview::pannedOffset(m_offsetX, dx, m_zoom, m_size.width());
    // dy is negated because pixel rows grow downward while view y grows upward.
    m_offsetY = plotview::pannedOffset(m_offsetY, -dy, m_zoom, m_size.height());
    clampOffsets();
}

void XYPlotPainter::growExtent(const QAbstractItemModel *source, int top, int bottom)
{
    if (!source)
        return;
    // The range is cut to the model's rows, so a bottom past the end or a negative top reads only
    // rows that exist.
    bottom = std::min(bottom, source->rowCount() - 1);
    for (int r = std::max(0, top); r <= bottom; ++r) {
        const double x = source->data(source->index(r, m_settings.xColumn), Qt::DisplayRole).toDouble();
        const double y = source->data(source->index(r, m_settings.yColumn), Qt::DisplayRole).toDouble();
        // Non-finite coordinates neither start nor widen the box.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // A null QRectF cannot hold a single point: the first one starts the box.
        if (!m_hasPoint) {
            m_box = QRectF(x, y, 0, 0);
            m_hasPoint = true;
            continue;
        }
        // Each setter moves one edge and keeps the opposite one, so the box only ever grows to
        // include the point.
        m_box.setLeft(std::min(m_box.left(), x));
        m_box.setRight(std::max(m_box.right(), x));
        m_box.setTop(std::min(m_box.top(), y));
        m_box.setBottom(std::max(m_box.bottom(), y));
    }
}

QRectF XYPlotPainter::dataArea() const
{
    const double W = m_size.width(), H = m_size.height();
    // The left and bottom strips hold the labels plus the margin, capped at half the picture; the
    // right and top get only the margin, capped at a quarter. At 800 by 600 this gives the
    // rectangle (70, 10, 720, 550).
    const double left = std::min(W * 0.5, yLabelWidth + kMargin);
    const double bottom = std::min(H * 0.5, xLabelHeight + kMargin);
    const double right = std::min(W * 0.25, kMargin);
    const double top = std::min(H * 0.25, kMargin);
    return QRectF(left, top, std::max(1.0, W - left - right), std::max(1.0, H - top - bottom));
}

double XYPlotPainter::pixelsPerUnit() const
{
    // A box without width or height is fitted by its other side; a single
    // point (or none) shows one data unit round it.
    const QRectF a = dataArea();
    const double w = m_box.width(), h = m_box.height();
    // Starting from infinity lets a side without extent place no limit on the scale.
    double ppu = std::numeric_limits<double>::infinity();
    if (w > 0)
        ppu = a.width() / w;
    if (h > 0)
        ppu = std::min(ppu, a.height() / h);
    // A box 10 wide and 0 high in a 720 by 550 area gives 72 pixels per unit; a single point gives
    // min(720, 550) / 2 = 275.
    if (!std::isfinite(ppu))
        ppu = std::min(a.width(), a.height()) / 2.0;
    return ppu;
}

double XYPlotPainter::viewX(double v) const
{
    const QRectF a = dataArea();
    const double cx = m_hasPoint ? m_box.center().x() : 0.0;
    // Pixel offset from the area's centre, as a share of the width before zoom; with centre x 430,
    // box centre 5, 72 pixels per unit and width 800, v = 6 lands at pixel 502, a share of 0.6275.
    const double n = (a.center().x() + (v - cx) * pixelsPerUnit()) / m_size.width();
    return plotview::viewShare(n, m_zoom, m_offsetX);
}

double XYPlotPainter::viewY(double v) const
{
    const QRectF a = dataArea();
    const double H = m_size.height();
    const double cy = m_hasPoint ? m_box.center().y() : 0.0;
    // Measured upward from the bottom edge; at height 600 with the area's centre on row 285, the
    // box centre sits 315 pixels above the bottom.
    const double n = ((H - a.center().y()) + (v - cy) * pixelsPerUnit()) / H;
    return plotview::viewShare(n, m_zoom, m_offsetY);
}

double XYPlotPainter::cellDouble(int row, int column) const
{
    return m_rows->data(m_rows->index(row, column), Qt::DisplayRole).toDouble();
}

double XYPlotPainter::key(int row) const
{
    // Keys come from the edit value through the converter, as findKeyRow() is given the same
    // converter.
    return m_keyConverter(m_rows->data(m_rows->index(row, m_settings.keyColumn), Qt::EditRole));
}

bool XYPlotPainter::drawnRows(int &first, int &last) const
{
    if (!m_rows)
        return false;
    const int n = m_rows->rowCount();
    if (n <= 0)
        return false;
    double startKey = 0, endKey = 0;
    // With a highlight the given keys bound the run; otherwise the first and last rows' keys, so
    // every row is drawn.
    if (m_highlight.enabled) {
        startKey = m_highlight.start;
        endKey = m_highlight.end;
    } else {
        startKey = key(0);
        endKey = key(n - 1);
    }
    int a = 0, b = n - 1;
    // a and b start at the model's ends and findKeyRow() may replace them with the rows for the
    // keys; the results are cut to the model, and an empty or inverted run returns false.
    findKeyRow(m_rows, startKey, m_settings.keyColumn, &a, m_keyConverter);
    findKeyRow(m_rows, endKey, m_settings.keyColumn, &b, m_keyConverter);
    first = std::max(a, 0);
    last = std::min(b, n - 1);
    return first <= last;
}

XYPlotPainter::Grid XYPlotPainter::grid(bool xAxis) const
{
    Grid g;
    const double pixels = xAxis ? m_size.width() : m_size.height();
    const double minSpacing = xAxis ? xLabelWidth : yLabelHeight;
    // Grid lines are placed relative to data value 0, so they stay anchored to the coordinate
    // origin however the view is zoomed or panned.
    g.origin = xAxis ? viewX(0) : viewY(0);
    g.unit = (xAxis ? viewX(1) : viewY(1)) - g.origin;
    // A zero, negative or non-finite unit returns a grid without lines or steps.
    if (!(g.unit > 0) || !std::isfinite(g.unit))
        return g;
    // Major lines at least a label apart, in steps a person would choose;
    // minor lines divide them in four or five.
    const double perPixel = 1 / (g.unit * pixels); // data units
    // The data range spanned by the view widened by the overhang on both sides.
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
            // Snapping each value to a whole number of steps keeps a tick's position and printed
            // value free of the drift its computed value may carry.
            const double j = std::round(v / step);
            const double pos = g.origin + j * spacing;
            if (pos > -kGridOverhang && pos < 1 + kGridOverhang)
                g.lines.append({pos, major, j * step});
        }
    };
    addLines(ticks.minor, ticks.minorStep, false);
    addLines(ticks.major, ticks.step, true);
    return g;
}

XYPlotPainter::Fit XYPlotPainter::fit(int first, int last) const
{
    Fit f;
    if (!m_settings.fitEnabled || !m_rows)
        return f;
    QVector<QPointF> points;
    // An inverted range reserves nothing and yields no points.
    points.reserve(std::max(0, last - first + 1));
    for (int u = first; u <= last; ++u)
        points.append(QPointF(cellDouble(u, m_settings.xColumn), cellDouble(u, m_settings.yColumn)));
    return fit(points);
}

XYPlotPainter::Fit XYPlotPainter::fit(const QVector<QPointF> &points) const
{
    Fit f;
    if (!m_settings.fitEnabled)
        return f;
    ConicCoefficients c;
    if (!fitEllipse(points, c))
        return f;
    f.ok = true;
    f.ellipse = ellipseParams(c);
    // The rotation sum is taken about the fitted centre, and the direction is decided from that
    // sum together with the ellipse.
    f.rotationSum = rotationSum(points, f.ellipse.centreX, f.ellipse.centreY);
    f.direction = rotationDirection(f.rotationSum, f.ellipse);
    return f;
}

const QImage &XYPlotPainter::directionIcon(RotationDirection direction) const
{
    switch (direction) {
    case RotationDirection::CW:
        return m_cwIcon;
    case RotationDirection::CCW:
        return m_ccwIcon;
    case RotationDirection::Unknown:
        // Unknown, and any value not matched above, gives the unknown icon.
        break;
    }
    return m_unknownIcon;
}

XYPlotPainter::Palette XYPlotPainter::screenPalette() const
{
    // rgb() drops the alpha, so the palette is chosen for the opaque background that
    // paintBackground() actually fills.
    return paletteOn(QColor(m_settings.bgColor.rgb()));
}

XYPlotPainter::Palette XYPlotPainter::paletteOn(const QColor &bg)
{
    // On a dark background faint light lines and a white ellipse; on a light
    // one faint dark lines and a dark ellipse. The grid always stays close
    // to the background, the ellipse far from it.
    const bool light = bg.lightnessF() > 0.5;
    // Moves each channel of the background the given share of the way towards the ink; on black
    // with white ink the minor grid is 0.1 grey, the major 0.2 and the axes 0.5.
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
    const QColor minorColour = print ? QColor(Qt::lightGray) : screen.minorGrid;
    const QColor majorColour = print ? QColor(Qt::darkGray) : screen.majorGrid;
    const Grid gx = grid(true);
    const Grid gy = grid(false);
    // Minor lines are drawn first so major lines cover them where both fall on one place.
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
        // The axes cross at data value 0 at twice the grid width; when 0 lies outside the view
        // they fall outside the picture.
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
    p.setFont(m_font);
    // Both label strips are half-transparent white with a black frame, so the grid shows faintly
    // beneath them.
    p.setBrush(QColor(255, 255, 255, 128));
    p.setPen(QPen(Qt::black, m_settings.lineWidth));
    p.drawRect(QRectF(0, 0, yLabelWidth - 1, H));
    if (m_settings.labelsVisible) {
        for (const GridLine &l : gy.lines) {
            if (!l.major)
                continue;
            // A 60 pixel box right-aligned against the strip and centred on the line's row.
            const QRectF r(-2, (1 - l.position) * H - 20, 60, 40);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, axisNumber(l.value, gy.majorStep));
        }
    }
    p.drawRect(QRectF(0, H - xLabelHeight, W - 1, xLabelHeight - 1));
    if (m_settings.labelsVisible) {
        for (const GridLine &l : gx.lines) {
            if (!l.major)
                continue;
            const QRectF r(l.position * W - 20, H - 30, 40, 30);
            p.drawText(r, Qt::AlignCenter, axisNumber(l.value, gx.majorStep));
        }
    }
    // The corner where the two strips overlap is painted over last in the window colour.
    p.setBrush(m_windowColor);
    p.drawRect(QRectF(0, H - xLabelHeight, yLabelWidth - 1, xLabelHeight - 1));
}

void XYPlotPainter::paint(QPainter &p, Style style) const
{
    // Saving and restoring returns the caller's painter to its own state, also on the early
    // return.
    p.save();
    paintBackground(p, style);
    if (!m_rows || m_rows->rowCount() <= 0) {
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
    // With no drawn rows only the grid, labels and, when fitting is on, the unknown icon appear.
    if (drawnRows(first, last)) {
        const Trace trace = traceOf(first, last);
        paintPath(p, style, trace);
        if (m_settings.samplesDiamondsVisible)
            paintDots(p, style, trace);
        // The fit uses exactly the points drawn, so on-screen and saved pictures agree with the
        // path.
        fitted = fit(trace.data);
        // Saved pictures show the fit as the plot does.
        if (fitted.ok)
            paintFit(p, style, fitted.ellipse);
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p);
    // The icon sits 55 pixels in from the right edge, over the picture's top corner.
    if (m_settings.fitEnabled)
        p.drawImage(QPointF(m_size.width() - 55, 7), directionIcon(fitted.direction));
    p.restore();
}

void XYPlotPainter::paintBackground(QPainter &p, Style style) const
{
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
    p.setPen(style == Style::Print ? Qt::black : Qt::white);
    p.drawText(QRectF(0, 0, m_size.width(), m_size.height()), Qt::AlignCenter,
               m_rows ? noSamplesText() : noModelText());
}

XYPlotPainter::Trace XYPlotPainter::traceOf(int first, int last) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    Trace t;
    t.first = first;
    t.last = last;
    t.data.reserve(last - first + 1);
    t.pixels.reserve(last - first + 1);
    for (int u = first; u <= last; ++u) {
        const QPointF v(cellDouble(u, m_settings.xColumn), cellDouble(u, m_settings.yColumn));
        t.data.append(v);
        // Pixel y is flipped from the upward view share.
        t.pixels.append(QPointF(viewX(v.x()) * W, (1 - viewY(v.y())) * H));
    }
    // What can be seen, with room for line widths and dots.
    const double margin = 4.0 + 5.0 * m_settings.diamondSize + m_settings.plotLineWidth;
    t.view = QRectF(0, 0, W, H).adjusted(-margin, -margin, margin, margin);
    return t;
}

void XYPlotPainter::paintPath(QPainter &p, Style style, const Trace &t) const
{
    const QPointF *pts = t.pixels.constData();
    const int count = int(t.pixels.size());
    if (style == Style::Print) {
        p.setPen(QPen(Qt::black, m_settings.plotLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawPath(p, pts, count, t.view);
        return;
    }
    // Runs of segments that share a colour are drawn as one polyline.
    int runStart = 0;
    // A segment takes the colour of its end row, so the first segment, ending at row first + 1,
    // sets the first run's colour.
    QRgb runColour = pathColour(t.first + 1, t.first, t.last).rgb();
    for (int i = 1; i <= count; ++i) {
        const bool end = i == count;
        // At the end the sentinel is never compared, since end alone flushes the last run.
        const QRgb c = end ? 0 : pathColour(t.first + i, t.first, t.last).rgb();
        if (end || c != runColour) {
            // The run holds at least one segment; points runStart to i - 1 are passed. For three
            // rows with distinct colours, i = 2 draws points 0 to 1 and the end draws points 1 to
            // 2.
            if (i - 1 > runStart) {
                p.setPen(QPen(QColor(runColour), m_settings.plotLineWidth, Qt::SolidLine, Qt::RoundCap,
                              Qt::RoundJoin));
                drawPath(p, pts + runStart, i - runStart, t.view);
            }
            // The next run starts at the vertex shared with the previous one, so coloured runs
            // join without a gap.
            runStart = i - 1;
            runColour = c;
        }
    }
}

void XYPlotPainter::paintDots(QPainter &p, Style style, const Trace &t) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    const QPointF *pts = t.pixels.constData();
    const int count = int(t.pixels.size());
    if (style == Style::Print) {
        // aspect times height equals width, so both radii come out equal and the dots are round;
        // 0.02 on 500 pixels gives 5.
        const int rx = int(std::floor(pointFactor() * W / 2));
        const int ry = int(std::floor(pointFactor() * m_aspect * H / 2));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const QPointF &c : visibleDots(pts, count, t.view))
            p.drawEllipse(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry));
        return;
    }
    // Dots are faint at zoom 1 and opaque from zoom 5 on.
    const double alpha = std::min(1.0, m_zoom / 5.0);
    const double diameter = W * pointFactor();
    int runStart = 0;
    // Dots take the colour of their own row, and runs here share no point, so runStart moves to i.
    QRgb runColour = pathColour(t.first, t.first, t.last).rgb();
    for (int i = 1; i <= count; ++i) {
        const bool end = i == count;
        const QRgb c = end ? 0 : pathColour(t.first + i, t.first, t.last).rgb();
        if (end || c != runColour) {
            QColor colour(runColour);
            colour.setAlphaF(float(alpha));
            // One dot image is made per colour run, not per sample.
            const QImage dot = dotImage(colour, diameter);
            const double half = dot.width() / 2.0;
            for (const QPointF &c : visibleDots(pts + runStart, i - runStart, t.view))
                p.drawImage(QPointF(c.x() - half, c.y() - half), dot);
            runStart = i;
            runColour = c;
        }
    }
}

void XYPlotPainter::paintFit(QPainter &p, Style style, const EllipseParams &e) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    // A rotated parametric ellipse: 101 points from 0 to 2π, the last equal to the first so the
    // curve closes.
    const double ct = std::cos(e.angle), st = std::sin(e.angle);
    auto toPixel = [&](double x, double y) { return QPointF(viewX(x) * W, (1 - viewY(y)) * H); };
    QPolygonF curve;
    for (int k = 0; k <= 100; ++k) {
        const double t = k * 2.0 * std::numbers::pi / 100.0;
        const double a = e.semiAxis1 * std::cos(t), b = e.semiAxis2 * std::sin(t);
        curve.append(toPixel(e.centreX + a * ct - b * st, e.centreY + a * st + b * ct));
    }
    // Saved pictures use the colours chosen for a white background.
    const Palette colours = style == Style::Print ? paletteOn(Qt::white) : screenPalette();
    p.setPen(QPen(colours.ellipse, m_settings.plotLineWidth));
    p.drawPolyline(curve);
    const QPointF centre = toPixel(e.centreX, e.centreY);
    p.setPen(QPen(colours.axis1, m_settings.plotLineWidth));
    // Semi-axis 1 points along the angle; semi-axis 2 below points at right angles to it.
    p.drawLine(centre, toPixel(e.centreX + e.semiAxis1 * ct, e.centreY + e.semiAxis1 * st));
    p.setPen(QPen(colours.axis2, m_settings.plotLineWidth));
    p.drawLine(centre, toPixel(e.centreX - e.semiAxis2 * st, e.centreY + e.semiAxis2 * ct));
}

void XYPlotPainter::paintPicture(QPaintDevice *device) const
{
    // The copy keeps settings, box, zoom and offsets; only its size changes, and its offsets are
    // clamped for that size.
    XYPlotPainter sized(*this);
    sized.resize(QSize(device->width(), device->height()));
    QPainter p(device);
    sized.paint(p, Style::Print);
}
