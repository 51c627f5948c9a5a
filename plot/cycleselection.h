#pragma once

class QAbstractItemModel;

// How the Cycles tab frames a part of a plant's samples: the zoom that makes
// a span fill half the width of a time-series plot, and the span and keys of
// one cycle. Display-free, so the frame dump and helvora-cli frame a cycle
// exactly as the tab does on selection.

// The samples columns a plant's positions are drawn from: the corrected
// position when every sample of the plant has one, the pixel position
// otherwise (as the cycles export decides), so that a plot never mixes
// millimetres and pixels.
struct PositionColumns
{
    int x;
    int y;
};
PositionColumns positionColumns(const QAbstractItemModel *samples);

// range: the whole key range; span: the part to show.
double spanZoom(double range, double span);

struct CycleSpan
{
    bool valid = false;
    int startFrame = 0;
    int endFrame = 0;  // the next cycle's first frame, or the plant's last sampled frame
    int startRow = -1; // samples rows of the two frames
    int endRow = -1;
    double startKey = 0; // key column of those rows
    double endKey = 0;
    double zoom = 1.0; // zoom X of the time-series plots
};

// samples: one plant's samples in frame order (SampleCol::Frame);
// cycles: its cycles in frame order (CycleCol::Frame).
CycleSpan cycleSpan(const QAbstractItemModel *samples, const QAbstractItemModel *cycles, int cycleRow,
                    int keyColumn);
