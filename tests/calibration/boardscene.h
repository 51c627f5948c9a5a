#pragma once

// Pictures of a checkerboard through a known lens, for the calibration's
// tests and benchmark: the board is placed in space, each picture element
// of the raw (distorted) picture is traced back through the lens to the
// board's plane (3 x 3 rays per pixel), and sensor noise is added.

#include "store/lenscalibration.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace boardscene {

// A camera: its matrix and OpenCV's distortion k1, k2, p1, p2, k3.
struct Camera
{
    cv::Size size;
    cv::Matx33d matrix;
    cv::Vec<double, 5> distortion;

    LensCalibration calibration() const
    {
        LensCalibration c;
        c.fx = matrix(0, 0);
        c.fy = matrix(1, 1);
        c.cx = matrix(0, 2);
        c.cy = matrix(1, 2);
        c.k1 = distortion[0];
        c.k2 = distortion[1];
        c.p1 = distortion[2];
        c.p2 = distortion[3];
        c.k3 = distortion[4];
        c.width = size.width;
        c.height = size.height;
        return c;
    }
    // Where the lens puts a position of the ideal picture (same matrix).
    cv::Point2d distort(cv::Point2d ideal) const
    {
        const std::vector<cv::Point3d> ray{
            {(ideal.x - matrix(0, 2)) / matrix(0, 0), (ideal.y - matrix(1, 2)) / matrix(1, 1), 1.0}};
        std::vector<cv::Point2d> raw;
        cv::projectPoints(ray, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), matrix, distortion, raw);
        return raw.front();
    }
};

// A lens with strong barrel distortion and a little tangential distortion,
// its centre off the picture's; the focal length is 0.875 of the width (560
// pixels at 640 x 480).
inline Camera barrelCamera(int width = 640, int height = 480)
{
    const double scale = width / 640.0;
    Camera c;
    c.size = cv::Size(width, height);
    c.matrix = cv::Matx33d(560 * scale, 0, 322.5 * scale, 0, 558 * scale, height / 2.0 - 3 * scale, 0, 0, 1);
    c.distortion = cv::Vec<double, 5>(-0.30, 0.10, 0.0012, -0.0008, 0.0);
    return c;
}

// The board: inner corners columns x rows, squares of `square` mm, with a
// white margin of one square around the outer squares.
struct Board
{
    int columns = 9;
    int rows = 6;
    double square = 25;
};

// Where the board lies: rotation (Rodrigues vector) and translation in mm
// from the camera (x right, y down, z forwards).
struct Pose
{
    cv::Vec3d rotation;
    cv::Vec3d translation;
};

// The board's outline with its margin, in board millimetres.
inline std::vector<cv::Point3d> outline(const Board &b)
{
    const double s = b.square;
    std::vector<cv::Point3d> points;
    for (double t = 0; t <= 1.0; t += 0.125) {
        points.emplace_back(-2 * s + t * (b.columns + 3) * s, -2 * s, 0);
        points.emplace_back(-2 * s + t * (b.columns + 3) * s, (b.rows + 1) * s, 0);
        points.emplace_back(-2 * s, -2 * s + t * (b.rows + 3) * s, 0);
        points.emplace_back((b.columns + 1) * s, -2 * s + t * (b.rows + 3) * s, 0);
    }
    return points;
}

// `count` poses spread over the picture, tilted up to 40 degrees, each with the whole board and its margin
// inside the picture; `farther` moves every board that many times farther from the camera (a smaller
// board in the picture), and `tilt` bounds the turns about the picture's x and y axes (radians; 0.02 holds
// every board nearly parallel to the sensor).
inline std::vector<Pose> poses(const Camera &camera, const Board &board, int count, int seed = 7,
                               double farther = 1.0, double tilt = 0.7)
{
    cv::RNG rng{uint64_t(seed)};
    std::vector<Pose> result;
    const std::vector<cv::Point3d> edge = outline(board);
    const cv::Point3d middle(board.columns * board.square / 2 - board.square / 2,
                             board.rows * board.square / 2 - board.square / 2, 0);
    const int across = 5;
    const int down = 3;
    int skipped = 0;
    int tries = 0;
    for (int i = 0; int(result.size()) < count && i < count * 400; ++i) {
        // A cell where the board does not fit after many tries is passed over.
        if (++tries > 100) {
            ++skipped;
            tries = 0;
        }
        const int cell = (int(result.size()) + skipped) % (across * down);
        // The board's middle aimed at a cell of a 5 x 3 grid over the picture.
        const double u = (cell % across + 0.5) / across * camera.size.width;
        const double v = (cell / across + 0.5) / down * camera.size.height;
        // Farther off in a wide picture, whose height is the narrow side.
        const double z = farther * rng.uniform(380.0, 560.0) *
                         std::max(1.0, 0.75 * camera.size.width / camera.size.height);
        const double x = (u - camera.matrix(0, 2)) / camera.matrix(0, 0) * z * 0.7;
        const double y = (v - camera.matrix(1, 2)) / camera.matrix(1, 1) * z * 0.7;
        const cv::Vec3d rotation(rng.uniform(-tilt, tilt), rng.uniform(-tilt, tilt), rng.uniform(-0.5, 0.5));
        cv::Matx33d r;
        cv::Rodrigues(rotation, r);
        const cv::Vec3d centre = r * cv::Vec3d(middle.x, middle.y, middle.z);
        const cv::Vec3d translation = cv::Vec3d(x, y, z) - centre;
        std::vector<cv::Point2d> projected;
        cv::projectPoints(edge, rotation, translation, camera.matrix, camera.distortion, projected);
        bool inside = true;
        for (const cv::Point2d &p : projected) {
            // In front of the camera, inside the picture with a few pixels to spare.
            inside =
                inside && p.x > 4 && p.y > 4 && p.x < camera.size.width - 5 && p.y < camera.size.height - 5;
        }
        for (const cv::Point3d &p : edge) {
            const cv::Vec3d inCamera = r * cv::Vec3d(p.x, p.y, p.z) + translation;
            inside = inside && inCamera[2] > 50;
        }
        // Seen at no more than 40 degrees from face on, as a person holds
        // a board up to a camera (steeper views defeat the corner search).
        const cv::Vec3d normal = r * cv::Vec3d(0, 0, 1);
        const cv::Vec3d sight = cv::normalize(cv::Vec3d(x, y, z));
        inside = inside && std::abs(normal.dot(sight)) > std::cos(40 * CV_PI / 180);
        if (inside) {
            result.push_back({rotation, translation});
            tries = 0;
        }
    }
    return result;
}

