#pragma once

#include "geometry/cyclemetrics.h"

#include <QVector>

#include <optional>

// One plant's cycles summed up: the means of what the cycles export writes
// per cycle, over the same values. Display-free; the summary export and
// helvora-cli summary write it.
struct CycleSummary
{
    // Every cycle stored; the means below leave out cycles without samples
    // (CycleMetrics::noSamples), which have no values.
    int cycles = 0;
    // Minutes, from each cycle's exact duration (end - start seconds / 60),
    // not the whole minutes the cycles export writes; the standard deviation
    // (n - 1 in the denominator) needs two cycles.
    std::optional<double> periodMean;
    std::optional<double> periodSd;
    std::optional<double> lengthMean;
    // Over the cycles that have a rate (those lasting some time).
    std::optional<double> rateMean;
    // Over the cycles whose ellipse fit did not fail.
    std::optional<double> shapeMean;
    // The axial mean of the long axes' angles in degrees, in (-90, 90]:
    // the long axis has no head, so 89.8 and -89.9 are one orientation; the
    // doubled angles are averaged as directions and the result halved. None
    // when they cancel out (axes spread evenly over every orientation).
    std::optional<double> angleMean;
    int ccw = 0;
    int cw = 0;
};

CycleSummary summarizeCycles(const QVector<CycleMetrics> &cycles);

// The axial mean of angles in degrees, as CycleSummary::angleMean.
std::optional<double> axialMeanDegrees(const QVector<double> &degrees);
