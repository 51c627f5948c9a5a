/*
 * Paints two periodograms, x above y, each in a panel of its own. Each panel has a logarithmic
 * period axis over the combined range of both results, and a linear power axis up to just above
 * the largest power or false-alarm value. On these it draws the red-noise, false-alarm and power
 * curves, then the peak with its marker and a label placed clear of the key and title. paint()
 * serves any QPainter, and svg() and png() wrap it for exported pictures. setPeriodograms() sets
 * the shared period range through which xOf() and periodAt() map.
 */
#include "plot/periodogrampainter.h"

#include "plot/axisticker.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Margins between each panel's edge and its plot, in device pixels.
constexpr double kLeft = 64; // power labels
constexpr double kRight = 16;
constexpr double kTop = 8;
constexpr double kBottom = 34; // period labels

const QColor kPower(20, 60, 170);
const QColor kLevel(200, 30, 30);
const QColor kRedNoise(120, 120, 120);
const QColor kGrid(225, 225, 225);

// A number with the decimals its step needs.
QString powerLabel(const QLocale &locale, double value, double step)
{
    return locale.toString(value, 'f', AxisTicker::decimals(step));
}

} // namespace

// One font whatever the platform, so the window's pictures and helvora-cli's
// are the same.
PeriodogramPainter::PeriodogramPainter() : m_font(QStringLiteral("Arial"), 9) {}

void PeriodogramPainter::setPeriodograms(const periods::Result &x, const periods::Result &y)
{
    m_x = x;
    m_y = y;
    // Zero means no period found yet, so the first non-empty result sets the minimum.
    m_minPeriod = 0;
    m_maxPeriod = 0;
    for (const periods::Result *r : {&m_x, &m_y}) {
        if (r->periods.isEmpty())
            continue;
        // Periods are taken as ascending, with the first and last as the ends of the range.
        const double lo = r->periods.first(), hi = r->periods.last();
        m_minPeriod = m_minPeriod > 0 ? std::min(m_minPeriod, lo) : lo;
        m_maxPeriod = std::max(m_maxPeriod, hi);
    }
    // Without a usable range (no periods, or a single one, or NaN), 20 to 720 minutes is used, so
    // the logarithms in xOf() and periodAt() never divide by zero.
    if (!(m_minPeriod > 0) || !(m_maxPeriod > m_minPeriod)) {
        m_minPeriod = 20;
        m_maxPeriod = 720;
    }
}

double PeriodogramPainter::xOf(double period, double width) const
{
    // A logarithmic scale: with the range 20..720 and a width of 960 (plot 880), period 120 lies
    // at log 6 / log 36 = half way, so x = 64 + 440 = 504.
    const double span = std::log(m_maxPeriod / m_minPeriod);
    return kLeft + (width - kLeft - kRight) * std::log(period / m_minPeriod) / span;
}

double PeriodogramPainter::periodAt(double x, double width) const
{
    const double span = std::log(m_maxPeriod / m_minPeriod);
    // The inverse of xOf().
    return m_minPeriod * std::exp((x - kLeft) / (width - kLeft - kRight) * span);
}

QRectF PeriodogramPainter::peakLabelRect(const QRectF &plot, const QPointF &peak, const QSizeF &size,
                                         const QList<QRectF> &taken)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF mark(peak.x() - 6, peak.y() - 6, 12, 12);
    // Tried in order: above right, above left, below right, below left, then level with the peak
    // on the right and on the left, each 8 pixels clear horizontally.
    const QPointF corners[] = {{peak.x() + 8, peak.y() - h - 4}, {peak.x() - 8 - w, peak.y() - h - 4},
                               {peak.x() + 8, peak.y() + 4},     {peak.x() - 8 - w, peak.y() + 4},
                               {peak.x() + 8, peak.y() - h / 2}, {peak.x() - 8 - w, peak.y() - h / 2}};
    // Inside the plot, shifted as little as needed.
    const auto inside = [&](const QPointF &corner) {
        QRectF rect(corner, size);
        if (rect.right() > plot.right())
            rect.moveRight(plot.right());
        if (rect.left() < plot.left())
            rect.moveLeft(plot.left());
        if (rect.bottom() > plot.bottom())
            rect.moveBottom(plot.bottom());
        if (rect.top() < plot.top())
            rect.moveTop(plot.top());
        return rect;
    };
    const auto free = [&](const QRectF &rect) {
        // The 12-pixel square around the peak's marker counts as taken as well.
        if (rect.intersects(mark))
            return false;
        for (const QRectF &other : taken)
            if (rect.intersects(other))
                return false;
        return true;
    };
    for (const QPointF &corner : corners)
        if (const QRectF rect = inside(corner); free(rect))
            return rect;
    // Beside the peak every place is taken (a peak under the key): the
    // nearest free place on the rows below and above it, leftwards.
    for (double dy = 4; dy < plot.height(); dy += h)
        for (const double y : {peak.y() + dy, peak.y() - h - dy})
            for (double x = peak.x() + 8; x + w > plot.left(); x -= 8)
                if (const QRectF rect = inside({x, y}); free(rect))
                    return rect;
    // When nothing is free, the first place (above right, moved inside the plot) is used even
    // though it overlaps.
    return inside(corners[0]);
}

