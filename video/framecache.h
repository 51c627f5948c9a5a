#pragma once

#include "video/ffmpegptr.h"

#include <QtGlobal>

#include <map>

// Decoded pictures kept as the decoder gave them (YUV, sharing the decoder's
// reference-counted buffers), by frame number, within a memory budget. When
// the budget is exceeded the pictures farthest from the focus frame go
// first, so what stays is the neighbourhood the user is looking at.
// Not thread-safe: it belongs to the thread that decodes.
class FrameCache
{
public:
    static constexpr qint64 DefaultBudget = qint64(1024) * 1024 * 1024;

    explicit FrameCache(qint64 budgetBytes = DefaultBudget);

    qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes);
    // The frame the user looks at; eviction keeps pictures near it.
    void setFocus(int frame);
    int focus() const { return m_focus; }

    // Keeps a new reference to the picture (no pixels are copied). A picture
    // that would be the first to go is not kept at all.
    void insert(int frame, const AVFrame *picture);
    const AVFrame *find(int frame) const;
    bool contains(int frame) const { return m_frames.count(frame) > 0; }
    void clear();

    int count() const { return int(m_frames.size()); }
    qint64 bytes() const { return m_bytes; }
    // The most memory held since the budget was last set.
    qint64 peakBytes() const { return m_peak; }
    // Bytes of one picture as counted against the budget.
    static qint64 sizeOf(const AVFrame *picture);

    // The first frame after `from` (exclusive) not held, searching at most
    // `limit` frames; -1 when all are held. nearestMissingBefore likewise
    // towards frame 0.
    int firstMissingAfter(int from, int limit) const;
    int firstMissingBefore(int from, int limit) const;

private:
    void evict();
    qint64 distance(int frame) const { return frame > m_focus ? frame - m_focus : m_focus - frame; }

    struct Entry
    {
        ffmpeg::FramePtr picture;
        qint64 bytes = 0;
    };
    std::map<int, Entry> m_frames;
    qint64 m_budget;
    qint64 m_bytes = 0;
    qint64 m_peak = 0;
    int m_focus = 0;
};
