#pragma once

#include <QString>
#include <QVector>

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

// A frame the plots mark for the proposals: the first frame of every
// proposed cycle, with its label, and the last frame of the last one.
struct ProposalMark
{
    int frame = 0;
    bool start = true; // false: the end of the last cycle
    QString label;     // the cycle's, on its first frame
};

inline QVector<ProposalMark> proposalFrames(const QVector<ProposedCycle> &cycles)
{
    QVector<ProposalMark> marks;
    for (const ProposedCycle &c : cycles)
        marks.append({c.startFrame, true, c.label});
    if (!cycles.isEmpty())
        marks.append({cycles.last().endFrame, false, QString()});
    return marks;
}

// The colour of proposed cycles, on the time series and the trajectory.
inline constexpr unsigned kProposedCycleRgb = 0xff8c00; // orange
