// Periods and proposed cycles on generated paths with known truth: how near
// the period comes, how often random walks claim one, whether proposals get
// each revolution and its sense, and the time for a plant of 100,000 samples.
#include "geometry/cycleproposals.h"
#include "geometry/periodogram.h"
#include "timing.h"
#include "trajectories.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Processor time the process has used so far, in seconds. Only the difference between two readings
// means anything, as in speed().
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

void accuracy()
{
    // worstFap keeps the highest false-alarm probability over all 40 periodograms, that is, the
    // weakest of the detections.
    double worst = 0, sum = 0, worstFap = 0;
    int runs = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        trajectories::Ellipse e;
        e.seed = seed;
        const trajectories::Path p = trajectories::ellipse(e);
        // Each coordinate is analysed on its own, x and then y, so 20 seeds give 40 results.
        for (const bool y : {false, true}) {
            const periods::Result r = periods::periodogram(p.minutes, y ? p.y : p.x);
            // Relative error in percent: a peak at 119.18 min against a true 118 gives 1.18 / 118
            // * 100 = 1%.
            const double error = std::abs(r.peakPeriod - e.period) / e.period * 100;
            worst = std::max(worst, error);
            worstFap = std::max(worstFap, r.falseAlarm);
            sum += error;
            ++runs;
        }
    }
    // The figures in this text are fixed and not read from e, so they do not follow a change to
    // the Ellipse defaults.
    std::printf("ellipse, period 118 min, 24 h of 2-min samples, 20%% missing, noise 3%%, drift (20 seeds, x "
                "and y):\n"
                "  period error mean %.3f%%, max %.3f%%; highest false-alarm probability %.3g\n",
                sum / runs, worst, worstFap);
}

// The walks carry no period, so every claim is a false alarm. noise scales with e.a: at 0.03, each
// coordinate gets 0.03 * e.a times a normal() draw.
void randomWalks(double noise)
{
    int claims = 0, runs = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        trajectories::Ellipse e;
        e.seed = seed;
        trajectories::Path p = trajectories::randomWalk(e);
        // Seeded from the walk's seed plus 1000, so each of the 200 walks gets noise of its own.
        trajectories::Normal normal(seed + 1000);
        for (qsizetype i = 0; i < p.x.size(); ++i) {
            p.x[i] += noise * e.a * normal();
            p.y[i] += noise * e.a * normal();
        }
        for (const bool y : {false, true}) {
            const periods::Result r = periods::periodogram(p.minutes, y ? p.y : p.x);
            claims += periods::claimsPeriod(r) ? 1 : 0;
            ++runs;
        }
    }
    // The label says 3% for any nonzero noise. main passes only 0 and 0.03.
    std::printf("random walks of the same spread%s (200 seeds, x and y): %d of %d claim a period at 0.05 "
                "(%.1f%%)\n",
                noise > 0 ? " with 3% noise" : "", claims, runs, 100.0 * claims / runs);
}

// AR(1) red noise (time constants 10-120 min, steps of 1-5 min, 20% of
// samples missing and a gap, 1-3 days) on a growth trend: the very model the
// false-alarm probability assumes, so claims at 0.05 should be about 5%.
void redNoise()
{
    // Both levels are counted from the same periodograms, so every claim at 0.01 is also a claim
    // at 0.05.
    int claims05 = 0, claims01 = 0, runs = 0;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        trajectories::Normal normal(seed * 31 + 7);
        const double tau = 10 + 110 * normal.uniform();
        // A whole number of minutes from 1 to 5: uniform() at 0.63 gives 1 + floor(3.15) = 4.
        const double step = 1 + std::floor(5 * normal.uniform());
        const double days = 1 + 2 * normal.uniform();
        // The gap may start anywhere in the series. If it starts within 90 min of the end, it is
        // cut short.
        const double gapAt = days * 1440 * normal.uniform();
        QVector<double> t, x, y;
        // The start has unit variance, and the update below keeps it there, since rho² · 1 + (1 −
        // rho²) = 1.
        double ax = normal(), ay = normal();
        // The minute of the last kept sample. rho is taken over the time since it, so dropped
        // samples still let the process run.
        double last = 0;
        for (double m = 0; m < days * 1440; m += step) {
            // For example, with tau 60 and 4 min since the last kept sample, rho = exp(−4/60) =
            // 0.935 and innovation = sqrt(1 − 0.875) = 0.353.
            const double rho = std::exp(-(m - last) / tau), innovation = std::sqrt(1 - rho * rho);
            // Drawn on every step, kept or not, so each step uses the same three draws whichever
            // samples were dropped earlier.
            const double nx = normal(), ny = normal();
            // About one sample in five is dropped at random, and every sample in the 90 minutes
            // from gapAt is dropped.
            const bool kept = normal.uniform() >= 0.2 && (m < gapAt || m >= gapAt + 90);
            if (!kept)
                continue;
            // The process advanced over the missing samples at once.
            ax = rho * ax + innovation * nx;
            ay = rho * ay + innovation * ny;
            last = m;
            t.append(m);
            // The trends are small beside the unit-variance noise. Over 3 days (4320 min), x rises
            // 4.32 and y falls 8.64.
            x.append(ax + 0.001 * m);
            y.append(ay - 0.002 * m);
        }
        for (const QVector<double> *v : {&x, &y}) {
            const periods::Result r = periods::periodogram(t, *v);
            // A result that is not ok() counts as no claim at either level.
            claims05 += r.ok() && r.falseAlarm <= 0.05;
            claims01 += r.ok() && r.falseAlarm <= 0.01;
            ++runs;
        }
    }
    std::printf("AR(1) red noise, time constants 10-120 min, 1-5 min steps, 20%% missing, a gap, 1-3 days "
                "(200 seeds, x and y): %d of %d claim a period at 0.05 (%.1f%%), %d at 0.01 (%.1f%%)\n",
                claims05, runs, 100.0 * claims05 / runs, claims01, 100.0 * claims01 / runs);
}

