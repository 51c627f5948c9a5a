#include "xyplotpainter.h"

#include "keysearch.h"

#include <QAbstractItemModel>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Grid lines beyond this count are not drawn: they would merge into a plain
// area, and the loop must stay short whatever the data's magnitude.
constexpr int kMaxGridLines = 4000;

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
        const QRectF box = QRectF(a, b).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
        if (!box.intersects(view)) {
            flush();
            continue;
        }
        if (part.isEmpty()) {
            part.append(a);
        } else if (i < count - 1 && std::abs(b.x() - part.last().x()) < 0.5 &&
                   std::abs(b.y() - part.last().y()) < 0.5) {
            continue;
        }
        part.append(b);
    }
    flush();
}

// Dots inside `view`, leaving out one that falls on the dot drawn just before.
QVector<QPointF> visibleDots(const QPointF *pts, int count, const QRectF &view)
{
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

} // namespace

XYPlotPainter::XYPlotPainter()
    : keyConverter([](const QVariant &v) { return v.toDouble(); }), font(QStringLiteral("Arial"), 9),
      ccwIcon(QStringLiteral(":/data/ccw.png")), cwIcon(QStringLiteral(":/data/cw.png")),
      unknownIcon(QStringLiteral(":/data/unknown.png"))
{
    resize(size);
}

void XYPlotPainter::resize(const QSize &newSize)
{
    size = QSize(std::max(1, newSize.width()), std::max(1, newSize.height()));
    aspect = double(size.width()) / double(size.height());
    if (size.height() < size.width()) {
        scaleX = 1.0 / aspect;
        scaleY = 1.0;
    } else {
        scaleX = 1.0;
        scaleY = aspect;
    }
    pointFactor = diamondSize * 5.0 / size.width();
    clampOffsets();
}

void XYPlotPainter::clampOffsets()
{
    const double lim = (1.0 - 0.5 / zoom) / 2.0;
    offsetX = std::clamp(offsetX, -lim, lim);
    offsetY = std::clamp(offsetY, -lim, lim);
}

void XYPlotPainter::wheel(int delta)
{
    zoom *= delta > 0 ? 1.1 : 0.9;
    if (zoom < 1.0)
        zoom = 1.0;
    clampOffsets();
}

void XYPlotPainter::pan(int dx, int dy)
{
    offsetX -= dx / (zoom * size.width());
    offsetY += dy / (zoom * size.height());
    clampOffsets();
}

void XYPlotPainter::growExtent(const QAbstractItemModel *source, int top, int bottom)
{
    if (!source)
        return;
    bottom = std::min(bottom, source->rowCount() - 1);
    for (int r = std::max(0, top); r <= bottom; ++r) {
        const double x = source->data(source->index(r, xColumn), Qt::DisplayRole).toDouble();
        const double y = source->data(source->index(r, yColumn), Qt::DisplayRole).toDouble();
        extent = std::max({extent, std::abs(x), std::abs(y)});
    }
}

double XYPlotPainter::viewX(double v) const
{
    // With every sample at the origin there is no data scale; one data unit
    // then stands for the half side of the square so the origin stays centred.
    const double e = extent > 0 ? extent : 1.0;
    const double n = 0.5 + v * scaleX / (2.0 * e);
    return (n - 0.5 - offsetX) * zoom + 0.5;
}

double XYPlotPainter::viewY(double v) const
{
    const double e = extent > 0 ? extent : 1.0;
    const double n = 0.5 + v * scaleY / (2.0 * e);
    return (n - 0.5 - offsetY) * zoom + 0.5;
}

double XYPlotPainter::cellDouble(int row, int column) const
{
    return rows->data(rows->index(row, column), Qt::DisplayRole).toDouble();
}

double XYPlotPainter::key(int row) const
{
    return keyConverter(rows->data(rows->index(row, keyColumn), Qt::EditRole));
}

