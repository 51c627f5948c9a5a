#include "geometry/cycleproposals.h"

#include "geometry/periodogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace proposals {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2 * kPi;
// How far the tip must turn back from the furthest it went one way for a
// reversal: a quarter of a revolution, well above the jitter of clicked
// positions.
constexpr double kReverse = kTwoPi / 4;
// The share of a revolution by which a revolution cut short by a reversal
// or by the end of the recording may lack and still count as whole.
constexpr double kNearlyWhole = 0.02;
// The share of a revolution past a boundary within which a reversal is the
// boundary itself (the angle near a reversal is measured less well).
constexpr double kJustBegun = 0.06;
// Where the centres of two samples in a row lie further apart than this
// share of the size of their ellipses, the centre moved at once.
constexpr double kJump = 0.7;
// The angle is smoothed over this share of the period either side.
constexpr double kSmooth = 0.125;
// A gap between samples longer than this share of the period loses count of
// the revolutions.
constexpr double kGap = 0.5;
// A window of the centre fit may lack samples over at most this share of
// the period, inside or at either end.
constexpr double kWindowHole = 0.25;
// The windows of the centre fit around a sample start this many times per
// period apart.
constexpr int kWindowSteps = 8;
// The periods of the centre fits, as shares of the period given: the pace
// of a real tip wanders.
constexpr double kPeriodScales[] = {0.8, 0.9, 1.0, 1.1, 1.25};
constexpr size_t kBaseScale = 2;
// A fit at another period wins only when it leaves this many times less.
constexpr double kOtherScale = 1.3;
// The neighbourhood of a sample, in periods either side, that the fit giving
// its centre must explain.
constexpr double kNear = 0.125;

// The least-squares fit of centre + drift + sinusoid of the period,
//   u = c + d (tau - m) + a cos(2 pi tau) + b sin(2 pi tau)   (tau = t / period)
// and the same for v, over any run of samples, from running sums.
class LocalFits
{
public:
    struct Fit
    {
        double cu = 0, du = 0, cv = 0, dv = 0; // centre and drift at the mean time m
        double m = 0;
        // The sinusoid's cosine and sine amplitudes in u and in v: the
        // ellipse the tip runs around; zero when only the mean was taken.
        double uc = 0, us = 0, vc = 0, vs = 0;
        double residual = 0; // the mean square the fits leave
        int samples = 0;
        double period = 1; // minutes: the period of the sinusoid

        // The size of the ellipse: the geometric mean of its semi-axes.
        double radius() const
        {
            const double p = uc * uc + us * us, q = uc * vc + us * vs, r = vc * vc + vs * vs;
            return std::sqrt(std::sqrt(std::max(0.0, p * r - q * q)));
        }

        // The centre at a time in minutes.
        double centreU(double minutes) const { return cu + du * (minutes / period - m); }
        double centreV(double minutes) const { return cv + dv * (minutes / period - m); }
    };

    // Fits with a sinusoid of the given period in minutes, to the positions
    // (u, v) at the times t in minutes.
    LocalFits(const std::vector<double> &minutes, double period, const QVector<double> &u,
              const QVector<double> &v)
        : m_period(period), m_prefix(minutes.size() + 1)
    {
        m_prefix[0].fill(0);
        for (size_t i = 0; i < minutes.size(); ++i) {
            const double t = minutes[i] / period;
            const double c = std::cos(kTwoPi * t), s = std::sin(kTwoPi * t);
            const double ui = u[qsizetype(i)], vi = v[qsizetype(i)];
            const Row row{1,
                          t,
                          t * t,
                          c,
                          s,
                          c * c,
                          c * s,
                          s * s,
                          t * c,
                          t * s,
                          ui,
                          ui * t,
                          ui * c,
                          ui * s,
                          vi,
                          vi * t,
                          vi * c,
                          vi * s,
                          ui * ui + vi * vi};
            for (size_t k = 0; k < row.size(); ++k)
                m_prefix[i + 1][k] = m_prefix[i][k] + row[k];
        }
    }

