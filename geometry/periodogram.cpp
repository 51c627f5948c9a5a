#include "geometry/periodogram.h"

#include <QDateTime>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <vector>

namespace periods {
namespace {

// A range holds at most this many independent frequencies per sample (and
// kMaxIndependentFloor more), and its grid at most kMaxGrid points.
constexpr double kMaxIndependentPerSample = 20;
constexpr double kMaxIndependentFloor = 1000;
constexpr double kMaxGrid = 250000;

// Golden-section search for the minimum of f over [lo, hi], narrowing the
// interval `steps` times; returns the middle of the interval left.
template <typename F> double goldenSectionMinimum(const F &f, double lo, double hi, int steps)
{
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < steps; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = f(x2);
        }
    }
    return (lo + hi) / 2;
}

constexpr double kTwoPi = 6.283185307179586476925286766559;

// FFTW's planner is not thread-safe; executing a plan is.
std::mutex &plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

// An orthonormal basis of the polynomials up to a degree over the sample
// times (Gram-Schmidt, twice, on powers of the time scaled to [-1, 1]), so
// that removing the least-squares trend is two passes over the samples.
class PolynomialBasis
{
public:
    PolynomialBasis(const std::vector<double> &t, int degree)
        : m_n(t.size()), m_columns(size_t(degree) + 1), m_q(m_n * m_columns)
    {
        const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
        const double mid = (*lo + *hi) / 2, half = (*hi - *lo) / 2;
        for (size_t c = 0; c < m_columns; ++c) {
            double *q = column(c);
            for (size_t i = 0; i < m_n; ++i)
                q[i] = half > 0 ? std::pow((t[i] - mid) / half, double(c)) : (c == 0 ? 1.0 : 0.0);
            for (int pass = 0; pass < 2; ++pass)
                for (size_t p = 0; p < c; ++p) {
                    const double *qp = column(p);
                    const double dot = std::inner_product(q, q + m_n, qp, 0.0);
                    for (size_t i = 0; i < m_n; ++i)
                        q[i] -= dot * qp[i];
                }
            const double norm = std::sqrt(std::inner_product(q, q + m_n, q, 0.0));
            if (!(norm > 1e-9 * std::sqrt(double(m_n)))) {
                m_ok = false;
                return;
            }
            for (size_t i = 0; i < m_n; ++i)
                q[i] /= norm;
        }
    }

    bool ok() const { return m_ok; }

    void remove(double *y) const
    {
        for (size_t c = 0; c < m_columns; ++c) {
            const double *q = column(c);
            const double dot = std::inner_product(y, y + m_n, q, 0.0);
            for (size_t i = 0; i < m_n; ++i)
                y[i] -= dot * q[i];
        }
    }

private:
    double *column(size_t c) { return m_q.data() + c * m_n; }
    const double *column(size_t c) const { return m_q.data() + c * m_n; }

    size_t m_n;
    size_t m_columns;
    std::vector<double> m_q;
    bool m_ok = true;
};

// Sum_i h_i cos(2 pi k df t_i) and Sum_i h_i sin(2 pi k df t_i) for
// k = 0..kmax from one real FFT: each value is spread onto the nearest points
// of a regular grid with the weights of Lagrange interpolation
// (extirpolation, Press and Rybicki 1989). The grid and the weights depend
// only on the times, so series at the same times reuse them.
class TrigSums
{
public:
    static constexpr int kNodes = 6;
    // Grid points per period at the highest frequency, at least.
    static constexpr int kPointsPerPeriod = 4;

