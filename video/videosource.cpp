#include "video/videosource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "fileio/filecheck.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {

// How many anchors further back a seek tries before reading the file from
// its start.
constexpr int maxFallbacks = 3;

// Decoding errors reported one after another without a packet sent in
// between: more than one per picture the decoder can hold means it is stuck.
constexpr int maxErrorsInARow = 64;

bool validTs(int64_t t)
{
    return t != AV_NOPTS_VALUE;
}

} // namespace

// ---------------------------------------------------------------------------

namespace {

int paddedStride(int width)
{
    return ((width + 15) & ~15) * 3;
}

// An RGB image whose rows are padded as the scaler needs, one spare row.
QImage paddedImage(int width, int height)
{
    const int stride = paddedStride(width);
    auto *data = new uchar[size_t(stride) * size_t(height + 1)];
    return QImage(
        data, width, height, stride, QImage::Format_RGB888, [](void *p) { delete[] static_cast<uchar *>(p); },
        data);
}

} // namespace

bool RgbConverter::prepare(const AVFrame *picture)
{
    if (!picture || picture->width <= 0 || picture->height <= 0)
        return false;
    const int w = picture->width;
    const int h = picture->height;
    if (m_scaler && w == m_width && h == m_height && picture->format == m_format)
        return true;
    m_scaler.reset();
    m_format = -1;
    // The options sws_getContext() sets, and threads: each band of rows is
    // converted exactly as a whole picture would be.
    ffmpeg::ScalerPtr scaler(sws_alloc_context());
    SwsContext *c = scaler.get();
    if (!c || av_opt_set_int(c, "srcw", w, 0) < 0 || av_opt_set_int(c, "srch", h, 0) < 0 ||
        av_opt_set_int(c, "src_format", picture->format, 0) < 0 || av_opt_set_int(c, "dstw", w, 0) < 0 ||
        av_opt_set_int(c, "dsth", h, 0) < 0 || av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGB24, 0) < 0 ||
        av_opt_set_int(c, "sws_flags", SWS_FAST_BILINEAR, 0) < 0 ||
        av_opt_set_int(c, "threads", w * h >= 640 * 480 ? 2 : 1, 0) < 0 ||
        sws_init_context(c, nullptr, nullptr) < 0)
        return false;
    if (!m_target)
        m_target.reset(av_frame_alloc());
    if (!m_target)
        return false;
    m_scaler = std::move(scaler);
    m_width = w;
    m_height = h;
    m_format = picture->format;
    return true;
}

bool RgbConverter::convert(const AVFrame *picture)
{
    return convertInto(picture, m_image);
}

bool RgbConverter::convertInto(const AVFrame *picture, QImage &target)
{
    if (!prepare(picture))
        return true;
    const int w = picture->width;
    const int h = picture->height;
    if (target.width() != w || target.height() != h || target.bytesPerLine() != paddedStride(w) ||
        !target.isDetached())
        target = paddedImage(w, h);
    // Writing through bits() also tells painters that the picture changed.
    // The scaler writes into the image's own rows: a buffer that frees
    // nothing stands for them.
    AVFrame *dst = m_target.get();
    uint8_t *rows = target.bits();
    dst->buf[0] = av_buffer_create(
        rows, int(target.sizeInBytes()), [](void *, uint8_t *) {}, nullptr, 0);
    if (!dst->buf[0])
        return true;
    dst->data[0] = rows;
    dst->linesize[0] = int(target.bytesPerLine());
    dst->width = w;
    dst->height = h;
    dst->format = AV_PIX_FMT_RGB24;
    const bool failed = sws_scale_frame(m_scaler.get(), dst, picture) < 0;
    av_frame_unref(dst);
    return failed;
}

// ---------------------------------------------------------------------------

VideoSource::VideoSource() = default;
VideoSource::~VideoSource() = default;

