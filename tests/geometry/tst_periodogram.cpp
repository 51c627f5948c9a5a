// The periodogram of a coordinate: the period of a turning ellipse within 1%
// with a tiny false-alarm probability, none claimed for random walks, the
// fast sums against the direct ones, and the series that have no
// periodogram.
#include "geometry/periodogram.h"
#include "trajectories.h"

#include <QTest>

#include <cmath>

using trajectories::Ellipse;

// Registering these types lets QTest::addColumn and QFETCH carry whole ellipse settings and option
// sets as data columns.
Q_DECLARE_METATYPE(trajectories::Ellipse)
Q_DECLARE_METATYPE(periods::Options)

namespace {

// A coordinate of a path.
QVector<double> coordinate(const trajectories::Path &p, bool y)
{
    // Gives the y column when y is set and the x column otherwise, so each test can run the same
    // checks over both coordinates in one loop.
    return y ? p.y : p.x;
}

} // namespace

class TestPeriodogram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fastSumsMatchTheDirectOnes_data();
    void fastSumsMatchTheDirectOnes();
    void findsTheEllipsePeriod_data();
    void findsTheEllipsePeriod();
    void randomWalksClaimNoPeriod_data();
    void randomWalksClaimNoPeriod();
    void seriesWithoutPeriodogram_data();
    void seriesWithoutPeriodogram();
    void shortRecordingIsNotTrusted();
    void sameSeedSameNumbers();
    void trendRemovalFollowsItsDegree();
    void rangeFollowsTheSampling();
};

// A gap given as -1 to -1 marks a row without a gap, as findsTheEllipsePeriod_data also uses when
// it clears its gap.
void TestPeriodogram::fastSumsMatchTheDirectOnes_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("missing");
    QTest::addColumn<double>("gapFrom");
    QTest::addColumn<double>("gapTo");
    QTest::newRow("a day of 2-minute samples") << 24.0 << 2.0 << 0.0 << -1.0 << -1.0;
    QTest::newRow("a day with 20% of samples missing") << 24.0 << 2.0 << 0.2 << -1.0 << -1.0;
    QTest::newRow("three days of minutes with a night missing") << 72.0 << 1.0 << 0.1 << 1500.0 << 2200.0;
    QTest::newRow("five hours of 7-minute samples") << 5.0 << 7.0 << 0.3 << -1.0 << -1.0;
}

// The fast power at each grid period is checked against periods::directPower at frequency
// 1/period. Both work on the x coordinate with a straight line removed, and on times counted from
// the first sample. Surrogates are set to 0, since only the power is compared here.
void TestPeriodogram::fastSumsMatchTheDirectOnes()
{
    QFETCH(double, hours);
    QFETCH(double, step);
    QFETCH(double, missing);
    QFETCH(double, gapFrom);
    QFETCH(double, gapTo);
    Ellipse e;
    e.hours = hours;
    e.step = step;
    e.missing = missing;
    e.firstGap = gapFrom;
    e.gapEnd = gapTo;
    e.noise = 0.2;
    const trajectories::Path path = trajectories::ellipse(e);
    periods::Options options;
    options.surrogates = 0;
    const periods::Result r = periods::periodogram(path.minutes, path.x, options);
    QVERIFY2(r.ok(), qPrintable(periods::statusText(r)));
    QVERIFY(r.periods.size() > 3);
    const QVector<double> detrended = periods::detrend(path.minutes, path.x, 1);
    // Shifting every time by the first one puts the first sample at 0, so the direct sums use that
    // time origin.
    QVector<double> times = path.minutes;
    for (double &t : times)
        t -= path.minutes.first();
    double worst = 0, highest = 0;
    for (qsizetype i = 0; i < r.periods.size(); ++i) {
        const double direct = periods::directPower(times, detrended, 1.0 / r.periods[i]);
        worst = std::max(worst, std::abs(direct - r.power[i]));
        highest = std::max(highest, direct);
    }
    // The tolerance scales with the highest direct power, not with each bin, so bins near zero
    // cannot fail on rounding alone. For example, with a highest power of 50, an error of up to
    // 0.05 anywhere passes.
    QVERIFY2(worst <= 1e-3 * highest, qPrintable(QStringLiteral("off by %1 of %2").arg(worst).arg(highest)));
    // Ascending periods over the range asked for.
    QVERIFY(r.periods.first() >= options.minPeriod - 1e-9);
    QVERIFY(r.periods.last() <= options.maxPeriod + 1e-9);
    QVERIFY(std::is_sorted(r.periods.cbegin(), r.periods.cend()));
}