    TrigSums(const std::vector<double> &t, double df, int kmax) : m_kmax(kmax)
    {
        m_size = 64;
        while (m_size < size_t(kPointsPerPeriod) * size_t(kmax + 1))
            m_size *= 2;
        double denominators[kNodes];
        for (int j = 0; j < kNodes; ++j) {
            denominators[j] = 1;
            for (int m = 0; m < kNodes; ++m)
                if (m != j)
                    denominators[j] *= double(j - m);
        }
        m_base.resize(t.size());
        m_weights.resize(t.size() * kNodes);
        const double scale = double(m_size) * df;
        for (size_t i = 0; i < t.size(); ++i) {
            const double u = std::fmod(t[i] * scale, double(m_size));
            const double first = std::floor(u) - (kNodes / 2 - 1);
            const double x = u - first;
            for (int j = 0; j < kNodes; ++j) {
                double w = 1;
                for (int m = 0; m < kNodes; ++m)
                    if (m != j)
                        w *= x - double(m);
                m_weights[i * kNodes + size_t(j)] = w / denominators[j];
            }
            const auto wrapped =
                (std::int64_t(first) % std::int64_t(m_size) + std::int64_t(m_size)) % std::int64_t(m_size);
            m_base[i] = size_t(wrapped);
        }
        std::lock_guard<std::mutex> lock(plannerMutex());
        m_grid = fftw_alloc_real(m_size);
        m_spectrum = fftw_alloc_complex(m_size / 2 + 1);
        m_plan = fftw_plan_dft_r2c_1d(int(m_size), m_grid, m_spectrum, FFTW_ESTIMATE);
    }

    ~TrigSums()
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftw_destroy_plan(m_plan);
        fftw_free(m_grid);
        fftw_free(m_spectrum);
    }

    TrigSums(const TrigSums &) = delete;
    TrigSums &operator=(const TrigSums &) = delete;

    // c and s receive kmax + 1 sums each.
    void compute(const double *h, double *c, double *s) const
    {
        std::fill(m_grid, m_grid + m_size, 0.0);
        const size_t mask = m_size - 1;
        for (size_t i = 0; i < m_base.size(); ++i) {
            const double *w = &m_weights[i * kNodes];
            const size_t b = m_base[i];
            for (int j = 0; j < kNodes; ++j)
                m_grid[(b + size_t(j)) & mask] += h[i] * w[j];
        }
        fftw_execute(m_plan);
        for (int k = 0; k <= m_kmax; ++k) {
            c[k] = m_spectrum[k][0];
            s[k] = -m_spectrum[k][1];
        }
    }

private:
    int m_kmax;
    size_t m_size = 0;
    std::vector<size_t> m_base;
    std::vector<double> m_weights;
    double *m_grid = nullptr;
    fftw_complex *m_spectrum = nullptr;
    fftw_plan m_plan = nullptr;
};

// What the power at each grid frequency needs besides the data sums: the
// phase that makes the sine and cosine terms orthogonal over the sample
// times, and the sums of their squares.
struct PhaseTerms
{
    std::vector<double> cosTau, sinTau, cc, ss;
};

PhaseTerms phaseTerms(const std::vector<double> &c2, const std::vector<double> &s2, double n)
{
    PhaseTerms p;
    const size_t count = c2.size();
    p.cosTau.resize(count);
    p.sinTau.resize(count);
    p.cc.resize(count);
    p.ss.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const double hyp = std::hypot(c2[k], s2[k]);
        const double cos2 = hyp > 0 ? c2[k] / hyp : 1.0;
        const double sin2 = hyp > 0 ? s2[k] / hyp : 0.0;
        p.cosTau[k] = std::sqrt(std::max(0.0, (1 + cos2) / 2));
        p.sinTau[k] = std::copysign(std::sqrt(std::max(0.0, (1 - cos2) / 2)), sin2);
        p.cc[k] = (n + hyp) / 2;
        p.ss[k] = (n - hyp) / 2;
    }
    return p;
}

// The normalised power from the data sums at one frequency.
double powerOf(double ch, double sh, double cosTau, double sinTau, double cc, double ss, double n, double yy)
{
    const double yc = ch * cosTau + sh * sinTau;
    const double ys = sh * cosTau - ch * sinTau;
    const double tiny = 1e-12 * n;
    double explained = 0;
    if (cc > tiny)
        explained += yc * yc / cc;
    if (ss > tiny)
        explained += ys * ys / ss;
    return explained * (n - 1) / (2 * yy);
}

// Standard normal numbers from a generator whose sequence the C++ standard
// fixes, by Marsaglia's polar method, so that a seed gives the same series
// with every compiler.
class NormalSource
{
public:
    explicit NormalSource(quint64 seed) : m_generator(seed) {}

