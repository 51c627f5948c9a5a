#pragma once

// Shoot-tip paths with known truth for the tests and benchmarks of periods
// and proposed cycles: an ellipse turning at a known period (either way, or
// reversing once), with growth drift, noise and missing samples; and random
// walks of the same spread, which have no period. The numbers repeat for a
// seed on every platform (the generator and the normal transform are fixed
// here, not left to the library).

#include <QPair>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <random>

namespace trajectories {

constexpr double kPi = 3.141592653589793;

struct Path
{
    QVector<int> frames;
    QVector<double> minutes;
    QVector<double> x;
    QVector<double> y;
};

// Standard normal numbers by the Box-Muller transform.
class Normal
{
public:
    explicit Normal(std::uint64_t seed) : m_generator(seed) {}
    double uniform() { return (double(m_generator() >> 11) + 0.5) * 0x1.0p-53; }
    double operator()()
    {
        const double u1 = uniform(), u2 = uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937_64 m_generator;
};

struct Ellipse
{
    double period = 118;   // minutes
    double hours = 24;     // length of the recording
    double step = 2;       // minutes between frames
    double a = 30, b = 12; // semi-axes
    double tilt = 0.5;     // radians
    double driftX = 0.02;  // growth drift per minute
    double driftY = 0.05;
    double noise = 0.03;    // standard deviation, a share of the long semi-axis
    double missing = 0.2;   // share of frames without a sample
    bool clockwise = false; // y up
    double reverseAt = -1;  // minutes: the sense turns round here (none when negative)
    double firstGap = -1;   // minutes: samples from here to gapEnd are missing
    double gapEnd = -1;
    // The pace of the revolution wanders by up to this share either way
    // (0.25: from 75% to 125% of the mean pace), smoothly, over a few
    // periods; 0 keeps it steady.
    double wander = 0;
    std::uint64_t seed = 1;
};

// The phase of e's revolution, in revolutions, after `minutes` of turning:
// minutes / period with a steady pace; with a wandering one the pace is
// 1 + wander * (0.6 sin(2 pi t / T1 + a) + 0.4 sin(2 pi t / T2 + b)) times
// the mean, T1 = 5.3 and T2 = 2.7 periods, a and b drawn from the seed.
inline double phase(const Ellipse &e, double minutes)
{
    double turns = minutes / e.period;
    if (e.wander == 0)
        return turns;
    std::mt19937_64 g(e.seed * 7919 + 17);
    const double a = double(g() >> 11) * 0x1.0p-53 * 2 * kPi, b = double(g() >> 11) * 0x1.0p-53 * 2 * kPi;
    const double t1 = 5.3 * e.period, t2 = 2.7 * e.period;
    // The integral of the pace's wandering part.
    const auto integral = [&](double t) {
        return -0.6 * t1 / (2 * kPi) * std::cos(2 * kPi * t / t1 + a) -
               0.4 * t2 / (2 * kPi) * std::cos(2 * kPi * t / t2 + b);
    };
    return turns + e.wander * (integral(minutes) - integral(0)) / e.period;
}

// The minutes at which each whole revolution of e begins, from the first
// sample on, and the one after the last: revolution k runs from entry k to
// entry k + 1. For a steady sense (no reversal).
inline QVector<double> revolutionStarts(const Ellipse &e)
{
    QVector<double> starts;
    const double end = e.hours * 60;
    for (int k = 0;; ++k) {
        double lo = 0, hi = end;
        if (phase(e, hi) < k)
            break;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (phase(e, mid) < k ? lo : hi) = mid;
        }
        starts.append(hi);
    }
    return starts;
}

inline Path ellipse(const Ellipse &e)
{
    Path p;
    Normal normal(e.seed);
    const int frames = int(std::lround(e.hours * 60 / e.step));
    const double sense = e.clockwise ? -1 : 1;
    for (int f = 0; f < frames; ++f) {
        const double t = f * e.step;
        const bool dropped = normal.uniform() < e.missing;
        const double nx = normal(), ny = normal();
        if (dropped || (t >= e.firstGap && t < e.gapEnd))
            continue;
        // The phase runs forward, or back again after the reversal.
        const double turned = e.reverseAt >= 0 && t > e.reverseAt ? 2 * e.reverseAt - t : t;
        const double angle = sense * 2 * kPi * phase(e, turned);
        const double u = e.a * std::cos(angle), v = e.b * std::sin(angle);
        p.frames.append(f);
        p.minutes.append(t);
        p.x.append(u * std::cos(e.tilt) - v * std::sin(e.tilt) + e.driftX * t + e.noise * e.a * nx);
        p.y.append(u * std::sin(e.tilt) + v * std::cos(e.tilt) + e.driftY * t + e.noise * e.a * ny);
    }
    return p;
}

// How many of the true revolutions (starts as revolutionStarts gives them)
// one of the cycles (start and end minutes) matches within `share` of the
// revolution's length at both ends.
inline int matchedRevolutions(const QVector<double> &starts, const QVector<QPair<double, double>> &cycles,
                              double share)
{
    int matched = 0;
    for (qsizetype k = 0; k + 1 < starts.size(); ++k) {
        const double length = starts[k + 1] - starts[k];
        for (const auto &c : cycles)
            if (std::abs(c.first - starts[k]) <= share * length &&
                std::abs(c.second - starts[k + 1]) <= share * length) {
                ++matched;
                break;
            }
    }
    return matched;
}

// A random walk in x and y over the frames of `e` (same length, spacing and
// missing share), scaled to the spread of e's ellipse (the standard
// deviation of each coordinate of the ellipse), with e's drift.
inline Path randomWalk(const Ellipse &e)
{
    Normal normal(e.seed);
    const int frames = int(std::lround(e.hours * 60 / e.step));
    QVector<double> wx, wy;
    QVector<bool> kept;
    double x = 0, y = 0;
    for (int f = 0; f < frames; ++f) {
        x += normal();
        y += normal();
        wx.append(x);
        wy.append(y);
        kept.append(normal.uniform() >= e.missing);
    }
    const auto spread = [](const QVector<double> &v) {
        double m = 0, s = 0;
        for (double d : v)
            m += d;
        m /= double(v.size());
        for (double d : v)
            s += (d - m) * (d - m);
        return std::sqrt(s / double(v.size()));
    };
    const double target = std::sqrt((e.a * e.a + e.b * e.b) / 4);
    const double sx = target / spread(wx), sy = target / spread(wy);
    Path p;
    for (int f = 0; f < frames; ++f) {
        if (!kept[f])
            continue;
        const double t = f * e.step;
        p.frames.append(f);
        p.minutes.append(t);
        p.x.append(wx[f] * sx + e.driftX * t);
        p.y.append(wy[f] * sy + e.driftY * t);
    }
    return p;
}

} // namespace trajectories
