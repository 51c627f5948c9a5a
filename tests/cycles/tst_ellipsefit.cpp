/*
 * Checks the ellipse fit and the per-cycle metrics built on it, using points sampled from known
 * ellipses with a fixed random seed. Generated points become sample rows with evenly spaced dates,
 * and each case compares the fitted centre, semi-axes, shape, angle, rotation sum and direction
 * with the ellipse that produced them. Failing inputs run with standard error sent to a file, so a
 * case can require that nothing is printed. The cases share no state and each builds its own
 * points.
 */
#include "geometry/cyclemetrics.h"
#include "geometry/ellipsefit.h"

#include <QTemporaryFile>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include <unistd.h>

namespace {

constexpr double kPi = 3.141592653589793;

// n points on an ellipse, counter-clockwise with y up, starting on the first
// semi-axis; noise is a uniform perturbation of each coordinate.
QVector<QPointF> ellipsePoints(double cx, double cy, double r1, double r2, double axisDegrees, int n = 40,
                               double noise = 0.01, bool reversed = false)
{
    // A fixed seed means the same arguments always return the same noisy points, so the tolerances
    // below are reproducible.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> dist(-noise, noise);
    // Each point is made in the ellipse's own frame, with u along the first semi-axis, and then
    // rotated by th; for example, axis 30 and t 0 give (cx + r1 cos 30°, cy + r1 sin 30°).
    const double th = axisDegrees * kPi / 180.0;
    QVector<QPointF> pts;
    for (int k = 0; k < n; ++k) {
        // t steps evenly over one lap without repeating the start: n = 40 gives 0°, 9°, ... 351°.
        const double t = 2.0 * kPi * k / n;
        const double u = r1 * std::cos(t), v = r2 * std::sin(t);
        double x = cx + u * std::cos(th) - v * std::sin(th);
        double y = cy + u * std::sin(th) + v * std::cos(th);
        // With noise 0 the points are exact, which the 1e-9 checks rely on.
        if (noise > 0) {
            x += dist(gen);
            y += dist(gen);
        }
        pts.append(QPointF(x, y));
    }
    // Reversing keeps the same points and changes only the direction of travel.
    if (reversed)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

// Dates start at firstDate and grow by step per row, so the defaults give 1000, 1600, 2200 and so
// on; only raw x and y are set, and the corrected fields keep their defaults.
QVector<CycleSampleRow> rowsOf(const QVector<QPointF> &pts, qint64 firstDate = 1000, qint64 step = 600)
{
    QVector<CycleSampleRow> rows;
    for (int i = 0; i < pts.size(); ++i) {
        CycleSampleRow r;
        r.x = pts[i].x();
        r.y = pts[i].y();
        r.date = firstDate + step * i;
        rows.append(r);
    }
    return rows;
}

// Runs f with the process's standard error sent to a file and returns what
// was written there.
template <typename F> QByteArray capturedStderr(F &&f)
{
    // The marker text on failure makes the result non-empty, so a case that expects silence fails
    // instead of passing without a check.
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture";
    // Flushing before and after the swap sends buffered output to the right place rather than into
    // the file or after the restore.
    std::fflush(stderr);
    // A duplicate of the real standard error is kept so it can be restored after f; dup2 then
    // points descriptor 2 at the temporary file.
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    f();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The file was written through its descriptor, so it is rewound before being read back.
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestEllipseFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fiveAndSixPoints();
    void referenceEllipse_data();
    void referenceEllipse();
    void sameShapeAnywhere_data();
    void sameShapeAnywhere();
    void exactPointsGiveThatEllipse();
    void failingFitsAreQuiet_data();
    void failingFitsAreQuiet();
    void conicConversion();
    void rotationSumAndThreshold();
    void directionIsScaleFree_data();
    void directionIsScaleFree();
    void cycleDatesPeriodAndRate();
    void aCycleNeverMixesUnits();
    void emptyCycle();
};

void TestEllipseFit::fiveAndSixPoints()
{
    const QVector<QPointF> all = ellipsePoints(30, -10, 20, 10, 30);
    ConicCoefficients coef;
    // A marker value, so the test can see that a rejected fit leaves coef untouched.
    coef.fill(std::complex<double>(7.0, 7.0));
    QVERIFY(!fitEllipse(all.mid(0, 5), coef));
    for (const auto &c : coef)
        QCOMPARE(c, std::complex<double>(7.0, 7.0));

    // Six points spread around the same ellipse: enough for a fit.
    QVector<QPointF> six;
    for (int k = 0; k < 6; ++k)
        six.append(all[k * 40 / 6]);
    QVERIFY(fitEllipse(six, coef));
    const CycleMetrics m = cycleMetrics(rowsOf(six), 1);
    QVERIFY(!m.fitFailed);
    QVERIFY(std::abs(m.shape - 0.5) < 0.01);
    QVERIFY(std::abs(m.angle + 60.0) < 0.5);
    const EllipseParams e = ellipseParams(coef);
    QVERIFY(std::abs(e.centreX - 30) < 0.05);
    QVERIFY(std::abs(e.centreY + 10) < 0.05);
}

void TestEllipseFit::referenceEllipse_data()
{
    QTest::addColumn<double>("r1");
    QTest::addColumn<double>("r2");
    QTest::addColumn<double>("axis");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<double>("shape");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("sum");
    QTest::addColumn<RotationDirection>("direction");

    // Shape is the short semi-axis over the long one, 10 / 20 = 0.5. Angle is the long axis's
    // direction minus 90°: 30 gives -60, 90 gives 0 and 120 gives 30. With r1 < r2 the long axis
    // lies at axis + 90, so -60 gives -60 again. The sums match 39 consecutive-pair terms of
    // -r1·r2·sin 9°, about -31.29 each for 20×10, and a hundredth of that for 2×1.
    QTest::newRow("long axis at 30 degrees, counter-clockwise")
        << 20.0 << 10.0 << 30.0 << false << 0.5 << -60.0 << -1220.0 << RotationDirection::CCW;
    QTest::newRow("the same points reversed run clockwise")
        << 20.0 << 10.0 << 30.0 << true << 0.5 << -60.0 << 1220.0 << RotationDirection::CW;
    QTest::newRow("long axis along y gives angle 0")
        << 20.0 << 10.0 << 90.0 << false << 0.5 << 0.0 << -1220.0 << RotationDirection::CCW;
    QTest::newRow("long axis at 120 degrees gives +30")
        << 20.0 << 10.0 << 120.0 << false << 0.5 << 30.0 << -1220.0 << RotationDirection::CCW;
    QTest::newRow("first semi-axis the shorter one")
        << 10.0 << 20.0 << -60.0 << false << 0.5 << -60.0 << -1220.0 << RotationDirection::CCW;
    QTest::newRow("a small ellipse turns the same way")
        << 2.0 << 1.0 << 30.0 << false << 0.5 << -60.0 << -12.2 << RotationDirection::CCW;
}

void TestEllipseFit::referenceEllipse()
{
    QFETCH(double, r1);
    QFETCH(double, r2);
    QFETCH(double, axis);
    QFETCH(bool, reversed);
    QFETCH(double, shape);
    QFETCH(double, angle);
    QFETCH(double, sum);
    QFETCH(RotationDirection, direction);

    const QVector<QPointF> pts = ellipsePoints(30, -10, r1, r2, axis, 40, 0.01, reversed);
    ConicCoefficients coef;
    QVERIFY(fitEllipse(pts, coef));
    const EllipseParams e = ellipseParams(coef);
    QVERIFY2(std::abs(e.centreX - 30) < 0.02 && std::abs(e.centreY + 10) < 0.02,
             qPrintable(QStringLiteral("centre %1 %2").arg(e.centreX).arg(e.centreY)));
    const double big = std::max(std::abs(e.semiAxis1), std::abs(e.semiAxis2));
    QVERIFY(std::abs(big - std::max(r1, r2)) < 0.05);

    const CycleMetrics m = cycleMetrics(rowsOf(pts), 3);
    QVERIFY(!m.fitFailed);
    QCOMPARE(m.number, 3);
    // The shape tolerance grows as the ellipse shrinks, because the fixed 0.01 noise is relatively
    // larger on the 2×1 ellipse.
    QVERIFY2(std::abs(m.shape - shape) < 0.01 * 20 / std::max(r1, r2), qPrintable(QString::number(m.shape)));
    QVERIFY2(std::abs(m.angle - angle) < 0.5, qPrintable(QString::number(m.angle)));
    const double s = rotationSum(pts, e.centreX, e.centreY);
    QVERIFY2(std::abs(s - sum) < std::abs(sum) * 0.01, qPrintable(QString::number(s)));
    QCOMPARE(m.direction, direction);
}

void TestEllipseFit::sameShapeAnywhere_data()
{
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::newRow("near the video's corner") << 300.0 << -100.0;
    QTest::newRow("two thousand units out") << 2000.0 << 1500.0;
    QTest::newRow("a few thousand units out, negative") << -3500.0 << -4000.0;
}

void TestEllipseFit::sameShapeAnywhere()
{
    QFETCH(double, cx);
    QFETCH(double, cy);
    // The reference is fitted at the origin; the moved copy differs only by translation, so shape
    // and angle must agree to 1e-6 even thousands of units out.
    const CycleMetrics here = cycleMetrics(rowsOf(ellipsePoints(0, 0, 20, 10, 30)), 1);
    QVector<QPointF> moved = ellipsePoints(0, 0, 20, 10, 30);
    for (QPointF &p : moved)
        p += QPointF(cx, cy);
    const CycleMetrics there = cycleMetrics(rowsOf(moved), 1);
    QVERIFY(!here.fitFailed && !there.fitFailed);
    QVERIFY2(std::abs(here.shape - there.shape) < 1e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(here.shape, 0, 'g', 12).arg(there.shape, 0, 'g', 12)));
    QVERIFY2(std::abs(here.angle - there.angle) < 1e-6,
             qPrintable(QStringLiteral("%1 vs %2").arg(here.angle, 0, 'g', 12).arg(there.angle, 0, 'g', 12)));
    QVERIFY(std::abs(here.shape - 0.5) < 0.002);

    ConicCoefficients coef;
    QVERIFY(fitEllipse(moved, coef));
    const EllipseParams e = ellipseParams(coef);
    QVERIFY(std::abs(e.centreX - cx) < 0.01);
    QVERIFY(std::abs(e.centreY - cy) < 0.01);
}

void TestEllipseFit::exactPointsGiveThatEllipse()
{
    const QVector<QPointF> pts = ellipsePoints(30, -10, 20, 10, 30, 40, 0.0);
    ConicCoefficients coef;
    QVERIFY(fitEllipse(pts, coef));
    const EllipseParams e = ellipseParams(coef);
    QVERIFY(std::abs(e.centreX - 30) < 1e-9);
    QVERIFY(std::abs(e.centreY + 10) < 1e-9);
    const double big = std::max(e.semiAxis1, e.semiAxis2);
    const double small = std::min(e.semiAxis1, e.semiAxis2);
    QVERIFY2(std::abs(big - 20) < 1e-9 && std::abs(small - 10) < 1e-9,
             qPrintable(QStringLiteral("%1 %2").arg(big).arg(small)));
    const CycleMetrics m = cycleMetrics(rowsOf(pts), 1);
    QVERIFY(std::abs(m.shape - 0.5) < 1e-9);
    QVERIFY(std::abs(m.angle + 60) < 1e-7);

    // A circle of exact points is a circle.
    const CycleMetrics circle = cycleMetrics(rowsOf(ellipsePoints(5, 5, 7, 7, 0, 12, 0.0)), 1);
    QVERIFY(!circle.fitFailed);
    QVERIFY(std::abs(circle.shape - 1.0) < 1e-9);
}

void TestEllipseFit::failingFitsAreQuiet_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QVector<QPointF> line, same, withNan, withInf, parabola;
    for (int i = 0; i < 20; ++i) {
        line.append(QPointF(i, 2.0 * i + 1));
        same.append(QPointF(4, 4));
        // Only i = 7 gets a NaN; the other points lie on a unit circle through cos and sin of
        // whole numbers.
        withNan.append(QPointF(std::cos(i), i == 7 ? std::numeric_limits<double>::quiet_NaN() : std::sin(i)));
        withInf.append(QPointF(i == 3 ? std::numeric_limits<double>::infinity() : std::cos(i), std::sin(i)));
        parabola.append(QPointF(i - 10, (i - 10) * (i - 10)));
    }
    QTest::newRow("points on a line leave the linear block singular") << line;
    QTest::newRow("all points at one place") << same;
    QTest::newRow("a missing coordinate") << withNan;
    QTest::newRow("an infinite coordinate") << withInf;
    QTest::newRow("points on a parabola, no ellipse through them") << parabola;
}