    double operator()()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        double u, v, s;
        do {
            // Two uniform numbers in (-1, 1) from the halves of one draw.
            const quint64 bits = m_generator();
            u = double(bits >> 32) * 0x1.0p-31 - 1.0;
            v = double(bits & 0xffffffffULL) * 0x1.0p-31 - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        m_spare = v * f;
        m_hasSpare = true;
        return u * f;
    }

private:
    std::mt19937_64 m_generator;
    double m_spare = 0;
    bool m_hasSpare = false;
};

// The AR(1) process closest to the series (least squares of each value on
// the one before, with the correlation falling as exp(-dt / tau) over the
// actual spacing), its estimate corrected for the bias of short series.
// Returns tau in minutes; infinity for a random walk.
double fitRedNoise(const std::vector<double> &t, const std::vector<double> &y)
{
    const size_t n = y.size();
    std::vector<double> steps;
    steps.reserve(n);
    for (size_t i = 1; i < n; ++i)
        if (t[i] > t[i - 1])
            steps.push_back(t[i] - t[i - 1]);
    if (steps.empty())
        return 0;
    std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
    const double unit = steps[steps.size() / 2];
    std::vector<double> lags(n);
    for (size_t i = 1; i < n; ++i)
        lags[i] = (t[i] - t[i - 1]) / unit;
    const auto squares = [&](double a) {
        double sum = 0;
        for (size_t i = 1; i < n; ++i) {
            const double r = lags[i] == 1.0 ? a : std::pow(a, lags[i]);
            const double e = y[i] - r * y[i - 1];
            sum += e * e;
        }
        return sum;
    };
    // The correlation at one typical step.
    const double estimate = goldenSectionMinimum(squares, 0, 1, 60);
    // The estimate of a short series falls short of the truth by about
    // (1 + 3a) / n (Kendall); the trend removed takes a little more.
    const double a = (estimate * double(n) + 1) / (double(n) - 3);
    if (a >= 1)
        return std::numeric_limits<double>::infinity();
    if (a <= 0)
        return 0;
    return -unit / std::log(a);
}

// AR(1) series of time constant tau at the times t: each value is the one
// before times rho plus innovation times a standard normal number. The
// factors depend only on the times, so every series reuses them.
class RedNoise
{
public:
    RedNoise(const std::vector<double> &t, double tau) : m_rho(t.size()), m_innovation(t.size())
    {
        for (size_t i = 1; i < t.size(); ++i) {
            const double dt = t[i] - t[i - 1];
            if (!std::isfinite(tau)) {
                // A random walk: the variance grows with the time between samples.
                m_rho[i] = 1;
                m_innovation[i] = std::sqrt(dt);
            } else if (tau > 0) {
                m_rho[i] = std::exp(-dt / tau);
                m_innovation[i] = std::sqrt(-std::expm1(-2 * dt / tau));
            } else {
                m_rho[i] = dt > 0 ? 0.0 : 1.0;
                m_innovation[i] = dt > 0 ? 1.0 : 0.0;
            }
        }
    }

    void fill(NormalSource &normal, std::vector<double> &x) const
    {
        const size_t n = m_rho.size();
        x.resize(n);
        x[0] = normal();
        for (size_t i = 1; i < n; ++i)
            x[i] = m_rho[i] * x[i - 1] + m_innovation[i] * normal();
    }

private:
    std::vector<double> m_rho, m_innovation;
};

// log(1 - exp(-z)), accurate for large z.
double logOneMinusExp(double z)
{
    return std::log1p(-std::exp(-z));
}

} // namespace

bool claimsPeriod(const Result &result)
{
    return result.ok() && result.falseAlarm <= claimLevel();
}

