#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

// The period of one coordinate of a shoot tip (X(t) or Y(t)): a Lomb-Scargle
// periodogram on the samples' own times, so uneven spacing and gaps need no
// filling, after the growth trend is removed, with a false-alarm probability
// against red noise. Display-free; helvora-cli, the summary export and the
// periodogram picture share it.
namespace periods {

struct Options
{
    double minPeriod = 20.0;  // minutes
    double maxPeriod = 720.0; // minutes
    // Frequency grid points per 1 / span (the spacing of independent
    // frequencies); at least 5 so that no peak falls between grid points.
    int oversampling = 5;
    // The trend removed before the periodogram: a polynomial in time of this
    // degree fitted by least squares (0 only the mean, 1 a straight line).
    int trendDegree = 1;
    // Red-noise series made to judge the peak; 0 leaves the false-alarm
    // probability and levels out (a period is still found).
    int surrogates = 100;
    // The seed of the red-noise series, so that every run gives the same
    // numbers.
    quint64 seed = 0x48656c766f7261ULL;
    // The false-alarm probability whose power level falseAlarmLevel holds.
    double level = 0.05;
    // Look from minPeriod even when it is below twice the typical step
    // between samples (the median interval), where a periodogram shows the
    // sampling's own aliases; otherwise the shortest period looked for is
    // raised to twice that step (Result::minRaised).
    bool keepMinPeriod = false;
};

enum class Status {
    Ok,
    TooFewSamples, // fewer than minimumSamples()
    NoSpan,        // every sample at the same time (undated samples)
    TooShort,      // the recording is shorter than the shortest period
    NoVariation,   // the position does not change once the trend is removed
    BadOptions,    // a range, grid or trend that cannot be used
    TooCoarse,     // twice the typical step between samples is not below the longest period
    TooSparse,     // the dates span far more than the samples can resolve in the range
};

struct Result
{
    Status status = Status::BadOptions;
    int samples = 0;
    double span = 0;  // minutes from the first to the last sample
    double start = 0; // minutes of the first sample (from 1970, as the track's)
    // The periodogram, ascending in period: the normalised power (half the
    // sum of squares a sinusoid of that period explains, over the variance of
    // the detrended series; mean 1 for white noise), the mean power of the
    // red-noise series at each period and the power whose false-alarm
    // probability is Options::level there. The last two are empty without
    // surrogates.
    QVector<double> periods; // minutes
    QVector<double> power;
    QVector<double> redNoise;
    QVector<double> falseAlarmLevel;
    // The peak: the period whose power stands highest above the red-noise
    // level (the highest power without surrogates), refined between grid
    // points; -1 when there is none.
    int peakIndex = -1;
    double peakPeriod = 0; // minutes
    double peakPower = 0;
    // Probability that red noise like the series (an AR(1) process fitted
    // to it) shows a peak standing as high above its level anywhere in the
    // range; NaN without surrogates.
    double falseAlarm = 1.0;
    // The fitted red noise: its time constant in minutes (the lag at which
    // its correlation falls to 1/e) and the effective number of independent
    // periods the surrogates show.
    double tau = 0;
    double independentPeriods = 0;
    // The range looked over (minutes) and the typical step between samples
    // (the median interval; minutes), which sets its shortest end.
    double minPeriod = 0;
    double maxPeriod = 0;
    double step = 0;
    // The shortest period asked for lay below twice the step and was
    // raised to it.
    bool minRaised = false;
    // Periods shorter than twice the step were looked for, as asked for:
    // a peak there may be the sampling's alias.
    bool belowTwiceStep = false;
    // The power rises towards the longest period looked for, within one
    // independent frequency of it, to half the highest of the range: a
    // longer rhythm may be present.
    bool rising = false;

    bool ok() const { return status == Status::Ok; }
    // How many of the peak's periods the recording spans.
    double cyclesRecorded() const { return peakPeriod > 0 ? span / peakPeriod : 0; }
};

// The fewest samples a periodogram is made of.
constexpr int minimumSamples()
{
    return 8;
}
// A period is claimed when its false-alarm probability is at most this.
constexpr double claimLevel()
{
    return 0.05;
}
// A period the recording spans fewer times than this is not to be trusted.
constexpr double trustedCycles()
{
    return 3.0;
}

// minutes: sample times (any order, any spacing); values: the coordinate.
Result periodogram(const QVector<double> &minutes, const QVector<double> &values,
                   const Options &options = {});

// Whether the result claims a period: ok, with a false-alarm probability of
// at most claimLevel().
bool claimsPeriod(const Result &result);

// Why a result holds no periodogram, as one English phrase ("fewer than 8
// samples"); empty for Ok.
QString statusText(const Result &result);

// The normalised power at one frequency (cycles per minute), computed
// directly from the detrended values: the reference the fast periodogram is
// checked against.
double directPower(const QVector<double> &minutes, const QVector<double> &detrended, double frequency);

// The values less their least-squares polynomial in time of the given
// degree; empty when there are not more samples than coefficients.
QVector<double> detrend(const QVector<double> &minutes, const QVector<double> &values, int degree);

} // namespace periods
