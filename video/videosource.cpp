#include "video/videosource.h"

#include "fileio/filecheck.h"
#include "video/demuxer.h"

#include <QCoreApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>

namespace {

// How many anchors further back a seek tries before reading the file from
// its start.
constexpr int maxFallbacks = 3;

// Decoding errors reported one after another without a packet sent in
// between: more than one per picture the decoder can hold means it is stuck.
constexpr int maxErrorsInARow = 64;

} // namespace

VideoSource::VideoSource() = default;
VideoSource::~VideoSource() = default;

void VideoSource::close()
{
    m_codec.reset();
    m_format.reset();
    m_reader.close();
    m_packet.reset();
    m_pulled.reset();
    m_shown.reset();
    m_stream = -1;
    m_rotation = 0;
    m_table.clear();
    m_delay = -1;
    m_streamOk = false;
    m_havePending = false;
    m_tail.clear();
    m_lastTaken = -1;
    m_shownIndex = -1;
    m_current = -1;
    m_path.clear();
    m_stats = {};
}

void VideoSource::setIndexCacheDir(const QString &dir)
{
    videoindex::setDirectory(dir);
}

int VideoSource::width() const
{
    if (!m_codec)
        return 0;
    return m_applyRotation && m_rotation % 180 ? m_codec->height : m_codec->width;
}
int VideoSource::height() const
{
    if (!m_codec)
        return 0;
    return m_applyRotation && m_rotation % 180 ? m_codec->width : m_codec->height;
}

void VideoSource::setApplyRotation(bool apply)
{
    if (apply == m_applyRotation)
        return;
    m_applyRotation = apply;
    if (!isOpen() || m_rotation == 0)
        return;
    // The picture held turns with the setting; those on their way are
    // decoded again.
    if (m_shownIndex >= 0)
        turn(m_shown.get(), apply ? m_rotation : 360 - m_rotation);
    m_streamOk = false;
    m_havePending = false;
}

// Turns a picture in place; it stays as it is when that fails.
void VideoSource::turn(AVFrame *picture, int degrees)
{
    if (!m_turned)
        m_turned.reset(av_frame_alloc());
    if (!m_turned || m_turner.turn(picture, degrees, m_turned.get()))
        return;
    av_frame_unref(picture);
    av_frame_move_ref(picture, m_turned.get());
}

QString VideoSource::describe(OpenResult r)
{
    switch (r) {
    case OpenResult::Ok:
        return QCoreApplication::translate("VideoSource", "opened");
    case OpenResult::CannotOpen:
        return QCoreApplication::translate("VideoSource",
                                           "cannot be opened (missing, unreadable or not a known file type)");
    case OpenResult::NotAFile:
        return QCoreApplication::translate("VideoSource", "is not a regular file");
    case OpenResult::UnsupportedCodec:
        return QCoreApplication::translate("VideoSource", "is encoded with an unsupported codec");
    case OpenResult::NoVideoStream:
        return QCoreApplication::translate("VideoSource", "contains no video stream");
    case OpenResult::DecoderFailed:
        return QCoreApplication::translate("VideoSource", "its video decoder could not be started");
    case OpenResult::NothingDecodes:
        return QCoreApplication::translate("VideoSource", "has no video frame that can be decoded");
    }
    return {};
}

// Makes a new decoder; the old one stays when that fails. Without `threads`
// it decodes on the calling thread and starts at once (frame 0 alone).
bool VideoSource::openDecoder(bool threads)
{
    const AVCodecParameters *par = m_format->streams[m_stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    ffmpeg::CodecPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec)
        return true;
    // As many decoding threads as cores; pictures are named by their
    // timestamps, so the extra delay of frame threads does not matter.
    codec->thread_count = threads ? 0 : 1;
    if (threads)
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_parameters_to_context(codec.get(), par) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return true;
    m_codec = std::move(codec);
    m_threaded = threads;
    m_decoderUsed = false;
    return false;
}

