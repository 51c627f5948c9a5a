#include "projectdbhelper.h"
#include "sampleedits.h"
#include "timestamps.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardItemModel>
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

void exec(const QString &sql)
{
    QSqlQuery q;
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

qint64 scalar(const QString &sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}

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
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!ProjectDBHelper::instance()->open(dir.filePath(QStringLiteral("t.db")), true));
        ProjectDBHelper::instance()->createTables();
    }

    void init()
    {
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
        QTest::newRow("frame 4 at 90 s a frame is six minutes later")
            << "2013-05-01 12:00:00"
            << "00:01:30" << 4 << "2013-05-01 12:06:00";
        QTest::newRow("hours of the step count: frame 3 at 1 h") << "2013-05-01 12:00:00"
                                                                 << "01:00:00" << 3 << "2013-05-01 15:00:00";
        QTest::newRow("a step across midnight changes the day") << "2013-05-01 23:59:00"
                                                                << "00:00:30" << 4 << "2013-05-02 00:01:00";
        QTest::newRow("frames are spaced in real time across the spring change")
            << "2013-03-30 12:00:00"
            << "01:00:00" << 24 << "2013-03-31 13:00:00";
        QTest::newRow("a first frame after 2038 does not wrap") << "2040-03-01 12:00:00"
                                                                << "00:00:10" << 6 << "2040-03-01 12:01:00";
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
        QCOMPARE(secs - f.toSecsSinceEpoch(), qint64(frame) * timestamps::stepSeconds(s));
    }

    void stepSecondsCountsEveryField()
    {
        QCOMPARE(timestamps::stepSeconds(step("01:02:03")), qint64(3723));
        QCOMPARE(timestamps::stepSeconds(step("00:00:00")), qint64(0));
        QCOMPARE(timestamps::stepSeconds(QTime()), qint64(0));
    }

    void malformedSettingsParseAsInvalid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty, never stored") << QString();
        QTest::newRow("month 13") << QStringLiteral("2013-13-01 12:00:00");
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
        QTest::newRow("frames 10 12 15, reference 10")
            << QList<int>{10, 12, 15}
            << QStringList{"2013-05-01 08:00:00", "2013-05-01 08:00:20", "2013-05-01 08:00:50"};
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
        const qint64 untouched = insertSample(11, 1);
        const qint64 otherPlant = insertSample(10, 2);

        QVERIFY(!timestamps::fixTimestamps(QSqlDatabase::database(), ids, local("2013-05-01 08:00:00"),
                                           step("00:00:10")));
        for (int i = 0; i < ids.size(); ++i) {
            const qint64 date = scalar(QStringLiteral("select date from samples where id=%1").arg(ids[i]));
            QCOMPARE(timestamps::dateText(date), dates.at(i));
        }
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(untouched)), 0);
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(otherPlant)), 0);
    }

    void fixTimestampWithAMissingReferenceChangesNothing()
    {
        const qint64 id = insertSample(5, 1);
        QVERIFY(!timestamps::fixTimestamps(QSqlDatabase::database(), {id + 1000, id},
                                           local("2013-05-01 08:00:00"), step("00:00:10")));
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(id)), 0);
    }

    void insertionRowKeepsFrameOrder_data()
    {
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("nearest");
        QTest::addColumn<int>("row");
        const QList<int> f{2, 4, 8, 16};
        QTest::newRow("an empty model appends") << QList<int>{} << 3 << 0 << 0;
        QTest::newRow("below the first frame goes first") << f << 1 << 3 << 0;
        QTest::newRow("after the last frame appends") << f << 20 << -1 << 4;
        QTest::newRow("between, starting below the place") << f << 9 << 0 << 3;
        QTest::newRow("between, starting above the place") << f << 3 << 3 << 1;
        QTest::newRow("between, starting past the end") << f << 5 << 5 << 2;
        QTest::newRow("between, starting before the start") << f << 15 << -1 << 3;
    }

    void insertionRowKeepsFrameOrder()
    {
        QFETCH(QList<int>, frames);
        QFETCH(int, frame);
        QFETCH(int, nearest);
        QFETCH(int, row);
        QStandardItemModel model(int(frames.size()), 4);
        for (int i = 0; i < frames.size(); ++i)
            model.setData(model.index(i, 3), frames[i]);
        QCOMPARE(sampleedits::insertionRow(&model, 3, frame, nearest), row);
    }

    void removingAPlantTakesItsSamplesAndCycles()
    {
        exec(
            QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, 'Plant 1', 0, 0)"));
        exec(
            QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, 'Plant 2', 0, 0)"));
        const qint64 second = scalar(QStringLiteral("select max(id) from plants"));
        const qint64 first = second - 1;
        insertSample(1, int(first));
        insertSample(1, int(second));
        insertSample(2, int(second));
        exec(QStringLiteral("insert into cycles (plantid, frame) values (%1, 1)").arg(first));
        exec(QStringLiteral("insert into cycles (plantid, frame) values (%1, 2)").arg(second));

        sampleedits::removePlants(QSqlDatabase::database(), {second});
        QCOMPARE(scalar(QStringLiteral("select count(*) from plants")), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where plantid=%1").arg(second)), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where plantid=%1").arg(first)), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from cycles where plantid=%1").arg(second)), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from cycles where plantid=%1").arg(first)), 1);

        // SQLite gives the removed highest id to the next plant: it starts clean.
        exec(
            QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, 'Plant 2', 0, 0)"));
        const qint64 reborn = scalar(QStringLiteral("select max(id) from plants"));
        QCOMPARE(reborn, second);
        QCOMPARE(scalar(QStringLiteral("select count(*) from cycles where plantid=%1").arg(reborn)), 0);
    }

    void shiftingMovesOnlyTheListedSamples()
    {
        const qint64 a = insertSample(1, 1, 10.5, -3.25);
        const qint64 b = insertSample(2, 1, 0, 0);
        sampleedits::shiftSamples(QSqlDatabase::database(), {a}, 4.0f, -1.5f);
        QSqlQuery q(QStringLiteral("select x, y from samples where id=%1").arg(a));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 14.5);
        QCOMPARE(q.value(1).toDouble(), -4.75);
        QSqlQuery r(QStringLiteral("select x, y from samples where id=%1").arg(b));
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toDouble(), 0.0);
    }

    void originIsReadAndWritten()
    {
        exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (7, 'P', 0, 0)"));
        sampleedits::setPlantOrigin(QSqlDatabase::database(), 7, 12.5f, 40.0f);
        QCOMPARE(sampleedits::plantOrigin(QSqlDatabase::database(), 7), QPointF(12.5, 40.0));
        QCOMPARE(sampleedits::plantOrigin(QSqlDatabase::database(), 8), QPointF(0, 0));
    }

    void largeRemovalsCompactTheFile_data()
    {
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("compacted");
        QTest::newRow("1000 samples leave the freed pages") << 1000 << false;
        QTest::newRow("1001 samples compact the file") << 1001 << true;
    }

    void largeRemovalsCompactTheFile()
    {
        QFETCH(int, removed);
        QFETCH(bool, compacted);
        QSqlDatabase db = QSqlDatabase::database();
        QList<qint64> ids;
        db.transaction();
        for (int i = 0; i < 3000; ++i) {
            const qint64 id = insertSample(i, 1, i, i);
            if (i < removed)
                ids.append(id);
        }
        db.commit();
        exec(QStringLiteral("vacuum"));
        QCOMPARE(scalar(QStringLiteral("pragma freelist_count")), 0);

        QCOMPARE(sampleedits::removeSamples(db, ids), compacted);
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples")), 3000 - removed);
        QCOMPARE(scalar(QStringLiteral("pragma freelist_count")) == 0, compacted);
    }
};

QTEST_MAIN(TestTimestamps)
#include "tst_timestamps.moc"
