#include "geometry/turningpoints.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounding of running sums, relative to the values' magnitude.
constexpr double kFlatShare = 1e-9;
// The share of the values' span a step must exceed to set a direction.
constexpr double kSteadyShare = 1e-3;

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

MovingAverage movingAverage(std::span<const double> keys, std::span<const double> values, int radius,
                            int first, int end)
{
    MovingAverage m;
    const int r = std::max(1, radius);
    m.radius = r;
    const int n = int(std::min(keys.size(), values.size()));
    if (end <= first || first - r < 0 || end + r > n)
        return m;
    double sum = 0, keySum = 0;
    for (int q = first - r; q <= first + r - 1; ++q) {
        sum += values[size_t(q)];
        keySum += keys[size_t(q)];
    }
    const double width = 2 * r;
    m.firstPoint = first - 1;
    m.keys.reserve(size_t(end - first + 1));
    m.values.reserve(size_t(end - first + 1));
    m.keys.push_back(keySum / width);
    m.values.push_back(sum / width);
    for (int q = first; q < end; ++q) {
        sum = sum - values[size_t(q - r)] + values[size_t(q + r)];
        keySum = keySum - keys[size_t(q - r)] + keys[size_t(q + r)];
        m.keys.push_back(keySum / width);
        m.values.push_back(sum / width);
    }
    return m;
}

TurningTolerances TurningTolerances::forRange(double low, double high)
{
    TurningTolerances t;
    t.flat = kFlatShare * std::max({1.0, std::abs(low), std::abs(high)});
    t.steadySlope = kSteadyShare * (high - low > 0 ? high - low : 1.0);
    return t;
}

std::vector<TurningPoint> turningPoints(std::span<const double> keys, const MovingAverage &average,
                                        const TurningTolerances &tolerances)
{
    std::vector<TurningPoint> out;
    if (average.size() < 1)
        return out;
    const int r = average.radius;
    const int first = average.firstPoint + 1;
    const int end = average.firstPoint + average.size();
    const std::vector<double> &at = average.values;
    const std::vector<double> &atKey = average.keys;

    // The key where the average peaks (or dips) at point `top`: the middle of
    // a run of equal points, or the top of the parabola through the point
    // and its neighbours.
    const auto peakKey = [&](int top) {
        const int i = top - average.firstPoint;
        int from = i;
        while (from > 0 && std::abs(at[size_t(from - 1)] - at[size_t(i)]) <= tolerances.flat)
            --from;
        if (from < i || i == 0 || i + 1 >= average.size())
            return 0.5 * (atKey[size_t(from)] + atKey[size_t(i)]);
        return parabolaTop(atKey[size_t(i - 1)], at[size_t(i - 1)], atKey[size_t(i)], at[size_t(i)],
                           atKey[size_t(i + 1)], at[size_t(i + 1)]);
    };
    // The sample nearest to key k among rows [from, to].
    const auto nearestRow = [&](double k, int from, int to) {
        int best = from;
        for (int u = from + 1; u <= to; ++u)
            if (std::abs(keys[size_t(u)] - k) < std::abs(keys[size_t(best)] - k))
                best = u;
        return best;
    };

    enum class Last { None, Max, Min } last = Last::None;
    const auto record = [&](bool isMaximum, int row) {
        out.push_back(TurningPoint{row, isMaximum});
        last = isMaximum ? Last::Max : Last::Min;
    };
    double remembered = 0;
    for (int q = first; q < end; ++q) {
        const int i = q - average.firstPoint;
        const double slope = at[size_t(i)] - at[size_t(i - 1)];
        const bool turns = std::abs(slope) > tolerances.flat;
        if (q == first) {
            if (turns && slope < 0)
                record(true, q);
            else if (turns && slope > 0)
                record(false, q);
        } else if (turns && ((remembered > 0 && slope < 0 && last != Last::Max) ||
                             (remembered < 0 && slope > 0 && last != Last::Min))) {
            // Rows stay in ascending order, the closing record last.
            const int top = q - 1;
            const int from = std::max(top - r, out.empty() ? first : out.back().row);
            record(remembered > 0, nearestRow(peakKey(top), from, std::min(q + r, end - 1)));
        }
        if (std::abs(slope) > tolerances.steadySlope)
            remembered = slope;
    }
    out.push_back(TurningPoint{end - 1, last != Last::Max});
    return out;
}
