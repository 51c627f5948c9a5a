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
// How far the tip must turn one way before coming back to where its cycle
// began counts as a reversal: a twelfth of a revolution, well above the
// jitter of clicked positions.
constexpr double kTurnBack = kTwoPi / 12;
// A gap between samples longer than this share of the period loses count of
// the revolutions.
constexpr double kGap = 0.5;
// A window of the centre fit may lack samples over at most this share of
// the period, inside or at either end.
constexpr double kWindowHole = 0.25;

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

        double centreU(double tau) const { return cu + du * (tau - m); }
        double centreV(double tau) const { return cv + dv * (tau - m); }
    };

    LocalFits(const std::vector<double> &tau, const QVector<double> &u, const QVector<double> &v)
        : m_prefix(tau.size() + 1)
    {
        m_prefix[0].fill(0);
        for (size_t i = 0; i < tau.size(); ++i) {
            const double t = tau[i];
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

// The unwrapped angle at time `at`, between the samples around it.
double angleAt(const std::vector<double> &t, const std::vector<double> &turned, double at)
{
    const size_t j = std::min(firstAtOrAfter(t, at), t.size() - 1);
    if (j == 0 || t[j] <= at)
        return turned[j];
    const double w = (at - t[j - 1]) / (t[j] - t[j - 1]);
    return turned[j - 1] * (1 - w) + turned[j] * w;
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
    std::vector<double> t(static_cast<size_t>(n)), tau(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        t[size_t(i)] = track.minutes[i] - track.minutes[0];
        tau[size_t(i)] = t[size_t(i)] / period;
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
    const LocalFits fits(tau, u, v);
    std::vector<double> angle(static_cast<size_t>(n));
    for (size_t i = 0; i < size_t(n); ++i) {
        // Windows of one period before, around and after the sample (moved
        // inwards at the ends of the recording so that each spans a whole
        // period); of those the samples cover, the one the fit leaves least
        // of wins, so that a window across a reversal of direction, which
        // no single sinusoid fits, does not pull the centre away.
        LocalFits::Fit best, fallback;
        bool found = false;
        for (const double start : {t[i] - period, t[i] - period / 2, t[i]}) {
            const double lo = std::clamp(start, 0.0, std::max(0.0, span - period));
            const size_t from = firstAtOrAfter(t, lo), to = firstAfter(t, lo + period);
            LocalFits::Fit f;
            if (!fits.fit(from, to, f))
                continue;
            if (f.samples > fallback.samples)
                fallback = f;
            const bool covered = t[from] - lo <= kWindowHole * period &&
                                 lo + period - t[to - 1] <= kWindowHole * period &&
                                 holes[to - 1] == holes[from];
            if (covered && (!found || f.residual < best.residual)) {
                best = f;
                found = true;
            }
        }
        if (!found)
            best = fallback;
        // The angle on the ellipse, not around it: the offset from the
        // centre through the inverse square root of the ellipse's shape
        // matrix S = M M^T (M the sinusoid's amplitudes), which makes the
        // ellipse a circle without mirroring it, so that the angle grows
        // evenly with time and keeps its sense. Up to scale that inverse is
        // the adjugate of S + sqrt(det S) I; a flat ellipse is kept from
        // collapsing to a line.
        const double p = best.uc * best.uc + best.us * best.us;
        const double q = best.uc * best.vc + best.us * best.vs;
        const double r = best.vc * best.vc + best.vs * best.vs;
        const double root = std::max(std::sqrt(std::max(0.0, p * r - q * q)), 0.05 * (p + r));
        const double du = u[qsizetype(i)] - best.centreU(tau[i]);
        const double dv = v[qsizetype(i)] - best.centreV(tau[i]);
        if (p + r > 0)
            angle[i] = std::atan2(-q * du + (p + root) * dv, (r + root) * du - q * dv);
        else
            angle[i] = std::atan2(dv, du);
    }

    // The sense of turning about each sample, over half a period, and where
    // it changes: a reversal.
    std::vector<double> unwrapped(static_cast<size_t>(n));
    unwrapped[0] = angle[0];
    for (size_t i = 1; i < size_t(n); ++i)
        unwrapped[i] = unwrapped[i - 1] + wrap(angle[i] - angle[i - 1]);
    std::vector<int> reversals(static_cast<size_t>(n), 0); // counted so far
    int sense = 0;
    for (size_t i = 0; i < size_t(n); ++i) {
        const double lo = std::max(0.0, t[i] - period / 4), hi = std::min(span, t[i] + period / 4);
        const double change = angleAt(t, unwrapped, hi) - angleAt(t, unwrapped, lo);
        const int now = change > 0 ? 1 : (change < 0 ? -1 : 0);
        reversals[i] = (i > 0 ? reversals[i - 1] : 0) + (sense != 0 && now != 0 && now != sense ? 1 : 0);
        if (now != 0)
            sense = now;
    }

    // Cut the turning angle into revolutions.
    QVector<int> bounds{0};
    QVector<RotationDirection> senses;
    double turned = 0;  // since the current cycle began
    double forward = 0; // the most it went counter-clockwise since then
    double backward = 0;
    const auto cut = [&](qsizetype at, RotationDirection sense) {
        // A revolution that holds a reversal is the turn, without a sense.
        if (reversals[size_t(at)] != reversals[size_t(bounds.last())])
            sense = RotationDirection::Unknown;
        bounds.append(int(at));
        senses.append(sense);
        turned = forward = backward = 0;
    };
    for (qsizetype i = 1; i < n; ++i) {
        if (t[size_t(i)] - t[size_t(i - 1)] > kGap * period) {
            // Revolutions in a gap cannot be counted: the stretch over it
            // is a cycle of its own, without a direction.
            cut(i, RotationDirection::Unknown);
            continue;
        }
        const double step = wrap(angle[size_t(i)] - angle[size_t(i - 1)]);
        const double before = turned;
        turned += step;
        forward = std::max(forward, turned);
        backward = std::max(backward, -turned);
        // The sample nearer to the angle the cycle ends at.
        const auto nearer = [&](double target) {
            const bool previous =
                i - 1 > bounds.last() && std::abs(before - target) < std::abs(turned - target);
            return previous ? i - 1 : i;
        };
        qsizetype at = -1;
        if (turned >= kTwoPi) {
            at = nearer(kTwoPi);
            cut(at, RotationDirection::CCW);
        } else if (turned <= -kTwoPi) {
            at = nearer(-kTwoPi);
            cut(at, RotationDirection::CW);
        } else if ((forward >= kTurnBack && turned <= 0) || (backward >= kTurnBack && turned >= 0)) {
            at = nearer(0);
            cut(at, RotationDirection::Unknown);
        }
        if (at >= 0 && at < i) {
            // The new cycle began on the sample before: count this step.
            turned = step;
            forward = std::max(0.0, step);
            backward = std::max(0.0, -step);
        }
    }
    // The part of a revolution the recording ends in.
    if (bounds.last() < n - 1) {
        bounds.append(int(n - 1));
        senses.append(RotationDirection::Unknown);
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
