#pragma once

#include <QString>
#include <QVector>

// Tick marks of the plots' axes, in steps a person would choose: 1, 2 or 5
// times a power of ten for numbers, whole seconds, minutes, hours or days
// for date-times (local time).

// The smallest step of 1, 2 or 5 times a power of ten that is at least
// minStep (which must be positive), and never below `floor`.
double niceStep(double minStep, double floor = 0);

// Decimals that show every multiple of step exactly (0 for steps of 1 or more).
int stepDecimals(double step);

struct TimeTick
{
    double secs = 0; // seconds since 1970-01-01 UTC
    QString time;    // "16:32" ("16:32:10" for steps under a minute; empty for whole days)
    QString date;    // "16 Dec" on the first tick and where the day changes, else empty
};

// Ticks at whole multiples of a step of at least minStep seconds (local
// time) from `from` to `to`, both included.
QVector<TimeTick> timeTicks(double from, double to, double minStep);
