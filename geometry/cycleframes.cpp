/*
 * Turns a plant's cycle start frames into inclusive frame ranges: {10, 25, 40} with lastFrame 60
 * gives (10, 25), (25, 40), (40, 60).
 */
#include "geometry/cycleframes.h"

QList<FramePair> cyclePairs(const QVector<int> &cycleFrames, int lastFrame, const QVector<int> &positions)
{
    QList<FramePair> pairs;
    pairs.reserve(positions.size());
    for (int i : positions) {
        if (i < 0 || i >= cycleFrames.size())
            continue;
        const int start = cycleFrames[i];
        int end = i + 1 < cycleFrames.size() ? cycleFrames[i + 1] : lastFrame;
        // A successor that starts earlier cannot end the cycle, so the cycle runs to lastFrame
        // instead.
        if (start > end)
            end = lastFrame;
        pairs.append({start, end});
    }
    return pairs;
}

QList<FramePair> cyclePairs(const QVector<int> &cycleFrames, int lastFrame)
{
    QVector<int> all(cycleFrames.size());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    return cyclePairs(cycleFrames, lastFrame, all);
}