bool XYPlotPainter::drawnRows(int &first, int &last) const
{
    if (!rows)
        return false;
    const int n = rows->rowCount();
    if (n <= 0)
        return false;
    double startKey = 0, endKey = 0;
    if (highlightOn) {
        startKey = highlightStart;
        endKey = highlightEnd;
    } else {
        startKey = key(0);
        endKey = key(n - 1);
    }
    int a = 0, b = n - 1;
    findKeyRow(rows, startKey, keyColumn, &a, keyConverter);
    findKeyRow(rows, endKey, keyColumn, &b, keyConverter);
    first = std::max(a, 0);
    last = std::min(b, n - 1);
    return first <= last;
}

XYPlotPainter::Grid XYPlotPainter::grid(bool xAxis) const
{
    Grid g;
    const double e = extent > 0 ? extent : 1.0;
    const double scale = xAxis ? scaleX : scaleY;
    const double gridUnit = xAxis ? gridUnitX : gridUnitY;
    const double pixels = xAxis ? size.width() : size.height();
    const double minSpacing = xAxis ? xLabelWidth : yLabelHeight;
    g.minorStep = xAxis ? minorStepX : minorStepY;
    g.majorStep = xAxis ? majorStepX : majorStepY;
    g.unit = zoom * scale * gridUnit / (2.0 * e);
    g.origin = 0.5 - zoom * (xAxis ? offsetX : offsetY);

    const double s = g.unit * pixels * g.majorStep;
    if (s > 0 && minSpacing > s) {
        const int k = std::min(24, int(std::floor(std::log2(minSpacing / s))) + 1);
        g.minorStep <<= k;
        g.majorStep <<= k;
    }
    auto addLines = [&](int step, bool major) {
        const double spacing = g.unit * step;
        if (!(spacing > 0) || (1.2 / spacing) > kMaxGridLines)
            return;
        const int jFrom = int(std::ceil((-0.1 - g.origin) / spacing));
        const int jTo = int(std::floor((1.1 - g.origin) / spacing));
        for (int j = jFrom; j <= jTo; ++j) {
            const double pos = g.origin + j * spacing;
            if (pos > -0.1 && pos < 1.1)
                g.lines.append({pos, major, double(j) * step * gridUnit});
        }
    };
    addLines(g.minorStep, false);
    addLines(g.majorStep, true);
    return g;
}

XYPlotPainter::Fit XYPlotPainter::fit(int first, int last) const
{
    Fit f;
    if (!fitEnabled || !rows)
        return f;
    QVector<QPointF> points;
    points.reserve(std::max(0, last - first + 1));
    for (int u = first; u <= last; ++u)
        points.append(QPointF(cellDouble(u, xColumn), cellDouble(u, yColumn)));
    return fit(points);
}

XYPlotPainter::Fit XYPlotPainter::fit(const QVector<QPointF> &points) const
{
    Fit f;
    if (!fitEnabled)
        return f;
    ConicCoefficients c;
    if (!fitEllipse(points, c))
        return f;
    f.ok = true;
    f.ellipse = ellipseParams(c);
    f.rotationSum = rotationSum(points, f.ellipse.centreX, f.ellipse.centreY);
    return f;
}

const QImage &XYPlotPainter::directionIcon(double sum) const
{
    switch (rotationDirection(sum)) {
    case RotationDirection::CW:
        return cwIcon;
    case RotationDirection::CCW:
        return ccwIcon;
    case RotationDirection::Unknown:
        break;
    }
    return unknownIcon;
}