// The rows build on one another. Each sets only what differs from the row above, and the gap row
// is undone before the 75-min row.
void TestPeriodogram::findsTheEllipsePeriod_data()
{
    QTest::addColumn<Ellipse>("path");
    Ellipse e;
    QTest::newRow("24 h of 2-min samples, 20% missing, seed 1") << e;
    e.seed = 2;
    QTest::newRow("the same, seed 2") << e;
    e.seed = 3;
    e.clockwise = true;
    QTest::newRow("turning clockwise, seed 3") << e;
    e.clockwise = false;
    e.seed = 4;
    e.noise = 0.08;
    QTest::newRow("noise 8% of the amplitude") << e;
    e.noise = 0.03;
    e.firstGap = 720;
    e.gapEnd = 1440;
    QTest::newRow("every sample missing in the second half") << e;
    e.firstGap = e.gapEnd = -1;
    e.period = 75;
    e.hours = 16;
    QTest::newRow("a 75-min period over 16 h") << e;
}

// With a 75-min period, for example, the peak must fall within 74.25 to 75.75 min, and the false
// alarm must be at most 1%, on x and on y alike.
void TestPeriodogram::findsTheEllipsePeriod()
{
    QFETCH(Ellipse, path);
    const trajectories::Path p = trajectories::ellipse(path);
    for (const bool y : {false, true}) {
        const periods::Result r = periods::periodogram(p.minutes, coordinate(p, y));
        QVERIFY2(r.ok(), qPrintable(periods::statusText(r)));
        const QString what = QStringLiteral("%1: period %2, false alarm %3")
                                 .arg(y ? "y" : "x")
                                 .arg(r.peakPeriod)
                                 .arg(r.falseAlarm);
        QVERIFY2(std::abs(r.peakPeriod - path.period) <= 0.01 * path.period, qPrintable(what));
        QVERIFY2(r.falseAlarm <= 0.01, qPrintable(what));
        QVERIFY(periods::claimsPeriod(r));
        QVERIFY(r.cyclesRecorded() >= periods::trustedCycles());
        // The peak on the grid stands above the false-alarm level there.
        QVERIFY(r.peakIndex >= 0 && r.peakIndex < r.power.size());
        QVERIFY(r.power[r.peakIndex] > r.falseAlarmLevel[r.peakIndex]);
        QCOMPARE(r.falseAlarmLevel.size(), r.periods.size());
        QCOMPARE(r.redNoise.size(), r.periods.size());
    }
}

void TestPeriodogram::randomWalksClaimNoPeriod_data()
{
    QTest::addColumn<quint64>("seed");
    for (quint64 seed = 1; seed <= 8; ++seed)
        QTest::newRow(qPrintable(QStringLiteral("random walk, seed %1").arg(seed))) << seed;
}

// None of eight seeded random walks may give a false alarm of 0.05 or below, and no bin's power
// may rise above its false-alarm level.
void TestPeriodogram::randomWalksClaimNoPeriod()
{
    QFETCH(quint64, seed);
    Ellipse e;
    e.seed = seed;
    const trajectories::Path p = trajectories::randomWalk(e);
    for (const bool y : {false, true}) {
        const periods::Result r = periods::periodogram(p.minutes, coordinate(p, y));
        QVERIFY2(r.ok(), qPrintable(periods::statusText(r)));
        QVERIFY2(r.falseAlarm > 0.05, qPrintable(QStringLiteral("%1 claims %2 min at %3")
                                                     .arg(y ? "y" : "x")
                                                     .arg(r.peakPeriod)
                                                     .arg(r.falseAlarm)));
        QVERIFY(!periods::claimsPeriod(r));
        // Which is to say: the power stays under the false-alarm level.
        for (qsizetype i = 0; i < r.power.size(); ++i)
            QVERIFY2(r.power[i] <= r.falseAlarmLevel[i],
                     qPrintable(QStringLiteral("above at %1 min").arg(r.periods[i])));
    }
}

