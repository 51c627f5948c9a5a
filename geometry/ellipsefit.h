#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

#include <array>
#include <complex>
#include <cstdint>

// Geometry of one movement cycle: the direct least-squares ellipse fit and
// the rotation sense around the fitted centre. Display-free; used by the
// trajectory plot and, through cyclemetrics.h, by the cycles export.

struct EllipseParams
{
    double centreX = 0;
    double centreY = 0;
    double semiAxis1 = 0; // along `angle`
    double semiAxis2 = 0; // along `angle` + 90 degrees
    double angle = 0;     // radians from +x towards +y, in [-pi/2, pi/2]
};

enum class RotationDirection { CW, CCW, Unknown };

// "CCW", "CW" or "?", as the exports and helvora-cli write a direction.
QString directionText(RotationDirection direction);

using ConicCoefficients = std::array<std::complex<double>, 6>; // a, b, c, d, e, f

// Fits a conic a x^2 + b xy + c y^2 + d x + e y + f = 0 under the ellipse
// constraint. Returns false (coefficients untouched) when the fit fails.
bool fitEllipse(const QVector<QPointF> &points, ConicCoefficients &coefficients);

// Centre, semi-axes and orientation of a fitted conic.
EllipseParams ellipseParams(const ConicCoefficients &coefficients);

// Signed rotation sum of the sequence around the centre.
double rotationSum(const QVector<QPointF> &points, double centreX, double centreY);

// Sense of a path with this rotation sum around the centre of `ellipse`, its
// fit. One lap of the ellipse sums to twice its area; a sum of less than a
// quarter lap (scale-free, so in pixels and in millimetres alike) means the
// path does not go round its centre: Unknown. Otherwise sum > 0: CW (with y
// upwards, as the trajectory plot draws it); sum < 0: CCW. Unknown as well
// when the ellipse has no finite, non-zero area.
RotationDirection rotationDirection(double sum, const EllipseParams &ellipse);

// A path's fitted ellipse and the sense the path turns in around its centre,
// as the trajectory plot shows them: not ok (sum 0, Unknown) when the fit fails.
struct EllipseFit
{
    bool ok = false;
    EllipseParams ellipse;
    double rotationSum = 0;
    RotationDirection direction = RotationDirection::Unknown;
};
EllipseFit fitEllipseAndSense(const QVector<QPointF> &points);
