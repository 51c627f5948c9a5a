/*
 * Sums up one plant's cycles. Cycles flagged noSamples are skipped, and each metric of the other
 * cycles goes into its own list. Every list but the angles gets a plain mean, which stays empty
 * when its list is, so a metric missing from every cycle is unset, not zero.
 */
#include "geometry/plantsummary.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

std::optional<double> mean(const QVector<double> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / double(values.size());
}

} // namespace

std::optional<double> axialMeanDegrees(const QVector<double> &degrees)
{
    if (degrees.isEmpty())
        return std::nullopt;
    double c = 0, s = 0;
    for (double d : degrees) {
        // Doubling maps an axis and its reverse to one direction: 89.8 and -89.9 become 179.6 and
        // -179.8, almost the same point on the circle.
        const double doubled = 2 * d * kPi / 180;
        c += std::cos(doubled);
        s += std::sin(doubled);
    }
    // Axes spread evenly leave no resultant to take a direction from.
    if (std::hypot(c, s) < 1e-9 * double(degrees.size()))
        return std::nullopt;
    double angle = std::atan2(s, c) / 2 * 180 / kPi; // [-90, 90]
    // atan2 gives -180 when s is zero and c negative, so -90 comes out; shifting it to 90 keeps
    // the result in (-90, 90].
    if (angle <= -90)
        angle += 180;
    return angle;
}

CycleSummary summarizeCycles(const QVector<CycleMetrics> &cycles)
{
    CycleSummary s;
    s.cycles = int(cycles.size());
    QVector<double> periods, lengths, rates, shapes, angles;
    for (const CycleMetrics &m : cycles) {
        // A cycle without samples has no values to sum up.
        if (m.noSamples)
            continue;
        // Start and end are seconds, so a cycle from 0 to 90 adds 1.5 minutes.
        periods.append(double(m.end - m.start) / 60.0);
        lengths.append(m.length);
        if (m.rate)
            rates.append(*m.rate);
        if (!m.fitFailed) {
            shapes.append(m.shape);
            angles.append(m.angle);
        }
        if (m.direction == RotationDirection::CCW)
            ++s.ccw;
        else if (m.direction == RotationDirection::CW)
            ++s.cw;
    }
    s.periodMean = mean(periods);
    if (periods.size() >= 2) {
        double squares = 0;
        for (double p : periods)
            squares += (p - *s.periodMean) * (p - *s.periodMean);
        // Periods of 2 and 4 minutes have mean 3 and squares 2, giving sqrt(2 / 1), about 1.41.
        s.periodSd = std::sqrt(squares / double(periods.size() - 1));
    }
    s.lengthMean = mean(lengths);
    s.rateMean = mean(rates);
    s.shapeMean = mean(shapes);
    s.angleMean = axialMeanDegrees(angles);
    return s;
}