    // The fits over samples [from, to); false without samples.
    bool fit(size_t from, size_t to, Fit &f) const
    {
        if (to <= from)
            return false;
        Row w;
        for (size_t k = 0; k < w.size(); ++k)
            w[k] = m_prefix[to][k] - m_prefix[from][k];
        enum { N, T, TT, C, S, CC, CS, SS, TC, TS, U, UT, UC, US, V, VT, VC, VS, QQ };
        f = Fit{};
        f.period = m_period;
        const double n = w[N];
        f.samples = int(std::lround(n));
        f.m = w[T] / n;
        // Sums about the mean time, so that the drift is not lost to the
        // size of the times.
        const double stt = w[TT] - n * f.m * f.m;
        const double stc = w[TC] - f.m * w[C], sts = w[TS] - f.m * w[S];
        const double sut = w[UT] - f.m * w[U], svt = w[VT] - f.m * w[V];
        double a[4][4] = {
            {n, 0, w[C], w[S]}, {0, stt, stc, sts}, {w[C], stc, w[CC], w[CS]}, {w[S], sts, w[CS], w[SS]}};
        double b[4][2] = {{w[U], w[V]}, {sut, svt}, {w[UC], w[VC]}, {w[US], w[VS]}};
        const double rhs[4][2] = {
            {b[0][0], b[0][1]}, {b[1][0], b[1][1]}, {b[2][0], b[2][1]}, {b[3][0], b[3][1]}};
        if (n < 6 || !solve(a, b)) {
            // Too few samples, or all at one phase: their mean.
            f.cu = w[U] / n;
            f.cv = w[V] / n;
            f.residual = std::max(0.0, w[QQ] / n - f.cu * f.cu - f.cv * f.cv);
            return true;
        }
        f.cu = b[0][0], f.du = b[1][0], f.uc = b[2][0], f.us = b[3][0];
        f.cv = b[0][1], f.dv = b[1][1], f.vc = b[2][1], f.vs = b[3][1];
        double explained = 0;
        for (int r = 0; r < 4; ++r)
            explained += b[r][0] * rhs[r][0] + b[r][1] * rhs[r][1];
        f.residual = std::max(0.0, (w[QQ] - explained) / n);
        return true;
    }

    double period() const { return m_period; }

    // The mean square the fit f leaves over samples [from, to) (any run,
    // not only the one it was fitted to); 0 without samples.
    double residualOver(size_t from, size_t to, const Fit &f) const
    {
        if (to <= from)
            return 0;
        Row w;
        for (size_t k = 0; k < w.size(); ++k)
            w[k] = m_prefix[to][k] - m_prefix[from][k];
        enum { N, T, TT, C, S, CC, CS, SS, TC, TS, U, UT, UC, US, V, VT, VC, VS, QQ };
        const double m = f.m;
        // The basis (1, tau - m, cos, sin): its sums of products, and its
        // sums with u and with v.
        const double x1 = w[T] - m * w[N], x11 = w[TT] - 2 * m * w[T] + m * m * w[N];
        const double xc = w[TC] - m * w[C], xs = w[TS] - m * w[S];
        const double g[4][4] = {
            {w[N], x1, w[C], w[S]}, {x1, x11, xc, xs}, {w[C], xc, w[CC], w[CS]}, {w[S], xs, w[CS], w[SS]}};
        const double bu[4] = {f.cu, f.du, f.uc, f.us}, bv[4] = {f.cv, f.dv, f.vc, f.vs};
        const double su[4] = {w[U], w[UT] - m * w[U], w[UC], w[US]};
        const double sv[4] = {w[V], w[VT] - m * w[V], w[VC], w[VS]};
        double total = w[QQ];
        for (int r = 0; r < 4; ++r) {
            total -= 2 * (bu[r] * su[r] + bv[r] * sv[r]);
            for (int c = 0; c < 4; ++c)
                total += g[r][c] * (bu[r] * bu[c] + bv[r] * bv[c]);
        }
        return std::max(0.0, total / w[N]);
    }

private:
    // Gaussian elimination with partial pivoting; the solutions replace b.
    static bool solve(double a[4][4], double b[4][2])
    {
        double scale = 0;
        for (int r = 0; r < 4; ++r)
            scale = std::max(scale, std::abs(a[r][r]));
        for (int col = 0; col < 4; ++col) {
            int pivot = col;
            for (int r = col + 1; r < 4; ++r)
                if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                    pivot = r;
            if (!(std::abs(a[pivot][col]) > 1e-10 * scale))
                return false;
            std::swap(a[col], a[pivot]);
            std::swap(b[col], b[pivot]);
            for (int r = col + 1; r < 4; ++r) {
                const double f = a[r][col] / a[col][col];
                for (int k = col; k < 4; ++k)
                    a[r][k] -= f * a[col][k];
                b[r][0] -= f * b[col][0];
                b[r][1] -= f * b[col][1];
            }
        }
        for (int col = 3; col >= 0; --col)
            for (int k = 0; k < 2; ++k) {
                double sum = b[col][k];
                for (int j = col + 1; j < 4; ++j)
                    sum -= a[col][j] * b[j][k];
                b[col][k] = sum / a[col][col];
            }
        return true;
    }

