#pragma once

#include <QVector>

// The tick steps of the plots' numeric axes, in one place: major ticks in
// steps a person would choose (1, 2 or 5 times a power of ten), minor ticks
// dividing a step in five (in four for a step of 2). The time series (value
// axis, and the key axis for frame numbers), the trajectory's grid and the
// date axis beyond whole weeks all take their steps from here.
class AxisTicker
{
public:
    // Ticks beyond this count are not made: they would merge into a plain
    // area, and the loop must stay short whatever the data's magnitude.
    static constexpr int kMaxTicks = 4000;

    // Steps are never below `floor`; with a positive floor (1 for frame
    // numbers, which are whole) minor ticks fall only on its multiples.
    explicit AxisTicker(double floor = 0) : m_floor(floor) {}

    // The smallest step of 1, 2 or 5 times a power of ten that is at least
    // minStep, and never below the floor. Not a positive finite minStep: the
    // floor, or 1.
    double step(double minStep) const;
    // 1, 2 or 5: the leading digit of a step made by step().
    static double mantissa(double step);
    // How many minor intervals one step is divided into: 4 for a mantissa
    // of 2, otherwise 5.
    static int subdivisions(double step);
    // The minor step of a major step, or 0 when its minor ticks would not
    // fall on multiples of the floor.
    double minorStep(double step) const;
    // Decimals that show every multiple of step exactly (0 for steps of 1 or more).
    static int decimals(double step);

    struct Ticks
    {
        double step = 0;       // 0: no ticks
        double minorStep = 0;  // 0: no minor ticks
        QVector<double> major; // multiples of step, ascending
        QVector<double> minor; // multiples of minorStep that are not major ticks
    };
    // Ticks from `from` to `to`, both included: major ones at least minStep
    // apart, minor ones only when they are at least minMinorStep apart.
    // None (step 0) when more than kMaxTicks would be needed.
    Ticks ticks(double from, double to, double minStep, double minMinorStep) const;

private:
    double m_floor = 0;
};
