// The moving average of a series and its turning points, as functions of
// keys and values: where each turning point lies, which records open and
// close the list, and series too short to smooth.
#include "geometry/turningpoints.h"

#include <QTest>
#include <QVector>

#include <cmath>
#include <numbers>

namespace {

using Turns = QVector<QPair<int, bool>>; // row, is a maximum

// Runs the code under test the way a caller would: a moving average with the same radius passed
// twice and n - radius as the last argument, then turning points judged against tolerances built
// from the lowest and highest raw value. Only each point's row and its maximum flag are kept, so
// the expected lists are plain pairs.
Turns turnsOf(const QVector<double> &keys, const QVector<double> &values, int radius)
{
    const std::span<const double> k(keys.constData(), size_t(keys.size()));
    const std::span<const double> v(values.constData(), size_t(values.size()));
    const int n = int(values.size());
    const MovingAverage average = movingAverage(k, v, radius, radius, n - radius);
    // Starts from the first value rather than from infinities, so the range is a real span of
    // samples; an empty series gives the range 0 to 0.
    double low = values.isEmpty() ? 0 : values[0], high = low;
    for (double x : values) {
        low = std::min(low, x);
        high = std::max(high, x);
    }
    Turns out;
    for (const TurningPoint &t : turningPoints(k, average, TurningTolerances::forRange(low, high)))
        out.append({t.row, t.isMaximum});
    return out;
}

QVector<double> counting(int n)
{
    QVector<double> out;
    for (int i = 0; i < n; ++i)
        out.append(i);
    return out;
}

} // namespace

// Lets QTest columns and QFETCH carry Turns; without it the data tables cannot hold the expected
// lists.
Q_DECLARE_METATYPE(Turns)

class TestTurningPoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void movingAverageSitsAmongItsSamples()
    {
        const QVector<double> keys{0, 1, 2, 4, 8, 16};
        const QVector<double> values{1, 2, 3, 4, 5, 6};
        const MovingAverage a = movingAverage(std::span<const double>(keys.constData(), 6),
                                              std::span<const double>(values.constData(), 6), 1, 1, 5);
        QCOMPARE(a.firstPoint, 0);
        // Each entry is the mean of two neighbouring samples, so the keys follow the uneven
        // spacing: (2 + 4) / 2 = 3 and (8 + 16) / 2 = 12, while the values give (1 + 2) / 2 = 1.5.
        QCOMPARE(a.keys, (std::vector<double>{0.5, 1.5, 3, 6, 12}));
        QCOMPARE(a.values, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5}));
        QCOMPARE(a.rowOf(4), 4);
        // A window that does not fit is refused, not read past the ends.
        QCOMPARE(movingAverage(std::span<const double>(keys.constData(), 6),
                               std::span<const double>(values.constData(), 6), 2, 1, 4)
                     .size(),
                 0);
        // Widening both sides to 2 must also give an empty average, not a shortened one.
        QCOMPARE(movingAverage(std::span<const double>(keys.constData(), 6),
                               std::span<const double>(values.constData(), 6), 2, 2, 5)
                     .size(),
                 0);
    }

    void turningPointsLieOnTheirSamples_data()
    {
        QTest::addColumn<QVector<double>>("keys");
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<int>("radius");
        QTest::addColumn<Turns>("turns");

        QVector<double> bump;
        for (int i = 0; i <= 40; ++i)
            bump.append(10.0 * std::max(0, 8 - std::abs(i - 20)));
        QTest::newRow("a bump on a flat line peaks on its top sample")
            << counting(41) << bump << 2 << Turns{{20, true}, {38, false}};

        // The records sit radius rows in from each end: with radius 1 on ten rows, at rows 1 and
        // 8.
        QTest::newRow("a rising line opens with a minimum and closes with a maximum")
            << counting(10) << counting(10) << 1 << Turns{{1, false}, {8, true}};
        QVector<double> falling;
        for (double v : counting(10))
            falling.append(-v);
        QTest::newRow("a falling line opens with a maximum")
            << counting(10) << falling << 1 << Turns{{1, true}, {8, false}};

        QTest::newRow("a flat top turns at its middle")
            << counting(15) << QVector<double>{0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 4, 3, 2, 1, 0} << 1
            << Turns{{1, false}, {7, true}, {13, false}};

        // Samples three keys apart, then one: the turning point is the
        // sample nearest to the key where the average turns, not a row count.
        QTest::newRow("uneven keys: the nearest sample to the turn")
            << QVector<double>{0, 3, 6, 9, 12, 13, 14, 15, 16, 17, 18}
            << QVector<double>{0, 2, 4, 6, 8, 9, 8, 7, 6, 5, 4} << 1
            << Turns{{1, false}, {5, true}, {9, false}};

        QVector<double> sine;
        // The opening record is at row 3, the radius, and the closing one is at 196, that is 199 -
        // 3.
        Turns sineTurns{{3, false}};
        for (int i = 0; i < 200; ++i)
            sine.append(100 * std::sin(2 * std::numbers::pi * i / 40));
        // The period is 40 samples, so maxima fall at 10, 50, 90, 130 and 170, and minima at 30,
        // 70 and so on; top / 20 is even only for maxima, e.g. 10 / 20 = 0 but 30 / 20 = 1.
        for (int top = 10; top < 196; top += 20)
            sineTurns.append({top, (top / 20) % 2 == 0});
        sineTurns.append({196, true});
        QTest::newRow("a sine turns at every quarter period") << counting(200) << sine << 3 << sineTurns;

        QTest::newRow("three rows, radius 1: only the closing record")
            << counting(3) << QVector<double>{0, 1, 0} << 1 << Turns{{1, true}};
        // With two rows and radius 1, n - radius equals the radius, and no turning point is
        // expected.
        QTest::newRow("too few rows for one window: nothing")
            << counting(2) << QVector<double>{0, 1} << 1 << Turns{};
        QTest::newRow("no rows: nothing") << QVector<double>{} << QVector<double>{} << 3 << Turns{};
    }

    void turningPointsLieOnTheirSamples()
    {
        QFETCH(QVector<double>, keys);
        QFETCH(QVector<double>, values);
        QFETCH(int, radius);
        QFETCH(Turns, turns);
        QCOMPARE(turnsOf(keys, values, radius), turns);
    }

    void aWiggleSmallerThanAThousandthOfTheSpanTurnsOnce_data()
    {
        QTest::addColumn<double>("depth");
        QTest::addColumn<QVector<bool>>("kinds"); // between the opening and the closing record
        // The values span 0 to 290, so a thousandth is 0.29: a dip of 0.01 lies far under it and a
        // dip of 100 far over it.
        QTest::newRow("a dip of a hundredth: one maximum") << 0.01 << QVector<bool>{true};
        QTest::newRow("a dip of a hundred: maximum, minimum, maximum")
            << 100.0 << QVector<bool>{true, false, true};
    }

    void aWiggleSmallerThanAThousandthOfTheSpanTurnsOnce()
    {
        QFETCH(double, depth);
        QFETCH(QVector<bool>, kinds);
        // A rise to 290, a plateau with a dip of two samples, then a fall.
        QVector<double> values;
        // Rows 0 to 29 rise by 10 up to 290, rows 30 and 31 dip by depth, rows 32 and 33 return to
        // 290, and rows 34 to 61 fall from 280 to 10.
        for (int i = 0; i < 30; ++i)
            values.append(10.0 * i);
        values << 290 - depth << 290 - depth << 290 << 290;
        for (int i = 1; i <= 28; ++i)
            values.append(290 - 10.0 * i);
        const Turns turns = turnsOf(counting(int(values.size())), values, 1);
        // The first and last records are the opening and closing ones; both must exist before the
        // inner records are read.
        QVERIFY(turns.size() >= 2);
        QVector<bool> inner;
        for (int i = 1; i + 1 < int(turns.size()); ++i) {
            inner.append(turns[i].second);
            // Every inner turn must lie on the plateau, within rows 28 to 35, around the dip at
            // rows 30 and 31.
            QVERIFY(turns[i].first >= 28 && turns[i].first <= 35);
        }
        QCOMPARE(inner, kinds);
    }
};

QTEST_GUILESS_MAIN(TestTurningPoints)
#include "tst_turningpoints.moc"
