#pragma once

#include "video/ffmpegptr.h"

// Turns decoded pictures by a quarter turn, a half or three quarters,
// clockwise, as the ffmpeg tool turns a video whose display matrix asks for
// it (transpose=clock, hflip and vflip, transpose=cclock): every plane is
// moved sample by sample, so a turned picture is the tool's. Pictures whose
// layout a quarter turn cannot keep (chroma halved in one direction only,
// such as 4:2:2, or packed YUV) are first converted to 4:4:4.
class PictureTurner
{
public:
    // The clockwise turn, in degrees, that a display matrix (as stream side
    // data holds it) asks for: 0, 90, 180 or 270, and 0 for other angles.
    static int rotationOf(const int32_t *displayMatrix);

    // Turns `picture` by `degrees` (90, 180 or 270) into `out`, which gets
    // buffers of its own and the picture's properties. Returns true on
    // failure.
    bool turn(const AVFrame *picture, int degrees, AVFrame *out);

private:
    const AVFrame *turnable(const AVFrame *picture, int degrees);
    ffmpeg::ScalerPtr m_scaler;
    ffmpeg::FramePtr m_converted;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
};
