/*
 * Checks how frames of a photo folder get their dates, either from stored capture times or from
 * the begin and step time stamp settings, and how stored times are compared with the folder's
 * current photos. All tests share one project file opened in initTestCase, where the time stamp
 * settings are also written. init empties the samples and frametimes tables and the store's undo
 * history, so each test begins with no times and no undo steps. storeCaptureTimes,
 * shiftCaptureTimes and redateSamples write through the store, and readFrameDates must be called
 * again after the times change to pick up the rule in force.
 */
#include "session/timestamps.h"
#include "sqlcheck.h"
#include "store/frametimes.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Capture times of a folder of photos in a project: which rule dates the
// frames, dating samples by them, the store steps, and a folder that changed
// since the times were stored.
namespace {

using Times = QList<QVariant>;

// Gives img1.jpg, img2.jpg, … for count photos, in frame order.
QStringList names(int count)
{
    QStringList n;
    for (int i = 0; i < count; ++i)
        n << QStringLiteral("img%1.jpg").arg(i + 1);
    return n;
}

// 2024-05-01 08:00:00 UTC plus `ms`.
QDateTime at(qint64 ms)
{
    return QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).addMSecs(ms);
}

} // namespace

class TestFrameTimes : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Borrowed from the helper singleton for the whole test case.
    ProjectStore *store = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(dir.filePath(QStringLiteral("t.db")), true));
        QVERIFY(!db->createTables());
        store = db->store();
        // The time stamp rule: frame n is dated the begin time plus n steps of ten minutes (600
        // s).
        QVERIFY(!db->setSetting(QStringLiteral("begints"), QStringLiteral("2024-05-01 10:00:00")));
        QVERIFY(!db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:10:00")));
    }

    void init()
    {
        exec(QStringLiteral("delete from samples"));
        exec(QStringLiteral("delete from frametimes"));
        // Clearing the history keeps each test's undo steps from reaching into an earlier test's.
        store->clearHistory();
    }

    void ruleInForce_data()
    {
        QTest::addColumn<QList<QDateTime>>("times");
        QTest::addColumn<bool>("captureRule");
        QTest::addColumn<QList<qint64>>("dates"); // seconds after 08:00 UTC of frames 0, 1, 2
        const QDateTime none;
        // Time stamps: 10:00 local (08:00 UTC) and 10 minutes a frame.
        const QList<qint64> stepped{0, 600, 1200};
        QTest::newRow("no capture times") << QList<QDateTime>{} << false << stepped;
        // 400 ms rounds to 0 s, 60 499 ms to 60 s, and 7 200 500 ms goes up to 7201 s.
        QTest::newRow("every photo has one, rounded to the second, a pause kept")
            << QList<QDateTime>{at(400), at(60'499), at(7'200'500)} << true << QList<qint64>{0, 60, 7201};
        // One photo without a time is enough to fall back to the time stamp rule for every frame.
        QTest::newRow("one photo without a time: the time stamps")
            << QList<QDateTime>{at(0), none, at(120'000)} << false << stepped;
    }

    void ruleInForce()
    {
        QFETCH(QList<QDateTime>, times);
        QFETCH(bool, captureRule);
        QFETCH(QList<qint64>, dates);
        // With no times nothing is stored, so the settings' rule is in force.
        if (!times.isEmpty())
            QVERIFY(!timestamps::storeCaptureTimes(*store, names(int(times.size())), times));
        timestamps::FrameDates rule;
        // readFrameDates returns false on success and fills the rule.
        QVERIFY(!timestamps::readFrameDates(store->database(), &rule));
        QCOMPARE(rule.rule == timestamps::DateRule::CaptureTimes, captureRule);
        for (int n = 0; n < dates.size(); ++n) {
            qint64 secs = 0;
            QVERIFY(!rule.date(n, &secs));
            QCOMPARE(secs - at(0).toSecsSinceEpoch(), dates.at(n));
        }
        qint64 secs = 0;
        // Under capture times frame 3 has no photo and date returns true; the time stamps date any
        // frame and return false.
        QCOMPARE(rule.date(3, &secs), captureRule); // no photo for frame 3
    }

    void roundToSecond_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<qint64>("secs");
        // Rounds halves up toward positive infinity: −1.5 s becomes −1 and −1.501 s becomes −2.
        QTest::newRow("below a half") << qint64(1499) << qint64(1);
        QTest::newRow("a half goes up") << qint64(1500) << qint64(2);
        QTest::newRow("before 1970, a half goes up") << qint64(-1500) << qint64(-1);
        QTest::newRow("before 1970, below a half") << qint64(-1501) << qint64(-2);
    }

    void roundToSecond()
    {
        QFETCH(qint64, ms);
        QFETCH(qint64, secs);
        QCOMPARE(timestamps::roundToSecond(ms), secs);
    }

    // Samples take their photo's capture time; each store step is undone alone.
    void samplesDatedByCaptureTimes()
    {
        // Samples at frames 0, 2 and 5; sample 3 starts dated 77.
        exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid) values "
                            "(1, 0, 0, 0, 0, 1), (2, 0, 0, 2, 0, 1), (3, 0, 0, 5, 77, 1)"));
        // Frame 2 is taken at 3 600 700 ms, which rounds to 3601 s.
        QVERIFY(!timestamps::storeCaptureTimes(*store, names(3), {at(0), at(30'000), at(3'600'700)}));
        timestamps::FrameDates rule;
        QVERIFY(!timestamps::readFrameDates(store->database(), &rule));
        int changed = 0;
        int undated = 0;
        QVERIFY(!timestamps::redateSamples(*store, -1, rule, &changed, &undated));
        // Frames 0 and 2 have photos and are redated; frame 5 has none, is counted as undated and
        // keeps 77.
        QCOMPARE(changed, 2);
        QCOMPARE(undated, 1);
        const qint64 base = at(0).toSecsSinceEpoch();
        QCOMPARE(scalar("select date from samples where id=1"), base);
        QCOMPARE(scalar("select date from samples where id=2"), base + 3601);
        QCOMPARE(scalar("select date from samples where id=3"), 77);

        // The camera clock was an hour behind.
        QVERIFY(!timestamps::shiftCaptureTimes(*store, 3'600'000));
        QCOMPARE(scalar("select time from frametimes where frame=1"), at(3'630'000).toMSecsSinceEpoch());
        QVERIFY(!timestamps::readFrameDates(store->database(), &rule));
        QVERIFY(!timestamps::redateSamples(*store, -1, rule, &changed, &undated));
        // Frame 2 now at 7 200 700 ms rounds to 7201 s; the rule had to be read again to see the
        // shift.
        QCOMPARE(scalar("select date from samples where id=2"), base + 7201);

        // Four undos walk back the four store steps in reverse order, one step each.
        QVERIFY(!store->undo()); // the dates after the shift
        QCOMPARE(scalar("select date from samples where id=2"), base + 7201 - 3600);
        QVERIFY(!store->undo()); // the shift
        QCOMPARE(scalar("select time from frametimes where frame=1"), at(30'000).toMSecsSinceEpoch());
        QVERIFY(!store->undo()); // the first dates
        QCOMPARE(scalar("select date from samples where id=2"), 0);
        QVERIFY(!store->undo()); // storing the times
        QCOMPARE(scalar("select count(*) from frametimes"), 0);
        // Redo brings back the stored times, with the file names, in ms.
        QVERIFY(!store->redo());
        QStringList files;
        Times times;
        QVERIFY(!frametimes::read(store->database(), &files, &times));
        QCOMPARE(files, names(3));
        QCOMPARE(times.at(2).toLongLong(), at(3'600'700).toMSecsSinceEpoch());
    }

    void folderChanges_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<Times>("storedTimes");
        QTest::addColumn<QStringList>("now");
        QTest::addColumn<Times>("nowTimes");
        QTest::addColumn<QStringList>("report");
        const QStringList five{"a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "a5.jpg"};
        QTest::newRow("unchanged") << five << Times{} << five << Times{} << QStringList{};
        QTest::newRow("a photo removed shifts the later ones")
            << five << Times{} << QStringList{"a1.jpg", "a2.jpg", "a4.jpg", "a5.jpg"} << Times{}
            << QStringList{"a3.jpg removed (was frame 2)", "frames 3-4 are now 2-3"};
        QTest::newRow("a photo added at the start")
            << five << Times{} << QStringList{"a0.jpg"} + five << Times{}
            << QStringList{"a0.jpg added (now frame 0)", "frames 0-4 are now 1-5"};
        QTest::newRow("renamed in place")
            << five << Times{} << QStringList{"a1.jpg", "a2.jpg", "b3.jpg", "a4.jpg", "a5.jpg"} << Times{}
            << QStringList{"a3.jpg renamed to b3.jpg (frame 2, now 2)"};
        // Capture time 2 ties z.jpg to the removed a2.jpg, so it is told as a rename and not as a
        // removal plus an addition.
        QTest::newRow("renamed to the end, told by its capture time")
            << five << Times{1, 2, 3, 4, 5} << QStringList{"a1.jpg", "a3.jpg", "a4.jpg", "a5.jpg", "z.jpg"}
            << Times{1, 3, 4, 5, 2}
            << QStringList{"a2.jpg renamed to z.jpg (frame 1, now 4)", "frames 2-4 are now 1-3"};
    }

    void folderChanges()
    {
        QFETCH(QStringList, stored);
        QFETCH(Times, storedTimes);
        QFETCH(QStringList, now);
        QFETCH(Times, nowTimes);
        QFETCH(QStringList, report);
        // Empty time lists leave only the file names and their positions to match on.
        const frametimes::FolderChanges changes = frametimes::compare(stored, storedTimes, now, nowTimes);
        QCOMPARE(changes.describe(), report);
        QCOMPARE(changes.unchanged(), report.isEmpty());
    }

    void timeOrder_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<int>("first");
        // Gives the index of the first photo earlier than the last timed one before it, or −1;
        // equal times count as in order.
        QTest::newRow("in order, equal times too") << Times{1, 2, 2, 5} << -1;
        QTest::newRow("a photo taken earlier than the one before") << Times{1, 4, 3, 5} << 2;
        // The null time is skipped, so 3 is compared with 5 and index 2 is reported.
        QTest::newRow("photos without a time are passed over") << Times{5, QVariant(), 3} << 2;
    }

    void timeOrder()
    {
        QFETCH(Times, times);
        QFETCH(int, first);
        QCOMPARE(frametimes::firstOutOfTimeOrder(times), first);
    }
};

QTEST_GUILESS_MAIN(TestFrameTimes)
#include "tst_frametimes.moc"
