/*
 * Frames one cycle of a plant for the time-series plots. cycleSpan takes the cycle's start frame
 * and ends it at the next cycle's frame or at the last sample. It maps both frames to sample rows
 * by a linear search and reads the key column of those rows; the zoom comes from spanZoom.
 */
#include "plot/cycleselection.h"

#include "store/projectschema.h"

#include <QAbstractItemModel>

namespace {

int frameAt(const QAbstractItemModel *m, int row, int column)
{
    return m->data(m->index(row, column), Qt::EditRole).toInt();
}

// The first samples row whose frame is `frame`; -1 when no sample has it.
int sampleRowOfFrame(const QAbstractItemModel *samples, int frame)
{
    const int n = samples->rowCount();
    for (int r = 0; r < n; ++r)
        if (frameAt(samples, r, SampleCol::Frame) == frame)
            return r;
    return -1;
}

} // namespace

PositionColumns positionColumns(const QAbstractItemModel *samples)
{
    const int n = samples->rowCount();
    // An empty plant, or any row lacking either corrected value, falls back to the pixel columns.
    bool corrected = n > 0;
    for (int r = 0; r < n && corrected; ++r)
        corrected = !samples->data(samples->index(r, SampleCol::Xc)).isNull() &&
                    !samples->data(samples->index(r, SampleCol::Yc)).isNull();
    if (corrected)
        return {SampleCol::Xc, SampleCol::Yc};
    return {SampleCol::X, SampleCol::Y};
}

double spanZoom(double range, double span)
{
    // A range of 1000 and a span of 100 give 5; a span of 1 or less gives half the range.
    return span > 1 ? range / (2.0 * span) : range * 0.5;
}

CycleSpan cycleSpan(const QAbstractItemModel *samples, const QAbstractItemModel *cycles, int cycleRow,
                    int keyColumn)
{
    CycleSpan s;
    if (!samples || !cycles || samples->rowCount() <= 0 || cycleRow < 0 || cycleRow >= cycles->rowCount())
        return s;
    const int n = samples->rowCount();
    const int first = frameAt(samples, 0, SampleCol::Frame);
    const int last = frameAt(samples, n - 1, SampleCol::Frame);
    s.startFrame = frameAt(cycles, cycleRow, CycleCol::Frame);
    // The next cycle's frame ends this one only when it lies after the start; otherwise, and for
    // the last cycle, the span runs to the last sampled frame.
    const int next = cycleRow + 1 < cycles->rowCount() ? frameAt(cycles, cycleRow + 1, CycleCol::Frame) : 0;
    s.endFrame = next > s.startFrame ? next : last;
    s.zoom = spanZoom(double(last - first), double(s.endFrame - s.startFrame));

    s.startRow = sampleRowOfFrame(samples, s.startFrame);
    s.endRow = sampleRowOfFrame(samples, s.endFrame);
    // A cycle whose frame was edited to one without a sample: take the
    // nearest sample inside the cycle instead of no sample at all.
    if (s.startRow < 0) {
        // The first sample at or after the start frame; after every sample, the last row.
        for (int r = 0; r < n && s.startRow < 0; ++r)
            if (frameAt(samples, r, SampleCol::Frame) >= s.startFrame)
                s.startRow = r;
        if (s.startRow < 0)
            s.startRow = n - 1;
    }
    if (s.endRow < 0) {
        // Mirrors the start: the last sample at or before the end frame, or row 0 when every
        // sample lies after it.
        for (int r = n - 1; r >= 0 && s.endRow < 0; --r)
            if (frameAt(samples, r, SampleCol::Frame) <= s.endFrame)
                s.endRow = r;
        if (s.endRow < 0)
            s.endRow = 0;
    }
    s.startKey = samples->data(samples->index(s.startRow, keyColumn), Qt::EditRole).toDouble();
    s.endKey = samples->data(samples->index(s.endRow, keyColumn), Qt::EditRole).toDouble();
    s.valid = true;
    return s;
}
