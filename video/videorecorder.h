#pragma once

#include "video/ffmpegptr.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

struct AVCodec;
struct AVStream;
namespace fileio {
class SafeFile;
}

// Writes a sequence of pictures as an H.264 video in an AVI container.
//
// The recorder is itself the picture: the caller paints each frame into it
// with a QPainter and then calls addFrame(), which encodes the current content
// as the next frame (1/fps seconds long). finish(), or the destructor, appends
// five closing copies of the current picture, drains the encoder and completes
// the file, so N calls of addFrame() give exactly N + 5 frames.
//
// The file is written through a temporary file that only replaces the target
// when the video is complete: a recorder that cannot open its file or its
// encoder, or that fails while writing, leaves nothing behind and says so
// through failed().
class VideoRecorder : public QImage
{
public:
    // Frames of width x height pixels; the encoder needs both dimensions even
    // (the frame dump uses multiples of 8). bitRate is in bits per second.
    VideoRecorder(const QString &fileName, int width, int height, int fps, int bitRate);
    ~VideoRecorder();

    VideoRecorder(const VideoRecorder &) = delete;
    VideoRecorder &operator=(const VideoRecorder &) = delete;

    // Encodes the current picture as the next frame. Returns true on failure
    // (also when the recorder failed earlier).
    bool addFrame();

    // Appends the closing copies, drains the encoder and completes the file.
    // Returns true when the video could not be written completely (nothing is
    // left at the target then). Called by the destructor when not called before.
    bool finish();

    // True when the recorder could not be opened or a later step failed.
    bool failed() const { return m_failed; }
    // What went wrong, for the user; empty while nothing failed.
    QString errorString() const { return m_error; }
    // Frames handed to the encoder so far, closing copies included.
    int64_t frameCount() const { return m_frameCounter; }

    static constexpr int closingFrames = 5;

private:
    bool open(const QString &fileName, int fps, int bitRate);
    // Sends frame (null drains) and writes every packet the encoder gives out.
    bool encode(AVFrame *frame);
    bool fail(const QString &message);

    // Declared so that destruction releases the container before the I/O
    // context and the I/O context before the file it writes to.
    std::unique_ptr<fileio::SafeFile> m_file;
    ffmpeg::IoContextPtr m_io;
    ffmpeg::OutputPtr m_output;
    const AVCodec *m_encoder = nullptr;
    ffmpeg::CodecPtr m_codec;
    ffmpeg::FramePtr m_yuvFrame;
    ffmpeg::PacketPtr m_packet;
    int64_t m_frameCounter = 0;
    ffmpeg::ScalerPtr m_scaler;
    AVStream *m_stream = nullptr; // owned by m_output

    bool m_headerWritten = false;
    bool m_finished = false;
    bool m_failed = false;
    QString m_error;
};
