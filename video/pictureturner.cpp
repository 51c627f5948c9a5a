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
// turn that transposes, whether its chroma is subsampled alike in both
// directions.
bool samplesMove(const AVPixFmtDescriptor *d, bool transposed)
{
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (transposed && d->log2_chroma_w != d->log2_chroma_h)
        return false;
    // Packed YUV (two luma samples sharing chroma in one run) cannot be moved
    // sample by sample.
    if (!(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3 && d->comp[0].plane == d->comp[1].plane)
        return false;
    return true;
}

// How an EXIF orientation moves the samples: the turned picture's (x, y)
// takes the sample at (u, v) = transposed ? (y, x) : (x, y), counted from
// the right when flipX and from the bottom when flipY.
struct Layout
{
    bool transposed = false;
    bool flipX = false;
    bool flipY = false;
};

Layout layoutOf(int orientation)
{
    switch (orientation) {
    case 2:
        return {false, true, false};
    case 3:
        return {false, true, true};
    case 4:
        return {false, false, true};
    case 5:
        return {true, false, false};
    case 6:
        return {true, false, true};
    case 7:
        return {true, true, true};
    case 8:
        return {true, true, false};
    default:
        return {};
    }
}

// Moves the samples of one plane of w by h samples of N bytes.
template <int N>
void movePlane(const uint8_t *src, int srcStride, uint8_t *dst, int dstStride, int w, int h, Layout layout)
{
    const int rows = layout.transposed ? w : h;
    const int columns = layout.transposed ? h : w;
    for (int y = 0; y < rows; ++y) {
        uint8_t *row = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < columns; ++x) {
            const int u = layout.transposed ? y : x;
            const int v = layout.transposed ? x : y;
            const int sx = layout.flipX ? w - 1 - u : u;
            const int sy = layout.flipY ? h - 1 - v : v;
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

int PictureTurner::orientationOfTurn(int degrees)
{
    switch (degrees) {
    case 90:
        return 6;
    case 180:
        return 3;
    case 270:
        return 8;
    default:
        return 1;
    }
}

bool PictureTurner::swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

const AVFrame *PictureTurner::movable(const AVFrame *picture, bool transposed)
{
    const auto *desc = av_pix_fmt_desc_get(AVPixelFormat(picture->format));
    if (samplesMove(desc, transposed))
        return picture;
    // The tool's filters take the full-range 4:4:4 format for JPEG's
    // full-range pictures, so their levels stay as they are.
    const AVPixelFormat target =
        picture->format == AV_PIX_FMT_YUVJ420P || picture->format == AV_PIX_FMT_YUVJ422P ||
                picture->format == AV_PIX_FMT_YUVJ440P || picture->format == AV_PIX_FMT_YUVJ411P
            ? AV_PIX_FMT_YUVJ444P
            : AV_PIX_FMT_YUV444P;
    const int w = picture->width;
    const int h = picture->height;
    if (!m_scaler || w != m_width || h != m_height || picture->format != m_format) {
        m_scaler.reset(sws_getContext(w, h, AVPixelFormat(picture->format), w, h, target, SWS_BICUBIC,
                                      nullptr, nullptr, nullptr));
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
    m_converted->format = target;
    if (av_frame_get_buffer(m_converted.get(), 0) < 0 ||
        av_frame_copy_props(m_converted.get(), picture) < 0 ||
        sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, h, m_converted->data,
                  m_converted->linesize) != h)
        return nullptr;
    return m_converted.get();
}

bool PictureTurner::turn(const AVFrame *picture, int degrees, AVFrame *out)
{
    if (degrees != 90 && degrees != 180 && degrees != 270)
        return true;
    return orient(picture, orientationOfTurn(degrees), out);
}

bool PictureTurner::orient(const AVFrame *picture, int orientation, AVFrame *out)
{
    if (!picture || !changesPicture(orientation))
        return true;
    const Layout layout = layoutOf(orientation);
    const AVFrame *in = movable(picture, layout.transposed);
    if (!in)
        return true;
    const auto *desc = av_pix_fmt_desc_get(AVPixelFormat(in->format));
    av_frame_unref(out);
    out->format = in->format;
    out->width = layout.transposed ? in->height : in->width;
    out->height = layout.transposed ? in->width : in->height;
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
            movePlane<decltype(n)::value>(in->data[plane], in->linesize[plane], out->data[plane],
                                          out->linesize[plane], w, h, layout);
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
