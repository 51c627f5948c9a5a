#pragma once

#include "video/ffmpegptr.h"
#include "video/framesource.h"
#include "video/packettable.h"
#include "video/pictureturner.h"
#include "video/rgbconverter.h"
#include "video/videoindexreader.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

// Random access to the pictures of a video by frame number, without a display.
//
// Frame n is the n-th picture a plain decode from the start of the file puts
// out; the number of frames is the number of video packets. Opening reads the
// whole file once without decoding into a table of every video packet
// (PacketTable, read by a VideoIndexReader, which takes it from the index
// cache when it holds the unchanged file's). A seek starts
// decoding at a key packet before the target, using the container's own kind
// of seek, checks from the packets read back where the demuxer really landed,
// and goes further back when that cannot be told or lies past the key. Decoded
// pictures are recognised by timestamps written onto the packets before they
// go to the decoder, so every picture is named by its true frame number
// however it was reached.
class VideoSource : public FrameSource
{
public:
    VideoSource();
    ~VideoSource() override;
    VideoSource(const VideoSource &) = delete;
    VideoSource &operator=(const VideoSource &) = delete;

    // A short English description of an open failure, for command-line use.
    static QString describe(OpenResult r);

    // Opens the file, indexes it (or takes its table from the index cache)
    // and decodes frame 0 (or, when frame 0 is damaged, the first frame that
    // decodes, to tell that there is one).
    // Anything but an existing regular file (a FIFO, a device, a directory)
    // is refused before FFmpeg sees it, so opening never waits for a writer.
    // The same as openHeader(), decodeFirst() and indexMore() until the
    // table is complete.
    OpenResult open(const QString &path) override;

    // Opening in steps, for a caller that must not wait for a long file.
    // openHeader() reads the container's header, finds the video stream and
    // starts its decoder: the failures but NothingDecodes are told here, and
    // the size, codec and frame rate are known; no frame is known yet.
    OpenResult openHeader(const QString &path) override;
    // Decodes frame 0 from the start of the file, indexing as far as that
    // takes; NothingDecodes (and the source closed) when no frame decodes.
    OpenResult decodeFirst() override;
    // Reads the table on by up to `packets` video packets (all of it at once
    // when the index cache has it). Returns true once the table is complete;
    // it is then written to the index cache.
    bool indexMore(int packets) override;
    bool isIndexed() const override { return m_table.isComplete(); }
    // How far the reading of the table has come through the file, 0 to 100.
    int indexPercent() const override;
    // Video packets read at a time when decoding needs more of the table
    // (0: the default); tests make it small.
    void setIndexStep(int packets) override { m_indexStep = packets > 0 ? packets : 256; }
    // Why the last open() failed, as one line naming the file; empty after
    // a successful open.
    QString errorString() const override { return m_error; }
    void close() override;
    bool isOpen() const override { return bool(m_format); }

    // Frames whose numbers are certain: all of them once the table is
    // complete. While it is read, pictures whose place in presentation order
    // a packet still to come could change are held back.
    int frameCount() const override { return m_table.knownFrames(); }
    int keyFrameCount() const { return m_table.keyCount(); }
    // The video stream read is the one av_find_best_stream() picks (never a
    // cover picture); info() lists the others.
    int stream() const { return m_stream; }
    // From the stream's display matrix.
    int rotation() const override { return m_rotation; }
    void setApplyRotation(bool apply) override;
    bool appliesRotation() const override { return m_applyRotation; }
    int width() const override;
    int height() const override;
    VideoInfo info() const override;

    // The frame the source stands at: 0 after opening, -1 while closed.
    int currentFrame() const override { return m_current; }
    // Frame number of the picture held; it lags currentFrame() when the
    // current frame does not decode (after opening on a damaged frame 0 or
    // stepping onto a damaged frame); -1 when none.
    int pictureFrame() const override { return m_shownIndex; }
    const AVFrame *picture() const override { return m_shownIndex >= 0 ? m_shown.get() : nullptr; }

    // Decodes frame n and makes it current. Returns true on failure (n out of
    // range, or the picture could not be decoded); the current frame then
    // stays where it was.
    bool seek(int n) override;
    // Moves to the next frame. The frame number advances even when the
    // stream yields no further picture (then true is returned and the last
    // picture stays). Does nothing and returns true at the last frame.
    bool step() override;

    // Converts the held picture into image(); returns true when there is none.
    bool convert() override;
    const QImage &image() const override { return m_converter.image(); }

