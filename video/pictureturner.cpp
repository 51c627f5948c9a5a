#include "video/pictureturner.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Whether every plane of the format is an array of samples of a fixed size
// (planar and semi-planar YUV, planar and packed RGB, grey), and, for a
// quarter turn, whether its chroma is subsampled alike in both directions.
bool movable(const AVPixFmtDescriptor *d, bool quarter)
{
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (quarter && d->log2_chroma_w != d->log2_chroma_h)
        return false;
    // Packed YUV (two luma samples sharing chroma in one run) cannot be moved
    // sample by sample.
    if (!(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3 && d->comp[0].plane == d->comp[1].plane)
        return false;
    return true;
}

// Moves the samples of one plane of w by h samples of N bytes: (x, y) of
// the turned plane takes the sample at (sx, sy).
template <int N>
void turnPlane(const uint8_t *src, int srcStride, uint8_t *dst, int dstStride, int w, int h, int degrees)
{
    const bool quarter = degrees != 180;
    const int rows = quarter ? w : h;
    const int columns = quarter ? h : w;
    for (int y = 0; y < rows; ++y) {
        uint8_t *row = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < columns; ++x) {
            int sx = 0;
            int sy = 0;
            if (degrees == 90) {
                sx = y;
                sy = h - 1 - x;
            } else if (degrees == 180) {
                sx = w - 1 - x;
                sy = h - 1 - y;
            } else {
                sx = w - 1 - y;
                sy = x;
            }
            std::memcpy(row + ptrdiff_t(x) * N, src + ptrdiff_t(sy) * srcStride + ptrdiff_t(sx) * N, N);
        }
    }
}

} // namespace

int PictureTurner::rotationOf(const int32_t *displayMatrix)
{
    if (!displayMatrix)
        return 0;
    // As the ffmpeg tool reads it: the matrix turns counter-clockwise.
    double theta = -std::round(av_display_rotation_get(displayMatrix));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    for (int degrees : {90, 180, 270})
        if (std::fabs(theta - degrees) < 1.0)
            return degrees;
    return 0;
}

const AVFrame *PictureTurner::turnable(const AVFrame *picture, int degrees)
{
    const auto *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (movable(desc, degrees != 180))
        return picture;
    const int w = picture->width;
    const int h = picture->height;
    if (!m_scaler || w != m_width || h != m_height || picture->format != m_format) {
        m_scaler.reset(sws_getContext(w, h, AVPixelFormat(picture->format), w, h, AV_PIX_FMT_YUV444P,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr));
        m_width = w;
        m_height = h;
        m_format = picture->format;
        if (!m_scaler)
            return nullptr;
    }
    if (!m_converted)
        m_converted.reset(av_frame_alloc());
    if (!m_converted)
        return nullptr;
    av_frame_unref(m_converted.get());
    m_converted->width = w;
    m_converted->height = h;
    m_converted->format = AV_PIX_FMT_YUV444P;
    if (av_frame_get_buffer(m_converted.get(), 0) < 0 ||
        av_frame_copy_props(m_converted.get(), picture) < 0 ||
        sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, h, m_converted->data,
                  m_converted->linesize) != h)
        return nullptr;
    return m_converted.get();
}

bool PictureTurner::turn(const AVFrame *picture, int degrees, AVFrame *out)
{
    if (!picture || (degrees != 90 && degrees != 180 && degrees != 270))
        return true;
    const AVFrame *in = turnable(picture, degrees);
    if (!in)
        return true;
    const auto *desc = av_pix_fmt_desc_get(AVPixelFormat(in->format));
    const bool quarter = degrees != 180;
    av_frame_unref(out);
    out->format = in->format;
    out->width = quarter ? in->height : in->width;
    out->height = quarter ? in->width : in->height;
    if (av_frame_get_buffer(out, 0) < 0 || av_frame_copy_props(out, in) < 0)
        return true;
    for (int plane = 0; plane < 4 && in->data[plane]; ++plane) {
        // The size of a sample in this plane, and whether it holds chroma.
        int step = 0;
        bool chroma = false;
        for (int c = 0; c < desc->nb_components; ++c) {
            if (desc->comp[c].plane != plane)
                continue;
            step = std::max(step, desc->comp[c].step);
            chroma = chroma || (!(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2));
        }
        if (step == 0)
            continue;
        const int w = chroma ? AV_CEIL_RSHIFT(in->width, desc->log2_chroma_w) : in->width;
        const int h = chroma ? AV_CEIL_RSHIFT(in->height, desc->log2_chroma_h) : in->height;
        auto move = [&](auto n) {
            turnPlane<decltype(n)::value>(in->data[plane], in->linesize[plane], out->data[plane],
                                          out->linesize[plane], w, h, degrees);
        };
        switch (step) {
        case 1:
            move(std::integral_constant<int, 1>());
            break;
        case 2:
            move(std::integral_constant<int, 2>());
            break;
        case 3:
            move(std::integral_constant<int, 3>());
            break;
        case 4:
            move(std::integral_constant<int, 4>());
            break;
        case 6:
            move(std::integral_constant<int, 6>());
            break;
        case 8:
            move(std::integral_constant<int, 8>());
            break;
        default:
            return true;
        }
    }
    return false;
}