void VideoSource::close()
{
    m_codec.reset();
    m_format.reset();
    m_indexFormat.reset();
    m_indexPacket.reset();
    m_packet.reset();
    m_pulled.reset();
    m_shown.reset();
    m_stream = -1;
    clearIndex();
    m_delay = -1;
    m_streamOk = false;
    m_havePending = false;
    m_tail.clear();
    m_lastTaken = -1;
    m_shownIndex = -1;
    m_current = -1;
    m_path.clear();
    m_stats = {};
    m_indexStarted = false;
    m_cacheable = false;
    m_fromCache = false;
    m_fileSize = 0;
    m_indexPos = 0;
}

void VideoSource::clearIndex()
{
    m_packets.clear();
    m_anchors.clear();
    m_anchorFrames.clear();
    m_sortedPts.clear();
    m_byPos.clear();
    m_byDts.clear();
    m_pendingKeys.clear();
    m_ptsOrder = false;
    m_posUnique = true;
    m_keyCount = 0;
    m_known = 0;
    m_indexed = false;
}

void VideoSource::setIndexCacheDir(const QString &dir)
{
    videoindex::setDirectory(dir);
}

int VideoSource::width() const
{
    return m_codec ? m_codec->width : 0;
}
int VideoSource::height() const
{
    return m_codec ? m_codec->height : 0;
}

QString VideoSource::describe(OpenResult r)
{
    switch (r) {
    case OpenResult::Ok:
        return QStringLiteral("opened");
    case OpenResult::CannotOpen:
        return QStringLiteral("cannot be opened (missing, unreadable or not a known file type)");
    case OpenResult::NotAFile:
        return QStringLiteral("is not a regular file");
    case OpenResult::UnsupportedCodec:
        return QStringLiteral("is encoded with an unsupported codec");
    case OpenResult::NoVideoStream:
        return QStringLiteral("contains no video stream");
    case OpenResult::DecoderFailed:
        return QStringLiteral("its video decoder could not be started");
    case OpenResult::NothingDecodes:
        return QStringLiteral("has no video frame that can be decoded");
    }
    return {};
}

namespace {

// Whether the header of an MP4/MOV or Matroska/WebM file describes its first
// video stream as completely as avformat_find_stream_info() would for
// decoding it and for info(): codec, size and frame rate, and a decoder
// that starts with the right reordering delay. Probing decodes several
// pictures (most of the time of reopening a large video), so it is left out
// there. H.264 needs the delay from the container (MP4 and MOV derive it
// from their composition times, Matroska does not give it); HEVC, VP8, VP9,
// AV1 and MJPEG carry it in their own headers or have none. Other
// containers (MPEG-TS, AVI, raw streams) and codecs are probed. Matroska
// stores no decode times: the demuxer derives them from what probing
// found, so `timestamps` (the packet table's are wanted) rules it out.
bool headerSuffices(const AVFormatContext *f, bool timestamps)
{
    const char *name = f->iformat->name;
    const bool mov = std::strcmp(name, "mov,mp4,m4a,3gp,3g2,mj2") == 0;
    if (!mov && (timestamps || std::strcmp(name, "matroska,webm") != 0))
        return false;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream *st = f->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (par->width <= 0 || par->height <= 0 || st->avg_frame_rate.num <= 0 || st->avg_frame_rate.den <= 0)
            return false;
        switch (par->codec_id) {
        case AV_CODEC_ID_H264:
            return mov;
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_VP8:
        case AV_CODEC_ID_VP9:
        case AV_CODEC_ID_AV1:
        case AV_CODEC_ID_MJPEG:
            return true;
        default:
            return false;
        }
    }
    return false;
}

} // namespace

