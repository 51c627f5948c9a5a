#pragma once

#include "video/ffmpegptr.h"

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <vector>

struct AVFrame;

// The grey picture a decoded video picture is tracked on. For YUV pictures
// with 8-bit samples this is the luma plane itself, wrapped without a copy;
// any other format (RGB, packed YUV, more than 8 bits) is converted to 8-bit
// grey by the scaler, made once per size and format and reused.
class GreyFrame
{
public:
    // Returns true on failure (no picture, or a format the scaler does not
    // take). The picture must outlive the use of image().
    bool wrap(const AVFrame *picture);
    // 8-bit, one channel; refers to the picture or to this object's buffer.
    const cv::Mat &image() const { return m_image; }

private:
    cv::Mat m_image;
    SwsContext *m_scaler = nullptr; // owned through m_owner
    ffmpeg::ScalerPtr m_owner;
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = -1;
    std::vector<uint8_t> m_buffer;
};
