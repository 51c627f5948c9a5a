/*
 * Encodes the picture this recorder holds as a QImage into H.264 frames inside an AVI container,
 * with FFmpeg writing through the two callbacks below into a SafeFile. open() builds the
 * container, encoder, YUV frame, scaler, file and I/O context in that order, and stops at the
 * first failure. fail() keeps only the first message, and the constructor then releases
 * everything. addFrame() converts the RGB32 pixels to YUV and hands them to encode(), which writes
 * every packet the encoder releases. finish() adds closing copies, drains, writes the trailer,
 * flushes, and then commits or cancels the file.
 */
#include "video/videorecorder.h"

#include "fileio/safefile.h"

#include <QCoreApplication>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>

namespace {

// The buffer handed to avio_alloc_context. If the context cannot be made, the buffer is freed by
// hand.
constexpr int ioBufferSize = 64 * 1024;

QString trRecorder(const char *text)
{
    return QCoreApplication::translate("VideoRecorder", text);
}

// The container is written into a SafeFile, so the target only appears once
// the video is complete, a failed write (a full disk) is kept with its
// reason, file names are whatever Qt accepts (any Unicode name), and no part
// of a name is ever read as an FFmpeg protocol or option.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int writeToFile(void *opaque, const uint8_t *data, int size)
#else
int writeToFile(void *opaque, uint8_t *data, int size)
#endif
{
    auto *file = static_cast<fileio::SafeFile *>(opaque);
    const qint64 written = file->write(reinterpret_cast<const char *>(data), size);
    // A short write becomes EIO, so FFmpeg stops writing. SafeFile keeps the real reason, which
    // fail() prefers.
    return written == size ? size : AVERROR(EIO);
}

int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *file = static_cast<fileio::SafeFile *>(opaque);
    // AVSEEK_SIZE only asks for the total size and moves nothing.
    if (whence & AVSEEK_SIZE)
        return file->size();
    // AVSEEK_FORCE is a hint bit, so it is masked off before choosing the base. For example,
    // offset -8 with SEEK_END on a 100-byte file gives 92.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file->pos();
        break;
    case SEEK_END:
        offset += file->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0 || !file->seek(offset))
        return AVERROR(EIO);
    return offset;
}

} // namespace

VideoRecorder::VideoRecorder(const QString &fileName, int width, int height, int fps, int bitRate)
    : QImage(width, height, QImage::Format_RGB32)
{
    // open() returns true on failure.
    if (open(fileName, fps, bitRate)) {
        // Nothing may remain of a recorder that could not start.
        m_scaler.reset();
        m_yuvFrame.reset();
        m_codec.reset();
        m_output.reset();
        m_io.reset();
        // Cancelling removes the started temporary file. Setting m_finished makes the destructor's
        // finish() return at once.
        if (m_file)
            m_file->cancel();
        m_file.reset();
        m_finished = true;
    }
}

VideoRecorder::~VideoRecorder()
{
    finish();
}

bool VideoRecorder::fail(const QString &message)
{
    // Only the first failure is recorded; later calls keep its message.
    if (!m_failed) {
        m_failed = true;
        // FFmpeg only hears "I/O error" from the file; the file knows why.
        m_error = m_file && m_file->failed() ? m_file->failure() : message;
    }
    // Always true, so callers can write `return fail(...)`.
    return true;
}