VideoSource::OpenResult VideoSource::open(const QString &path)
{
    OpenResult r = openHeader(path);
    if (r == OpenResult::Ok)
        r = decodeFirst();
    if (r != OpenResult::Ok)
        return r;
    while (!indexMore(1 << 16)) {
    }
    return OpenResult::Ok;
}

VideoSource::OpenResult VideoSource::openHeader(const QString &path)
{
    close();
    m_error.clear();
    auto fail = [&](OpenResult r) {
        close();
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1: %2").arg(path, describe(r));
        return r;
    };
    if (fileio::checkInputFile(path, &m_error))
        return fail(QFileInfo::exists(path) ? OpenResult::NotAFile : OpenResult::CannotOpen);
    m_path = path;
    if (OpenResult r = demuxer::open(path, m_format, false); r != OpenResult::Ok)
        return fail(r);
    m_stream = std::max(av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0), -1);
    if (m_stream < 0)
        return fail(OpenResult::NoVideoStream);
    size_t matrixSize = 0;
    const uint8_t *matrix =
        av_stream_get_side_data(m_format->streams[m_stream], AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    m_rotation = matrixSize >= 9 * sizeof(int32_t)
                     ? PictureTurner::rotationOf(reinterpret_cast<const int32_t *>(matrix))
                     : 0;
    if (!avcodec_find_decoder(m_format->streams[m_stream]->codecpar->codec_id))
        return fail(OpenResult::UnsupportedCodec);
    // The decoder with threads is made when decoding goes past frame 0.
    if (openDecoder(false))
        return fail(OpenResult::DecoderFailed);
    m_packet.reset(av_packet_alloc());
    m_pulled.reset(av_frame_alloc());
    m_shown.reset(av_frame_alloc());
    m_reader.start(path, m_stream);
    return OpenResult::Ok;
}

VideoSource::OpenResult VideoSource::decodeFirst()
{
    if (!isOpen())
        return OpenResult::NothingDecodes;
    while (m_table.isEmpty() && !indexMore(std::min(m_indexStep, 64))) {
    }
    if (firstAlone())
        return OpenResult::Ok;
    // Frame 0 is decoded from the start of the file; this also measures how
    // many packets the decoder holds back, which names pictures later on
    // when the container carries no presentation timestamps. When frame 0
    // does not decode, the decoder goes on until some picture comes out: a
    // video without any is refused.
    const Forward first = !m_table.isEmpty() && restartFile() ? forwardTo(0) : Forward::Ended;
    if (first == Forward::Ended) {
        const QString path = m_path;
        close();
        m_error = QStringLiteral("%1: %2").arg(path, describe(OpenResult::NothingDecodes));
        return OpenResult::NothingDecodes;
    }
    m_streamOk = true;
    m_current = 0;
    if (!m_table.byPresentationTime() && m_delay < 0 && (m_table.anchorCount() > 1 || !isIndexed())) {
        // Seeks name pictures by the decoder's delay, which a damaged frame 0
        // could not show: decode on to the next key picture to learn it, then
        // stand on frame 0 again.
        for (int n = 1; m_delay < 0; ++n) {
            while (n >= frameCount() && !isIndexed())
                indexMore(m_indexStep);
            if (n >= frameCount() || forwardTo(n) == Forward::Ended)
                break;
        }
        av_frame_unref(m_shown.get());
        m_shownIndex = -1;
        if (!restartFile() || forwardTo(0) == Forward::Ended)
            m_streamOk = false;
    }
    return OpenResult::Ok;
}

