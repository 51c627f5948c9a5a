#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

// The lens calibration a project keeps (the calibration table of
// projectschema.h): the camera matrix and the distortion coefficients of
// OpenCV's model, in pixels of the picture ((0, 0) the centre of the top-left
// pixel, y downwards), with what they were measured from.
struct LensCalibration
{
    double fx = 0;
    double fy = 0;
    double cx = 0;
    double cy = 0;
    double k1 = 0;
    double k2 = 0;
    double p1 = 0;
    double p2 = 0;
    double k3 = 0;
    int width = 0; // the picture size the calibration holds for
    int height = 0;
    double rms = 0;  // RMS reprojection error in pixels
    int views = 0;   // pictures of the board it was computed from
    QString board;   // "9x6@25": inner corners, columns x rows, square in mm
    qint64 made = 0; // seconds since 1970-01-01 UTC

    bool operator==(const LensCalibration &) const = default;
};

namespace lenscalibration {

// The stored calibration, or none when the project has no table or an empty
// one. Returns true when the table cannot be read, with the driver's message
// in *error.
bool read(const QSqlDatabase &db, std::optional<LensCalibration> *calibration, QString *error = nullptr);

} // namespace lenscalibration
