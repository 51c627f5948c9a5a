// A plant's cycles summed up: means over the values the cycles export
// writes, the period from exact durations and the axial mean of the long
// axes' angles.
#include "geometry/plantsummary.h"

#include <QTest>

#include <cmath>
#include <optional>

// Registering this type lets an expected axial mean, or its absence, be a data column.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// start is a fixed number of seconds, and period uses integer division, so 61 s gives 1 and 179 s
// gives 2 whole minutes. rate is set only for a positive duration and otherwise keeps its default.
CycleMetrics cycle(qint64 seconds, double length, double shape, double angle, RotationDirection d,
                   bool fitFailed = false)
{
    CycleMetrics m;
    m.start = 1700000000;
    m.end = m.start + seconds;
    m.period = seconds / 60;
    m.length = length;
    if (seconds > 0)
        m.rate = length / (double(seconds) / 60);
    m.shape = shape;
    m.angle = angle;
    m.direction = d;
    m.fitFailed = fitFailed;
    return m;
}

// The distance between two axial angles in degrees (0 to 90).
double axialDistance(double a, double b)
{
    // Folding the absolute difference modulo 180 and then to at most 90 gives the axial gap. For
    // 89.8 and -89.9 the difference is 179.7, which folds to 0.3.
    const double d = std::fmod(std::abs(a - b), 180.0);
    return std::min(d, 180 - d);
}

} // namespace

class TestPlantSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void axialMean_data();
    void axialMean();
    void meansOverTheCycles();
    void nothingToReport();
};

// 0 and 90 cancel, so no mean exists. -10 and 4 average plainly to -3. 89.8 and -89.9 give 89.95,
// which is the same axis as -90.05.
void TestPlantSummary::axialMean_data()
{
    QTest::addColumn<QVector<double>>("angles");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::newRow("one angle") << QVector<double>{45} << std::optional<double>(45);
    QTest::newRow("two nearby angles") << QVector<double>{10, 20} << std::optional<double>(15);
    QTest::newRow("89.8 and -89.9 are one orientation")
        << QVector<double>{89.8, -89.9} << std::optional<double>(89.95);
    QTest::newRow("either side of vertical")
        << QVector<double>{-80, 80, 85} << std::optional<double>(88.26528);
    QTest::newRow("either side of horizontal") << QVector<double>{-10, 4} << std::optional<double>(-3);
    QTest::newRow("crossed axes cancel out") << QVector<double>{0, 90} << std::optional<double>();
    QTest::newRow("no angles") << QVector<double>() << std::optional<double>();
}

// Results are compared by axial distance, so an answer of -90.05 would match 89.95. The mean must
// also lie in (-90, 90].
void TestPlantSummary::axialMean()
{
    QFETCH(QVector<double>, angles);
    QFETCH(std::optional<double>, expected);
    const std::optional<double> mean = axialMeanDegrees(angles);
    QCOMPARE(mean.has_value(), expected.has_value());
    if (!expected)
        return;
    QVERIFY2(axialDistance(*mean, *expected) < 1e-3, qPrintable(QString::number(*mean)));
    QVERIFY(*mean > -90 && *mean <= 90);
}

void TestPlantSummary::meansOverTheCycles()
{
    // Durations of 61 s, 179 s and 0 s: the exact mean, not whole minutes.
    const QVector<CycleMetrics> cycles{
        cycle(61, 10, 0.5, 30, RotationDirection::CCW),
        cycle(179, 20, 0.7, 40, RotationDirection::CW),
        cycle(0, 3, 1, 0, RotationDirection::Unknown, true),
    };
    // The durations sum to 240 s, so the mean is 240/180 min, not the 1 min that whole-minute
    // periods (1 + 2 + 0) / 3 would give. The SD divides by 2, and the 0-s cycle adds mean². The
    // length mean is (10 + 20 + 3) / 3 = 11. The failed fit drops out of shape and angle, giving
    // 0.6 and 35. Unknown counts as neither ccw nor cw.
    const CycleSummary s = summarizeCycles(cycles);
    QCOMPARE(s.cycles, 3);
    QVERIFY(s.periodMean && std::abs(*s.periodMean - 240.0 / 180) < 1e-12);
    const double mean = 240.0 / 180;
    const double sd =
        std::sqrt((std::pow(61.0 / 60 - mean, 2) + std::pow(179.0 / 60 - mean, 2) + mean * mean) / 2);
    QVERIFY(s.periodSd && std::abs(*s.periodSd - sd) < 1e-12);
    QVERIFY(s.lengthMean && std::abs(*s.lengthMean - 11) < 1e-12);
    // The cycle that lasts no time has no rate; the failed fit no shape or angle.
    QVERIFY(s.rateMean && std::abs(*s.rateMean - (10 / (61.0 / 60) + 20 / (179.0 / 60)) / 2) < 1e-12);
    QVERIFY(s.shapeMean && std::abs(*s.shapeMean - 0.6) < 1e-12);
    QVERIFY(s.angleMean && std::abs(*s.angleMean - 35) < 1e-9);
    QCOMPARE(s.ccw, 1);
    QCOMPARE(s.cw, 1);
}

void TestPlantSummary::nothingToReport()
{
    // No cycles leave every mean absent.
    const CycleSummary none = summarizeCycles({});
    QCOMPARE(none.cycles, 0);
    QVERIFY(!none.periodMean && !none.periodSd && !none.lengthMean && !none.rateMean && !none.shapeMean &&
            !none.angleMean);
    // A single 0-s failed cycle still gives a period mean of 0, but no rate, shape or angle.
    const CycleSummary one = summarizeCycles({cycle(0, 0, 1, 0, RotationDirection::Unknown, true)});
    QCOMPARE(one.cycles, 1);
    QVERIFY(one.periodMean && *one.periodMean == 0);
    QVERIFY(!one.periodSd); // a deviation needs two cycles
    QVERIFY(!one.rateMean && !one.shapeMean && !one.angleMean);
    QCOMPARE(one.ccw + one.cw, 0);
}

QTEST_APPLESS_MAIN(TestPlantSummary)
#include "tst_plantsummary.moc"