// The rays of the raw picture's samples (3 x 3 per pixel), as positions on
// the plane z = 1 in front of the camera; computed once per camera.
struct Rays
{
    int factor = 3;
    cv::Mat xy; // CV_64FC2, size * factor
};

inline Rays rays(const Camera &camera, int factor = 3)
{
    Rays r;
    r.factor = factor;
    const int w = camera.size.width * factor;
    const int h = camera.size.height * factor;
    std::vector<cv::Point2d> samples;
    samples.reserve(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            samples.emplace_back((x + 0.5) / factor - 0.5, (y + 0.5) / factor - 0.5);
    std::vector<cv::Point2d> out;
    cv::undistortPoints(samples, out, camera.matrix, camera.distortion, cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-6));
    r.xy = cv::Mat(h, w, CV_64FC2);
    std::copy(out.begin(), out.end(), r.xy.begin<cv::Point2d>());
    return r;
}

// Grey levels of the scene around the board: a gradient with a few
// rectangles and discs, so that the background is not blank.
inline double background(double u, double v, int width, int height)
{
    double g = 70 + 60 * u / width + 30 * v / height;
    const double cx = 0.2 * width;
    const double cy = 0.7 * height;
    if (std::hypot(u - cx, v - cy) < 0.08 * width)
        g = 180;
    if (u > 0.7 * width && u < 0.85 * width && v > 0.1 * height && v < 0.3 * height)
        g = 140;
    return g;
}

// The raw picture of the board in one pose (or of the scene alone), 8-bit
// grey with Gaussian sensor noise of `noise` grey levels.
inline cv::Mat render(const Camera &camera, const Rays &rays, const Board &board, const Pose *pose,
                      double noise = 2.0, int seed = 1)
{
    const int f = rays.factor;
    const int w = camera.size.width;
    const int h = camera.size.height;
    cv::Matx33d toBoard = cv::Matx33d::eye();
    if (pose) {
        cv::Matx33d r;
        cv::Rodrigues(pose->rotation, r);
        // Board (X, Y, 1) to the plane z = 1: the columns r1, r2, t.
        const cv::Matx33d plane(r(0, 0), r(0, 1), pose->translation[0], r(1, 0), r(1, 1),
                                pose->translation[1], r(2, 0), r(2, 1), pose->translation[2]);
        toBoard = plane.inv();
    }
    const double s = board.square;
    cv::Mat picture(h, w, CV_64FC1, cv::Scalar(0));
    for (int y = 0; y < h * f; ++y) {
        const cv::Point2d *row = rays.xy.ptr<cv::Point2d>(y);
        double *out = picture.ptr<double>(y / f);
        for (int x = 0; x < w * f; ++x) {
            double grey = background((x + 0.5) / f, (y + 0.5) / f, w, h);
            if (pose) {
                const cv::Vec3d b = toBoard * cv::Vec3d(row[x].x, row[x].y, 1.0);
                if (b[2] != 0) {
                    const double bx = b[0] / b[2];
                    const double by = b[1] / b[2];
                    if (bx > -2 * s && bx < (board.columns + 1) * s && by > -2 * s &&
                        by < (board.rows + 1) * s) {
                        grey = 225;
                        if (bx > -s && bx < board.columns * s && by > -s && by < board.rows * s) {
                            const int i = int(std::floor(bx / s));
                            const int j = int(std::floor(by / s));
                            if (((i + j) & 1) == 0)
                                grey = 25;
                        }
                    }
                }
            }
            out[x / f] += grey;
        }
    }
    picture /= double(f * f);
    cv::Mat noisy(h, w, CV_64FC1);
    cv::RNG rng{uint64_t(seed)};
    rng.fill(noisy, cv::RNG::NORMAL, 0.0, noise);
    picture += noisy;
    cv::Mat grey;
    picture.convertTo(grey, CV_8UC1);
    return grey;
}

// Writes a grey picture as an RGB photo (PNG or JPEG, by the name).
inline bool save(const cv::Mat &grey, const QString &path)
{
    QImage image(grey.cols, grey.rows, QImage::Format_RGB888);
    for (int y = 0; y < grey.rows; ++y) {
        const uchar *in = grey.ptr<uchar>(y);
        uchar *out = image.scanLine(y);
        for (int x = 0; x < grey.cols; ++x)
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
    }
    return image.save(path, nullptr, 95);
}

} // namespace boardscene
