#include "video/rgbconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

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
