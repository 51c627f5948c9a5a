#pragma once

#include "geometry/ellipsefit.h"

#include <QVector>
#include <QtGlobal>

#include <optional>

// The values the cycles export writes for one movement cycle, computed from
// the cycle's samples. Display-free; the dialogs and helvora-cli share it.

// One sample row of a cycle, as the export reads it from the database.
struct CycleSampleRow
{
    double x = 0;
    double y = 0;
    qint64 date = 0;
    bool hasCorrected = false; // false when xc or yc is NULL
    double xc = 0;
    double yc = 0;
};

struct CycleMetrics
{
    int number = 0;
    qint64 start = 0; // seconds since the epoch
    qint64 end = 0;
    qint64 middle = 0;
    qint64 period = 0; // whole minutes, cut towards zero
    double length = 0;
    // Length per minute of the exact duration (end - start seconds, not the
    // whole minutes of period); none when the cycle lasts no time.
    std::optional<double> rate;
    double shape = 1.0;
    double angle = 0.0; // degrees
    RotationDirection direction = RotationDirection::Unknown;
    bool fitFailed = false;
    // The cycle has no samples (they were deleted after it was marked): it
    // has no start, end, middle, period, length, rate, shape, angle or
    // direction, and the numbers above mean nothing.
    bool noSamples = false;
};

// Which positions a cycle's values are computed from. One export or plot
// uses one kind for all its cycles: corrected positions (millimetres) only
// when every row has them, pixel positions otherwise, so that no cycle ever
// mixes the two units.
enum class PositionUnit { Pixels, Millimetres };

// Millimetres when every row has a corrected position (and there is at
// least one row), pixels otherwise.
PositionUnit positionUnitOf(const QVector<CycleSampleRow> &rows);

CycleMetrics cycleMetrics(const QVector<CycleSampleRow> &rows, int number, PositionUnit unit);
// A cycle on its own: in the unit positionUnitOf(rows) picks.
CycleMetrics cycleMetrics(const QVector<CycleSampleRow> &rows, int number);
