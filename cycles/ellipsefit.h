#pragma once

#include <QPointF>
#include <QVector>

#include <array>
#include <complex>
#include <cstdint>

// Geometry of one movement cycle: the direct least-squares ellipse fit, the
// rotation sense around the fitted centre, and the values the cycles export
// writes. Display-free; used by the trajectory plot and the cycles export.

struct EllipseParams
{
    double centreX = 0;
    double centreY = 0;
    double semiAxis1 = 0; // along `angle`
    double semiAxis2 = 0; // along `angle` + 90 degrees
    double angle = 0;     // radians from +x towards +y, in [-pi/2, pi/2]
};

enum class RotationDirection { CW, CCW, Unknown };

using ConicCoefficients = std::array<std::complex<double>, 6>; // a, b, c, d, e, f

// Fits a conic a x^2 + b xy + c y^2 + d x + e y + f = 0 under the ellipse
// constraint. Returns false (coefficients untouched) when the fit fails.
bool fitEllipse(const QVector<QPointF> &points, ConicCoefficients &coefficients);

// Centre, semi-axes and orientation of a fitted conic.
EllipseParams ellipseParams(const ConicCoefficients &coefficients);

// Signed rotation sum of the sequence around the centre.
double rotationSum(const QVector<QPointF> &points, double centreX, double centreY);

// |sum| < 20: Unknown; sum > 0: CW; otherwise CCW.
RotationDirection rotationDirection(double sum);

// One sample row of a cycle, as the export reads it from the database.
struct CycleSampleRow
{
    double x = 0;
    double y = 0;
    qint64 date = 0;
    bool hasCorrected = false; // false when xc or yc is NULL
    double xc = 0;
    double yc = 0;
};

struct CycleMetrics
{
    int number = 0;
    qint64 start = 0; // seconds since the epoch
    qint64 end = 0;
    qint64 middle = 0;
    qint64 period = 0; // whole minutes
    double length = 0;
    double rate = 0;
    double shape = 1.0;
    double angle = 0.0; // degrees
    RotationDirection direction = RotationDirection::Unknown;
    bool fitFailed = false;
};

CycleMetrics cycleMetrics(const QVector<CycleSampleRow> &rows, int number);