QString statusText(const Result &result)
{
    switch (result.status) {
    case Status::Ok:
        return QString();
    case Status::TooFewSamples:
        return QStringLiteral("%1 samples, fewer than the %2 a period needs")
            .arg(result.samples)
            .arg(minimumSamples());
    case Status::NoSpan:
        return QStringLiteral("every sample has the same date (are the time stamps set?)");
    case Status::TooShort:
        return QStringLiteral("the samples span %1 min, too short for the periods asked for")
            .arg(result.span);
    case Status::NoVariation:
        return QStringLiteral("the position does not change once the trend is removed");
    case Status::TooCoarse:
        return QStringLiteral("samples every %1 min are too far apart for periods up to %2 min (the shortest "
                              "period they show is twice that step)")
            .arg(result.step, 0, 'g', 4)
            .arg(result.maxPeriod, 0, 'g', 6);
    case Status::TooSparse: {
        const auto date = [](double minutes) {
            return QDateTime::fromSecsSinceEpoch(qint64(std::llround(minutes * 60)))
                .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        };
        return QStringLiteral("the dates span %1 to %2, far more than %3 samples can resolve (is a date "
                              "wrong?)")
            .arg(date(result.start), date(result.start + result.span))
            .arg(result.samples);
    }
    case Status::BadOptions:
        break;
    }
    return QStringLiteral("the period range, grid or trend cannot be used");
}

QVector<double> detrend(const QVector<double> &minutes, const QVector<double> &values, int degree)
{
    if (minutes.size() != values.size() || degree < 0 || values.size() <= degree + 1)
        return {};
    const std::vector<double> t(minutes.cbegin(), minutes.cend());
    const PolynomialBasis basis(t, degree);
    if (!basis.ok())
        return {};
    QVector<double> y = values;
    basis.remove(y.data());
    return y;
}

double directPower(const QVector<double> &minutes, const QVector<double> &y, double frequency)
{
    const qsizetype n = std::min(minutes.size(), y.size());
    double c2 = 0, s2 = 0, ch = 0, sh = 0, yy = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double phase = kTwoPi * frequency * minutes[i];
        const double c = std::cos(phase), s = std::sin(phase);
        c2 += c * c - s * s;
        s2 += 2 * s * c;
        ch += y[i] * c;
        sh += y[i] * s;
        yy += y[i] * y[i];
    }
    if (!(yy > 0))
        return 0;
    const PhaseTerms p = phaseTerms({c2}, {s2}, double(n));
    return powerOf(ch, sh, p.cosTau[0], p.sinTau[0], p.cc[0], p.ss[0], double(n), yy);
}

