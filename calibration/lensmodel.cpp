#include "calibration/lensmodel.h"

#include <opencv2/calib3d.hpp>

namespace calibration {

namespace {

// undistortPoints iterates the inverse of the distortion; its default of five
// steps leaves pixels of error at the corners of a strongly curved lens.
const cv::TermCriteria kUndistortCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-4);

} // namespace

LensModel::LensModel(const LensCalibration &c)
    : m_camera(c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1), m_distortion(c.k1, c.k2, c.p1, c.p2, c.k3),
      m_size(c.width, c.height)
{
}

cv::Point2d LensModel::undistort(cv::Point2d raw) const
{
    std::vector<cv::Point2d> one{raw};
    undistort(one);
    return one.front();
}

cv::Point2d LensModel::distort(cv::Point2d undistorted) const
{
    std::vector<cv::Point2d> one{undistorted};
    distort(one);
    return one.front();
}

void LensModel::undistort(std::vector<cv::Point2d> &points) const
{
    if (points.empty())
        return;
    cv::Mat in(int(points.size()), 1, CV_64FC2, points.data());
    cv::Mat out;
    cv::undistortPoints(in, out, m_camera, m_distortion, cv::noArray(), m_camera, kUndistortCriteria);
    out.copyTo(in);
}

void LensModel::distort(std::vector<cv::Point2d> &points) const
{
    if (points.empty())
        return;
    // The undistorted position as a ray through the ideal lens, projected
    // through the real one.
    std::vector<cv::Point3d> rays;
    rays.reserve(points.size());
    for (const cv::Point2d &p : points)
        rays.emplace_back((p.x - m_camera(0, 2)) / m_camera(0, 0), (p.y - m_camera(1, 2)) / m_camera(1, 1),
                          1.0);
    std::vector<cv::Point2d> projected;
    cv::projectPoints(rays, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), m_camera, m_distortion, projected);
    points = std::move(projected);
}

namespace {

// View positions to picture pixels and back: the same formula both ways.
void flip(std::vector<cv::Point2d> &points, int height)
{
    for (cv::Point2d &p : points)
        p = cv::Point2d(p.x - 0.5, height - p.y - 0.5);
}
void unflip(std::vector<cv::Point2d> &points, int height)
{
    for (cv::Point2d &p : points)
        p = cv::Point2d(p.x + 0.5, height - p.y - 0.5);
}

} // namespace

void LensModel::undistortView(std::vector<cv::Point2d> &points) const
{
    flip(points, m_size.height);
    undistort(points);
    unflip(points, m_size.height);
}

void LensModel::distortView(std::vector<cv::Point2d> &points) const
{
    flip(points, m_size.height);
    distort(points);
    unflip(points, m_size.height);
}

void LensModel::undistortMaps(cv::Mat *map1, cv::Mat *map2, int type) const
{
    cv::initUndistortRectifyMap(m_camera, m_distortion, cv::noArray(), m_camera, m_size, type, *map1, *map2);
}

} // namespace calibration