void TestEllipseFit::failingFitsAreQuiet()
{
    QFETCH(QVector<QPointF>, points);
    ConicCoefficients coef;
    coef.fill(std::complex<double>(3.0, 0.0));
    bool fitted = true;
    CycleMetrics m;
    const QByteArray err = capturedStderr([&] {
        fitted = fitEllipse(points, coef);
        m = cycleMetrics(rowsOf(points), 2);
    });
    QVERIFY(err.isEmpty());
    if (QByteArray(QTest::currentDataTag()).startsWith("points on a parabola")) {
        // Exact parabola points: any ellipse found must at least be reported
        // consistently; what matters is that nothing aborts.
        QCOMPARE(m.fitFailed, !fitted);
        return;
    }
    QVERIFY(!fitted);
    // A failed fit leaves the coefficients as they were.
    QCOMPARE(coef[0], std::complex<double>(3.0, 0.0));
    QVERIFY(m.fitFailed);
    // After a failed fit the metrics fall back to shape 1, angle 0 and an unknown direction.
    QCOMPARE(m.shape, 1.0);
    QCOMPARE(m.angle, 0.0);
    QCOMPARE(m.direction, RotationDirection::Unknown);
}

void TestEllipseFit::conicConversion()
{
    // x^2/4 + y^2 - 1 = 0, then the same conic with the opposite sign.
    ConicCoefficients coef{{{0.25, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}}};
    // Coefficients go in the order x², xy, y², x, y, constant, as the expanded examples show; here
    // semiAxis1 of 1 lies along the angle π/2.
    EllipseParams e = ellipseParams(coef);
    QVERIFY(std::abs(e.angle - kPi / 2) < 1e-12);
    QVERIFY(std::abs(e.centreX) < 1e-12 && std::abs(e.centreY) < 1e-12);
    QVERIFY(std::abs(e.semiAxis1 - 1.0) < 1e-12);
    QVERIFY(std::abs(e.semiAxis2 - 2.0) < 1e-12);

    for (auto &c : coef)
        c = -c;
    // Negating every coefficient describes the same curve, yet here semiAxis1 becomes the longer
    // one along angle 0, so callers cannot rely on which semi-axis comes first.
    e = ellipseParams(coef);
    QVERIFY(std::abs(e.angle) < 1e-12);
    QVERIFY(std::abs(e.semiAxis1 - 2.0) < 1e-12);
    QVERIFY(std::abs(e.semiAxis2 - 1.0) < 1e-12);

    // (x-3)^2 + (y+2)^2/9 = 1, expanded: only the real parts count.
    ConicCoefficients shifted{{{1, 5}, {0, 0}, {1.0 / 9, 0}, {-6, 0}, {4.0 / 9, 0}, {9 + 4.0 / 9 - 1, -3}}};
    // The imaginary parts 5 and -3 must be ignored, giving centre (3, -2) and long semi-axis 3.
    e = ellipseParams(shifted);
    QVERIFY(std::abs(e.centreX - 3) < 1e-12);
    QVERIFY(std::abs(e.centreY + 2) < 1e-12);
    QVERIFY(std::abs(std::max(e.semiAxis1, e.semiAxis2) - 3) < 1e-12);

    // An imaginary ellipse has a negative radicand: NaN is passed on.
    ConicCoefficients imaginary{{{1, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}}};
    e = ellipseParams(imaginary);
    // x² + y² + 1 = 0 has no real points.
    QVERIFY(std::isnan(e.semiAxis1));
}