void XYPlotPainter::paintGrid(QPainter &p, Style style) const
{
    const double W = size.width();
    const double H = size.height();
    const bool print = style == Style::Print;
    const QColor minorColour = print ? QColor(Qt::lightGray) : QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    const QColor majorColour = print ? QColor(Qt::darkGray) : QColor::fromRgbF(0.2f, 0.2f, 0.2f);
    const Grid gx = grid(true);
    const Grid gy = grid(false);
    for (bool major : {false, true}) {
        if (major ? !majorGridVisible : !minorGridVisible)
            continue;
        p.setPen(QPen(major ? majorColour : minorColour, lineWidth));
        for (const GridLine &l : gx.lines)
            if (l.major == major)
                p.drawLine(QPointF(l.position * W, 0), QPointF(l.position * W, H));
        for (const GridLine &l : gy.lines)
            if (l.major == major)
                p.drawLine(QPointF(0, (1 - l.position) * H), QPointF(W, (1 - l.position) * H));
    }
    if (axesVisible) {
        p.setPen(QPen(print ? QColor(Qt::black) : QColor::fromRgbF(0.5f, 0.5f, 0.5f), 2 * lineWidth));
        const double y0 = (1 - viewY(0)) * H;
        const double x0 = viewX(0) * W;
        p.drawLine(QPointF(0, y0), QPointF(W, y0));
        p.drawLine(QPointF(x0, 0), QPointF(x0, H));
    }
}

void XYPlotPainter::paintLabels(QPainter &p) const
{
    const int W = size.width();
    const int H = size.height();
    p.setFont(font);
    p.setBrush(QColor(255, 255, 255, 128));
    p.setPen(QPen(Qt::black, lineWidth));
    p.drawRect(QRectF(0, 0, yLabelWidth - 1, H));
    if (labelsVisible) {
        for (const GridLine &l : grid(false).lines) {
            if (!l.major)
                continue;
            const QRectF r(-2, (1 - l.position) * H - 20, 60, 40);
            p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1").arg(l.value));
        }
    }
    p.drawRect(QRectF(0, H - xLabelHeight, W - 1, xLabelHeight - 1));
    if (labelsVisible) {
        for (const GridLine &l : grid(true).lines) {
            if (!l.major)
                continue;
            const QRectF r(l.position * W - 20, H - 30, 40, 30);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("%1").arg(l.value));
        }
    }
    p.setBrush(windowColor);
    p.drawRect(QRectF(0, H - xLabelHeight, yLabelWidth - 1, xLabelHeight - 1));
}