VideoSource::OpenResult VideoSource::openFormat(const QString &path, ffmpeg::FormatPtr &format, bool table)
{
    // FFmpeg takes UTF-8 file names on every platform.
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return OpenResult::CannotOpen;
    format.reset(raw);
    if (!headerSuffices(raw, table) && avformat_find_stream_info(raw, nullptr) < 0)
        return OpenResult::UnsupportedCodec;
    return OpenResult::Ok;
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
    if (OpenResult r = openFormat(path, m_format, false); r != OpenResult::Ok)
        return fail(r);
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (m_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            m_stream = int(i);
            break;
        }
    }
    if (m_stream < 0)
        return fail(OpenResult::NoVideoStream);
    if (!avcodec_find_decoder(m_format->streams[m_stream]->codecpar->codec_id))
        return fail(OpenResult::UnsupportedCodec);
    // The decoder with threads is made when decoding goes past frame 0.
    if (openDecoder(false))
        return fail(OpenResult::DecoderFailed);
    m_packet.reset(av_packet_alloc());
    m_pulled.reset(av_frame_alloc());
    m_shown.reset(av_frame_alloc());

    // The cache's key is taken before the file is read: a file that changes
    // meanwhile gets a table that no later open takes.
    m_cacheDir = videoindex::directory();
    m_cacheable = !m_cacheDir.isEmpty() && !videoindex::keyOf(path, m_stream, &m_cacheKey);
    m_fileSize = QFileInfo(path).size();
    return OpenResult::Ok;
}