    // MD5 of the held picture's planes, packed without padding (as FFmpeg's
    // framemd5 muxer hashes a decoded picture); empty when there is none.
    QByteArray pictureMd5() const override;
    static QByteArray pictureMd5(const AVFrame *picture);

    // Receives every picture the decoder gives on the way to a frame, with
    // its frame number, the target included (a frame cache keeps them). The
    // picture is only lent for the call: take a reference to keep it.
    void setPictureSink(PictureSink sink) override { m_sink = std::move(sink); }
    // Asked after each picture passed on the way to a frame; when it says
    // true the decoding stops there and seek() fails with interrupted() set.
    // The decoder keeps its place, so a later seek forward goes on from it.
    void setInterruption(std::function<bool()> ask) override { m_interrupt = std::move(ask); }
    bool interrupted() const override { return m_interrupted; }

    // For a jump: seek() may leave undecoded the pictures it passes more than
    // `keep` frames before its target that no other picture refers to, which
    // then never reach the picture sink. Only where pictures are named by
    // their timestamps and the codec marks such pictures (H.264, HEVC); -1
    // (the default) decodes every picture.
    void setSkipPassed(int keep) override { m_skipKeep = keep; }

    // Counters for tests and benchmarks.
    struct Stats
    {
        int seeks = 0;               // positionings of the demuxer
        int fallbacks = 0;           // positionings that had to go further back
        int reopens = 0;             // positionings that had to start the file over
        bool indexFromCache = false; // the packet table came from the index cache
    };
    const Stats &stats() const { return m_stats; }

    // The folder of the index cache for every later open(), in any thread;
    // empty restores the default ("video-index" in the user's cache folder).
    // HELVORA_NO_INDEX_CACHE=1 in the environment turns the cache off.
    static void setIndexCacheDir(const QString &dir);

private:
    enum class Forward { Reached, Overshot, Ended, Interrupted };
    enum class Pulled { Picture, NeedTable, Ended };

    bool openDecoder(bool threads);
    bool firstAlone();
    bool readTable();
    int identify(const AVPacket *p, int expected) const;
    bool positionAt(int anchorSlot);
    bool seekContainer(int packet, bool bytes);
    bool landOn(int packet);
    bool restartFile();
    void resetDecoding(int anchor);
    bool feed();
    Pulled pull();
    bool name(int &index);
    void turn(AVFrame *picture, int degrees);
    Forward forwardTo(int n);

    QString m_path;
    QString m_error; // reason of the last failed open()
    ffmpeg::FormatPtr m_format;
    ffmpeg::CodecPtr m_codec;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_pulled;
    ffmpeg::FramePtr m_shown;
    int m_stream = -1;
    int m_rotation = 0;
    bool m_applyRotation = false;
    PictureTurner m_turner;
    ffmpeg::FramePtr m_turned;

    PacketTable m_table;
    VideoIndexReader m_reader;
    int m_indexStep = 256;
    int m_delay = -1; // packets between a picture's packet and its output

    // Decoding state.
    bool m_streamOk = false; // the demuxer and decoder are positioned and usable
    int m_lastRead = -1;     // decode index of the last video packet read
    int m_lastSent = -1;
    bool m_flushed = false;
    std::deque<ffmpeg::FramePtr> m_tail; // pictures the decoder gave up at the end of the stream
    int m_drained = 0;
    int m_fromEnd = -1; // frame number of the picture pulled, counted back from the last; -1 before the end
    int m_errorsInARow = 0;
    bool m_decoderUsed = false; // packets went into the decoder since it was made
    bool m_threaded = false;    // the decoder has its threads (all but frame 0 alone)
    int m_anchor = 0;
    int m_anchorFrame = 0; // frame number of the anchor's own picture
    int m_nextOutput = -1; // frame number of the next picture, once known
    bool m_havePending = false;
    int m_pendingIndex = -1;
    int m_lastTaken = -1; // frame number of the last picture taken from the decoder
    int m_skipKeep = -1;
    int m_skipBelow = -1;   // pictures before this frame that nothing refers to are not decoded
    int m_lastSkipped = -1; // the last frame whose picture may have been left out

    int m_shownIndex = -1;
    int m_current = -1;

    RgbConverter m_converter;
    PictureSink m_sink;
    std::function<bool()> m_interrupt;
    bool m_interrupted = false;
    Stats m_stats;
};
