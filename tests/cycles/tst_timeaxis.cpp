// The ticks and labels of the plots' axes: round numbers, and date-times
// written as a person would (CTest runs the tests in Europe/Warsaw time).
#include "cycles/timeaxis.h"

#include <QDateTime>
#include <QTest>

class TestTimeAxis : public QObject
{
    Q_OBJECT

private:
    static double at(const QString &local)
    {
        return double(QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch());
    }

private Q_SLOTS:
    void niceStepsAreOneTwoOrFiveTimesAPowerOfTen_data()
    {
        QTest::addColumn<double>("minStep");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::newRow("exactly one") << 1.0 << 0.0 << 1.0 << 0;
        QTest::newRow("just over one") << 1.01 << 0.0 << 2.0 << 0;
        QTest::newRow("between two and five") << 2.5 << 0.0 << 5.0 << 0;
        QTest::newRow("hundreds") << 130.0 << 0.0 << 200.0 << 0;
        QTest::newRow("hundredths") << 0.013 << 0.0 << 0.02 << 2;
        QTest::newRow("thousandths") << 0.0042 << 0.0 << 0.005 << 3;
        QTest::newRow("frames are whole") << 0.3 << 1.0 << 1.0 << 0;
    }

    void niceStepsAreOneTwoOrFiveTimesAPowerOfTen()
    {
        QFETCH(double, minStep);
        QFETCH(double, floor);
        QFETCH(double, step);
        QFETCH(int, decimals);
        QCOMPARE(niceStep(minStep, floor), step);
        QCOMPARE(stepDecimals(niceStep(minStep, floor)), decimals);
    }

    void timeLabelsReadAsClockTimesWithTheDateWhereItChanges_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("minStep");
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("within an afternoon, every ten minutes")
            << "2026-12-16 16:02:00"
            << "2026-12-16 16:45:00" << 400.0 << QStringList{"16:10", "16:20", "16:30", "16:40"}
            << QStringList{"16 Dec 2026", "", "", ""};
        QTest::newRow("across midnight, every half hour")
            << "2026-12-16 23:00:00"
            << "2026-12-17 01:10:00" << 1500.0 << QStringList{"23:00", "23:30", "00:00", "00:30", "01:00"}
            << QStringList{"16 Dec 2026", "", "17 Dec", "", ""};
        QTest::newRow("seconds are written when the step is under a minute")
            << "2026-12-16 16:32:05"
            << "2026-12-16 16:33:00" << 12.0 << QStringList{"16:32:15", "16:32:30", "16:32:45", "16:33:00"}
            << QStringList{"16 Dec 2026", "", "", ""};
        QTest::newRow("six-hour steps over two days")
            << "2026-12-16 05:00:00"
            << "2026-12-17 13:00:00" << 5 * 3600.0
            << QStringList{"06:00", "12:00", "18:00", "00:00", "06:00", "12:00"}
            << QStringList{"16 Dec 2026", "", "", "17 Dec", "", ""};
        QTest::newRow("whole days carry only dates")
            << "2026-12-30 12:00:00"
            << "2027-01-02 12:00:00" << 80000.0 << QStringList{"", "", ""}
            << QStringList{"31 Dec 2026", "1 Jan", "2 Jan"};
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

QTEST_GUILESS_MAIN(TestTimeAxis)
#include "tst_timeaxis.moc"