// Where frame 0 is the picture of a key packet 0, it is decoded alone by
// the decoder without threads made by openHeader(), which puts it out at
// once: a decoder with frame threads holds pictures back for its threads
// and for reordering, and would decode several packets first. A key picture
// refers to no other, so it is the same picture. The decoder with threads
// starts from the file's start at the next seek.
bool VideoSource::firstAlone()
{
    const AVCodecID id = m_codec->codec_id;
    if (m_threaded || m_decoderUsed || !m_table.byPresentationTime() || frameCount() < 1 ||
        !m_table.packet(0).key || m_table.frameOfPacket(0) != 0 ||
        (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_HEVC && id != AV_CODEC_ID_MJPEG))
        return false;
    AVCodecContext *c = m_codec.get();
    AVPacket *p = m_packet.get();
    ++m_stats.seeks;
    if (!(seekContainer(0, false) || seekContainer(0, true)))
        return false;
    if (!demuxer::readPacket(m_format.get(), m_stream, p) || identify(p, 0) != 0) {
        av_packet_unref(p);
        return false;
    }
    p->pts = m_table.packet(0).pts;
    p->dts = AV_NOPTS_VALUE;
    m_decoderUsed = true;
    const bool sent = avcodec_send_packet(c, p) >= 0 && avcodec_send_packet(c, nullptr) >= 0;
    av_packet_unref(p);
    if (!sent || avcodec_receive_frame(c, m_shown.get()) < 0)
        return false;
    if (m_shown->pts != m_table.packet(0).pts) {
        av_frame_unref(m_shown.get());
        return false;
    }
    if (m_applyRotation && m_rotation)
        turn(m_shown.get(), m_rotation);
    m_shownIndex = 0;
    m_current = 0;
    m_streamOk = false;
    return true;
}

int VideoSource::indexPercent() const
{
    return isIndexed() ? 100 : m_reader.percent();
}

bool VideoSource::indexMore(int packets)
{
    if (isIndexed() || !isOpen())
        return true;
    const VideoIndexReader::Progress read = m_reader.readMore(m_table, packets, m_format.get());
    m_stats.indexFromCache = m_reader.fromCache();
    // Pictures decoded so far were named by presentation time: decoding
    // starts again from an anchor.
    if (read.renumbered)
        m_streamOk = false;
    return read.complete;
}

// Reads the table on by a step while decoding waits for it. Returns false
// when that renumbered the frames, so that the pictures on their way are
// named otherwise.
bool VideoSource::readTable()
{
    const bool byPts = m_table.byPresentationTime();
    indexMore(m_indexStep);
    return m_table.byPresentationTime() == byPts;
}

int VideoSource::identify(const AVPacket *p, int expected) const
{
    return m_table.packetAt(p->pos, p->dts, expected);
}

void VideoSource::resetDecoding(int anchor)
{
    // From the file's start the decoder is made anew, so that every decode
    // from there is the plain decode: a flushed decoder treats a damaged
    // start differently from a new one (MPEG-4 drops the B-frames after a
    // lost first picture).
    const bool fresh = (!m_threaded || (anchor == 0 && m_decoderUsed)) && !openDecoder(true);
    if (!fresh)
        avcodec_flush_buffers(m_codec.get());
    m_flushed = false;
    m_drained = 0;
    m_fromEnd = -1;
    m_errorsInARow = 0;
    m_anchor = anchor;
    m_anchorFrame = anchor == 0 ? 0 : m_table.frameOfPacket(anchor);
    m_nextOutput = anchor == 0 ? 0 : -1;
    m_havePending = false;
    m_tail.clear();
    m_lastTaken = -1;
    m_lastSkipped = -1;
    m_lastRead = -1;
    m_lastSent = -1;
    m_streamOk = false;
}

bool VideoSource::seekContainer(int packet, bool bytes)
{
    return demuxer::seekTo(m_format.get(), m_stream, m_table.packet(packet), bytes);
}

// Reads on from where the demuxer stands until the video packet `packet`,
// which is sent to the decoder. Fails when the first video packet read is
// not one of ours or lies past `packet`.
bool VideoSource::landOn(int packet)
{
    AVPacket *p = m_packet.get();
    for (int at = -1; at != packet;) {
        if (!demuxer::readPacket(m_format.get(), m_stream, p))
            return false;
        at = identify(p, at + 1);
        if (at < 0 || at > packet) {
            av_packet_unref(p);
            return false;
        }
        if (at != packet)
            av_packet_unref(p);
    }
    m_lastRead = packet;
    m_streamOk = true;
    return feed();
}

