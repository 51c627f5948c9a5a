#pragma once

#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwsContext;

// Owners for FFmpeg handles: each frees its handle with the matching call, so
// no handle is ever freed by hand. The deleters are defined out of line, so
// this header does not pull FFmpeg's own headers into its users.
namespace ffmpeg {

// An input opened with avformat_open_input.
struct InputCloser
{
    void operator()(AVFormatContext *c) const;
};
// An output made with avformat_alloc_output_context2 (its I/O is not closed).
struct OutputFreer
{
    void operator()(AVFormatContext *c) const;
};
struct CodecFreer
{
    void operator()(AVCodecContext *c) const;
};
struct FrameFreer
{
    void operator()(AVFrame *f) const;
};
struct PacketFreer
{
    void operator()(AVPacket *p) const;
};
struct ScalerFreer
{
    void operator()(SwsContext *s) const;
};
// A custom I/O context together with its buffer.
struct IoContextFreer
{
    void operator()(AVIOContext *c) const;
};

using FormatPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFreer>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using IoContextPtr = std::unique_ptr<AVIOContext, IoContextFreer>;

// FFmpeg's description of an AVERROR code, for messages.
QString errorText(int code);

} // namespace ffmpeg
