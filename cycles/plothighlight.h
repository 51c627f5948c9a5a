#pragma once

#include <QString>

// The key interval a plot singles out: the selected samples or cycle. The
// time-series plot dims what lies outside it; the trajectory plot draws only
// the rows inside it.
struct PlotHighlight
{
    bool enabled = false;
    double start = 0;
    double end = 0;
};

// A cycle proposed for the plant but not stored: the plots draw it apart
// from the stored cycles (dashed, in a colour of its own) until the user
// accepts or discards the proposals. It runs from the sample on its first
// frame to the one on its last; `label` is written beside it (its number
// and direction, in the window's words).
struct ProposedCycle
{
    int startFrame = 0;
    int endFrame = 0;
    QString label;
};

// The colour of proposed cycles, on the time series and the trajectory.
inline constexpr unsigned kProposedCycleRgb = 0xff8c00; // orange
