#pragma once

#include <opencv2/core/mat.hpp>

#include <functional>
#include <mutex>

class QImage;

// A change of every picture of one size into another picture of that size,
// by the two maps cv::remap takes (such as the undistorted picture of a lens,
// calibration::LensModel::undistortMaps). Making the maps takes longer than
// showing a frame, so they are made by `make` the first time a picture is
// remapped, in the thread that remaps (the video worker), and kept. Safe to
// share between threads.
class PictureRemap
{
public:
    using Maker = std::function<void(cv::Mat *map1, cv::Mat *map2)>;

    PictureRemap(int width, int height, Maker make);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Remaps `in` (RGB, 3 bytes a pixel, of the remap's size) into `out`,
    // reusing out's pixels when nobody else holds them; places that come
    // from outside the picture are black. Returns true when `in` is not a
    // picture of that size and kind, or the maps are not of its size.
    bool apply(const QImage &in, QImage &out) const;

private:
    void makeMaps() const;

    int m_width;
    int m_height;
    Maker m_make;
    mutable std::once_flag m_made;
    mutable cv::Mat m_map1;
    mutable cv::Mat m_map2;
};
