// The ticks and labels of the plots' axes: round numbers, and date-times
// written as a person would (CTest runs the tests in Europe/Warsaw time).
#include "plot/axisticker.h"
#include "plot/timeaxis.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

// Table-driven Qt tests of the axis code: each test slot has a matching _data slot whose rows
// QFETCH reads back column by column. The first two tests check AxisTicker, from the step chosen
// for a minimum spacing to the major and minor tick positions over a range. The third checks the
// labels timeTicks gives for a span of epoch seconds that at() builds from local date-time
// strings. The tests share no state, so rows run in any order.
class TestTimeAxis : public QObject
{
    Q_OBJECT

private:
    // Reads the text as a local wall-clock time in the process's zone, so the rows at the end of
    // summer time depend on that zone's rules.
    static double at(const QString &local)
    {
        return double(QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch());
    }

private Q_SLOTS:
    void stepsAreOneTwoOrFiveTimesAPowerOfTen_data()
    {
        QTest::addColumn<double>("minStep");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("minor");
        QTest::addColumn<int>("decimals");
        // The floor column sets the smallest step allowed; the frame rows use 1 so steps stay
        // whole, e.g. a minimum of 0.3 still gives 1 with no minor ticks.
        QTest::newRow("exactly one, in fifths") << 1.0 << 0.0 << 1.0 << 0.2 << 0;
        // A step only has to be at least minStep: 1.01 goes up to the next of 1, 2 and 5, which is
        // 2, split into quarters of 0.5.
        QTest::newRow("just over one: two, in quarters") << 1.01 << 0.0 << 2.0 << 0.5 << 0;
        QTest::newRow("between two and five") << 2.5 << 0.0 << 5.0 << 1.0 << 0;
        QTest::newRow("hundreds") << 130.0 << 0.0 << 200.0 << 50.0 << 0;
        QTest::newRow("hundredths") << 0.013 << 0.0 << 0.02 << 0.005 << 2;
        QTest::newRow("thousandths") << 0.0042 << 0.0 << 0.005 << 0.001 << 3;
        QTest::newRow("frames are whole") << 0.3 << 1.0 << 1.0 << 0.0 << 0;
        QTest::newRow("frames: no minor ticks between two") << 1.5 << 1.0 << 2.0 << 0.0 << 0;
        QTest::newRow("frames: five in single frames") << 3.0 << 1.0 << 5.0 << 1.0 << 0;
        QTest::newRow("frames: twenty in fives") << 11.0 << 1.0 << 20.0 << 5.0 << 0;
        QTest::newRow("no minimum: the floor") << 0.0 << 1.0 << 1.0 << 0.0 << 0;
    }

    void stepsAreOneTwoOrFiveTimesAPowerOfTen()
    {
        QFETCH(double, minStep);
        QFETCH(double, floor);
        QFETCH(double, step);
        QFETCH(double, minor);
        QFETCH(int, decimals);
        const AxisTicker ticker(floor);
        QCOMPARE(ticker.step(minStep), step);
        // Absolute tolerance, because a relative comparison cannot pass the rows whose expected
        // minor step is exactly 0.
        QVERIFY(std::abs(ticker.minorStep(step) - minor) < 1e-15);
        // The digits a step needs after the point: 0.02 needs 2 and 0.005 needs 3.
        QCOMPARE(AxisTicker::decimals(step), decimals);
    }