bool VideoSource::restartFile()
{
    resetDecoding(0);
    ++m_stats.seeks;
    if ((seekContainer(0, false) && landOn(0)) || (seekContainer(0, true) && landOn(0)))
        return true;
    // Some demuxers cannot go back to the start at all: open the file anew.
    ++m_stats.reopens;
    const int stream = m_stream;
    m_format.reset();
    if (demuxer::open(m_path, m_format, false) != OpenResult::Ok || int(m_format->nb_streams) <= stream) {
        m_format.reset();
        return false;
    }
    resetDecoding(0);
    return landOn(0);
}

bool VideoSource::positionAt(int anchorSlot)
{
    for (int tries = 0; anchorSlot > 0 && tries <= maxFallbacks; ++tries, --anchorSlot) {
        const int packet = m_table.anchorPacket(anchorSlot);
        for (bool bytes : {false, true}) {
            resetDecoding(packet);
            ++m_stats.seeks;
            if (seekContainer(packet, bytes) && landOn(packet))
                return true;
        }
        ++m_stats.fallbacks;
    }
    return restartFile();
}

// Sends the packet in m_packet (already identified as m_lastRead).
bool VideoSource::feed()
{
    AVPacket *p = m_packet.get();
    // The decoder hands every packet's timestamp on to the picture made from
    // it; writing our own there names each picture reliably.
    if (m_table.byPresentationTime())
        p->pts = m_table.packet(m_lastRead).pts;
    else
        p->pts = m_lastRead;
    p->dts = AV_NOPTS_VALUE;
    // The decoder takes the discard level with each packet, frame threads
    // too. A packet's frame number is final once it is below the frames
    // known, which the target is: no picture at or after it is left out.
    AVCodecContext *c = m_codec.get();
    const int frame = m_skipBelow > 0 ? m_table.frameOfPacket(m_lastRead) : -1;
    c->skip_frame = frame >= 0 && frame < m_skipBelow ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (c->skip_frame != AVDISCARD_DEFAULT)
        m_lastSkipped = std::max(m_lastSkipped, frame);
    avcodec_send_packet(c, p); // damaged packets are skipped
    m_decoderUsed = true;
    m_errorsInARow = 0;
    av_packet_unref(p);
    m_lastSent = m_lastRead;
    return true;
}

// Takes the decoder's next picture into m_pulled, sending it the packets of
// the table on the way; at the end of the stream, the pictures the decoder
// held back. It never reads the table: NeedTable when the next packet is
// not in it yet.
VideoSource::Pulled VideoSource::pull()
{
    AVCodecContext *c = m_codec.get();
    AVFrame *f = m_pulled.get();
    while (true) {
        if (m_flushed) {
            if (m_tail.empty())
                return Pulled::Ended;
            av_frame_move_ref(f, m_tail.front().get());
            m_tail.pop_front();
            ++m_drained;
            m_fromEnd = lastFrameIndex() - int(m_tail.size());
            return Pulled::Picture;
        }
        const int r = avcodec_receive_frame(c, f);
        if (r == 0) {
            m_fromEnd = -1;
            return Pulled::Picture;
        }
        if (r == AVERROR_EOF)
            return Pulled::Ended;
        // A damaged packet costs its own picture only; the decoder goes on
        // with the next. Errors that keep coming without new input end it.
        if (r != AVERROR(EAGAIN)) {
            if (++m_errorsInARow > maxErrorsInARow)
                return Pulled::Ended;
            continue;
        }
        const bool inTable = m_lastRead + 1 < m_table.packetCount();
        if (!inTable && !isIndexed())
            return Pulled::NeedTable;
        if (inTable && demuxer::readPacket(m_format.get(), m_stream, m_packet.get())) {
            ++m_lastRead;
            feed();
            continue;
        }
        // End of the stream: the decoder still holds pictures back. They
        // are taken all at once, since the last of them is the last frame
        // however many packets before them gave no picture (B-frames that
        // refer to a group before the anchor).
        avcodec_send_packet(c, nullptr);
        m_flushed = true;
        for (int errors = 0; errors <= maxErrorsInARow;) {
            ffmpeg::FramePtr held(av_frame_alloc());
            if (!held)
                break;
            const int got = avcodec_receive_frame(c, held.get());
            if (got == 0)
                m_tail.push_back(std::move(held));
            else if (got == AVERROR_EOF || got == AVERROR(EAGAIN))
                break;
            else
                ++errors;
        }
    }
}

