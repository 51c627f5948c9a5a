#pragma once

#include "geometry/ellipsefit.h"
#include "geometry/periodogram.h"

#include <QString>
#include <QVector>

// Movement cycles proposed from a plant's positions: one cycle per
// revolution of the tip around its moving centre, with its direction.
// Display-free; helvora-cli find-cycles stores them as the plant's cycles.
//
// A stored cycle is its first frame and ends where the next begins, so the
// proposals are contiguous: each ends on the frame where the next starts,
// the first starts on the first sample and the last ends on the last one.
namespace proposals {

// One plant's samples in frame order: frame, time in minutes, position.
struct Track
{
    QVector<int> frames;
    QVector<double> minutes;
    QVector<double> x;
    QVector<double> y;
};

struct Cycle
{
    int startFrame = 0;
    int endFrame = 0;
    int startSample = 0; // indexes into the track
    int endSample = 0;
    // CCW or CW for a whole revolution in one sense (y up, as the trajectory
    // plot draws it); Unknown for the turn across a reversal of direction,
    // for a stretch over a gap in the samples longer than half a period,
    // and for the part of a revolution the recording ends in.
    RotationDirection direction = RotationDirection::Unknown;
};

// Why nothing is proposed, for texts of one's own (the window's, in the
// user's language).
enum class Failure {
    None,
    BadTrack,        // the track's columns differ in length
    NoPeriod,        // no period to go by (none claimed)
    TooFewSamples,   // fewer than periods::minimumSamples()
    DatesOutOfOrder, // a later frame dated before an earlier one
    SameDates,       // every sample at the same date
    TooShort,        // the samples span less than one period
    NoTrend,         // the trend cannot be removed
    NoMovement,      // the tip does not move once the trend is removed
    NoRevolution,    // the tip does not turn a whole revolution
};

struct Result
{
    QVector<Cycle> cycles;
    // Why nothing is proposed (no whole revolution), in English; empty when
    // there are cycles.
    QString reason;
    Failure failure = Failure::None;
    // Whole revolutions among the cycles (those with a direction).
    int revolutions() const;
};

struct Options
{
    double period = 0;   // minutes: the period of the movement (from the periodogram)
    int trendDegree = 1; // the growth trend removed first, as for the periodogram
};

// The proposals for a track whose movement has about the given period (a
// guide: the pace may wander). The moving centre at each sample is the
// constant term of a least-squares fit of centre + drift + sinusoid over a
// window of samples that holds it, of the period or near it, whichever fits
// best there; the winding angle of the tip around that centre is counted,
// and a boundary lies where the tip has turned a whole number of
// revolutions since the first sample (counted afresh after a reversal or a
// gap), so that boundaries follow the tip's own pace and do not drift. The
// turn across a reversal is one cycle without a sense.
Result proposeCycles(const Track &track, const Options &options);

// A plant's periodograms of X and Y and the cycles proposed at the period
// they claim: what helvora-cli find-cycles prints and the Cycles tab shows.
struct Found
{
    periods::Result x;
    periods::Result y;
    // The coordinate whose period the cycles follow: of those that claim a
    // period (periods::claimsPeriod), the one with the lower false-alarm
    // probability (X on a tie); None when neither claims one.
    enum class Basis { None, X, Y };
    Basis basis = Basis::None;
    // The proposals at that period; without a basis, none, with the
    // failure NoPeriod.
    Result proposed;

    // The basis's periodogram, or null.
    const periods::Result *basisResult() const;
    // The period the cycles follow in minutes, 0 without a basis.
    double period() const;
};

// The periodograms of the track's X and Y with the given options, and the
// proposals at the period they claim (the trend removed as the options
// say). Takes as long as the two periodograms: run it off the window's
// thread.
Found findCycles(const Track &track, const periods::Options &options);

} // namespace proposals
