#pragma once

#include <QList>
#include <QPair>
#include <QVector>

// The frames of a plant's movement cycles. A cycle is stored as its first
// frame only and ends where the next one begins; the Cycles tab and the
// exports turn cycles into frame ranges by this one rule.

using FramePair = QPair<int, int>; // first frame, last frame (both included)

// Frame ranges of the cycles at the given positions (0-based, in frame order)
// of the plant's cycle list: a cycle runs from its first frame to the next
// cycle's first frame; the last one (or one whose successor starts earlier)
// runs to lastFrame, the plant's last sampled frame. Positions outside the
// list are passed over.
QList<FramePair> cyclePairs(const QVector<int> &cycleFrames, int lastFrame, const QVector<int> &positions);
// The same for every cycle of the list.
QList<FramePair> cyclePairs(const QVector<int> &cycleFrames, int lastFrame);
