#include "geometry/ellipsefit.h"

// Failures of the linear algebra are reported through return values and
// become a failed fit; the library must never write to the terminal.
#define ARMA_WARN_LEVEL 0
#define ARMA_DONT_PRINT_EXCEPTIONS
#include <armadillo>

#include <cmath>
#include <limits>

namespace {

// Fraction of one lap of the fitted ellipse the rotation sum must reach.
constexpr double kDirectionLaps = 0.25;

constexpr double kPi = 3.141592653589793;

} // namespace

// Direct least-squares ellipse fit under the constraint 4ac - b^2 > 0, in the
// numerically stable block form: the scatter matrix is split into the blocks
// of the quadratic terms (x^2, xy, y^2) and of the linear terms (x, y, 1), the
// linear coefficients are eliminated through the 3x3 linear block, and a 3x3
// eigenproblem remains. Unlike the 6x6 generalised form, this works when the
// points lie exactly on an ellipse (the full scatter matrix is singular then).
//
// The points are first moved to their mean and scaled to unit spread;
// otherwise the powers of coordinates far from the origin swamp the fit. The
// conic found in those coordinates is mapped back at the end.
bool fitEllipse(const QVector<QPointF> &points, ConicCoefficients &coefficients)
{
    const qsizetype n = points.size();
    if (n <= 5)
        return false;

    double mx = 0, my = 0;
    for (const QPointF &p : points) {
        mx += p.x();
        my += p.y();
    }
    mx /= double(n);
    my /= double(n);
    double spread = 0;
    for (const QPointF &p : points)
        spread += (p.x() - mx) * (p.x() - mx) + (p.y() - my) * (p.y() - my);
    const double s = std::sqrt(spread / (2.0 * double(n)));
    if (!(s > 0) || !std::isfinite(s))
        return false;

    arma::mat D1(n, 3), D2(n, 3);
    for (qsizetype i = 0; i < n; ++i) {
        const double u = (points[i].x() - mx) / s;
        const double v = (points[i].y() - my) / s;
        const arma::uword r = arma::uword(i);
        D1(r, 0) = u * u;
        D1(r, 1) = u * v;
        D1(r, 2) = v * v;
        D2(r, 0) = u;
        D2(r, 1) = v;
        D2(r, 2) = 1.0;
    }
    const arma::mat S1 = D1.t() * D1;
    const arma::mat S2 = D1.t() * D2;
    const arma::mat S3 = D2.t() * D2;

    // Linear coefficients as a function of the quadratic ones: a2 = T a1.
    arma::mat T;
    if (!arma::solve(T, S3, arma::mat(-S2.t()), arma::solve_opts::no_approx))
        return false;
    const arma::mat M0 = S1 + S2 * T;
    // Multiply by the inverse of the 3x3 constraint block [[0 0 2][0 -1 0][2 0 0]].
    arma::mat M(3, 3);
    M.row(0) = M0.row(2) / 2.0;
    M.row(1) = -M0.row(1);
    M.row(2) = M0.row(0) / 2.0;
    if (!M.is_finite())
        return false;

    arma::cx_vec eigval;
    arma::cx_mat eigvec;
    if (!arma::eig_gen(eigval, eigvec, M))
        return false;

    // Only the eigenvector of the ellipse solution satisfies 4ac - b^2 > 0
    // (its eigenvalue, the residual, is the one non-negative real one). Should
    // rounding let more than one through, the one of smallest residual wins.
    int chosen = -1;
    double best = std::numeric_limits<double>::infinity();
    for (arma::uword k = 0; k < 3; ++k) {
        const double a = eigvec(0, k).real();
        const double b = eigvec(1, k).real();
        const double c = eigvec(2, k).real();
        const double cond = 4.0 * a * c - b * b;
        const double residual = std::abs(eigval(k).real());
        if (cond > 0 && std::isfinite(cond) && residual < best) {
            best = residual;
            chosen = int(k);
        }
    }
    if (chosen < 0)
        return false;

    arma::vec a1(3);
    for (arma::uword i = 0; i < 3; ++i)
        a1(i) = eigvec(i, arma::uword(chosen)).real();
    const arma::vec a2 = T * a1;

    // Back from u = (x - mx) / s, v = (y - my) / s (the whole conic times s^2).
    const double A = a1(0), B = a1(1), C = a1(2);
    const double Du = a2(0) * s, Ev = a2(1) * s, F = a2(2) * s * s;
    double coef[6] = {
        A,
        B,
        C,
        -2.0 * A * mx - B * my + Du,
        -B * mx - 2.0 * C * my + Ev,
        A * mx * mx + B * mx * my + C * my * my - Du * mx - Ev * my + F,
    };
    double norm = 0;
    for (double v : coef)
        norm += v * v;
    norm = std::sqrt(norm);
    if (!(norm > 0) || !std::isfinite(norm))
        return false;
    for (int i = 0; i < 6; ++i)
        coefficients[size_t(i)] = std::complex<double>(coef[i] / norm, 0.0);
    return true;
}