VideoSource::OpenResult VideoSource::decodeFirst()
{
    if (!isOpen())
        return OpenResult::NothingDecodes;
    while (m_packets.empty() && !indexMore(std::min(m_indexStep, 64))) {
    }
    if (firstAlone())
        return OpenResult::Ok;
    // Frame 0 is decoded from the start of the file; this also measures how
    // many packets the decoder holds back, which names pictures later on
    // when the container carries no presentation timestamps. When frame 0
    // does not decode, the decoder goes on until some picture comes out: a
    // video without any is refused.
    const Forward first = !m_packets.empty() && restartFile() ? forwardTo(0) : Forward::Ended;
    if (first == Forward::Ended) {
        const QString path = m_path;
        close();
        m_error = QStringLiteral("%1: %2").arg(path, describe(OpenResult::NothingDecodes));
        return OpenResult::NothingDecodes;
    }
    m_streamOk = true;
    m_current = 0;
    if (!m_ptsOrder && m_delay < 0 && (m_anchors.size() > 1 || !m_indexed)) {
        // Seeks name pictures by the decoder's delay, which a damaged frame 0
        // could not show: decode on to the next key picture to learn it, then
        // stand on frame 0 again.
        for (int n = 1; m_delay < 0; ++n) {
            while (n >= frameCount() && !m_indexed)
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
    if (m_threaded || m_decoderUsed || !m_ptsOrder || m_known < 1 || !m_packets[0].key ||
        frameOfPacket(0) != 0 ||
        (id != AV_CODEC_ID_H264 && id != AV_CODEC_ID_HEVC && id != AV_CODEC_ID_MJPEG))
        return false;
    AVCodecContext *c = m_codec.get();
    AVPacket *p = m_packet.get();
    ++m_stats.seeks;
    if (!(seekContainer(0, false) || seekContainer(0, true)))
        return false;
    bool read = false;
    while (!read && av_read_frame(m_format.get(), p) >= 0) {
        read = p->stream_index == m_stream;
        if (!read)
            av_packet_unref(p);
    }
    if (!read || identify(p, 0) != 0) {
        av_packet_unref(p);
        return false;
    }
    p->pts = m_packets[0].pts;
    p->dts = AV_NOPTS_VALUE;
    m_decoderUsed = true;
    const bool sent = avcodec_send_packet(c, p) >= 0 && avcodec_send_packet(c, nullptr) >= 0;
    av_packet_unref(p);
    if (!sent || avcodec_receive_frame(c, m_shown.get()) < 0)
        return false;
    if (m_shown->pts != m_packets[0].pts) {
        av_frame_unref(m_shown.get());
        return false;
    }
    m_shownIndex = 0;
    m_current = 0;
    m_streamOk = false;
    return true;
}

int VideoSource::indexPercent() const
{
    if (m_indexed)
        return 100;
    if (m_fileSize <= 0)
        return 0;
    return int(std::clamp<int64_t>(m_indexPos * 100 / m_fileSize, 0, 99));
}

bool VideoSource::indexMore(int packets)
{
    if (m_indexed || !isOpen())
        return true;
    if (!m_indexStarted) {
        m_indexStarted = true;
        if (m_cacheable && indexFromCache(m_cacheDir, m_cacheKey)) {
            m_fromCache = true;
            m_stats.indexFromCache = true;
            return true;
        }
        // A demuxer of its own reads the table, so that decoding can go on
        // meanwhile wherever it is asked for.
        if (openFormat(m_path, m_indexFormat, true) != OpenResult::Ok ||
            int(m_indexFormat->nb_streams) <= m_stream) {
            m_indexFormat.reset();
            indexFinished();
            return true;
        }
        m_indexPacket.reset(av_packet_alloc());
        av_seek_frame(m_indexFormat.get(), m_stream, 0, 0);
    }
    AVFormatContext *f = m_indexFormat.get();
    AVPacket *p = m_indexPacket.get();
    const size_t from = m_packets.size();
    bool ended = false;
    for (int read = 0; read < packets;) {
        if (av_read_frame(f, p) < 0) {
            ended = true;
            break;
        }
        if (p->stream_index == m_stream) {
            const bool key = (p->flags & AV_PKT_FLAG_KEY) && !(p->flags & AV_PKT_FLAG_CORRUPT);
            m_packets.push_back({p->pos, p->pts, p->dts, key});
            if (p->pos >= 0)
                m_indexPos = p->pos;
            ++read;
        }
        av_packet_unref(p);
    }
    addPackets(from);
    if (ended) {
        m_indexFormat.reset();
        m_indexPacket.reset();
        indexFinished();
        // Only a cache: a table that cannot be written is indexed again next time.
        if (m_cacheable)
            videoindex::store(m_cacheDir, m_cacheKey, m_packets, nullptr);
        return true;
    }
    updateKnown();
    return false;
}

// Takes the packet table from the cache when it is there for the file as it
// is now and agrees with the file where that is cheap to check.
bool VideoSource::indexFromCache(const QString &dir, const videoindex::Key &key)
{
    if (videoindex::load(dir, key, &m_packets))
        return false;
    deriveTables();
    if (tableMatchesFile())
        return true;
    clearIndex();
    return false;
}

// Reads the first video packet and every video packet from the last anchor
// to the end of the file, and compares them with the table: a table of
// another file, or of this one before it changed, differs there.
bool VideoSource::tableMatchesFile()
{
    AVFormatContext *f = m_format.get();
    AVPacket *p = m_packet.get();
    auto readVideo = [&] {
        av_packet_unref(p);
        while (av_read_frame(f, p) >= 0) {
            if (p->stream_index == m_stream)
                return true;
            av_packet_unref(p);
        }
        return false;
    };
    // Matroska stores presentation times only: the demuxer derives decode
    // times from them, which are missing for the first packets after a seek
    // and differ where the table's demuxer probed the streams and this one
    // did not. There the presentation times are compared instead.
    const bool derivedDts = std::strcmp(f->iformat->name, "matroska,webm") == 0;
    auto same = [&](int i) {
        const Packet &pk = m_packets[size_t(i)];
        auto agree = [](int64_t a, int64_t b) { return !validTs(a) || !validTs(b) || a == b; };
        return pk.pos == p->pos && agree(pk.pts, p->pts) && (derivedDts || agree(pk.dts, p->dts));
    };
    // Where the demux pass starts.
    av_seek_frame(f, m_stream, 0, 0);
    bool ok = readVideo() && same(0);
    if (ok) {
        const int last = m_anchors.back();
        ok = (seekContainer(last, false) || seekContainer(last, true)) && readVideo();
        int at = ok ? identify(p, -1) : -1;
        ok = at >= 0 && at <= last && same(at);
        while (ok && readVideo())
            ok = ++at < int(m_packets.size()) && same(at);
        ok = ok && at == int(m_packets.size()) - 1;
    }
    av_packet_unref(p);
    return ok;
}

// The derived tables of a complete table.
void VideoSource::deriveTables()
{
    std::vector<Packet> packets;
    packets.swap(m_packets);
    clearIndex();
    m_packets.swap(packets);
    m_indexed = true;
    addPackets(0);
    indexFinished();
}

// Takes packets [from, end) of the table into the derived tables.
//
// Pictures are put in order by presentation timestamp when every packet has
// a distinct one; otherwise (AVI with B-frames) by the decoder's own output
// order, counted from the anchor. Positions identify packets read back after
// a seek; timestamps do so where the container gives no positions.
void VideoSource::addPackets(size_t from)
{
    if (from == 0 && !m_packets.empty()) {
        m_ptsOrder = true;
        m_anchors.assign(1, 0);
        m_anchorFrames.assign(1, 0);
    }
    for (size_t i = from; i < m_packets.size(); ++i) {
        const Packet &pk = m_packets[i];
        if (pk.key)
            ++m_keyCount;
        if (m_posUnique && pk.pos >= 0 && !m_byPos.emplace(pk.pos, int(i)).second) {
            m_posUnique = false;
            m_byPos.clear();
        }
        if (validTs(pk.dts))
            m_byDts.emplace(pk.dts, int(i));
        if (m_ptsOrder) {
            const auto at = validTs(pk.pts) ? std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), pk.pts)
                                            : m_sortedPts.end();
            if (!validTs(pk.pts) || (at != m_sortedPts.end() && *at == pk.pts)) {
                // Counted in decode order after all: the anchors are those
                // of every key packet so far.
                m_ptsOrder = false;
                m_sortedPts.clear();
                m_sortedPts.shrink_to_fit();
                m_pendingKeys.clear();
                m_anchors.assign(1, 0);
                m_anchorFrames.assign(1, 0);
                m_streamOk = false;
                for (size_t k = 1; k < i; ++k)
                    if (m_packets[k].key)
                        addAnchor(int(k));
            } else {
                m_sortedPts.insert(at, pk.pts);
            }
        }
        if (i > 0 && pk.key) {
            if (m_ptsOrder)
                m_pendingKeys.push_back(int(i));
            else
                addAnchor(int(i));
        }
    }
}