Result periodogram(const QVector<double> &minutes, const QVector<double> &values, const Options &options)
{
    Result r;
    r.samples = int(std::min(minutes.size(), values.size()));
    if (!(options.minPeriod > 0) || !(options.maxPeriod > options.minPeriod) || options.oversampling < 1 ||
        options.oversampling > 1000 || options.trendDegree < 0 || options.trendDegree > 5 ||
        options.surrogates < 0 || !(options.level > 0 && options.level < 1) ||
        minutes.size() != values.size()) {
        r.status = Status::BadOptions;
        return r;
    }
    const size_t n = size_t(r.samples);
    if (r.samples < minimumSamples()) {
        r.status = Status::TooFewSamples;
        return r;
    }

    // Time order, times from the first sample.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return minutes[a] < minutes[b]; });
    std::vector<double> t(n), y(n);
    double scale = 0;
    for (size_t i = 0; i < n; ++i) {
        t[i] = minutes[order[i]] - minutes[order[0]];
        y[i] = values[order[i]];
        scale += y[i] * y[i];
    }
    r.span = t.back();
    r.start = minutes[order[0]];
    r.maxPeriod = options.maxPeriod;
    r.minPeriod = options.minPeriod;
    if (!(r.span > 0)) {
        r.status = Status::NoSpan;
        return r;
    }
    // The shortest period the sampling shows: twice its typical step. Below
    // it a periodogram of regular samples repeats the power near frequency 0
    // (the trend) and near the long periods: aliases, not rhythms.
    {
        std::vector<double> steps;
        steps.reserve(n);
        for (size_t i = 1; i < n; ++i)
            if (t[i] > t[i - 1])
                steps.push_back(t[i] - t[i - 1]);
        std::nth_element(steps.begin(), steps.begin() + qsizetype(steps.size() / 2), steps.end());
        r.step = steps[steps.size() / 2];
    }
    if (2 * r.step > r.minPeriod) {
        if (options.keepMinPeriod) {
            r.belowTwiceStep = true;
        } else if (2 * r.step >= r.maxPeriod) {
            r.status = Status::TooCoarse;
            return r;
        } else {
            r.minPeriod = 2 * r.step;
            r.minRaised = true;
        }
    }
    // The independent frequencies in the range grow with the span: dates
    // that span far more than the samples can resolve (a clock reset to
    // 1970) would make a grid too large to hold.
    const double resolved = r.span * (1.0 / r.minPeriod - 1.0 / r.maxPeriod);
    if (resolved > kMaxIndependentPerSample * double(n) + kMaxIndependentFloor ||
        resolved * options.oversampling > kMaxGrid) {
        r.status = Status::TooSparse;
        return r;
    }
    const double df = 1.0 / (double(options.oversampling) * r.span);
    const int kmin = std::max(1, int(std::ceil(1.0 / r.maxPeriod / df - 1e-9)));
    const double top = 1.0 / r.minPeriod / df + 1e-9;
    const int kmax = int(std::floor(top));
    if (kmax < kmin || r.span < r.minPeriod) {
        r.status = Status::TooShort;
        return r;
    }

    const PolynomialBasis basis(t, options.trendDegree);
    if (!basis.ok()) {
        r.status = Status::NoSpan;
        return r;
    }
    basis.remove(y.data());
    const double yy = std::inner_product(y.begin(), y.end(), y.begin(), 0.0);
    if (!(yy > 1e-20 * scale)) {
        r.status = Status::NoVariation;
        return r;
    }

    // The sums at twice each frequency (times only), then the data's.
    const size_t count = size_t(kmax) + 1;
    std::vector<double> c2(count), s2(count), ones(n, 1.0);
    {
        const TrigSums doubled(t, 2 * df, kmax);
        doubled.compute(ones.data(), c2.data(), s2.data());
    }
    const PhaseTerms phase = phaseTerms(c2, s2, double(n));
    const TrigSums sums(t, df, kmax);
    std::vector<double> ch(count), sh(count);
    const auto powerInto = [&](const std::vector<double> &series, double seriesSquares, double *out) {
        sums.compute(series.data(), ch.data(), sh.data());
        for (int k = kmin; k <= kmax; ++k)
            out[k - kmin] =
                powerOf(ch[size_t(k)], sh[size_t(k)], phase.cosTau[size_t(k)], phase.sinTau[size_t(k)],
                        phase.cc[size_t(k)], phase.ss[size_t(k)], double(n), seriesSquares);
    };
    const size_t bins = size_t(kmax - kmin) + 1;
    std::vector<double> power(bins);
    powerInto(y, yy, power.data());

    // The red-noise level: the mean power of AR(1) series fitted to the
    // data, at the same times and through the same trend removal.
    std::vector<double> level(bins, 1.0);
    const int runs = options.surrogates;
    double independent = 0;
    if (runs > 0) {
        r.tau = fitRedNoise(t, y);
        NormalSource normal(options.seed);
        const RedNoise noise(t, r.tau);
        std::vector<float> spectra(size_t(runs) * bins);
        std::vector<double> x, spectrum(bins);
        std::fill(level.begin(), level.end(), 0.0);
        for (int s = 0; s < runs; ++s) {
            noise.fill(normal, x);
            basis.remove(x.data());
            const double xx = std::inner_product(x.begin(), x.end(), x.begin(), 0.0);
            if (!(xx > 0))
                std::fill(spectrum.begin(), spectrum.end(), 0.0);
            else
                powerInto(x, xx, spectrum.data());
            for (size_t b = 0; b < bins; ++b) {
                spectra[size_t(s) * bins + b] = float(spectrum[b]);
                level[b] += spectrum[b] / runs;
            }
        }
        // Smoothed over one independent frequency: the level is a smooth
        // curve, the mean of a finite number of spectra is not.
        const int half = options.oversampling / 2;
        if (half > 0) {
            std::vector<double> smooth(bins);
            for (size_t b = 0; b < bins; ++b) {
                const size_t from = b >= size_t(half) ? b - size_t(half) : 0;
                const size_t to = std::min(bins - 1, b + size_t(half));
                double sum = 0;
                for (size_t j = from; j <= to; ++j)
                    sum += level[j];
                smooth[b] = sum / double(to - from + 1);
            }
            level.swap(smooth);
        }
        for (double &l : level)
            l = std::max(l, 1e-300);
        // The highest power over level of each red-noise series: their
        // distribution is that of the maximum over M independent
        // exponential powers, 1 - (1 - e^-z)^M, with M fitted by maximum
        // likelihood.
        double sumLog = 0;
        for (int s = 0; s < runs; ++s) {
            double highest = 0;
            for (size_t b = 0; b < bins; ++b)
                highest = std::max(highest, double(spectra[size_t(s) * bins + b]) / level[b]);
            sumLog += logOneMinusExp(std::max(highest, 1e-12));
        }
        independent = sumLog < 0 ? -double(runs) / sumLog : 1.0;
        r.independentPeriods = independent;
    }

    // The peak: the highest power over the level, refined between the grid
    // points on either side by the directly computed power.
    size_t best = 0;
    for (size_t b = 1; b < bins; ++b)
        if (power[b] / level[b] > power[best] / level[best])
            best = b;
    const auto levelAt = [&](double f) {
        const double pos = f / df - kmin;
        const double clamped = std::clamp(pos, 0.0, double(bins - 1));
        const size_t i = std::min(size_t(clamped), bins - 1);
        const size_t j = std::min(i + 1, bins - 1);
        const double w = clamped - double(i);
        return level[i] * (1 - w) + level[j] * w;
    };
    const QVector<double> tq(t.cbegin(), t.cend()), yq(y.cbegin(), y.cend());
    const double fmin = 1.0 / r.maxPeriod, fmax = 1.0 / r.minPeriod;
    const double lo = std::max(fmin, double(kmin + int(best) - 1) * df);
    const double hi = std::min(fmax, double(kmin + int(best) + 1) * df);
    double bestF = double(kmin + int(best)) * df;
    double bestScore = power[best] / level[best];
    if (lo < hi) {
        const auto score = [&](double f) { return directPower(tq, yq, f) / levelAt(f); };
        const double f = goldenSectionMinimum([&](double x) { return -score(x); }, lo, hi, 18);
        const double s = score(f);
        if (s > bestScore) {
            bestScore = s;
            bestF = f;
        }
    }
    r.peakPeriod = 1.0 / bestF;
    // The power rises towards the longest period: within one independent
    // frequency of it, the power reaches half the highest of the range and
    // half as much again as over the independent frequency before.
    {
        const size_t width = size_t(options.oversampling);
        const auto highest = [&](size_t from, size_t to) {
            double h = 0;
            for (size_t b = from; b < std::min(to, bins); ++b)
                h = std::max(h, power[b]);
            return h;
        };
        const double end = highest(0, width);
        r.rising =
            bins > 2 * width && end >= 0.5 * highest(0, bins) && end >= 1.5 * highest(width, 2 * width);
    }
    r.peakPower = directPower(tq, yq, bestF);
    r.peakIndex = int(bins - 1 - best);
    if (runs > 0) {
        r.falseAlarm = -std::expm1(independent * logOneMinusExp(bestScore));
        const double z = -std::log(-std::expm1(std::log1p(-options.level) / independent));
        r.redNoise.resize(qsizetype(bins));
        r.falseAlarmLevel.resize(qsizetype(bins));
        for (size_t b = 0; b < bins; ++b) {
            r.redNoise[qsizetype(bins - 1 - b)] = level[b];
            r.falseAlarmLevel[qsizetype(bins - 1 - b)] = level[b] * z;
        }
    } else {
        r.falseAlarm = std::numeric_limits<double>::quiet_NaN();
    }
    r.periods.resize(qsizetype(bins));
    r.power.resize(qsizetype(bins));
    for (size_t b = 0; b < bins; ++b) {
        r.periods[qsizetype(bins - 1 - b)] = 1.0 / (double(kmin + int(b)) * df);
        r.power[qsizetype(bins - 1 - b)] = power[b];
    }
    r.status = Status::Ok;
    return r;
}

} // namespace periods
