#include "video/demuxer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstring>

static_assert(PacketTable::NoTimestamp == AV_NOPTS_VALUE);

namespace {

// Whether the header of an MP4/MOV or Matroska/WebM file describes its
// video streams (but cover pictures) as completely as avformat_find_stream_info() would for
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
    bool video = false;
    for (unsigned i = 0; i < f->nb_streams; ++i) {
        const AVStream *st = f->streams[i];
        const AVCodecParameters *par = st->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (par->width <= 0 || par->height <= 0 || st->avg_frame_rate.num <= 0 || st->avg_frame_rate.den <= 0)
            return false;
        switch (par->codec_id) {
        case AV_CODEC_ID_H264:
            if (!mov)
                return false;
            break;
        case AV_CODEC_ID_HEVC:
        case AV_CODEC_ID_VP8:
        case AV_CODEC_ID_VP9:
        case AV_CODEC_ID_AV1:
        case AV_CODEC_ID_MJPEG:
            break;
        default:
            return false;
        }
        video = true;
    }
    return video;
}

} // namespace

FrameSource::OpenResult demuxer::open(const QString &path, ffmpeg::FormatPtr &format, bool forTable)
{
    // FFmpeg takes UTF-8 file names on every platform.
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return FrameSource::OpenResult::CannotOpen;
    format.reset(raw);
    if (!headerSuffices(raw, forTable) && avformat_find_stream_info(raw, nullptr) < 0)
        return FrameSource::OpenResult::UnsupportedCodec;
    return FrameSource::OpenResult::Ok;
}

bool demuxer::seekTo(AVFormatContext *format, int stream, const PacketTable::Packet &packet, bool bytes)
{
    if (bytes) {
        if (packet.pos < 0)
            return false;
        return avformat_seek_file(format, stream, INT64_MIN, packet.pos, packet.pos, AVSEEK_FLAG_BYTE) >= 0;
    }
    // Containers index key frames by presentation time (Matroska) or by
    // decode time (MP4, AVI); the key's own pts is at or after its dts, so a
    // backward seek to it never lands after the key in either kind.
    const int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (ts == AV_NOPTS_VALUE)
        return false;
    return av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool demuxer::readPacket(AVFormatContext *format, int stream, AVPacket *packet)
{
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            return true;
        av_packet_unref(packet);
    }
    return false;
}

QStringList demuxer::otherVideoStreams(const AVFormatContext *format, int chosen)
{
    QStringList out;
    for (unsigned s = 0; s < format->nb_streams; ++s) {
        const AVStream *st = format->streams[s];
        if (int(s) == chosen || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        out.append(QStringLiteral("#%1: %2 %3x%4%5")
                       .arg(s)
                       .arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id)))
                       .arg(st->codecpar->width)
                       .arg(st->codecpar->height)
                       .arg(st->disposition & AV_DISPOSITION_ATTACHED_PIC ? QStringLiteral(" (cover picture)")
                                                                          : QString()));
    }
    return out;
}
