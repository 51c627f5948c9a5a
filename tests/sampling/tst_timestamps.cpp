/*
 * Qt Test cases for the free functions in timestamps. They cover parsing the first-frame date-time
 * and the step, turning a frame number into seconds since the epoch, counting a step's seconds,
 * and two operations that write sample dates through ProjectStore. Every test shares one database
 * opened in initTestCase, and init empties the samples, plants and cycles tables before each test.
 * insertSample adds rows whose date column is 0, so rows that an operation leaves alone can be
 * recognised afterwards. Expected local times assume the Europe/Warsaw zone named below.
 */
#include "session/timestamps.h"
#include "sqlcheck.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Tests run with TZ=Europe/Warsaw.
namespace {

QDateTime local(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), timestamps::DateTimeFormat);
}

QTime step(const char *text)
{
    return QTime::fromString(QString::fromLatin1(text), timestamps::StepFormat);
}

// Inserts a sample with a NULL id, so the database assigns one, which is returned through
// lastInsertId. The date of 0 stands for "not dated yet" in the checks that follow.
qint64 insertSample(int frame, int plant, double x = 0, double y = 0)
{
    QSqlQuery q;
    q.prepare(
        QStringLiteral("insert into samples (id, x, y, frame, date, plantid) values (NULL, ?, ?, ?, 0, ?)"));
    q.addBindValue(x);
    q.addBindValue(y);
    q.addBindValue(frame);
    q.addBindValue(plant);
    q.exec();
    return q.lastInsertId().toLongLong();
}

} // namespace