    using Row = std::array<double, 19>;
    double m_period;
    std::vector<Row> m_prefix;
};

double wrap(double a)
{
    while (a > kPi)
        a -= kTwoPi;
    while (a <= -kPi)
        a += kTwoPi;
    return a;
}

// The first sample at or after time `at` (t ascending).
size_t firstAtOrAfter(const std::vector<double> &t, double at)
{
    return size_t(std::lower_bound(t.begin(), t.end(), at) - t.begin());
}

// The first sample after time `at`.
size_t firstAfter(const std::vector<double> &t, double at)
{
    return size_t(std::upper_bound(t.begin(), t.end(), at) - t.begin());
}

// The unwrapped angle over samples [first, last] of one run of one sense,
// each the value at its time of the straight line fitted to the angles of
// the run within kSmooth periods either side: the jitter of single
// positions averaged out, so that a boundary does not move with the noise
// of the one sample it falls on, and a reversal's peak not flattened.
// Writes smooth[first..last].
void smoothRun(const std::vector<double> &t, const std::vector<double> &raw, size_t first, size_t last,
               double period, std::vector<double> &smooth)
{
    // Running sums of 1, t, t^2, a and t a from the stretch's first sample.
    const size_t count = last - first + 1;
    std::vector<std::array<double, 5>> sums(count + 1);
    sums[0].fill(0);
    for (size_t k = 0; k < count; ++k) {
        const double x = t[first + k] - t[first], a = raw[first + k];
        sums[k + 1] = {sums[k][0] + 1, sums[k][1] + x, sums[k][2] + x * x, sums[k][3] + a,
                       sums[k][4] + x * a};
    }
    size_t lo = first, hi = first;
    for (size_t i = first; i <= last; ++i) {
        while (t[lo] < t[i] - kSmooth * period)
            ++lo;
        while (hi + 1 <= last && t[hi + 1] <= t[i] + kSmooth * period)
            ++hi;
        const auto &a = sums[lo - first], &b = sums[hi + 1 - first];
        const double m = b[0] - a[0];
        const double x = t[i] - t[first];
        // Sums about the sample's own time.
        const double sx = (b[1] - a[1]) - m * x;
        const double sxx = (b[2] - a[2]) - 2 * x * (b[1] - a[1]) + m * x * x;
        const double sa = b[3] - a[3];
        const double sxa = (b[4] - a[4]) - x * sa;
        const double det = m * sxx - sx * sx;
        smooth[i] = m >= 3 && det > 1e-12 * m * sxx ? (sxx * sa - sx * sxa) / det : raw[i];
    }
}

// One cycle cut from the angle: the sample it ends on and its sense.
struct Turn
{
    size_t end = 0;
    RotationDirection direction = RotationDirection::Unknown;
};

// A stretch of samples over which the angle keeps one sense: +1
// counter-clockwise, -1 clockwise, 0 when it never turns far enough to tell.
struct Run
{
    size_t from = 0, to = 0; // first and last sample
    int sense = 0;
};

