/*
 * Gives a tracker an 8-bit, one-channel view of a decoded video picture. A format whose first
 * plane is 8-bit luma is wrapped in place, so the cv::Mat borrows the frame's memory. Any other
 * format goes through a cached scaler into this object's own buffer, which the next wrap()
 * overwrites.
 */
#include "tracking/greyframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Formats whose first plane is 8-bit luma, one byte per pixel.
bool hasLumaPlane(int format)
{
    // A format passes only if its flags mark it as none of RGB, palette, bit-packed, hardware or
    // float, and its first component fills plane 0 with one whole byte per pixel.
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(AVPixelFormat(format));
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                           AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT)))
        return false;
    return d->comp[0].plane == 0 && d->comp[0].depth == 8 && d->comp[0].step == 1 && d->comp[0].offset == 0 &&
           d->comp[0].shift == 0;
}

} // namespace

bool GreyFrame::wrap(const AVFrame *picture)
{
    if (!picture || picture->width <= 0 || picture->height <= 0 || !picture->data[0])
        return true;
    if (hasLumaPlane(picture->format)) {
        m_image =
            cv::Mat(picture->height, picture->width, CV_8UC1, picture->data[0], size_t(picture->linesize[0]));
        return false;
    }
    // The scaler is rebuilt only when the size or format changes, and resetting m_owner frees the
    // previous one. If building fails, m_scaler stays null, so the next call tries again.
    if (!m_scaler || m_scalerWidth != picture->width || m_scalerHeight != picture->height ||
        m_scalerFormat != picture->format) {
        m_owner.reset(sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format),
                                     picture->width, picture->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr,
                                     nullptr, nullptr));
        m_scaler = m_owner.get();
        if (!m_scaler)
            return true;
        m_scalerWidth = picture->width;
        m_scalerHeight = picture->height;
        m_scalerFormat = picture->format;
    }
    // Rows padded to 64 bytes: the scaler's vector code writes whole blocks.
    const int stride = (picture->width + 63) & ~63;
    m_buffer.resize(size_t(stride) * size_t(picture->height) + 64);
    uint8_t *dst[4] = {m_buffer.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {stride, 0, 0, 0};
    if (sws_scale(m_scaler, picture->data, picture->linesize, 0, picture->height, dst, dstStride) !=
        picture->height)
        return true;
    m_image = cv::Mat(picture->height, picture->width, CV_8UC1, m_buffer.data(), size_t(stride));
    return false;
}
