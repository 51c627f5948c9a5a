#pragma once

#include "store/lenscalibration.h"

#include <opencv2/core/mat.hpp>
#include <opencv2/core/matx.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

namespace calibration {

// The lens of a calibration: maps positions between the raw picture (as the
// camera recorded it, distortion and all) and the undistorted picture, the
// one an ideal lens with the same camera matrix would give, so that the
// centre of the picture keeps its scale. Positions are pixels with (0, 0) the
// centre of the top-left pixel and y downwards (as OpenCV and the tracker
// measure; samples are converted by the caller).
class LensModel
{
public:
    explicit LensModel(const LensCalibration &calibration);

    // Raw to undistorted (cv::undistortPoints with P the camera matrix,
    // iterated to a thousandth of a pixel), and back (cv::projectPoints).
    cv::Point2d undistort(cv::Point2d raw) const;
    cv::Point2d distort(cv::Point2d undistorted) const;
    // The same for many points at once, in place.
    void undistort(std::vector<cv::Point2d> &points) const;
    void distort(std::vector<cv::Point2d> &points) const;

    // The same for positions as samples and the video view measure them:
    // from the picture's bottom-left corner with y upwards, (0.5, 0.5) the
    // centre of the bottom-left pixel (see tracking/planttrack.h).
    void undistortView(std::vector<cv::Point2d> &points) const;
    void distortView(std::vector<cv::Point2d> &points) const;

    // The maps cv::remap takes to turn a raw picture into the undistorted one
    // (cv::initUndistortRectifyMap over the calibration's picture size;
    // CV_16SC2 with CV_16UC1 is the fast fixed-point form, CV_32FC1 two
    // float maps).
    void undistortMaps(cv::Mat *map1, cv::Mat *map2, int type = CV_16SC2) const;

    const cv::Matx33d &cameraMatrix() const { return m_camera; }
    // k1, k2, p1, p2, k3 as OpenCV orders them.
    const cv::Vec<double, 5> &distortion() const { return m_distortion; }
    cv::Size pictureSize() const { return m_size; }

private:
    cv::Matx33d m_camera;
    cv::Vec<double, 5> m_distortion;
    cv::Size m_size;
};

} // namespace calibration
