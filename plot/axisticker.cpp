#include "plot/axisticker.h"

#include <algorithm>
#include <cmath>

namespace {

// Relative slack of the step comparisons, so that a minimum of exactly a
// clean step gives that step despite rounding.
constexpr double kStepSlack = 1e-9;
// Mantissas of the clean steps within one power of ten.
constexpr double kMantissas[] = {1.0, 2.0, 5.0};
// Minor intervals per step: a step of 2 is quartered, others are divided in five.
constexpr int kQuarters = 4;
constexpr int kFifths = 5;
// Most decimals a label is written with.
constexpr int kMaxDecimals = 12;

} // namespace

double AxisTicker::step(double minStep) const
{
    if (!(minStep > 0) || !std::isfinite(minStep))
        return std::max(1.0, m_floor);
    const double power = std::pow(10.0, std::floor(std::log10(minStep)));
    double step = 10 * power;
    for (double m : kMantissas) {
        if (m * power >= minStep * (1 - kStepSlack)) {
            step = m * power;
            break;
        }
    }
    return std::max(step, m_floor);
}

double AxisTicker::mantissa(double step)
{
    return step / std::pow(10.0, std::floor(std::log10(step) + kStepSlack));
}

int AxisTicker::subdivisions(double step)
{
    return std::abs(mantissa(step) - 2) < 1e-6 ? kQuarters : kFifths;
}

double AxisTicker::minorStep(double step) const
{
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    const double minor = step / subdivisions(step);
    if (m_floor > 0) {
        const double multiple = minor / m_floor;
        if (std::abs(multiple - std::round(multiple)) > kStepSlack * multiple)
            return 0;
    }
    return minor;
}

int AxisTicker::decimals(double step)
{
    if (!(step > 0) || step >= 1)
        return 0;
    return std::clamp(int(std::ceil(-std::log10(step) - kStepSlack)), 0, kMaxDecimals);
}

AxisTicker::Ticks AxisTicker::ticks(double from, double to, double minStep, double minMinorStep) const
{
    Ticks t;
    const double major = step(minStep);
    if (!(major > 0) || !((to - from) / major < kMaxTicks))
        return t;
    t.step = major;
    for (double j = std::ceil(from / major); j * major <= to; ++j)
        t.major.append(j * major);
    const double minor = minorStep(major);
    if (!(minor > 0) || minor < minMinorStep || !((to - from) / minor < kMaxTicks))
        return t;
    t.minorStep = minor;
    const int per = subdivisions(major);
    for (double j = std::ceil(from / minor); j * minor <= to; ++j)
        if (std::llround(j) % per != 0)
            t.minor.append(j * minor);
    return t;
}
