#pragma once

// The key interval a plot singles out: the selected samples or cycle. The
// time-series plot dims what lies outside it; the trajectory plot draws only
// the rows inside it.
struct PlotHighlight
{
    bool enabled = false;
    double start = 0;
    double end = 0;
};