    void ticksAreTheMultiplesInTheRange_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("minStep");
        QTest::addColumn<double>("minMinorStep");
        QTest::addColumn<QVector<double>>("major");
        QTest::addColumn<QVector<double>>("minor");
        // minStep 4 gives step 5; minor ticks every 1, with the multiples of 5 left out of the
        // minor list.
        QTest::newRow("both ends on ticks") << 0.0 << 10.0 << 4.0 << 0.0 << QVector<double>{0, 5, 10}
                                            << QVector<double>{1, 2, 3, 4, 6, 7, 8, 9};
        // minStep 1.5 gives step 2 with minor ticks every 0.5; -3.1 and 2.5 both lie inside the
        // range, so -3 and 2.5 are kept.
        QTest::newRow("across zero, in quarters")
            << -3.1 << 2.5 << 1.5 << 0.0 << QVector<double>{-2, 0, 2}
            << QVector<double>{-3, -2.5, -1.5, -1, -0.5, 0.5, 1, 1.5, 2.5};
        // The minor step of 1 is under the 1.5 minimum, so the minor list is empty.
        QTest::newRow("minor ticks too close are left out")
            << 0.0 << 10.0 << 4.0 << 1.5 << QVector<double>{0, 5, 10} << QVector<double>{};
        // No multiple of 1 lies in [0.2, 0.4], but the fifths at both ends are kept as minor
        // ticks.
        QTest::newRow("a range between two ticks")
            << 0.2 << 0.4 << 1.0 << 0.0 << QVector<double>{} << QVector<double>{0.2, 0.4};
        QTest::newRow("too many ticks: none")
            << 0.0 << 1e9 << 1e3 << 0.0 << QVector<double>{} << QVector<double>{};
    }

    void ticksAreTheMultiplesInTheRange()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, minStep);
        QFETCH(double, minMinorStep);
        QFETCH(QVector<double>, major);
        QFETCH(QVector<double>, minor);
        const AxisTicker::Ticks t = AxisTicker().ticks(from, to, minStep, minMinorStep);
        // Compares with a tolerance, since computed multiples such as -2.5 may carry rounding
        // error.
        const auto same = [](const QVector<double> &a, const QVector<double> &b) {
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < int(a.size()); ++i)
                if (std::abs(a[i] - b[i]) > 1e-12)
                    return false;
            return true;
        };
        // On failure the message gives how many ticks came back.
        QVERIFY2(same(t.major, major), qPrintable(QStringLiteral("%1 major ticks").arg(t.major.size())));
        QVERIFY2(same(t.minor, minor), qPrintable(QStringLiteral("%1 minor ticks").arg(t.minor.size())));
    }

    void timeLabelsReadAsClockTimesWithTheDateWhereItChanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("minStep");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("dates");
        // minStep 400 s rounds up to ten minutes; only the first tick names the date, with its
        // year.
        QTest::newRow("within an afternoon, every ten minutes")
            << "2026-12-16 16:02:00"
            << "2026-12-16 16:45:00" << 400.0 << QStringList{"16:10", "16:20", "16:30", "16:40"}
            << QStringList{"16 Dec 2026", "", "", ""};
        // The date reappears where the day changes, without the year.
        QTest::newRow("across midnight, every half hour")
            << "2026-12-16 23:00:00"
            << "2026-12-17 01:10:00" << 1500.0 << QStringList{"23:00", "23:30", "00:00", "00:30", "01:00"}
            << QStringList{"16 Dec 2026", "", "17 Dec", "", ""};
        // A 12 s minimum becomes 15 s steps, so seconds are shown.
        QTest::newRow("seconds are written when the step is under a minute")
            << "2026-12-16 16:32:05"
            << "2026-12-16 16:33:00" << 12.0 << QStringList{"16:32:15", "16:32:30", "16:32:45", "16:33:00"}
            << QStringList{"16 Dec 2026", "", "", ""};
        // Five hours round up to six.
        QTest::newRow("six-hour steps over two days")
            << "2026-12-16 05:00:00"
            << "2026-12-17 13:00:00" << 5 * 3600.0
            << QStringList{"06:00", "12:00", "18:00", "00:00", "06:00", "12:00"}
            << QStringList{"16 Dec 2026", "", "", "17 Dec", "", ""};
        QTest::newRow("whole days carry only dates")
            << "2026-12-30 12:00:00"
            << "2027-01-02 12:00:00" << 80000.0 << QStringList{"", "", ""}
            << QStringList{"31 Dec 2026", "1 Jan", "2 Jan"};
        // 3.5 weeks round up to five, i.e. 35 days: 5 Jan plus 35 days is 9 Feb.
        QTest::newRow("beyond a week: weeks in clean numbers")
            << "2026-01-05 00:00:00"
            << "2026-05-04 00:00:00" << 3.5 * 7 * 86400 << QStringList{"", "", "", ""}
            << QStringList{"5 Jan 2026", "9 Feb", "16 Mar", "20 Apr"};
        // Summer time ends that night, so the span is one real hour longer than the clock shows;
        // the row still expects one tick for each whole clock hour.
        QTest::newRow("hours stay on the clock when summer time ends")
            << "2026-10-25 01:30:00"
            << "2026-10-25 04:30:00" << 3000.0 << QStringList{"02:00", "03:00", "04:00"}
            << QStringList{"25 Oct 2026", "", ""};
    }

    void timeLabelsReadAsClockTimesWithTheDateWhereItChanges()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, minStep);
        QFETCH(QStringList, times);
        QFETCH(QStringList, dates);
        // timeTicks takes epoch seconds and the minimum step in seconds.
        const QVector<TimeTick> ticks = timeTicks(at(from), at(to), minStep);
        QStringList gotTimes, gotDates;
        for (const TimeTick &t : ticks) {
            gotTimes.append(t.time);
            gotDates.append(t.date);
            // Each label names the tick's own local time.
            if (!t.time.isEmpty())
                QVERIFY(QDateTime::fromSecsSinceEpoch(qint64(t.secs))
                            .toString(QStringLiteral("HH:mm:ss"))
                            .startsWith(t.time));
        }
        QCOMPARE(gotTimes, times);
        QCOMPARE(gotDates, dates);
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestTimeAxis)
#include "tst_timeaxis.moc"