void XYPlotPainter::paint(QPainter &p, Style style) const
{
    const double W = size.width();
    const double H = size.height();
    const bool print = style == Style::Print;
    const QRectF whole(0, 0, W, H);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(whole, print ? QColor(Qt::white) : QColor(bgColor.rgb()));

    const bool noModel = !rows;
    if (noModel || rows->rowCount() <= 0) {
        // Saved pictures have a white background; the message is written in
        // black there so it can be read.
        p.setFont(font);
        p.setPen(print ? Qt::black : Qt::white);
        p.drawText(whole, Qt::AlignCenter, noModel ? noModelText : noSamplesText);
        p.restore();
        return;
    }

    // Grid lines sit on whole pixels; only the data is smoothed.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintGrid(p, style);
    p.setRenderHint(QPainter::Antialiasing, true);

    int first = 0, last = -1;
    const bool any = drawnRows(first, last);
    Fit fitted;
    if (any) {
        QVector<QPointF> raw, pts;
        raw.reserve(last - first + 1);
        pts.reserve(last - first + 1);
        for (int u = first; u <= last; ++u) {
            const QPointF v(cellDouble(u, xColumn), cellDouble(u, yColumn));
            raw.append(v);
            pts.append(QPointF(viewX(v.x()) * W, (1 - viewY(v.y())) * H));
        }

        // What can be seen, with room for line widths and dots.
        const double margin = 4.0 + 5.0 * diamondSize + plotLineWidth;
        const QRectF view = whole.adjusted(-margin, -margin, margin, margin);

        // Path: runs of segments that share a colour are drawn as one polyline.
        if (print) {
            p.setPen(QPen(Qt::black, plotLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            drawPath(p, pts.constData(), int(pts.size()), view);
        } else {
            int runStart = 0;
            QRgb runColour = pathColour(first + 1, first, last).rgb();
            for (int i = 1; i <= int(pts.size()); ++i) {
                const bool end = i == int(pts.size());
                const QRgb c = end ? 0 : pathColour(first + i, first, last).rgb();
                if (end || c != runColour) {
                    if (i - 1 > runStart) {
                        p.setPen(QPen(QColor(runColour), plotLineWidth, Qt::SolidLine, Qt::RoundCap,
                                      Qt::RoundJoin));
                        drawPath(p, pts.constData() + runStart, i - runStart, view);
                    }
                    runStart = i - 1;
                    runColour = c;
                }
            }
        }

        if (samplesDiamondsVisible) {
            if (print) {
                const int rx = int(std::floor(pointFactor * W / 2));
                const int ry = int(std::floor(pointFactor * aspect * H / 2));
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                for (const QPointF &c : visibleDots(pts.constData(), int(pts.size()), view))
                    p.drawEllipse(QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry));
            } else {
                // Dots are faint at zoom 1 and opaque from zoom 5 on.
                const double alpha = std::min(1.0, zoom / 5.0);
                const double diameter = W * pointFactor;
                int runStart = 0;
                QRgb runColour = pathColour(first, first, last).rgb();
                for (int i = 1; i <= int(pts.size()); ++i) {
                    const bool end = i == int(pts.size());
                    const QRgb c = end ? 0 : pathColour(first + i, first, last).rgb();
                    if (end || c != runColour) {
                        QColor colour(runColour);
                        colour.setAlphaF(float(alpha));
                        // One smoothed dot is painted once per colour and then
                        // copied to every sample of that colour.
                        const int side = int(std::ceil(diameter)) + 2;
                        QImage dot(side, side, QImage::Format_ARGB32_Premultiplied);
                        dot.fill(Qt::transparent);
                        {
                            QPainter dp(&dot);
                            dp.setRenderHint(QPainter::Antialiasing, true);
                            dp.setPen(Qt::NoPen);
                            dp.setBrush(colour);
                            dp.drawEllipse(QPointF(side / 2.0, side / 2.0), diameter / 2, diameter / 2);
                        }
                        for (const QPointF &c : visibleDots(pts.constData() + runStart, i - runStart, view))
                            p.drawImage(QPointF(c.x() - side / 2.0, c.y() - side / 2.0), dot);
                        runStart = i;
                        runColour = c;
                    }
                }
            }
        }

        fitted = fit(raw);
        if (fitted.ok && !print) {
            const EllipseParams &e = fitted.ellipse;
            const double ct = std::cos(e.angle), st = std::sin(e.angle);
            auto toPixel = [&](double x, double y) { return QPointF(viewX(x) * W, (1 - viewY(y)) * H); };
            QPolygonF curve;
            for (int k = 0; k <= 100; ++k) {
                const double t = k * 2.0 * std::numbers::pi / 100.0;
                const double a = e.semiAxis1 * std::cos(t), b = e.semiAxis2 * std::sin(t);
                curve.append(toPixel(e.centreX + a * ct - b * st, e.centreY + a * st + b * ct));
            }
            p.setPen(QPen(Qt::white, plotLineWidth));
            p.drawPolyline(curve);
            const QPointF centre = toPixel(e.centreX, e.centreY);
            p.setPen(QPen(QColor::fromRgbF(0.4f, 0.4f, 1.0f), plotLineWidth));
            p.drawLine(centre, toPixel(e.centreX + e.semiAxis1 * ct, e.centreY + e.semiAxis1 * st));
            p.setPen(QPen(QColor::fromRgbF(0.4f, 1.0f, 0.4f), plotLineWidth));
            p.drawLine(centre, toPixel(e.centreX - e.semiAxis2 * st, e.centreY + e.semiAxis2 * ct));
        }
    }

    p.setRenderHint(QPainter::Antialiasing, false);
    paintLabels(p);
    if (fitEnabled)
        p.drawImage(QPointF(W - 55, 7), directionIcon(fitted.rotationSum));
    p.restore();
}