void VideoSource::addAnchor(int packet)
{
    const int frame = frameOfPacket(packet);
    // An anchor whose picture is shown before an earlier anchor's is of no
    // use for seeking.
    if (frame <= m_anchorFrames.back())
        return;
    m_anchors.push_back(packet);
    m_anchorFrames.push_back(frame);
}

// Which frames have their final number. A packet still to come is decoded
// after the last one read, so its pts is at least that packet's dts; where
// decode times are missing, the pts of the last few packets read bound it.
void VideoSource::updateKnown()
{
    if (m_indexed) {
        m_known = int(m_packets.size());
    } else if (!m_ptsOrder) {
        m_known = int(m_packets.size());
    } else if (!m_packets.empty()) {
        int64_t bound = m_packets.back().dts;
        if (!validTs(bound)) {
            // As many packets as a decoder may reorder.
            constexpr size_t window = 16;
            bound = INT64_MAX;
            for (size_t i = m_packets.size() > window ? m_packets.size() - window : 0; i < m_packets.size();
                 ++i)
                bound = std::min(bound, m_packets[i].pts);
        }
        m_known = int(std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), bound) - m_sortedPts.begin());
    }
    while (!m_pendingKeys.empty()) {
        const int packet = m_pendingKeys.front();
        if (!m_indexed && frameOfPacket(packet) >= m_known)
            break;
        m_pendingKeys.pop_front();
        addAnchor(packet);
    }
}

void VideoSource::indexFinished()
{
    m_indexed = true;
    m_indexPos = m_fileSize;
    updateKnown();
}