void PeriodogramPainter::paint(QPainter &p, const QSize &size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_font);
    p.fillRect(QRectF(0, 0, size.width(), size.height()), Qt::white);
    // x takes the top half and y the bottom half.
    const double half = size.height() / 2.0;
    paintPanel(p, QRectF(0, 0, size.width(), half), m_x, m_labels.x);
    paintPanel(p, QRectF(0, half, size.width(), size.height() - half), m_y, m_labels.y);
    p.restore();
}

void PeriodogramPainter::paintPicture(QPaintDevice *device) const
{
    QPainter p(device);
    // Uses the device's own size, so the same call draws an image or an SVG generator alike.
    paint(p, QSize(device->width(), device->height()));
}

QByteArray PeriodogramPainter::svg(const QSize &size) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The painter inside paintPicture() ends before bytes is returned, so the generator has
    // written the whole document by then.
    paintPicture(&generator);
    return bytes;
}

QByteArray PeriodogramPainter::png(const QSize &size) const
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    paintPicture(&image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding gives an empty array rather than a partial one.
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

void PeriodogramPainter::paintPanel(QPainter &p, const QRectF &area, const periods::Result &r,
                                    const QString &title) const
{
    const QRectF plot(area.left() + kLeft, area.top() + kTop, area.width() - kLeft - kRight,
                      area.height() - kTop - kBottom);
    // A panel too small for a plot draws nothing at all.
    if (plot.width() < 4 || plot.height() < 4)
        return;
    // Metrics for the painter's device, so text widths match the resolution being drawn to.
    const QFontMetricsF metrics(m_font, p.device());
    p.setPen(Qt::black);
    // A failed result gets only its frame and the reason, taken from the labels' statusText when
    // one is set.
    if (!r.ok()) {
        p.drawRect(plot);
        const QString why = m_labels.statusText ? m_labels.statusText(r) : periods::statusText(r);
        p.drawText(plot, Qt::AlignCenter | Qt::TextWordWrap, m_labels.noPeriodogram.arg(title, why));
        return;
    }
    // "20 min", "1 h", "1.5 h".
    const auto periodLabel = [this](double minutes) {
        const QLocale &l = m_labels.locale;
        return minutes < 60 ? m_labels.minutes.arg(l.toString(minutes, 'g', 6))
                            : m_labels.hours.arg(l.toString(minutes / 60, 'g', 6));
    };

    double top = 0;
    for (const QVector<double> *curve : {&r.power, &r.falseAlarmLevel})
        for (double v : *curve)
            top = std::max(top, v);
    // Adds 8% headroom above the highest power or false-alarm value; when all are zero, negative
    // or empty, the scale is 1.
    top = top > 0 ? top * 1.08 : 1;
    const auto px = [&](double period) { return area.left() + xOf(period, area.width()); };
    const auto py = [&](double power) { return plot.bottom() - plot.height() * std::min(power, top) / top; };

    // Grid and labels: nice periods on the log axis, nice powers.
    static const double kPeriods[] = {1,   2,   5,   10,  15,  20,   30,   45,   60,   90,   120,  180,
                                      240, 360, 480, 720, 960, 1440, 2160, 2880, 4320, 5760, 10080};
    double lastLabel = -1e9;
    for (double period : kPeriods) {
        // Only the listed periods inside the range, with 0.1% slack for rounding, get a grid line.
        if (period < m_minPeriod * 0.999 || period > m_maxPeriod * 1.001)
            continue;
        const double x = px(period);
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = periodLabel(period);
        const double w = metrics.horizontalAdvance(label);
        // A label is drawn only when it starts more than 6 pixels past the end of the last one
        // drawn, so crowded periods lose labels but never grid lines.
        if (x - w / 2 > lastLabel + 6) {
            p.setPen(Qt::black);
            p.drawText(QRectF(x - w / 2 - 2, plot.bottom() + 4, w + 4, metrics.height()), Qt::AlignCenter,
                       label);
            lastLabel = x + w / 2;
        }
    }
    // The step AxisTicker gives for a fifth of the scale; the label decimals follow the same step.
    const double step = AxisTicker().step(top / 5);
    for (double v = 0; v <= top; v += step) {
        const double y = py(v);
        p.setPen(QPen(kGrid, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), y - metrics.height() / 2, kLeft - 6, metrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, powerLabel(m_labels.locale, v, step));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 4 + metrics.height(), plot.width(), metrics.height()),
               Qt::AlignCenter, m_labels.period);

    // The curves, clipped to the plot.
    p.save();
    p.setClipRect(plot);
    const auto curve = [&](const QVector<double> &values, const QPen &pen) {
        // A curve whose length differs from the periods, such as an empty red noise, is not drawn.
        if (values.size() != r.periods.size() || values.isEmpty())
            return;
        QPainterPath path;
        path.moveTo(px(r.periods[0]), py(values[0]));
        for (qsizetype i = 1; i < values.size(); ++i)
            path.lineTo(px(r.periods[i]), py(values[i]));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    // Drawn back to front, so the power curve lies over the false-alarm level and that lies over
    // the red noise.
    curve(r.redNoise, QPen(kRedNoise, 1, Qt::DotLine));
    curve(r.falseAlarmLevel, QPen(kLevel, 1.2, Qt::DashLine));
    curve(r.power, QPen(kPower, 1.4));

    // The peak.
    const QPointF peak(px(r.peakPeriod), py(r.peakPower));
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawLine(QPointF(peak.x(), plot.bottom()), peak);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 200, 0));
    p.drawEllipse(peak, 4, 4);
    p.restore();

    // Title and key.
    const QRectF titleRect(plot.left() + 6, plot.top() + 2, 40, metrics.height());
    p.drawText(titleRect, Qt::AlignLeft, title);
    const QString keys[] = {m_labels.power, m_labels.falseAlarm, m_labels.redNoise};
    const QPen pens[] = {QPen(kPower, 1.4), QPen(kLevel, 1.2, Qt::DashLine), QPen(kRedNoise, 1, Qt::DotLine)};
    double ky = plot.top() + 4;
    double kw = 0;
    for (const QString &key : keys)
        kw = std::max(kw, 28 + metrics.horizontalAdvance(key));
    // Without red noise the key holds only the power line: the false-alarm entry is dropped with
    // it.
    const int rows = r.redNoise.isEmpty() ? 1 : 3;
    const QRectF keyRect(plot.right() - kw - 10, ky - 2, kw + 8, rows * metrics.height() + 4);
    p.fillRect(keyRect, QColor(255, 255, 255, 220));
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && r.redNoise.isEmpty())
            break;
        const double kx = plot.right() - kw - 6;
        p.setPen(pens[k]);
        p.drawLine(QPointF(kx, ky + metrics.height() / 2), QPointF(kx + 22, ky + metrics.height() / 2));
        p.setPen(Qt::black);
        p.drawText(QRectF(kx + 26, ky, kw, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, keys[k]);
        ky += metrics.height();
    }

    // The peak's period beside it, where it covers neither the key, the
    // title nor the peak's mark: above or below it, to its right or left.
    QString text = m_labels.minutes.arg(m_labels.locale.toString(r.peakPeriod, 'f', 1));
    if (std::isfinite(r.falseAlarm))
        text += m_labels.peakFalseAlarm.arg(m_labels.locale.toString(r.falseAlarm, 'g', 2));
    const QRectF label = peakLabelRect(
        plot, peak, QSizeF(metrics.horizontalAdvance(text) + 8, metrics.height()), {keyRect, titleRect});
    p.setPen(Qt::black);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);

    // The frame is drawn last, over the clipped ends of the curves.
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
}