void TestEllipseFit::rotationSumAndThreshold()
{
    // Counter-clockwise square around the origin: every term is -1.
    const QVector<QPointF> square{{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // Only consecutive pairs are summed and the last point does not close back to the first, so
    // four points give three terms of -1.
    QCOMPARE(rotationSum(square, 0, 0), -3.0);
    // Around another centre the same motion is counted relative to it.
    QCOMPARE(rotationSum({{11, 5}, {10, 6}}, 10, 5), -1.0);
    // A single point or no points give 0.
    QCOMPARE(rotationSum({{1, 1}}, 0, 0), 0.0);
    QCOMPARE(rotationSum({}, 0, 0), 0.0);

    // A quarter lap of the fitted ellipse is the least that counts: one lap
    // of a 2 x 1 ellipse sums to 2 pi 2 = 4 pi.
    EllipseParams e;
    e.semiAxis1 = 2;
    e.semiAxis2 = 1;
    // The threshold is a quarter of 4π, which is π; a sum of at least π means clockwise, at most
    // -π counter-clockwise, and anything between means unknown.
    QCOMPARE(rotationDirection(kPi, e), RotationDirection::CW);
    QCOMPARE(rotationDirection(-kPi, e), RotationDirection::CCW);
    QCOMPARE(rotationDirection(0.999 * kPi, e), RotationDirection::Unknown);
    QCOMPARE(rotationDirection(-0.999 * kPi, e), RotationDirection::Unknown);
    QCOMPARE(rotationDirection(0.0, e), RotationDirection::Unknown);
    // An ellipse without a finite area gives no measure.
    e.semiAxis2 = 0;
    // A zero or NaN semi-axis gives unknown, however large the sum.
    QCOMPARE(rotationDirection(100.0, e), RotationDirection::Unknown);
    e.semiAxis2 = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(rotationDirection(100.0, e), RotationDirection::Unknown);
}

void TestEllipseFit::directionIsScaleFree_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("path");
    QTest::addColumn<RotationDirection>("direction");
    // path 0: one lap of a 2 x 1 loop; 1: the same lap reversed; 2: half the
    // loop and back along it, never round the centre.
    for (double scale : {0.001, 1.0, 1000.0}) {
        const QByteArray s = QByteArray::number(scale);
        QTest::newRow("loop x" + s) << scale << 0 << RotationDirection::CCW;
        QTest::newRow("reversed loop x" + s) << scale << 1 << RotationDirection::CW;
        QTest::newRow("back and forth x" + s) << scale << 2 << RotationDirection::Unknown;
    }
}

void TestEllipseFit::directionIsScaleFree()
{
    QFETCH(double, scale);
    QFETCH(int, path);
    QFETCH(RotationDirection, direction);

    QVector<QPointF> pts;
    if (path == 2) {
        const QVector<QPointF> arc = ellipsePoints(30, -10, 2, 1, 30, 40, 0.01);
        pts = arc.mid(0, 21);
        // The path goes out along points 0 to 20 and back along 19 to 0, so each return step
        // undoes a forward one and the sum stays near zero around any centre.
        for (int k = 19; k >= 0; --k)
            pts.append(arc[k]);
    } else {
        pts = ellipsePoints(30, -10, 2, 1, 30, 40, 0.01, path == 1);
    }
    // Corrected millimetres, as the export reads them.
    QVector<CycleSampleRow> rows = rowsOf(pts);
    for (CycleSampleRow &r : rows) {
        r.hasCorrected = true;
        // Only the corrected values are scaled and the raw pixels stay the same, so the expected
        // direction shows the corrected values are measured and the threshold scales with them.
        r.xc = r.x * scale;
        r.yc = r.y * scale;
    }
    const CycleMetrics m = cycleMetrics(rows, 1);
    QVERIFY(!m.fitFailed);
    QCOMPARE(m.direction, direction);
}

void TestEllipseFit::cycleDatesPeriodAndRate()
{
    QVector<CycleSampleRow> rows(2);
    rows[0].date = 3;
    rows[1].date = 7;
    rows[1].x = 3;
    rows[1].y = 4;
    // Two points, (0, 0) at date 3 and (3, 4) at date 7, give a length of 5 but are too few to
    // fit.
    CycleMetrics m = cycleMetrics(rows, 1);
    QCOMPARE(m.start, qint64(3));
    QCOMPARE(m.end, qint64(7));
    QCOMPARE(m.middle, qint64(4));
    QCOMPARE(m.period, qint64(0));
    QCOMPARE(m.length, 5.0);
    // The rate follows the exact duration, not the whole minutes of the period.
    QVERIFY(m.rate);
    // The rate is length over the exact duration divided by 60: 5 / (4 / 60) = 75, while the
    // period truncates 4 / 60 to 0.
    QCOMPARE(*m.rate, 5.0 / (4.0 / 60.0));
    QVERIFY(m.fitFailed);

    rows[1].date = 3 + 119;
    m = cycleMetrics(rows, 1);
    // 119 / 60 truncates to a period of 1, while the rate still uses 119 / 60.
    QCOMPARE(m.period, qint64(1));
    QVERIFY(m.rate);
    QCOMPARE(*m.rate, 5.0 / (119.0 / 60.0));

    rows[1].date = 3 + 600;
    m = cycleMetrics(rows, 1);
    // 600 / 60 gives a period of 10 and a rate of 5 / 10 = 0.5.
    QCOMPARE(m.period, qint64(10));
    QCOMPARE(m.rate, std::optional<double>(0.5));
    QCOMPARE(m.middle, qint64(1 + 301));

    // A cycle that lasts no time has no rate.
    rows[1].date = 3;
    m = cycleMetrics(rows, 1);
    QCOMPARE(m.period, qint64(0));
    QCOMPARE(m.length, 5.0);
    QVERIFY(!m.rate);
}

void TestEllipseFit::aCycleNeverMixesUnits()
{
    // Every row carries the ellipse in raw pixels; two thirds also carry it
    // scaled to millimetres. A cycle with one uncorrected row is measured in
    // pixels throughout, never from a mix of the two.
    const QVector<QPointF> pts = ellipsePoints(30, -10, 20, 10, 30, 40, 0.0);
    QVector<CycleSampleRow> rows = rowsOf(pts);
    for (int i = 0; i < rows.size(); ++i) {
        // Rows 0, 3, 6 ... 39 lack corrected values, 14 of the 40 rows.
        rows[i].hasCorrected = i % 3 != 0;
        // Corrected values are the raw ones divided by 8, so a length measured in millimetres is
        // one eighth of the pixel length.
        rows[i].xc = rows[i].x / 8;
        rows[i].yc = rows[i].y / 8;
    }
    const CycleMetrics plain = cycleMetrics(rowsOf(pts), 1);
    QCOMPARE(positionUnitOf(rows), PositionUnit::Pixels);
    const CycleMetrics mixed = cycleMetrics(rows, 1);
    QVERIFY(!mixed.fitFailed);
    // An equal length shows that the pixel values were used for every row.
    QCOMPARE(mixed.length, plain.length);
    QVERIFY(std::abs(mixed.shape - 0.5) < 1e-9);
    QVERIFY(std::abs(mixed.angle + 60) < 1e-7);
    QCOMPARE(mixed.direction, RotationDirection::CCW);

    // Fully corrected: millimetres, unless the caller measures in pixels
    // because another cycle of the same export is not corrected.
    for (CycleSampleRow &r : rows)
        r.hasCorrected = true;
    QCOMPARE(positionUnitOf(rows), PositionUnit::Millimetres);
    QVERIFY(std::abs(cycleMetrics(rows, 1).length - plain.length / 8) < 1e-9);
    // A unit given by the caller overrides what the rows would allow.
    QCOMPARE(cycleMetrics(rows, 1, PositionUnit::Pixels).length, plain.length);
}

void TestEllipseFit::emptyCycle()
{
    // An empty cycle keeps its number, zero dates, period and length, no rate, a failed fit and an
    // unknown direction.
    const CycleMetrics m = cycleMetrics({}, 4);
    QCOMPARE(m.number, 4);
    QCOMPARE(m.start, qint64(0));
    QCOMPARE(m.end, qint64(0));
    QCOMPARE(m.period, qint64(0));
    QCOMPARE(m.length, 0.0);
    QVERIFY(!m.rate);
    QVERIFY(m.fitFailed);
    QCOMPARE(m.direction, RotationDirection::Unknown);
}

QTEST_GUILESS_MAIN(TestEllipseFit)
#include "tst_ellipsefit.moc"