// The runs of one sense in the unwrapped angle over samples [first, last]:
// the sense reverses at a sample where the angle reached its furthest one
// way and then went back by at least kReverse (a zigzag with hysteresis,
// so that the jitter of clicked positions makes no reversal).
std::vector<Run> runsOfSense(const std::vector<double> &theta, size_t first, size_t last)
{
    std::vector<Run> runs;
    Run run{first, first, 0};
    size_t extreme = first; // the furthest sample in the run's sense so far
    for (size_t i = first + 1; i <= last; ++i) {
        if (run.sense == 0) {
            if (std::abs(theta[i] - theta[run.from]) >= kReverse) {
                run.sense = theta[i] > theta[run.from] ? 1 : -1;
                extreme = i;
            }
            continue;
        }
        if (run.sense * (theta[i] - theta[extreme]) > 0)
            extreme = i;
        else if (run.sense * (theta[extreme] - theta[i]) >= kReverse) {
            run.to = extreme;
            runs.push_back(run);
            run = Run{extreme, extreme, -run.sense};
            // The sample furthest in the new sense since the reversal.
            extreme = extreme + 1;
            for (size_t j = extreme; j <= i; ++j)
                if (run.sense * (theta[j] - theta[extreme]) > 0)
                    extreme = j;
        }
    }
    run.to = last;
    runs.push_back(run);
    return runs;
}

// The cycles of the samples from the turns of the tip around its moving
// centre from each sample to the next (step[i] from sample i - 1 to i),
// contiguous from sample 0 to the last.
//
// Every boundary lies at one angle, that of the first sample, plus whole
// revolutions: a cycle ends where the tip has come round to the angle its
// cycle began at, counted from where the stretch began, not from the
// sample that ended the cycle before, so that the boundaries follow the
// tip's own pace and do not drift. At a reversal the revolution under way
// and the turn back to the boundary angle are one cycle without a sense;
// a reversal within kNearlyWhole of a revolution before the boundary angle
// or kJustBegun after it is the boundary itself (the angle from there on is
// counted from it). A gap
// longer than kGap periods ends the count: the stretch over it is a cycle
// without a sense, and the count starts again after it. The part of a
// revolution the recording ends in has no sense, unless it lacks less than
// kNearlyWhole of a revolution; less than kJustBegun of one joins the last
// revolution.
std::vector<Turn> cutRevolutions(const std::vector<double> &t, const std::vector<double> &step, double period)
{
    const size_t n = t.size();
    std::vector<Turn> turns;
    size_t last = 0; // the sample the current cycle began on
    const auto cut = [&](size_t at, RotationDirection direction) {
        if (at > last) {
            turns.push_back({at, direction});
            last = at;
        }
    };
    const auto senseOf = [](int s) { return s > 0 ? RotationDirection::CCW : RotationDirection::CW; };
    size_t chainStart = 0;
    while (chainStart < n) {
        // The stretch up to the next gap.
        size_t chainEnd = chainStart;
        while (chainEnd + 1 < n && t[chainEnd + 1] - t[chainEnd] <= kGap * period)
            ++chainEnd;
        // The cycle under way before the gap ends after it, without a sense.
        if (chainStart > 0)
            cut(chainStart, RotationDirection::Unknown);
        std::vector<double> raw(n, 0.0);
        for (size_t i = chainStart + 1; i <= chainEnd; ++i)
            raw[i] = raw[i - 1] + step[i];
        std::vector<double> theta(n, 0.0);

        double anchor = 0; // the angle of the boundary the count is from
        bool anchored = false;
        bool turning = false; // a reversal since the boundary: the turn's cycle
        int sense = 0;        // of the last run
        const std::vector<Run> runs = runsOfSense(raw, chainStart, chainEnd);
        for (size_t r = 0; r < runs.size(); ++r) {
            const Run &run = runs[r];
            // The run's own smoothing (a shared end sample takes the value
            // of the run being counted).
            smoothRun(t, raw, run.from, run.to, period, theta);
            if (!anchored) {
                anchor = theta[chainStart];
                anchored = true;
            }
            if (run.sense == 0)
                continue;
            sense = run.sense;
            const double s = run.sense;
            // Of samples i - 1 and i around where the angle passes
            // `target`, the nearer, but never the sample the cycle began on.
            const auto nearer = [&](size_t i, double target) {
                return i - 1 > last && std::abs(theta[i - 1] - target) < std::abs(theta[i] - target) ? i - 1
                                                                                                     : i;
            };
            size_t i = run.from + 1;
            if (turning) {
                // The turn ends where the tip comes to a boundary angle in
                // this run's sense.
                for (; i <= run.to; ++i) {
                    const double before = std::floor(s * (theta[i - 1] - anchor) / kTwoPi);
                    const double now = std::floor(s * (theta[i] - anchor) / kTwoPi);
                    if (now > before) {
                        anchor += s * kTwoPi * now;
                        cut(nearer(i, anchor), RotationDirection::Unknown);
                        turning = false;
                        ++i;
                        break;
                    }
                }
                if (turning)
                    continue;
            }
            // Whole revolutions in this run's sense.
            for (; i <= run.to; ++i)
                if (s * (theta[i] - anchor) >= kTwoPi) {
                    anchor += s * kTwoPi;
                    cut(nearer(i, anchor), senseOf(run.sense));
                }
            if (r + 1 == runs.size())
                break;
            // A reversal follows.
            const double remainder = s * (theta[run.to] - anchor) / kTwoPi;
            if (remainder >= 1 - kNearlyWhole) {
                cut(run.to, senseOf(run.sense));
                anchor = theta[run.to];
            } else if (remainder <= kJustBegun && !turns.empty() && turns.back().end > chainStart &&
                       turns.back().direction == senseOf(run.sense)) {
                // The revolution just counted ends at the reversal.
                turns.back().end = run.to;
                last = run.to;
                anchor = theta[run.to];
            } else {
                turning = true;
            }
        }
        // The part of a revolution the stretch ends in: a revolution when
        // it lacks little, part of the last one when it has barely begun.
        const double remainder = sense * (theta[chainEnd] - anchor) / kTwoPi;
        const bool nearlyWhole = !turning && sense != 0 && remainder >= 1 - kNearlyWhole;
        const bool justBegun = !turning && sense != 0 && remainder <= kJustBegun && !turns.empty() &&
                               turns.back().end > chainStart && turns.back().direction == senseOf(sense);
        if (justBegun) {
            turns.back().end = chainEnd;
            last = chainEnd;
        } else if (chainEnd + 1 == n || nearlyWhole) {
            cut(chainEnd, nearlyWhole ? senseOf(sense) : RotationDirection::Unknown);
        }
        chainStart = chainEnd + 1;
    }
    return turns;
}

} // namespace

