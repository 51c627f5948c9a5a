/*
 * Builds a video stream's packet table, either from the index cache or by demuxing the file in
 * slices. start() records the path and takes the cache key. The first readMore() tries the cache
 * and otherwise opens its own demuxer; each call then appends up to the requested number of
 * packets until the stream ends, when the table is finished and stored in the cache.
 * tableMatchesFile() guards cached tables by reading packets through the decoder's demuxer.
 * close() resets all state so start() can run again.
 */
#include "video/videoindexreader.h"

#include "video/demuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cstring>

VideoIndexReader::VideoIndexReader() = default;
VideoIndexReader::~VideoIndexReader() = default;

void VideoIndexReader::start(const QString &path, int stream)
{
    close();
    m_path = path;
    m_stream = stream;
    m_cacheDir = videoindex::directory();
    // Caching needs both a folder and a key; keyOf returns true on failure, hence the negation.
    m_cacheable = !m_cacheDir.isEmpty() && !videoindex::keyOf(path, stream, &m_cacheKey);
    // A missing file gives size 0, and percent() then reports 0.
    m_fileSize = QFileInfo(path).size();
}

void VideoIndexReader::close()
{
    m_format.reset();
    m_packet.reset();
    m_path.clear();
    m_stream = -1;
    m_started = false;
    m_cacheable = false;
    m_fromCache = false;
    m_cacheDir.clear();
    m_cacheKey = {};
    m_fileSize = 0;
    m_pos = 0;
}

int VideoIndexReader::percent() const
{
    if (m_fileSize <= 0)
        return 0;
    // Clamped to 99, so a table still being read never shows 100; e.g. at byte 750 of 1000 it
    // reports 75.
    return int(std::clamp<int64_t>(m_pos * 100 / m_fileSize, 0, 99));
}

VideoIndexReader::Progress VideoIndexReader::readMore(PacketTable &table, int packets,
                                                      AVFormatContext *decoding)
{
    Progress progress;
    // Also complete when start() was never called or after close(), so callers stop asking.
    if (table.isComplete() || m_path.isEmpty()) {
        progress.complete = true;
        return progress;
    }
    if (!m_started) {
        m_started = true;
        if (m_cacheable && takeFromCache(table, decoding)) {
            m_fromCache = true;
            progress.complete = true;
            return progress;
        }
        // A file that cannot be opened, or lacks the stream, finishes the table as it stands
        // rather than reporting an error.
        if (demuxer::open(m_path, m_format, true) != FrameSource::OpenResult::Ok ||
            int(m_format->nb_streams) <= m_stream) {
            m_format.reset();
            table.finish();
            progress.complete = true;
            return progress;
        }
        m_packet.reset(av_packet_alloc());
        // Starts the pass at the stream's time 0.
        av_seek_frame(m_format.get(), m_stream, 0, 0);
    }
    AVFormatContext *f = m_format.get();
    AVPacket *p = m_packet.get();
    std::vector<PacketTable::Packet> slice;
    // Reserves at most 4096 entries, so a huge or negative request allocates little up front.
    slice.reserve(size_t(std::clamp(packets, 0, 4096)));
    bool ended = false;
    while (int(slice.size()) < packets) {
        if (!demuxer::readPacket(f, m_stream, p)) {
            ended = true;
            break;
        }
        // A corrupt key packet is not taken as a key packet.
        const bool key = (p->flags & AV_PKT_FLAG_KEY) && !(p->flags & AV_PKT_FLAG_CORRUPT);
        slice.push_back({p->pos, p->pts, p->dts, key});
        // Packets without a byte position (-1) leave the progress where it was.
        if (p->pos >= 0)
            m_pos = p->pos;
        av_packet_unref(p);
    }
    progress.renumbered = table.add(slice);
    if (ended) {
        m_format.reset();
        m_packet.reset();
        table.finish();
        // Progress jumps to the whole file once reading ends.
        m_pos = m_fileSize;
        // Only a cache: a table that cannot be written is indexed again next time.
        if (m_cacheable)
            videoindex::store(m_cacheDir, m_cacheKey, table.packets(), nullptr);
    }
    progress.complete = table.isComplete();
    return progress;
}

// Returns false for a missing, damaged or non-matching table; table is replaced only on success.
bool VideoIndexReader::takeFromCache(PacketTable &table, AVFormatContext *decoding)
{
    std::vector<PacketTable::Packet> packets;
    if (videoindex::load(m_cacheDir, m_cacheKey, &packets))
        return false;
    PacketTable cached = PacketTable::complete(std::move(packets));
    if (!tableMatchesFile(cached, decoding, m_stream))
        return false;
    table = std::move(cached);
    return true;
}

bool VideoIndexReader::tableMatchesFile(const PacketTable &table, AVFormatContext *f, int stream)
{
    if (table.isEmpty())
        return false;
    ffmpeg::PacketPtr packet(av_packet_alloc());
    AVPacket *p = packet.get();
    if (!p)
        return false;
    auto readVideo = [&] {
        av_packet_unref(p);
        return demuxer::readPacket(f, stream, p);
    };
    // Matroska stores presentation times only: the demuxer derives decode
    // times from them, which are missing for the first packets after a seek
    // and differ where the table's demuxer probed the streams and this one
    // did not. There the presentation times are compared instead.
    const bool derivedDts = std::strcmp(f->iformat->name, "matroska,webm") == 0;
    // A packet matches when its byte position is equal and each time is equal or unknown on either
    // side; dts is skipped for Matroska.
    auto same = [&](int i) {
        const PacketTable::Packet &pk = table.packet(i);
        auto agree = [](int64_t a, int64_t b) {
            return a == AV_NOPTS_VALUE || b == AV_NOPTS_VALUE || a == b;
        };
        return pk.pos == p->pos && agree(pk.pts, p->pts) && (derivedDts || agree(pk.dts, p->dts));
    };
    // Where the demux pass starts.
    av_seek_frame(f, stream, 0, 0);
    bool ok = readVideo() && same(0);
    if (ok) {
        // From the last anchor to the end, every packet must match: the first packet read after
        // the seek is looked up in the table and must lie at or before the anchor, then each
        // further packet must be the next table entry.
        const int last = table.anchorPacket(table.anchorCount() - 1);
        const PacketTable::Packet &anchor = table.packet(last);
        ok = (demuxer::seekTo(f, stream, anchor, false) || demuxer::seekTo(f, stream, anchor, true)) &&
             readVideo();
        int at = ok ? table.packetAt(p->pos, p->dts) : -1;
        ok = at >= 0 && at <= last && same(at);
        while (ok && readVideo())
            ok = ++at < table.packetCount() && same(at);
        // The file must end exactly at the table's last packet; a file with more or fewer packets
        // fails.
        ok = ok && at == table.packetCount() - 1;
    }
    // Drops the reference to the last packet read before returning.
    av_packet_unref(p);
    return ok;
}
