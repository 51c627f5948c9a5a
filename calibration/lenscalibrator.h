#pragma once

#include "calibration/board.h"
#include "store/lenscalibration.h"

#include <QList>
#include <QString>

#include <opencv2/core/types.hpp>

#include <functional>
#include <vector>

class FrameSource;
class QImage;

namespace calibration {

// One picture in which the whole board was found.
struct View
{
    int frame = 0;
    std::vector<cv::Point2f> corners; // row by row, as findBoard gives them
};

// The frames of a source to look at: from, from + step, ... up to `to`
// (-1: the last frame).
struct ScanRange
{
    int from = 0;
    int to = -1;
    int step = 1;
};

// Why a calibration was refused, with the figures its message names, so that
// the window can say it in the user's language (the error text says it in
// English).
struct Refusal
{
    enum class Kind {
        None,
        // No board of the size in the first kFirstPictures pictures, though
        // a checkerboard was seen in most: most likely the corners are
        // miscounted.
        NoBoardInFirstPictures,
        // Every view holds the board nearly parallel to the sensor: the
        // focal length and the distortion cannot be told apart.
        FlatViews,
        // The views leave the focal length uncertain by more than
        // kMaxFocalDeviation of itself.
        UnsupportedFocalLength,
        // The distortion is not monotonic across the picture: it folds the
        // picture's edge back on itself, as no lens does.
        FoldingDistortion,
        // The picture's centre of distortion lies outside the picture.
        CentreOutside,
    };
    Kind kind = Kind::None;
    int pictures = 0;       // NoBoardInFirstPictures: the pictures looked at
    double tilt = 0;        // FlatViews: the largest tilt of a view, degrees
    double fx = 0;          // UnsupportedFocalLength: the focal length, pixels,
    double fxDeviation = 0; // and its standard deviation (infinite: none)
    double radius = 0;      // FoldingDistortion: where it folds, as a share of the way to the corner
    double cx = 0;          // CentreOutside: the centre found, pixels
    double cy = 0;
};

struct Scan
{
    int scanned = 0;     // frames looked at
    int undecodable = 0; // of those, frames that gave no picture
    std::vector<View> views;
    // Set when the scan stopped early (NoBoardInFirstPictures).
    Refusal refusal;
};

// When the first this many pictures that decode show no board of the size
// but a checkerboard is seen in most of them, the scan stops: the board's
// size is wrong (a search for a wrong size costs up to a second a picture).
// Pictures without a checkerboard (before the board is held up) do not count.
inline constexpr int kFirstPictures = 5;

// Called after each frame looked at with how many are done of how many;
// returning true stops the scan (which then fails with "stopped").
using Progress = std::function<bool(int done, int total)>;

// The grey 8-bit picture of an image as findBoard takes it.
cv::Mat greyPicture(const QImage &image);

// Looks for the board in the frames of the range. Frames that do not decode
// are passed over and counted. Returns true on failure (a range outside the
// source, stopped, or no board in the first kFirstPictures pictures while a
// checkerboard is seen in most of them: "no 10x6 board found in the first 5 pictures: count
// the inner corners (squares minus one each way)"), with the reason in *error.
bool scanSource(FrameSource &source, const Board &board, const ScanRange &range, Scan *scan, QString *error,
                const Progress &progress = {});

// A lens calibration and what it was computed from.
struct Result
{
    // The camera matrix and k1, k2, p1, p2, k3 (OpenCV's model), the picture
    // size, the RMS reprojection error over the views used, their number,
    // the board and the time it was made.
    LensCalibration lens;
    QList<int> foundFrames;   // frames in which the board was found
    QList<int> usedFrames;    // those the calibration was computed from
    QList<double> viewErrors; // RMS reprojection error of each used frame
    int scanned = 0;
    int undecodable = 0;
    // The share of the picture (cells of a 10 x 10 grid) that the used
    // views' corners reach, 0 to 1: a lens is known only where the board was.
    double coverage = 0;
    // The largest tilt of a used view's board from the sensor's plane, degrees.
    double largestTilt = 0;
    // Why it was refused, when it was.
    Refusal refusal;
};

// Views closer than this share of the picture's diagonal to a view kept
// already add nothing (a board held still before a camera).
inline constexpr double kSameViewShare = 0.01;
// At most this many views go into one calibration, spread over those found.
inline constexpr int kMaxViews = 50;
// The fewest views a calibration is computed from.
inline constexpr int kMinViews = 3;
// At least one view must hold the board tilted this much (degrees) from the
// sensor's plane; boards all held parallel to it leave the focal length free.
inline constexpr double kMinTilt = 10;
// The focal length's standard deviation may be at most this share of it.
inline constexpr double kMaxFocalDeviation = 0.05;

// Whether the views leave the focal length uncertain: a standard deviation of
// fx or fy (as cv::calibrateCamera gives them) above kMaxFocalDeviation of
// it, or not a number. Returns true when they do, with the refusal and its
// reason in *error.
bool uncertainFocalLength(double fx, double fy, double fxDeviation, double fyDeviation, Refusal *refusal,
                          QString *error);

// Whether a lens can be one for its picture: the distortion monotonic from
// the centre to the picture's farthest corner and the centre of distortion
// inside the picture. Returns true when it cannot, with the refusal and its
// reason in *error.
bool implausibleLens(const LensCalibration &lens, Refusal *refusal, QString *error);

// Calibrates from the views (cv::calibrateCamera, model k1, k2, p1, p2, k3):
// near repeats are left out, at most kMaxViews are used, and views whose
// error is far above the others' (a corner found in the wrong place) are
// dropped before the final computation. Returns true on failure (fewer than
// kMinViews views: "board 9x6 found in 2 of 40 frames; at least 3 are
// needed"; or a lens that cannot be right: every view nearly parallel to the
// sensor, a focal length the views leave uncertain, implausibleLens), with
// the reason in *error and the refusal in result->refusal.
bool calibrateViews(const Scan &scan, const Board &board, cv::Size pictureSize, Result *result,
                    QString *error);

// Scans and calibrates. With `expected` not empty the source's pictures
// must have that size (the project's video). Returns true on failure with
// the reason in *error. `scanned`, when given, receives the scan (the
// corners of every view found), also when the calibration fails after it.
bool calibrateSource(FrameSource &source, const Board &board, const ScanRange &range, cv::Size expected,
                     Result *result, QString *error, const Progress &progress = {}, Scan *scanned = nullptr);

// "0, 2, 5-9": frame numbers with runs of consecutive ones shortened.
QString frameList(const QList<int> &frames);

} // namespace calibration
