#pragma once

#include <span>
#include <vector>

// The moving average of one coordinate of a plant's samples and the turning
// points of the movement it shows: where the average stops rising and falls
// (a maximum) or stops falling and rises (a minimum). Functions of the keys
// (frame numbers or date-times, ascending) and the values of the samples;
// display-free. The time-series plot draws them and picks cycle starts on them.

// The moving average over rows [first - 1, end) of a series: point q averages
// the 2 * radius rows q - radius + 1 to q + radius and sits at the mean of
// their keys, so it lies among its samples whatever their spacing.
struct MovingAverage
{
    int radius = 1;
    int firstPoint = 0;         // the row q of point 0
    std::vector<double> keys;   // per point, ascending
    std::vector<double> values; // per point

    int size() const { return int(keys.size()); }
    // The row q of point i.
    int rowOf(int i) const { return firstPoint + i; }
};

// Points q = first - 1 to end - 1 of the moving average (rows radius - 1 up
// to n - radius - 1 at most). Empty when the rows cannot fill one window
// (first < radius, end > n - radius or end <= first). The radius is at least 1.
MovingAverage movingAverage(std::span<const double> keys, std::span<const double> values, int radius,
                            int first, int end);

// The tolerances of the turning-point search, in value units.
struct TurningTolerances
{
    double flat = 0;        // averages closer than this count as equal
    double steadySlope = 0; // a step of the average must exceed this to set its direction
    // For values from `low` to `high`: rounding of the running sums counts as
    // flat, a thousandth of the span sets a direction.
    static TurningTolerances forRange(double low, double high);
};

struct TurningPoint
{
    int row = -1;
    bool isMaximum = false;
};

// The turning points of `average` (made by movingAverage over these keys),
// in ascending rows. Each lies on the sample nearest to the key
// where the average turns: the middle of a run of equal averages, or the top
// of the parabola through the turning point and its neighbours. The list
// opens with the first averaged row when the average moves from there, as a
// maximum when it falls, and closes with the last averaged row, of the kind
// the previous one is not.
std::vector<TurningPoint> turningPoints(std::span<const double> keys, const MovingAverage &average,
                                        const TurningTolerances &tolerances);