// Whether the packet after the last one read is in the table, reading the
// table on as far as needed.
bool VideoSource::nextPacketKnown()
{
    while (m_lastRead + 1 >= int(m_packets.size()) && !m_indexed)
        indexMore(m_indexStep);
    return m_lastRead + 1 < int(m_packets.size());
}

int VideoSource::frameOfPacket(int packet) const
{
    if (!m_ptsOrder)
        return packet; // a lower bound: pictures never come out before their packet
    const int64_t pts = m_packets[size_t(packet)].pts;
    return int(std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), pts) - m_sortedPts.begin());
}

int VideoSource::anchorFor(int n) const
{
    const auto it = std::upper_bound(m_anchorFrames.begin(), m_anchorFrames.end(), n);
    return int(it - m_anchorFrames.begin()) - 1;
}

int VideoSource::identify(const AVPacket *p, int expected) const
{
    auto matches = [&](int i) {
        if (i < 0 || i >= int(m_packets.size()))
            return false;
        const Packet &pk = m_packets[size_t(i)];
        if (pk.pos >= 0 && p->pos >= 0)
            return pk.pos == p->pos;
        if (validTs(pk.dts) && validTs(p->dts))
            return pk.dts == p->dts;
        return false;
    };
    if (matches(expected))
        return expected;
    if (p->pos >= 0 && !m_byPos.empty()) {
        const auto it = m_byPos.find(p->pos);
        return it == m_byPos.end() ? -1 : it->second;
    }
    if (validTs(p->dts)) {
        const auto it = m_byDts.find(p->dts);
        return it == m_byDts.end() ? -1 : it->second;
    }
    return -1;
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
    m_errorsInARow = 0;
    m_anchor = anchor;
    m_anchorFrame = anchor == 0 ? 0 : frameOfPacket(anchor);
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
    const Packet &pk = m_packets[size_t(packet)];
    if (bytes) {
        if (pk.pos < 0)
            return false;
        return avformat_seek_file(m_format.get(), m_stream, INT64_MIN, pk.pos, pk.pos, AVSEEK_FLAG_BYTE) >= 0;
    }
    // Containers index key frames by presentation time (Matroska) or by
    // decode time (MP4, AVI); the key's own pts is at or after its dts, so a
    // backward seek to it never lands after the key in either kind.
    const int64_t ts = validTs(pk.pts) ? pk.pts : pk.dts;
    if (!validTs(ts))
        return false;
    return av_seek_frame(m_format.get(), m_stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Reads on from where the demuxer stands until the video packet `packet`,
// which is sent to the decoder. Fails when the first video packet read is
// not one of ours or lies past `packet`.
bool VideoSource::landOn(int packet)
{
    AVPacket *p = m_packet.get();
    int at = -1;
    while (true) {
        if (av_read_frame(m_format.get(), p) < 0)
            return false;
        if (p->stream_index != m_stream) {
            av_packet_unref(p);
            continue;
        }
        at = identify(p, at + 1);
        if (at < 0 || at > packet) {
            av_packet_unref(p);
            return false;
        }
        if (at == packet)
            break;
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
    if (openFormat(m_path, m_format, false) != OpenResult::Ok || int(m_format->nb_streams) <= stream) {
        m_format.reset();
        return false;
    }
    resetDecoding(0);
    return landOn(0);
}

bool VideoSource::positionAt(int anchorSlot)
{
    for (int tries = 0; anchorSlot > 0 && tries <= maxFallbacks; ++tries, --anchorSlot) {
        const int packet = m_anchors[size_t(anchorSlot)];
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
    if (m_ptsOrder)
        p->pts = m_packets[size_t(m_lastRead)].pts;
    else
        p->pts = m_lastRead;
    p->dts = AV_NOPTS_VALUE;
    // The decoder takes the discard level with each packet, frame threads
    // too. A packet's frame number is final once it is below the frames
    // known, which the target is: no picture at or after it is left out.
    AVCodecContext *c = m_codec.get();
    const int frame = m_skipBelow > 0 ? frameOfPacket(m_lastRead) : -1;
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

bool VideoSource::readVideoPacket()
{
    AVPacket *p = m_packet.get();
    while (av_read_frame(m_format.get(), p) >= 0) {
        if (p->stream_index == m_stream) {
            ++m_lastRead;
            return true;
        }
        av_packet_unref(p);
    }
    return false;
}

bool VideoSource::pull(int &index)
{
    AVCodecContext *c = m_codec.get();
    AVFrame *f = m_pulled.get();
    // Frame number of a picture counted back from the last frame; -1 before
    // the end of the stream.
    int fromEnd = -1;
    const bool ptsOrder = m_ptsOrder;
    while (true) {
        if (m_flushed) {
            if (m_tail.empty())
                return false;
            av_frame_move_ref(f, m_tail.front().get());
            m_tail.pop_front();
            ++m_drained;
            fromEnd = lastFrameIndex() - int(m_tail.size());
            break;
        }
        const int r = avcodec_receive_frame(c, f);
        if (r == 0)
            break;
        if (r == AVERROR_EOF)
            return false;
        // A damaged packet costs its own picture only; the decoder goes on
        // with the next. Errors that keep coming without new input end it.
        if (r != AVERROR(EAGAIN)) {
            if (++m_errorsInARow > maxErrorsInARow)
                return false;
            continue;
        }
        if (nextPacketKnown() && readVideoPacket()) {
            if (m_ptsOrder != ptsOrder)
                return false; // the table turned out to be counted otherwise
            feed();
        } else {
            // End of the stream: the decoder still holds pictures back. They
            // are taken all at once, since the last of them is the last frame
            // however many packets before them gave no picture (B-frames
            // that refer to a group before the anchor).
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
    // While draining, each picture stands for one more packet's worth of delay.
    const int trigger = m_lastSent + m_drained;
    const int64_t stamp = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
    index = -1;
    if (m_ptsOrder) {
        // A picture is named once no packet still to be read can come
        // before it.
        auto it = std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), stamp);
        while (!m_indexed && int(it - m_sortedPts.begin()) >= m_known) {
            indexMore(m_indexStep);
            if (!m_ptsOrder)
                return false;
            it = std::lower_bound(m_sortedPts.begin(), m_sortedPts.end(), stamp);
        }
        // A picture without a stamp of ours follows the one before, unless
        // pictures were left out before it.
        if (it != m_sortedPts.end() && *it == stamp)
            index = int(it - m_sortedPts.begin());
        else if (m_nextOutput >= 0 && m_nextOutput > m_lastSkipped)
            index = m_nextOutput;
    } else {
        // Pictures before the anchor's own come from packets that refer to
        // the previous group and are not usable; from the anchor's picture on
        // the decoder emits the same sequence as from the file's start, one
        // picture per packet after its fixed delay. Pictures left at the end
        // of the stream are the last frames.
        auto anchorPicture = [&] {
            return fromEnd >= 0 ? fromEnd : std::max(int(stamp), trigger - std::max(m_delay, 0));
        };
        const bool atAnchor = std::binary_search(m_anchors.begin(), m_anchors.end(), stamp);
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
    int index = -1;
    while (pull(index)) {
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
    return Forward::Ended;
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
    if (m_skipKeep >= 0 && m_ptsOrder &&
        (m_codec->codec_id == AV_CODEC_ID_H264 || m_codec->codec_id == AV_CODEC_ID_HEVC))
        m_skipBelow = n - m_skipKeep;
    const int slot = anchorFor(n);
    // Decoding on from the current picture costs no more than starting over
    // from the anchor when the anchor's picture has already gone by.
    if (m_streamOk && m_lastTaken < n && m_lastTaken >= m_anchorFrames[size_t(slot)] - 1) {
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
        s = int(std::lower_bound(m_anchors.begin(), m_anchors.end(), m_anchor) - m_anchors.begin()) - 1;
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
    return i;
}