// Names the picture in m_pulled by its frame number (-1: none of ours).
// Returns false, naming nothing, when the table must be read on first: a
// packet still to come could sort before the picture.
bool VideoSource::name(int &index)
{
    const AVFrame *f = m_pulled.get();
    // While draining, each picture stands for one more packet's worth of delay.
    const int trigger = m_lastSent + m_drained;
    const int64_t stamp = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    index = -1;
    if (m_table.byPresentationTime()) {
        if (!m_table.frameIsKnown(stamp))
            return false;
        // A picture without a stamp of ours follows the one before, unless
        // pictures were left out before it.
        index = m_table.frameOfTimestamp(stamp);
        if (index < 0 && m_nextOutput >= 0 && m_nextOutput > m_lastSkipped)
            index = m_nextOutput;
    } else {
        // Pictures before the anchor's own come from packets that refer to
        // the previous group and are not usable; from the anchor's picture on
        // the decoder emits the same sequence as from the file's start, one
        // picture per packet after its fixed delay. Pictures left at the end
        // of the stream are the last frames.
        auto anchorPicture = [&] {
            return m_fromEnd >= 0 ? m_fromEnd : std::max(int(stamp), trigger - std::max(m_delay, 0));
        };
        const bool atAnchor = m_table.isAnchor(stamp);
        if (m_nextOutput < 0) {
            if (stamp == m_anchor)
                index = anchorPicture();
        } else if (m_anchor == 0 && m_delay < 0) {
            // The delay is measured on the first key picture decoded from
            // the file's start (frame 0's, unless its packet is damaged).
            index = m_nextOutput;
            if (atAnchor)
                m_delay = trigger - index;
        } else {
            // Key pictures are named as a seek to them names them, so that a
            // damaged packet before shifts the count up to there only.
            index = atAnchor && stamp > 0 ? std::max(m_nextOutput, anchorPicture()) : m_nextOutput;
        }
    }
    if (index >= 0)
        m_nextOutput = index + 1;
    return true;
}

// Decodes on to frame n, one picture at a time and each in the same order:
// the decoder gives a picture, the picture is named, and it is handed to
// the sink, passed, kept for later (past n) or taken (n). Where the table
// falls short, of the next packet or of the picture's final number, it is
// read on between these steps, never within one.
VideoSource::Forward VideoSource::forwardTo(int n)
{
    if (m_havePending) {
        if (m_pendingIndex > n)
            return Forward::Overshot;
        m_havePending = false;
        if (m_pendingIndex == n) {
            av_frame_unref(m_shown.get());
            av_frame_move_ref(m_shown.get(), m_pulled.get());
            m_lastTaken = m_shownIndex = n;
            return Forward::Reached;
        }
    }
    while (true) {
        Pulled pulled = pull();
        for (; pulled == Pulled::NeedTable; pulled = pull())
            if (!readTable())
                return Forward::Ended;
        if (pulled == Pulled::Ended)
            return Forward::Ended;
        int index = -1;
        while (!name(index))
            if (!readTable())
                return Forward::Ended;
        if (index >= 0 && m_applyRotation && m_rotation)
            turn(m_pulled.get(), m_rotation);
        // Pictures shown before the anchor's own may refer to the group
        // before it and come out damaged: they are never handed out.
        if (index >= 0 && index >= m_anchorFrame && m_sink)
            m_sink(index, m_pulled.get());
        if (index < 0 || index < n) {
            if (index >= 0)
                m_lastTaken = index;
            av_frame_unref(m_pulled.get());
            if (index >= 0 && m_interrupt && m_interrupt()) {
                m_interrupted = true;
                return Forward::Interrupted;
            }
            continue;
        }
        if (index > n) {
            m_havePending = true;
            m_pendingIndex = index;
            return Forward::Overshot;
        }
        av_frame_unref(m_shown.get());
        av_frame_move_ref(m_shown.get(), m_pulled.get());
        m_lastTaken = m_shownIndex = n;
        return Forward::Reached;
    }
}

