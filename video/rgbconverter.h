#pragma once

#include "video/ffmpegptr.h"

#include <QImage>

// Turns a decoded picture into RGB24, exactly as the video view shows it,
// with the range and colour matrix the picture is tagged with, as the ffmpeg
// tool converts it.
// The scaler and the RGB buffer are made once per picture size and format
// and reused, so converting allocates nothing. The scaler converts bands of
// rows on two threads (a large picture takes a few milliseconds on one).
class RgbConverter
{
public:
    // Returns true on failure.
    bool convert(const AVFrame *picture);
    // The last picture converted: rows of 3 bytes per pixel; the row stride
    // is padded so that the scaler's vector code always converts whole rows
    // (with a tight stride it leaves the last pixels of widths such as 322
    // unwritten).
    const QImage &image() const { return m_image; }
    // Converts into `target`, reusing its pixels when nobody else holds
    // them, otherwise into a new image of the same padded layout.
    bool convertInto(const AVFrame *picture, QImage &target);

private:
    bool prepare(const AVFrame *picture);
    static bool takeColours(SwsContext *c, const AVFrame *picture);
    ffmpeg::ScalerPtr m_scaler;
    ffmpeg::FramePtr m_target; // the target image's rows, as the scaler takes them
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    bool m_fullRange = false;
    int m_colorspace = -1;
    QImage m_image;
};