class TestTimestamps : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private Q_SLOTS:
    // Unlike the per-test files elsewhere, one database serves every test here, and init keeps the
    // tests apart.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!ProjectDBHelper::instance()->open(dir.filePath(QStringLiteral("t.db")), true));
        ProjectDBHelper::instance()->createTables();
    }

    void init()
    {
        // Clears the tables before each test so ids, counts and dates from an earlier test cannot
        // leak in.
        exec(QStringLiteral("delete from samples"));
        exec(QStringLiteral("delete from plants"));
        exec(QStringLiteral("delete from cycles"));
    }

    void frameDate_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("date");
        QTest::newRow("frame 0 is the first-frame time") << "2013-05-01 12:00:00"
                                                         << "00:01:30" << 0 << "2013-05-01 12:00:00";
        // 4 frames at 90 s each is 360 s, which is 12:06:00.
        QTest::newRow("frame 4 at 90 s a frame is six minutes later")
            << "2013-05-01 12:00:00"
            << "00:01:30" << 4 << "2013-05-01 12:06:00";
        QTest::newRow("hours of the step count: frame 3 at 1 h") << "2013-05-01 12:00:00"
                                                                 << "01:00:00" << 3 << "2013-05-01 15:00:00";
        // 4 frames at 30 s each is 120 s after 23:59:00, which lands on 00:01:00 the next day.
        QTest::newRow("a step across midnight changes the day") << "2013-05-01 23:59:00"
                                                                << "00:00:30" << 4 << "2013-05-02 00:01:00";
        // 24 steps of one hour are 86400 real seconds. Because the clock jumps forward on the
        // night of the spring change, the result reads 13:00 rather than 12:00.
        QTest::newRow("frames are spaced in real time across the spring change")
            << "2013-03-30 12:00:00"
            << "01:00:00" << 24 << "2013-03-31 13:00:00";
        QTest::newRow("a first frame after 2038 does not wrap") << "2040-03-01 12:00:00"
                                                                << "00:00:10" << 6 << "2040-03-01 12:01:00";
        // 30000 × 86399 s = 2 591 970 000 s, which is more than 2^31 − 1, so the arithmetic needs
        // 64 bits.
        QTest::newRow("a long recording: 30000 frames of almost a day do not wrap")
            << "2013-01-01 00:00:00"
            << "23:59:59" << 30000 << "2095-02-19 15:40:00";
    }

    void frameDate()
    {
        QFETCH(QString, first);
        QFETCH(QString, step);
        QFETCH(int, frame);
        QFETCH(QString, date);
        const QDateTime f = timestamps::parseFirstFrame(first);
        const QTime s = timestamps::parseStep(step);
        QVERIFY(f.isValid());
        QVERIFY(s.isValid());
        const qint64 secs = timestamps::frameDate(f, frame, s);
        QCOMPARE(timestamps::dateText(secs), date);
        // frameDate must equal the first frame plus frame × stepSeconds exactly. The qint64 cast
        // keeps the test's own product from overflowing int.
        QCOMPARE(secs - f.toSecsSinceEpoch(), qint64(frame) * timestamps::stepSeconds(s));
    }

    void stepSecondsCountsEveryField()
    {
        // 1 × 3600 + 2 × 60 + 3 = 3723. An invalid QTime counts as 0 s.
        QCOMPARE(timestamps::stepSeconds(step("01:02:03")), qint64(3723));
        QCOMPARE(timestamps::stepSeconds(step("00:00:00")), qint64(0));
        QCOMPARE(timestamps::stepSeconds(QTime()), qint64(0));
    }

    void malformedSettingsParseAsInvalid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty, never stored") << QString();
        QTest::newRow("month 13") << QStringLiteral("2013-13-01 12:00:00");
        // A date with no time is invalid as a first frame and as a step alike.
        QTest::newRow("date only") << QStringLiteral("2013-05-01");
    }

    void malformedSettingsParseAsInvalid()
    {
        QFETCH(QString, text);
        QVERIFY(!timestamps::parseFirstFrame(text).isValid());
        QVERIFY(!timestamps::parseStep(text).isValid());
    }

    void fixTimestampDatesFromTheFirstListedSample_data()
    {
        QTest::addColumn<QList<int>>("listedFrames");
        QTest::addColumn<QStringList>("dates");
        // The first listed sample (frame 10) gets 08:00:00, and the others are offset by the frame
        // difference × 10 s: frame 12 is +20 s, frame 15 is +50 s.
        QTest::newRow("frames 10 12 15, reference 10")
            << QList<int>{10, 12, 15}
            << QStringList{"2013-05-01 08:00:00", "2013-05-01 08:00:20", "2013-05-01 08:00:50"};
        // With frame 12 as the reference, frame 10 lies 20 s before it (07:59:40) and frame 15
        // lies 30 s after it (08:00:30).
        QTest::newRow("reference 12 dates earlier frames before the first-frame time")
            << QList<int>{12, 10, 15}
            << QStringList{"2013-05-01 08:00:00", "2013-05-01 07:59:40", "2013-05-01 08:00:30"};
    }

    void fixTimestampDatesFromTheFirstListedSample()
    {
        QFETCH(QList<int>, listedFrames);
        QFETCH(QStringList, dates);
        QList<qint64> ids;
        for (int f : listedFrames)
            ids.append(insertSample(f, 1));
        // Two controls: an unlisted sample of the same plant, and a sample of another plant with a
        // listed frame number. Both must keep date 0.
        const qint64 untouched = insertSample(11, 1);
        const qint64 otherPlant = insertSample(10, 2);

        // fixTimestamps signals success with a false value.
        QVERIFY(!timestamps::fixTimestamps(*ProjectDBHelper::instance()->store(), ids,
                                           local("2013-05-01 08:00:00"), step("00:00:10")));
        for (int i = 0; i < ids.size(); ++i) {
            const qint64 date = scalar(QStringLiteral("select date from samples where id=%1").arg(ids[i]));
            QCOMPARE(timestamps::dateText(date), dates.at(i));
        }
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(untouched)), 0);
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(otherPlant)), 0);
    }

    void redateGivesEverySampleItsFramesDate_data()
    {
        QTest::addColumn<int>("plant"); // -1: every plant
        QTest::newRow("every plant") << -1;
        QTest::newRow("one plant") << 2;
    }

    void redateGivesEverySampleItsFramesDate()
    {
        QFETCH(int, plant);
        const QDateTime first = local("2013-05-01 08:00:00");
        const qint64 base = first.toSecsSinceEpoch();
        struct Row
        {
            int frame, plant;
            qint64 id;
        };
        // The ids are filled in by the loop. Frame 40000 at 30 s is 1 200 000 s after the first
        // frame.
        QList<Row> rows{{0, 1, 0}, {7, 1, 0}, {3, 2, 0}, {40000, 2, 0}, {9, 3, 0}};
        for (Row &r : rows)
            r.id = insertSample(r.frame, r.plant);
        // Already right: not counted and not written.
        exec(QStringLiteral("update samples set date=%1 where id=%2").arg(base + 30 * 3).arg(rows[2].id));

        ProjectStore &store = *ProjectDBHelper::instance()->store();
        // Clears the undo history so that canUndo below reflects only the redate.
        store.clearHistory();
        int changed = -1;
        QString error;
        QVERIFY2(!timestamps::redateSamples(store, plant, first, step("00:00:30"), &changed, &error),
                 qPrintable(error));
        QCOMPARE(changed, plant < 0 ? 4 : 1);
        for (const Row &r : rows) {
            const qint64 date = scalar(QStringLiteral("select date from samples where id=%1").arg(r.id));
            const bool covered = plant < 0 || r.plant == plant;
            // Rows outside the chosen plant keep 0, except row 2, which holds the date written
            // above.
            QCOMPARE(date, covered || r.id == rows[2].id ? base + 30 * r.frame : 0);
        }
        // One step, taken back by one undo.
        QVERIFY(store.canUndo());
        QVERIFY(!store.undo());
        QVERIFY(!store.canUndo());
        // After the undo, 4 rows are back at 0 in both cases: row 2 keeps its pre-written date,
        // and every other row returns to 0.
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where date=0")), 4);
    }

    void fixTimestampWithAMissingReferenceChangesNothing()
    {
        const qint64 id = insertSample(5, 1);
        // The first listed id does not exist, so there is no reference frame, and even the
        // existing sample listed after it keeps date 0.
        QVERIFY(!timestamps::fixTimestamps(*ProjectDBHelper::instance()->store(), {id + 1000, id},
                                           local("2013-05-01 08:00:00"), step("00:00:10")));
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(id)), 0);
    }
};

QTEST_MAIN(TestTimestamps)
#include "tst_timestamps.moc"