void TestPeriodogram::seriesWithoutPeriodogram_data()
{
    QTest::addColumn<QVector<double>>("minutes");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<periods::Options>("options");
    QTest::addColumn<int>("status");
    const periods::Options defaults;
    // t runs from 0 to 398 min in 2-min steps. same puts every sample at minute 1000, and flat
    // never changes, so each row spoils exactly one property of an otherwise usable series.
    QVector<double> t, v, same, flat;
    for (int i = 0; i < 200; ++i) {
        t.append(2.0 * i);
        v.append(std::sin(i / 5.0));
        same.append(1000);
        flat.append(42.5);
    }
    QTest::newRow("no samples") << QVector<double>() << QVector<double>() << defaults
                                << int(periods::Status::TooFewSamples);
    QTest::newRow("seven samples") << t.mid(0, 7) << v.mid(0, 7) << defaults
                                   << int(periods::Status::TooFewSamples);
    QTest::newRow("every sample at the same date") << same << v << defaults << int(periods::Status::NoSpan);
    QTest::newRow("a tip that never moves") << t << flat << defaults << int(periods::Status::NoVariation);
    // These values lie exactly on a line in time, and they are expected to count as NoVariation,
    // just as the constant row does.
    QVector<double> line;
    for (double m : t)
        line.append(3 + 0.25 * m);
    QTest::newRow("a tip moving in a straight line")
        << t << line << defaults << int(periods::Status::NoVariation);
    // The times 0, 2, 4, 4, 4, 4, 4, 4 give eight samples, matching v.mid(0, 8). That is enough
    // samples, but they span only 4 minutes.
    QTest::newRow("four minutes of samples") << t.mid(0, 3) + QVector<double>{4.0, 4.0, 4.0, 4.0, 4.0}
                                             << v.mid(0, 8) << defaults << int(periods::Status::TooShort);
    periods::Options reversed;
    reversed.minPeriod = 100;
    reversed.maxPeriod = 50;
    QTest::newRow("a range that ends before it starts")
        << t << v << reversed << int(periods::Status::BadOptions);
    // 200 times against 100 values.
    QTest::newRow("columns of different lengths")
        << t << v.mid(0, 100) << defaults << int(periods::Status::BadOptions);
    QVector<double> sparse;
    // 200 samples spaced 400 min apart.
    for (int i = 0; i < 200; ++i)
        sparse.append(400.0 * i);
    QTest::newRow("samples every 400 min, periods up to 720 min")
        << sparse << v << defaults << int(periods::Status::TooCoarse);
    // One photo whose clock was reset: the dates span 54 years.
    QVector<double> reset = t;
    // Adding 28.4e6 min to every time and then setting the first back to 0 leaves one sample far
    // before the others, with a huge span between them.
    for (double &m : reset)
        m += 28.4e6;
    reset[0] = 0;
    QTest::newRow("one sample dated 1970") << reset << v << defaults << int(periods::Status::TooSparse);
}

namespace {

// Seedlings photographed every 20 min for 379 photos: a leaf rhythm of
// 25 h in red noise, on a growth trend.
void leafRhythm(QVector<double> &minutes, QVector<double> &values, std::uint64_t seed)
{
    // The noise is a first-order autoregression with a factor of exp(-20/60) per 20-min step. Its
    // innovation scale is sqrt(1 - exp(-40/60)), which equals sqrt(1 - factor²) and so holds the
    // noise's spread at 0.3. The sine has a period of 1500 min (25 h). Over the 378 steps,
    // spanning 7560 min, the trend of 0.001 per min adds 7.56.
    trajectories::Normal normal(seed);
    double noise = 0;
    for (int i = 0; i < 379; ++i) {
        const double t = 20.0 * i;
        noise = std::exp(-20.0 / 60) * noise + std::sqrt(1 - std::exp(-40.0 / 60)) * 0.3 * normal();
        minutes.append(t);
        values.append(std::sin(2 * trajectories::kPi * t / 1500) + noise + 0.001 * t);
    }
}

} // namespace

// The range looked over follows the sampling: from twice the step between
// samples (not below, where the step's own alias stands highest), unless a
// shorter period is asked for, and then with a note; a rhythm longer than
// the range shows as power rising towards its end.
void TestPeriodogram::rangeFollowsTheSampling()
{
    // Each of three seeds must pass.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        QVector<double> t, v;
        leafRhythm(t, v, seed);
        const periods::Result defaults = periods::periodogram(t, v);
        QVERIFY2(defaults.ok(), qPrintable(periods::statusText(defaults)));
        // A 20-min step raises the default lower end to twice the step, 40 min, and marks
        // minRaised.
        QCOMPARE(defaults.step, 20.0);
        QVERIFY(defaults.minRaised);
        QCOMPARE(defaults.minPeriod, 40.0);
        QVERIFY(defaults.peakPeriod >= 40);
        QVERIFY(defaults.periods.last() >= 40 * 0.999);
        // The rhythm of 25 h leaks into the longest periods of the range
        // as power rising towards its end (how much depends on where the
        // recording starts in the rhythm).
        if (seed == 1)
            QVERIFY(defaults.rising);

        // Asking for 20 min with keepMinPeriod keeps that lower end instead of raising it, and
        // flags belowTwiceStep.
        periods::Options asked;
        asked.minPeriod = 20;
        asked.keepMinPeriod = true;
        const periods::Result below = periods::periodogram(t, v, asked);
        QVERIFY(below.ok());
        QVERIFY(below.belowTwiceStep);
        QVERIFY(!below.minRaised);
        QCOMPARE(below.minPeriod, 20.0);

        // The range 120 to 2400 min contains the 1500-min rhythm, so the peak must lie between
        // 1320 and 1620 min and no rising is expected.
        periods::Options day;
        day.minPeriod = 120;
        day.maxPeriod = 2400;
        day.keepMinPeriod = true;
        const periods::Result leaf = periods::periodogram(t, v, day);
        QVERIFY(leaf.ok());
        QVERIFY(!leaf.rising);
        QVERIFY(!leaf.minRaised && !leaf.belowTwiceStep);
        QVERIFY2(leaf.peakPeriod >= 22 * 60 && leaf.peakPeriod <= 27 * 60,
                 qPrintable(QString::number(leaf.peakPeriod)));
        QVERIFY(periods::claimsPeriod(leaf));
    }
}