int Result::revolutions() const
{
    return int(std::count_if(cycles.cbegin(), cycles.cend(),
                             [](const Cycle &c) { return c.direction != RotationDirection::Unknown; }));
}

Result proposeCycles(const Track &track, const Options &options)
{
    Result result;
    const qsizetype n = track.frames.size();
    if (track.minutes.size() != n || track.x.size() != n || track.y.size() != n) {
        result.failure = Failure::BadTrack;
        result.reason = QStringLiteral("the track's columns differ in length");
        return result;
    }
    if (!(options.period > 0) || !std::isfinite(options.period)) {
        result.failure = Failure::NoPeriod;
        result.reason = QStringLiteral("no period to go by");
        return result;
    }
    if (n < periods::minimumSamples()) {
        result.failure = Failure::TooFewSamples;
        result.reason = QStringLiteral("%1 samples, fewer than %2").arg(n).arg(periods::minimumSamples());
        return result;
    }
    for (qsizetype i = 1; i < n; ++i)
        if (track.minutes[i] < track.minutes[i - 1]) {
            result.failure = Failure::DatesOutOfOrder;
            result.reason = QStringLiteral("the date of frame %1 is earlier than that of frame %2")
                                .arg(track.frames[i])
                                .arg(track.frames[i - 1]);
            return result;
        }
    const double period = options.period;
    std::vector<double> t(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        t[size_t(i)] = track.minutes[i] - track.minutes[0];
    }
    const double span = t.back();
    if (!(span > 0)) {
        result.failure = Failure::SameDates;
        result.reason = QStringLiteral("every sample has the same date");
        return result;
    }
    if (span < period) {
        result.failure = Failure::TooShort;
        result.reason = QStringLiteral("the samples span %1 min, less than one period of %2 min")
                            .arg(span, 0, 'f', 1)
                            .arg(period, 0, 'f', 1);
        return result;
    }

    // Positions less the growth trend.
    const QVector<double> u = periods::detrend(track.minutes, track.x, options.trendDegree);
    const QVector<double> v = periods::detrend(track.minutes, track.y, options.trendDegree);
    if (u.isEmpty() || v.isEmpty()) {
        result.failure = Failure::NoTrend;
        result.reason = QStringLiteral("the trend cannot be removed");
        return result;
    }
    double moved = 0, size = 0;
    for (qsizetype i = 0; i < n; ++i) {
        moved += u[i] * u[i] + v[i] * v[i];
        size += track.x[i] * track.x[i] + track.y[i] * track.y[i];
    }
    if (!(moved > 1e-20 * size)) {
        result.failure = Failure::NoMovement;
        result.reason = QStringLiteral("the tip does not move once the trend is removed");
        return result;
    }

    // Steps longer than a window may lack, counted so far.
    std::vector<int> holes(static_cast<size_t>(n), 0);
    for (size_t i = 1; i < size_t(n); ++i)
        holes[i] = holes[i - 1] + (t[i] - t[i - 1] > kWindowHole * period ? 1 : 0);
    // Fits at the period and at periods around it, so that the centre
    // follows a tip whose pace wanders or whose period is not quite the
    // periodogram's.
    std::vector<LocalFits> fitsAt;
    for (const double scale : kPeriodScales)
        fitsAt.emplace_back(t, period * scale, u, v);
    std::vector<LocalFits::Fit> chosen(static_cast<size_t>(n));
    for (size_t i = 0; i < size_t(n); ++i) {
        // Windows of one period that hold the sample, starting every
        // kWindowSteps-th of a period from one period before it to the
        // sample itself (moved inwards at the ends of the recording so that
        // each spans a whole period); of those the samples cover, the one
        // whose fit leaves least over the window and over the samples
        // within kNear periods before or after this one wins, so that a window across a
        // reversal of direction or a change of ellipse, which no single
        // sinusoid fits, does not pull the centre away.
        LocalFits::Fit best, fallback;
        bool found = false;
        double bestScore = 0;
        // The samples near this one on either side, whose positions on one
        // side or the other the chosen fit must explain best (one side
        // only, so that a sample next to a change of ellipse keeps the fit
        // of its own side).
        const size_t nearFrom = firstAtOrAfter(t, t[i] - kNear * period);
        const size_t nearTo = firstAfter(t, t[i] + kNear * period);
        for (const LocalFits &fits : fitsAt)
            for (int k = 0; k <= kWindowSteps; ++k) {
                const double length = fits.period();
                if (length > span && &fits != &fitsAt[kBaseScale])
                    continue;
                const double start = t[i] - length + length * k / kWindowSteps;
                const double lo = std::clamp(start, 0.0, std::max(0.0, span - length));
                const size_t from = firstAtOrAfter(t, lo), to = firstAfter(t, lo + length);
                LocalFits::Fit f;
                if (!fits.fit(from, to, f))
                    continue;
                if (f.samples > fallback.samples)
                    fallback = f;
                const bool covered = t[from] - lo <= kWindowHole * period &&
                                     lo + length - t[to - 1] <= kWindowHole * period &&
                                     holes[to - 1] == holes[from];
                const double near =
                    std::min(fits.residualOver(nearFrom, i + 1, f), fits.residualOver(i, nearTo, f));
                const double score = (f.residual + near) * (&fits == &fitsAt[kBaseScale] ? 1.0 : kOtherScale);
                if (covered && (!found || score < bestScore)) {
                    best = f;
                    bestScore = score;
                    found = true;
                }
            }
        if (!found)
            best = fallback;
        chosen[i] = best;
    }
    // The angle around the centre, seen through one fixed linear map for
    // the whole track: the inverse square root of the mean shape matrix
    // S = M M^T of the fitted ellipses (M a fit's sinusoid amplitudes),
    // which makes a typical ellipse a circle without mirroring it, so that
    // the angle grows about evenly with time and keeps its sense. The map
    // is the same for every sample, so a revolution ends where the tip is
    // again in the direction from its centre it began in, whatever errors
    // single fits make in the shape. Up to scale the map is the adjugate of
    // S + sqrt(det S) I; a flat ellipse is kept from collapsing to a line.
    double p = 0, q = 0, r = 0;
    for (const LocalFits::Fit &f : chosen) {
        p += f.uc * f.uc + f.us * f.us;
        q += f.uc * f.vc + f.us * f.vs;
        r += f.vc * f.vc + f.vs * f.vs;
    }
    const double root = std::max(std::sqrt(std::max(0.0, p * r - q * q)), 0.05 * (p + r));
    const auto angleOf = [&](size_t i, const LocalFits::Fit &f) {
        const double du = u[qsizetype(i)] - f.centreU(t[i]);
        const double dv = v[qsizetype(i)] - f.centreV(t[i]);
        if (p + r > 0)
            return std::atan2(-q * du + (p + root) * dv, (r + root) * du - q * dv);
        return std::atan2(dv, du);
    };
    // The turn from each sample to the next: the change of each sample's
    // angle around its own centre, so that the angle turned depends only
    // on where the tip is and does not drift over many revolutions; but
    // where the centre moves at once (a new ellipse, whose fit takes over
    // from one sample to the next) the turn both samples make around one
    // centre (the mean of the turns seen from either sample's fit), so that
    // the tip does not seem to jump round.
    std::vector<double> own(static_cast<size_t>(n)), step(static_cast<size_t>(n), 0.0);
    for (size_t i = 0; i < size_t(n); ++i)
        own[i] = angleOf(i, chosen[i]);
    for (size_t i = 1; i < size_t(n); ++i) {
        const double fromEarlier = wrap(angleOf(i, chosen[i - 1]) - own[i - 1]);
        const double fromLater = wrap(own[i] - angleOf(i - 1, chosen[i]));
        const double shared = (fromEarlier + fromLater) / 2;
        const LocalFits::Fit &a = chosen[i - 1], &b = chosen[i];
        const double moved = std::hypot(a.centreU(t[i]) - b.centreU(t[i]), a.centreV(t[i]) - b.centreV(t[i]));
        step[i] = moved > kJump * std::min(a.radius(), b.radius()) ? shared : wrap(own[i] - own[i - 1]);
    }
    const std::vector<Turn> turns = cutRevolutions(t, step, period);
    QVector<int> bounds{0};
    QVector<RotationDirection> senses;
    for (const Turn &turn : turns) {
        bounds.append(int(turn.end));
        senses.append(turn.direction);
    }

    for (qsizetype c = 0; c + 1 < bounds.size(); ++c) {
        Cycle cycle;
        cycle.startSample = bounds[c];
        cycle.endSample = bounds[c + 1];
        cycle.startFrame = track.frames[cycle.startSample];
        cycle.endFrame = track.frames[cycle.endSample];
        cycle.direction = senses[c];
        result.cycles.append(cycle);
    }
    if (result.revolutions() == 0) {
        result.cycles.clear();
        result.failure = Failure::NoRevolution;
        result.reason = QStringLiteral("the tip does not turn a whole revolution around its centre");
    }
    return result;
}

const periods::Result *Found::basisResult() const
{
    switch (basis) {
    case Basis::X:
        return &x;
    case Basis::Y:
        return &y;
    case Basis::None:
        break;
    }
    return nullptr;
}

double Found::period() const
{
    const periods::Result *r = basisResult();
    return r ? r->peakPeriod : 0;
}

Found findCycles(const Track &track, const periods::Options &options)
{
    Found found;
    found.x = periods::periodogram(track.minutes, track.x, options);
    found.y = periods::periodogram(track.minutes, track.y, options);
    const bool x = periods::claimsPeriod(found.x), y = periods::claimsPeriod(found.y);
    if (x && (!y || found.x.falseAlarm <= found.y.falseAlarm))
        found.basis = Found::Basis::X;
    else if (y)
        found.basis = Found::Basis::Y;
    if (found.basis == Found::Basis::None) {
        found.proposed.failure = Failure::NoPeriod;
        found.proposed.reason = QStringLiteral("no period to go by");
        return found;
    }
    Options proposalOptions;
    proposalOptions.period = found.period();
    proposalOptions.trendDegree = options.trendDegree;
    found.proposed = proposeCycles(track, proposalOptions);
    return found;
}

} // namespace proposals
