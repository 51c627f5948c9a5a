/*
 * Computes one cycle's export values from its sample rows. The times and period come from the
 * first and last dates, and the path length and rate from the summed steps. Shape, angle and
 * direction come from an ellipse fitted to the positions. A failed fit keeps the times, length and
 * rate and sets a shape of 1, an angle of 0 and an unknown direction.
 */
#include "geometry/cyclemetrics.h"

#include <QPointF>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

PositionUnit positionUnitOf(const QVector<CycleSampleRow> &rows)
{
    if (rows.isEmpty())
        return PositionUnit::Pixels;
    for (const CycleSampleRow &r : rows)
        if (!r.hasCorrected)
            return PositionUnit::Pixels;
    return PositionUnit::Millimetres;
}

CycleMetrics cycleMetrics(const QVector<CycleSampleRow> &rows, int number, PositionUnit unit)
{
    CycleMetrics m;
    m.number = number;
    if (rows.isEmpty()) {
        m.noSamples = true;
        m.fitFailed = true;
        return m;
    }
    m.start = rows.first().date;
    m.end = rows.last().date;
    // Halving each date before adding keeps the sum from overflowing. Each half is cut, so start
    // 11 and end 20 give 5 + 10 = 15.
    m.middle = m.end / 2 + m.start / 2;
    m.period = (m.end - m.start) / 60;

    QVector<QPointF> points;
    points.reserve(rows.size());
    const bool corrected = unit == PositionUnit::Millimetres;
    for (const CycleSampleRow &r : rows)
        points.append(corrected ? QPointF(r.xc, r.yc) : QPointF(r.x, r.y));

    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    m.length = length;
    const qint64 seconds = m.end - m.start;
    if (seconds > 0)
        m.rate = length / (double(seconds) / 60.0);

    ConicCoefficients coefficients;
    const bool fitted = fitEllipse(points, coefficients);
    const EllipseParams e = fitted ? ellipseParams(coefficients) : EllipseParams{};
    // A conic whose quadratic part cannot be inverted has no centre: that is
    // a failed fit as well.
    if (!fitted || !std::isfinite(e.centreX) || !std::isfinite(e.centreY)) {
        m.fitFailed = true;
        m.shape = 1.0;
        m.angle = 0.0;
        m.direction = RotationDirection::Unknown;
        return m;
    }
    const double x0 = e.centreX, y0 = e.centreY;
    const double r1 = e.semiAxis1, r2 = e.semiAxis2, th = e.angle;
    // These are just the semi-axis lengths, |r1| and |r2|. The longer one is the major axis; when
    // it is the second, its direction is th less 90 degrees.
    const double l1 = std::hypot(r1 * std::cos(th), r1 * std::sin(th));
    const double l2 = std::hypot(-r2 * std::sin(th), r2 * std::cos(th));
    const double degrees = th * 180.0 / kPi;
    double major, minor, alpha;
    if (l2 > l1) {
        major = l2;
        minor = l1;
        alpha = degrees - 90.0;
    } else {
        major = l1;
        minor = l2;
        alpha = degrees;
    }
    m.shape = minor / major;

    // The angle is folded by multiples of 180 into [-90, 90]. For example, th of 30 degrees with
    // the first axis major gives 120, then 120 - 180 = -60.
    double angle = alpha + 90.0;
    if (angle < -90.0)
        angle += 180.0 * std::ceil(angle / -180.0);
    if (angle > 90.0)
        angle -= 180.0 * std::ceil(angle / 180.0);
    m.angle = angle;

    m.direction = rotationDirection(rotationSum(points, x0, y0), e);
    return m;
}

CycleMetrics cycleMetrics(const QVector<CycleSampleRow> &rows, int number)
{
    return cycleMetrics(rows, number, positionUnitOf(rows));
}
