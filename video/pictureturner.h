#pragma once

#include "video/ffmpegptr.h"

// Turns and mirrors decoded pictures as the ffmpeg tool does when a video's
// display matrix or a photo's EXIF orientation asks for it (its transpose,
// hflip and vflip filters): every plane is moved sample by sample, so a
// turned picture is the tool's. Pictures whose layout a quarter turn cannot
// keep (chroma halved in one direction only, such as 4:2:2, or packed YUV)
// are first converted to 4:4:4 (full range for JPEG's full-range formats),
// as the tool converts them for its filters.
class PictureTurner
{
public:
    // The clockwise turn, in degrees, that a display matrix (as stream side
    // data holds it) asks for: 0, 90, 180 or 270, and 0 for other angles.
    static int rotationOf(const int32_t *displayMatrix);
    // The EXIF orientation that turns a picture `degrees` clockwise: 6 for
    // 90, 3 for 180, 8 for 270, and 1 (as stored) for anything else.
    static int orientationOfTurn(int degrees);
    // Whether the EXIF orientation lays the picture on its side (5 to 8), so
    // that width and height change places.
    static bool swapsSides(int orientation);
    // Whether the EXIF orientation asks for a turn or a mirror (2 to 8).
    static bool changesPicture(int orientation) { return orientation >= 2 && orientation <= 8; }

    // Turns `picture` by `degrees` (90, 180 or 270) clockwise into `out`,
    // which gets buffers of its own and the picture's properties. Returns
    // true on failure.
    bool turn(const AVFrame *picture, int degrees, AVFrame *out);
    // Turns or mirrors `picture` as the EXIF orientation (2 to 8) asks, so
    // that it stands as the camera was held: 2 mirrors left to right, 3
    // turns by half, 4 mirrors top to bottom, 5 transposes, 6 turns a
    // quarter clockwise, 7 transposes across the other diagonal, 8 turns a
    // quarter counter-clockwise. Returns true on failure.
    bool orient(const AVFrame *picture, int orientation, AVFrame *out);

private:
    const AVFrame *movable(const AVFrame *picture, bool transposed);
    ffmpeg::ScalerPtr m_scaler;
    ffmpeg::FramePtr m_converted;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
};
