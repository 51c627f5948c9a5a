#include "video/rgbconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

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
    const bool fullRange = picture->color_range == AVCOL_RANGE_JPEG;
    if (m_scaler && w == m_width && h == m_height && picture->format == m_format &&
        fullRange == m_fullRange && picture->colorspace == m_colorspace)
        return true;
    m_scaler.reset();
    m_format = -1;
    // The options sws_getContext() sets, and threads: each band of rows is
    // converted exactly as a whole picture would be. Chroma that is not
    // subsampled is taken at every pixel with the tool's own filter, which
    // gives the tool's picture (the fast filter halves it across and rounds
    // otherwise).
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    const bool fullChroma = desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB) && desc->nb_components >= 3 &&
                            desc->log2_chroma_w == 0 && desc->log2_chroma_h == 0;
    ffmpeg::ScalerPtr scaler(sws_alloc_context());
    SwsContext *c = scaler.get();
    if (!c || av_opt_set_int(c, "srcw", w, 0) < 0 || av_opt_set_int(c, "srch", h, 0) < 0 ||
        av_opt_set_int(c, "src_format", picture->format, 0) < 0 || av_opt_set_int(c, "dstw", w, 0) < 0 ||
        av_opt_set_int(c, "dsth", h, 0) < 0 || av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGB24, 0) < 0 ||
        av_opt_set_int(c, "sws_flags", fullChroma ? SWS_BICUBIC | SWS_FULL_CHR_H_INT : SWS_FAST_BILINEAR, 0) <
            0 ||
        av_opt_set_int(c, "threads", w * h >= 640 * 480 ? 2 : 1, 0) < 0 ||
        sws_init_context(c, nullptr, nullptr) < 0 || takeColours(c, picture))
        return false;
    if (!m_target)
        m_target.reset(av_frame_alloc());
    if (!m_target)
        return false;
    m_scaler = std::move(scaler);
    m_width = w;
    m_height = h;
    m_format = picture->format;
    m_fullRange = fullRange;
    m_colorspace = picture->colorspace;
    return true;
}

// YUV as the ffmpeg tool's scaler takes it: in the range and with the
// matrix the decoder tagged the picture with (full range where a JPEG
// decodes to a format that does not say so, such as YCCK's; BT.709 for
// video that says so), BT.601 where it is not tagged. Returns true on
// failure.
bool RgbConverter::takeColours(SwsContext *c, const AVFrame *picture)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (!desc || (desc->flags & AV_PIX_FMT_FLAG_RGB) || desc->nb_components < 3)
        return false;
    int *inverse = nullptr;
    int *table = nullptr;
    int srcRange = 0;
    int dstRange = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    if (sws_getColorspaceDetails(c, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) < 0)
        return false;
    int space = picture->colorspace;
    if (space < 1 || space > 10 || space == 8)
        space = SWS_CS_DEFAULT;
    const int *wanted = sws_getCoefficients(space);
    const bool full = srcRange || picture->color_range == AVCOL_RANGE_JPEG;
    if (std::equal(wanted, wanted + 4, inverse) && full == bool(srcRange))
        return false;
    return sws_setColorspaceDetails(c, wanted, full, table, dstRange, brightness, contrast, saturation) < 0;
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