EllipseParams ellipseParams(const ConicCoefficients &coefficients)
{
    const double a = coefficients[0].real();
    const double b = coefficients[1].real();
    const double c = coefficients[2].real();
    const double d = coefficients[3].real();
    const double e = coefficients[4].real();
    const double f = coefficients[5].real();

    EllipseParams p;
    p.angle = 0.5 * std::atan2(b, a - c);

    // Centre = -(2A)^-1 (d, e) with A = [[a, b/2], [b/2, c]].
    const arma::mat22 twoA{{2.0 * a, b}, {b, 2.0 * c}};
    arma::vec2 centre;
    if (!arma::solve(centre, twoA, arma::vec2{-d, -e}, arma::solve_opts::no_approx)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        p.centreX = p.centreY = p.semiAxis1 = p.semiAxis2 = nan;
        return p;
    }
    p.centreX = centre(0);
    p.centreY = centre(1);

    const double x0 = p.centreX, y0 = p.centreY;
    const double K = a * x0 * x0 + b * x0 * y0 + c * y0 * y0 - f;
    const double cs = std::cos(p.angle), sn = std::sin(p.angle);
    const double l1 = a * cs * cs + b * cs * sn + c * sn * sn;
    const double l2 = a * sn * sn - b * sn * cs + c * cs * cs;
    p.semiAxis1 = 1.0 / std::sqrt(l1 / K);
    p.semiAxis2 = 1.0 / std::sqrt(l2 / K);
    return p;
}

double rotationSum(const QVector<QPointF> &points, double centreX, double centreY)
{
    double sum = 0;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const double xi = points[i].x() - centreX, yi = points[i].y() - centreY;
        const double xn = points[i + 1].x() - centreX, yn = points[i + 1].y() - centreY;
        sum += xn * yi - yn * xi;
    }
    return sum;
}

RotationDirection rotationDirection(double sum, const EllipseParams &ellipse)
{
    // Twice the area swept in one lap: 2 pi a b.
    const double lap = 2.0 * kPi * std::abs(ellipse.semiAxis1 * ellipse.semiAxis2);
    if (!std::isfinite(lap) || !(lap > 0) || !std::isfinite(sum))
        return RotationDirection::Unknown;
    if (std::abs(sum) < kDirectionLaps * lap)
        return RotationDirection::Unknown;
    return sum > 0 ? RotationDirection::CW : RotationDirection::CCW;
}

EllipseFit fitEllipseAndSense(const QVector<QPointF> &points)
{
    EllipseFit f;
    ConicCoefficients c;
    if (!fitEllipse(points, c))
        return f;
    f.ok = true;
    f.ellipse = ellipseParams(c);
    f.rotationSum = rotationSum(points, f.ellipse.centreX, f.ellipse.centreY);
    f.direction = rotationDirection(f.rotationSum, f.ellipse);
    return f;
}

QString directionText(RotationDirection direction)
{
    switch (direction) {
    case RotationDirection::CW:
        return QStringLiteral("CW");
    case RotationDirection::CCW:
        return QStringLiteral("CCW");
    case RotationDirection::Unknown:
        break;
    }
    return QStringLiteral("?");
}
