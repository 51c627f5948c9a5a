#pragma once

#include <QString>
#include <QVector>

// Tick marks of a date-time axis, on the clock (local time): whole seconds,
// minutes, hours or days, and beyond a week whole numbers of weeks in the
// steps of AxisTicker.

struct TimeTick
{
    double secs = 0; // seconds since 1970-01-01 UTC
    QString time;    // "16:32" ("16:32:10" for steps under a minute; empty for whole days)
    QString date;    // "16 Dec" on the first tick and where the day changes, else empty
};

// Ticks at whole multiples of a step of at least minStep seconds (local
// time) from `from` to `to`, both included.
QVector<TimeTick> timeTicks(double from, double to, double minStep);

// How many minor intervals divide a step of timeTicks: thirds of whole
// multiples of three hours, quarters of others.
int timeSubdivisions(double step);