void reversals()
{
    int cycles = 0, wrongSense = 0, turns = 0, runs = 0;
    double worst = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        trajectories::Ellipse e;
        e.seed = seed;
        // The turn falls from 693 min (seed 1) to 750 min (seed 20), around the 12 h named in the
        // message.
        e.reverseAt = 690 + 3.0 * double(seed); // where the turn falls within a revolution varies
        const trajectories::Path p = trajectories::ellipse(e);
        const proposals::Result r = proposals::proposeCycles({p.frames, p.minutes, p.x, p.y}, {e.period, 1});
        ++runs;
        for (qsizetype i = 0; i < r.cycles.size(); ++i) {
            const proposals::Cycle &c = r.cycles[i];
            if (c.direction == RotationDirection::Unknown) {
                // A cycle of unknown sense is counted as a turn only when another cycle follows
                // it. One at the end of the list is not counted.
                turns += i + 1 < r.cycles.size() ? 1 : 0;
                continue;
            }
            ++cycles;
            // The expected sense is judged by where the cycle ends: at or before reverseAt it
            // should be CCW, and after it CW.
            const bool before = p.minutes[c.endSample] <= e.reverseAt;
            wrongSense += c.direction != (before ? RotationDirection::CCW : RotationDirection::CW);
            // Length from the start sample's minute to the end sample's, compared with the period
            // in percent.
            const double length = p.minutes[c.endSample] - p.minutes[c.startSample];
            worst = std::max(worst, std::abs(length - e.period) / e.period * 100);
        }
    }
    std::printf("12 h counter-clockwise then clockwise (20 seeds): %d revolutions, %d in the wrong sense, "
                "%d turns marked ? (one per run: %d), longest deviation from the period %.1f%%\n",
                cycles, wrongSense, turns, runs, worst);
}

// The minutes each cycle starts and ends at.
QVector<QPair<double, double>> cycleMinutes(const trajectories::Path &p, const proposals::Result &r)
{
    QVector<QPair<double, double>> cycles;
    for (const proposals::Cycle &c : r.cycles)
        cycles.append({p.minutes[c.startSample], p.minutes[c.endSample]});
    return cycles;
}

