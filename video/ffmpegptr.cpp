/*
 * Defines the deleters behind the ffmpeg owning pointers, each passing its handle to the matching
 * FFmpeg release call, and turns an AVERROR code into readable text.
 */
#include "video/ffmpegptr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace ffmpeg {

void InputCloser::operator()(AVFormatContext *c) const
{
    // The call takes the pointer's address and nulls only this local copy; the unique_ptr has
    // already released it.
    avformat_close_input(&c);
}

void OutputFreer::operator()(AVFormatContext *c) const
{
    avformat_free_context(c);
}

void CodecFreer::operator()(AVCodecContext *c) const
{
    avcodec_free_context(&c);
}

void FrameFreer::operator()(AVFrame *f) const
{
    av_frame_free(&f);
}

void PacketFreer::operator()(AVPacket *p) const
{
    av_packet_free(&p);
}

void ScalerFreer::operator()(SwsContext *s) const
{
    sws_freeContext(s);
}

void IoContextFreer::operator()(AVIOContext *c) const
{
    // FFmpeg may have replaced the buffer it was given; free the current one.
    av_freep(&c->buffer);
    // Must follow freeing the buffer, since the buffer is read through the context.
    avio_context_free(&c);
}

QString errorText(int code)
{
    // Zero-filled, so the text stays terminated even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

} // namespace ffmpeg