bool VideoRecorder::open(const QString &fileName, int fps, int bitRate)
{
    // A zero fps would give the time base 1/0.
    if (isNull() || width() <= 0 || height() <= 0 || fps <= 0)
        return fail(trRecorder("The video size or frame rate is not valid."));

    AVFormatContext *output = nullptr;
    // The container is chosen by its name alone, so the file name is never parsed by FFmpeg.
    int rc = avformat_alloc_output_context2(&output, nullptr, "avi", nullptr);
    // The context is owned before the check, so it is released even on failure.
    m_output.reset(output);
    if (rc < 0 || !m_output)
        return fail(trRecorder("The AVI container is not available: %1").arg(ffmpeg::errorText(rc)));

    m_encoder = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!m_encoder)
        return fail(trRecorder("No H.264 encoder is available."));
    m_stream = avformat_new_stream(m_output.get(), nullptr);
    m_codec.reset(avcodec_alloc_context3(m_encoder));
    if (!m_stream || !m_codec)
        return fail(trRecorder("Out of memory while preparing the video."));

    AVCodecContext *c = m_codec.get();
    c->codec_id = AV_CODEC_ID_H264;
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->width = width();
    c->height = height();
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of 1/fps, pts counts frames: frame 60 at 30 fps lies at 2 s.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->gop_size = fps; // one key frame per second
    // B-frames let the encoder hold frames back, which finish() drains.
    c->max_b_frames = 1;
    c->bit_rate = bitRate;
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(c, m_encoder, nullptr);
    if (rc < 0)
        return fail(trRecorder("The H.264 encoder cannot be opened for %1 x %2 pixels: %3")
                        .arg(width())
                        .arg(height())
                        .arg(ffmpeg::errorText(rc)));
    rc = avcodec_parameters_from_context(m_stream->codecpar, c);
    if (rc < 0)
        return fail(trRecorder("The video stream cannot be described: %1").arg(ffmpeg::errorText(rc)));
    // The muxer may change this in avformat_write_header, which is why encode() rescales each
    // packet.
    m_stream->time_base = c->time_base;
    m_stream->avg_frame_rate = c->framerate;

    m_yuvFrame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_yuvFrame || !m_packet)
        return fail(trRecorder("Out of memory while preparing the video."));
    m_yuvFrame->format = c->pix_fmt;
    m_yuvFrame->width = c->width;
    m_yuvFrame->height = c->height;
    rc = av_frame_get_buffer(m_yuvFrame.get(), 32);
    if (rc < 0)
        return fail(trRecorder("Out of memory while preparing the video."));

    // QImage::Format_RGB32 is 0xffRRGGBB in native byte order, which is what
    // FFmpeg calls AV_PIX_FMT_RGB32. The size does not change, so point
    // sampling loses nothing.
    m_scaler.reset(sws_getContext(width(), height(), AV_PIX_FMT_RGB32, width(), height(), c->pix_fmt,
                                  SWS_POINT, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return fail(trRecorder("The picture converter cannot be created."));

    // The file is only started once every encoding part exists.
    m_file = std::make_unique<fileio::SafeFile>(fileName);
    QString error;
    if (m_file->begin(&error))
        return fail(error);
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    if (!buffer)
        return fail(trRecorder("Out of memory while preparing the video."));
    // write_flag is 1 and there is no read callback. The SafeFile is passed as the opaque pointer
    // to both callbacks.
    m_io.reset(avio_alloc_context(buffer, ioBufferSize, 1, m_file.get(), nullptr, writeToFile, seekInFile));
    if (!m_io) {
        av_free(buffer);
        return fail(trRecorder("Out of memory while preparing the video."));
    }
    m_output->pb = m_io.get();

    rc = avformat_write_header(m_output.get(), nullptr);
    if (rc < 0)
        return fail(trRecorder("The video header cannot be written: %1").arg(ffmpeg::errorText(rc)));
    // The trailer is only written after a header.
    m_headerWritten = true;

    const QByteArray name = fileName.toUtf8();
    av_dump_format(m_output.get(), 0, name.constData(), 1);
    m_frameCounter = 0;
    return false;
}

bool VideoRecorder::encode(AVFrame *frame)
{
    // A null frame switches the encoder into draining.
    int rc = avcodec_send_frame(m_codec.get(), frame);
    if (rc < 0)
        return fail(trRecorder("A frame cannot be encoded: %1").arg(ffmpeg::errorText(rc)));
    for (;;) {
        rc = avcodec_receive_packet(m_codec.get(), m_packet.get());
        // EAGAIN (needs input) and EOF (fully drained) both end the loop without failure.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return false;
        if (rc < 0)
            return fail(trRecorder("A frame cannot be encoded: %1").arg(ffmpeg::errorText(rc)));
        // Converts packet times from the codec's 1/fps into the stream's time base.
        av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // Takes over the packet's data and leaves the packet blank.
        rc = av_interleaved_write_frame(m_output.get(), m_packet.get());
        if (rc < 0)
            return fail(trRecorder("The video cannot be written: %1").arg(ffmpeg::errorText(rc)));
    }
}

bool VideoRecorder::addFrame()
{
    // After a failure or finish() nothing is encoded, and the call still reports failure.
    if (m_failed || m_finished)
        return true;
    // The encoder may still refer to the previous buffer, so a private copy is made if needed.
    const int rc = av_frame_make_writable(m_yuvFrame.get());
    if (rc < 0)
        return fail(trRecorder("A frame cannot be encoded: %1").arg(ffmpeg::errorText(rc)));
    const uint8_t *const source[1] = {constBits()};
    const int sourceStride[1] = {int(bytesPerLine())};
    sws_scale(m_scaler.get(), source, sourceStride, 0, height(), m_yuvFrame->data, m_yuvFrame->linesize);
    // The N-th call gets pts N-1.
    m_yuvFrame->pts = m_frameCounter++;
    return encode(m_yuvFrame.get());
}

bool VideoRecorder::finish()
{
    if (m_finished)
        return m_failed;
    // The closing copies continue the count: after 10 frames (pts 0..9) they get pts 10..14. The
    // loop runs before m_finished is set, since addFrame() refuses afterwards.
    for (int i = 0; i < closingFrames && !m_failed; ++i)
        addFrame();
    m_finished = true;
    if (!m_failed)
        encode(nullptr); // drain: every frame still held by the encoder
    if (m_headerWritten && !m_failed) {
        const int rc = av_write_trailer(m_output.get());
        if (rc < 0)
            fail(trRecorder("The video cannot be completed: %1").arg(ffmpeg::errorText(rc)));
    }
    // Flushing pushes the buffered tail through writeToFile. m_io->error catches a write error
    // that happens there.
    if (m_io && !m_failed) {
        avio_flush(m_io.get());
        if (m_io->error < 0)
            fail(trRecorder("The video cannot be written: %1").arg(ffmpeg::errorText(m_io->error)));
    }
    // pb is detached before the container and the I/O context are each released through their own
    // pointer.
    if (m_output)
        m_output->pb = nullptr;
    m_output.reset();
    m_io.reset();
    if (m_file) {
        QString error;
        // On failure the temporary file is dropped, so nothing appears at the target. commit()
        // returns true and fills error when it cannot complete.
        if (m_failed)
            m_file->cancel();
        else if (m_file->commit(&error))
            fail(error);
        m_file.reset();
    }
    // Releasing everything leaves only m_finished and m_failed, so later calls return the same
    // result.
    m_scaler.reset();
    m_yuvFrame.reset();
    m_packet.reset();
    m_codec.reset();
    return m_failed;
}