void wanderingPace()
{
    int revolutions = 0, matched = 0, wrongSense = 0, proposed = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        trajectories::Ellipse e;
        e.seed = seed;
        e.wander = 0.25;
        e.hours = 36;
        // Even seeds turn clockwise and odd seeds counter-clockwise.
        e.clockwise = seed % 2 == 0;
        // The gap opens between 607 min (seed 1) and 880 min (seed 40). At 40 min it is 40 / 118,
        // about a third of the period named in the message.
        e.firstGap = 600 + 7.0 * double(seed); // a gap of a third of a period
        e.gapEnd = e.firstGap + 40;
        const trajectories::Path p = trajectories::ellipse(e);
        const QVector<double> starts = trajectories::revolutionStarts(e);
        const proposals::Result r = proposals::proposeCycles({p.frames, p.minutes, p.x, p.y}, {e.period, 1});
        // n true starts bound n − 1 revolutions.
        revolutions += int(starts.size()) - 1;
        matched += trajectories::matchedRevolutions(starts, cycleMinutes(p, r), 0.1);
        for (const proposals::Cycle &c : r.cycles) {
            // Cycles marked Unknown count neither as proposed nor as wrong.
            proposed += c.direction != RotationDirection::Unknown;
            wrongSense += c.direction != RotationDirection::Unknown &&
                          c.direction != (e.clockwise ? RotationDirection::CW : RotationDirection::CCW);
        }
    }
    std::printf("pace wandering by 25%%, period 118 min, 36 h of 2-min samples, 20%% missing, a 40-min gap, "
                "noise 3%% (40 seeds): %d of %d true revolutions matched within 10%% at both ends (%.1f%%); "
                "%d revolutions proposed, %d in the wrong sense\n",
                matched, revolutions, 100.0 * matched / revolutions, proposed, wrongSense);
}

void steadyDrift()
{
    double worst = 0;
    int cycles = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        trajectories::Ellipse e;
        e.seed = seed;
        // This simplifies to e.period hours. With a period of 118 min, that is 118 h = 7080 min =
        // 60 × 118 min.
        e.hours = 60 * e.period / 60; // 60 revolutions
        const trajectories::Path p = trajectories::ellipse(e);
        const proposals::Result r = proposals::proposeCycles({p.frames, p.minutes, p.x, p.y}, {e.period, 1});
        // Every boundary against the nearest true one (multiples of the period).
        for (const proposals::Cycle &c : r.cycles) {
            const double start = p.minutes[c.startSample];
            // Offset from the nearest multiple of the period. A start at 1190 min with a period of
            // 118 gives round(10.08) = 10, an offset of 10 min, which is 8.5%.
            const double off = start - e.period * std::round(start / e.period);
            worst = std::max(worst, std::abs(off) / e.period * 100);
            ++cycles;
        }
    }
    std::printf(
        "steady pace, 60 revolutions of 118 min (10 seeds, %d cycles): every boundary within %.1f%% of "
        "a period of the truth\n",
        cycles, worst);
}

void speed()
{
    trajectories::Ellipse e;
    // 70 × 24 h at one sample a minute with none missing makes 100,800 minutes.
    e.hours = 70 * 24;
    e.step = 1;
    e.missing = 0;
    e.period = 95;
    const trajectories::Path p = trajectories::ellipse(e);
    std::printf("a plant of %lld samples (70 days at one a minute), periods 20 min to 12 h:\n",
                static_cast<long long>(p.frames.size()));
    // Three rounds, so a slow first round shows against the later ones.
    for (int round = 0; round < 3; ++round) {
        periods::Result x, y;
        // Processor time is read around the same work as the wall clock. It exceeds the wall time
        // when that work runs on several threads.
        const double cpu = cpuSeconds();
        const double wall = bench::timeIt([&] {
            x = periods::periodogram(p.minutes, p.x);
            y = periods::periodogram(p.minutes, p.y);
        });
        const double cpuPeriods = cpuSeconds() - cpu;
        periods::Options quick;
        // With no surrogates, no red-noise series are generated. The message takes the usual count
        // from a default Options.
        quick.surrogates = 0;
        const double wallQuick = bench::timeIt([&] { periods::periodogram(p.minutes, p.x, quick); });
        proposals::Result r;
        const double cpu2 = cpuSeconds();
        const double wallProposals = bench::timeIt([&] {
            // Proposals use the period found in x, as an analysis would after running the
            // periodogram.
            r = proposals::proposeCycles({p.frames, p.minutes, p.x, p.y}, {x.peakPeriod, 1});
        });
        const double cpuProposals = cpuSeconds() - cpu2;
        std::printf(
            "  periods of x and y with false-alarm probabilities (%d grid periods, %d red-noise series "
            "each): %.3f s wall, %.3f s processor; one periodogram without them %.3f s; "
            "proposals %.3f s wall, %.3f s processor (%d revolutions); x %.2f min, y %.2f min\n",
            int(x.periods.size()), periods::Options{}.surrogates, wall, cpuPeriods, wallQuick, wallProposals,
            cpuProposals, r.revolutions(), x.peakPeriod, y.peakPeriod);
    }
}

} // namespace

// Each benchmark prints its own lines; they run in this order.
int main()
{
    accuracy();
    randomWalks(0);
    randomWalks(0.03);
    redNoise();
    reversals();
    wanderingPace();
    steadyDrift();
    speed();
    return 0;
}