bool VideoSource::seek(int n)
{
    m_interrupted = false;
    if (!isOpen() || n < 0 || n > lastFrameIndex())
        return true;
    if (n == m_current && m_shownIndex == n)
        return false;
    struct Skipping
    {
        int &below;
        ~Skipping() { below = -1; }
    } skipping{m_skipBelow};
    if (m_skipKeep >= 0 && m_table.byPresentationTime() &&
        (m_codec->codec_id == AV_CODEC_ID_H264 || m_codec->codec_id == AV_CODEC_ID_HEVC))
        m_skipBelow = n - m_skipKeep;
    const int slot = m_table.anchorFor(n);
    // Decoding on from the current picture costs no more than starting over
    // from the anchor when the anchor's picture has already gone by.
    if (m_streamOk && m_lastTaken < n && m_lastTaken >= m_table.anchorFrame(slot) - 1) {
        const Forward r = forwardTo(n);
        if (r == Forward::Reached) {
            m_current = n;
            return false;
        }
        if (r == Forward::Interrupted)
            return true;
    }
    for (int s = slot, tries = 0; s >= 0 && tries <= maxFallbacks; ++tries) {
        if (!(s > 0 ? positionAt(s) : restartFile())) {
            m_streamOk = false;
            return true;
        }
        const Forward r = forwardTo(n);
        if (r == Forward::Reached) {
            m_current = n;
            return false;
        }
        if (r == Forward::Interrupted)
            return true;
        if (r == Forward::Ended || m_anchor == 0) {
            m_streamOk = r != Forward::Ended;
            return true;
        }
        // The anchor's picture lies past n (pictures shown before their key):
        // start one group earlier.
        ++m_stats.fallbacks;
        s = m_table.anchorSlot(m_anchor) - 1;
    }
    return true;
}

bool VideoSource::step()
{
    if (!isOpen() || m_current >= lastFrameIndex())
        return true;
    const int target = m_current + 1;
    m_interrupted = false;
    if (m_streamOk && m_lastTaken < target && m_shownIndex == m_current) {
        const Forward r = forwardTo(target);
        if (r == Forward::Reached) {
            m_current = target;
            return false;
        }
        if (r == Forward::Interrupted)
            return true;
    } else if (!seek(target)) {
        return false;
    } else if (m_interrupted) {
        return true;
    }
    m_current = target; // the stream ended early: the last picture stays
    return true;
}

bool VideoSource::convert()
{
    if (m_shownIndex < 0)
        return true;
    return m_converter.convert(m_shown.get());
}

QByteArray VideoSource::pictureMd5() const
{
    return pictureMd5(picture());
}

QByteArray VideoSource::pictureMd5(const AVFrame *f)
{
    if (!f)
        return {};
    const auto fmt = AVPixelFormat(f->format);
    const int size = av_image_get_buffer_size(fmt, f->width, f->height, 1);
    if (size <= 0)
        return {};
    std::vector<uint8_t> packed(static_cast<size_t>(size));
    av_image_copy_to_buffer(packed.data(), size, f->data, f->linesize, fmt, f->width, f->height, 1);
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(packed.data()), size),
                                    QCryptographicHash::Md5)
        .toHex();
}

VideoInfo VideoSource::info() const
{
    VideoInfo i;
    if (!isOpen())
        return i;
    const AVStream *st = m_format->streams[m_stream];
    i.container = QString::fromUtf8(m_format->iformat->name);
    i.codec = QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id));
    i.width = width();
    i.height = height();
    i.frames = frameCount();
    i.keyFrames = keyFrameCount();
    AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    i.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        i.duration = double(st->duration) * av_q2d(st->time_base);
    else if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        i.duration = double(m_format->duration) / AV_TIME_BASE;
    else if (i.frameRate > 0)
        i.duration = i.frames / i.frameRate;
    i.rotation = m_rotation;
    i.rotationApplied = m_applyRotation && m_rotation;
    i.otherStreams = demuxer::otherVideoStreams(m_format.get(), m_stream);
    return i;
}