// Every failing row must carry its own status, a non-empty status text, no grid and no claimed
// period.
void TestPeriodogram::seriesWithoutPeriodogram()
{
    QFETCH(QVector<double>, minutes);
    QFETCH(QVector<double>, values);
    QFETCH(periods::Options, options);
    QFETCH(int, status);
    const periods::Result r = periods::periodogram(minutes, values, options);
    QCOMPARE(int(r.status), status);
    QVERIFY(!r.ok());
    QVERIFY(!periods::claimsPeriod(r));
    QVERIFY(r.periods.isEmpty());
    QVERIFY(!periods::statusText(r).isEmpty());
}

// A 2.2-hour ellipse with little noise still gives a periodogram, but it records fewer cycles than
// trustedCycles.
void TestPeriodogram::shortRecordingIsNotTrusted()
{
    // One revolution and a little more: a periodogram, but no three cycles.
    Ellipse e;
    e.hours = 2.2;
    e.noise = 0.01;
    const trajectories::Path p = trajectories::ellipse(e);
    const periods::Result r = periods::periodogram(p.minutes, p.x);
    QVERIFY2(r.ok(), qPrintable(periods::statusText(r)));
    QVERIFY2(r.cyclesRecorded() < periods::trustedCycles(), qPrintable(QString::number(r.cyclesRecorded())));
    QVERIFY(r.span > 0);
}

// The same seed must reproduce the false alarm, the peak and the levels exactly. Seed 12345 must
// change the false alarm and leave the power untouched, so the seed reaches only the significance.
void TestPeriodogram::sameSeedSameNumbers()
{
    Ellipse e;
    e.seed = 9;
    const trajectories::Path p = trajectories::randomWalk(e);
    const periods::Result a = periods::periodogram(p.minutes, p.x);
    const periods::Result b = periods::periodogram(p.minutes, p.x);
    QCOMPARE(a.falseAlarm, b.falseAlarm);
    QCOMPARE(a.peakPeriod, b.peakPeriod);
    QCOMPARE(a.falseAlarmLevel, b.falseAlarmLevel);
    periods::Options other;
    other.seed = 12345;
    const periods::Result c = periods::periodogram(p.minutes, p.x, other);
    QVERIFY(c.falseAlarm != a.falseAlarm);
    QCOMPARE(c.power, a.power);
}

void TestPeriodogram::trendRemovalFollowsItsDegree()
{
    // Growth along a parabola: a straight line leaves a bow that a
    // parabola removes.
    QVector<double> t, v;
    // The values are 5 + 0.5i - 0.01i² at t = 3i. The quadratic term reaches 0.01 × 99² = 98.01 by
    // the last sample, which leaves a line fit a bow of more than 1.
    for (int i = 0; i < 100; ++i) {
        t.append(i * 3.0);
        v.append(5 + 0.5 * i - 0.01 * i * i);
    }
    const QVector<double> line = periods::detrend(t, v, 1);
    const QVector<double> parabola = periods::detrend(t, v, 2);
    QCOMPARE(parabola.size(), v.size());
    double lineLeft = 0, parabolaLeft = 0;
    for (qsizetype i = 0; i < v.size(); ++i) {
        lineLeft = std::max(lineLeft, std::abs(line[i]));
        parabolaLeft = std::max(parabolaLeft, std::abs(parabola[i]));
    }
    QVERIFY(lineLeft > 1);
    QVERIFY(parabolaLeft < 1e-9);
    // Three samples with degree 2 give an empty result.
    QVERIFY(periods::detrend(t.mid(0, 3), v.mid(0, 3), 2).isEmpty());
}

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestPeriodogram)
#include "tst_periodogram.moc"
