#pragma once

#include "video/ffmpegptr.h"
#include "video/packettable.h"
#include "video/videoindexcache.h"

#include <QString>

#include <cstdint>

// Reads the packet table of a video stream: from the index cache
// (videoindexcache.h) when it holds the table of the file as it is now and
// the table agrees with the file where that is cheap to check; otherwise
// by a pass of a demuxer of its own over the file, in slices, so that
// decoding can go on meanwhile wherever it is asked for. A table read from
// the file is written to the cache once complete.
class VideoIndexReader
{
public:
    VideoIndexReader();
    ~VideoIndexReader();
    VideoIndexReader(const VideoIndexReader &) = delete;
    VideoIndexReader &operator=(const VideoIndexReader &) = delete;

    // Makes ready to read the table of stream `stream` of `path`. The key
    // of the index cache is taken now, before the file is read: a file that
    // changes meanwhile gets a table that no later open takes.
    void start(const QString &path, int stream);
    void close();

    struct Progress
    {
        bool complete = false;
        // Frames numbered by presentation time before are counted from now
        // on (PacketTable::add()): pictures named before are named otherwise.
        bool renumbered = false;
    };
    // Reads the table on by up to `packets` video packets into `table`. The
    // first call takes the whole table from the cache when it is there,
    // checking it through `decoding` (the decoder's demuxer, which it leaves
    // anywhere in the file).
    Progress readMore(PacketTable &table, int packets, AVFormatContext *decoding);
    // How far reading has come through the file, 0 to 99.
    int percent() const;
    bool fromCache() const { return m_fromCache; }

    // Reads the first video packet and every video packet from the last
    // anchor to the end of the file through `format`, and compares them with
    // the table: a table of another file, or of this one before it changed,
    // differs there.
    static bool tableMatchesFile(const PacketTable &table, AVFormatContext *format, int stream);

private:
    bool takeFromCache(PacketTable &table, AVFormatContext *decoding);

    QString m_path;
    int m_stream = -1;
    ffmpeg::FormatPtr m_format; // the demuxer that reads the table
    ffmpeg::PacketPtr m_packet;
    bool m_started = false;
    bool m_cacheable = false; // the table is written to the cache when complete
    bool m_fromCache = false;
    QString m_cacheDir;
    videoindex::Key m_cacheKey;
    int64_t m_fileSize = 0;
    int64_t m_pos = 0; // byte position of the last packet read
};
