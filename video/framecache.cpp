#include "video/framecache.h"

extern "C" {
#include <libavutil/frame.h>
}

FrameCache::FrameCache(qint64 budgetBytes) : m_budget(budgetBytes) {}

void FrameCache::setBudget(qint64 bytes)
{
    m_budget = bytes;
    evict();
    m_peak = m_bytes; // the peak counts against the budget in force
}

void FrameCache::setFocus(int frame)
{
    m_focus = frame;
}

qint64 FrameCache::sizeOf(const AVFrame *picture)
{
    qint64 bytes = 0;
    for (const AVBufferRef *buf : picture->buf)
        if (buf)
            bytes += qint64(buf->size);
    if (bytes == 0) // not reference-counted: count the planes
        for (int i = 0; i < AV_NUM_DATA_POINTERS && picture->data[i]; ++i)
            bytes += qint64(picture->linesize[i] > 0 ? picture->linesize[i] : -picture->linesize[i]) *
                     picture->height;
    return bytes + qint64(sizeof(AVFrame));
}

void FrameCache::insert(int frame, const AVFrame *picture)
{
    if (!picture || m_budget <= 0 || contains(frame))
        return;
    const qint64 bytes = sizeOf(picture);
    // A picture farther from the focus than everything held, with no room
    // left, would be evicted at once.
    if (m_bytes + bytes > m_budget && !m_frames.empty()) {
        const qint64 d = distance(frame);
        if (d >= distance(m_frames.begin()->first) && d >= distance(m_frames.rbegin()->first))
            return;
    }
    ffmpeg::FramePtr ref(av_frame_clone(picture));
    if (!ref)
        return;
    m_frames.emplace(frame, Entry{std::move(ref), bytes});
    m_bytes += bytes;
    evict();
    m_peak = std::max(m_peak, m_bytes);
}

const AVFrame *FrameCache::find(int frame) const
{
    const auto it = m_frames.find(frame);
    return it == m_frames.end() ? nullptr : it->second.picture.get();
}

void FrameCache::clear()
{
    m_frames.clear();
    m_bytes = 0;
}

void FrameCache::evict()
{
    // The two ends of the map are the farthest from the focus on each side.
    while (m_bytes > m_budget && !m_frames.empty()) {
        auto first = m_frames.begin();
        auto last = std::prev(m_frames.end());
        auto victim = distance(first->first) >= distance(last->first) ? first : last;
        m_bytes -= victim->second.bytes;
        m_frames.erase(victim);
    }
}

int FrameCache::firstMissingAfter(int from, int limit) const
{
    for (int f = from + 1; f <= from + limit; ++f)
        if (!contains(f))
            return f;
    return -1;
}

int FrameCache::firstMissingBefore(int from, int limit) const
{
    for (int f = from - 1; f >= 0 && f >= from - limit; --f)
        if (!contains(f))
            return f;
    return -1;
}
