// Numbers and names at the edges: helvora-cli refuses them with one line,
// leaving the project as it was, instead of crashing, running for ever or
// writing nonsense; capture times are read by frame and only when a project
// can hold them.

#include "clirun.h"
#include "photofolder.h"
#include "projectfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void verifyOneLine(const CliRun &r, const QString &reason)
{
    QVERIFY2(r.finished, "the command did not end");
    QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + QLatin1Char(' ') + r.errText()));
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
    QVERIFY2(r.errText().contains(reason), r.err.constData());
}

// The dates of the samples of `path` by frame, as stored.
QMap<int, qint64> sampleDates(const QString &path)
{
    QMap<int, qint64> dates;
    const QString name = QStringLiteral("dates");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select frame, date from samples"));
            while (q.next())
                dates.insert(q.value(0).toInt(), q.value(1).toLongLong());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return dates;
}

} // namespace

class TestCliEdges : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_demo;
    QString m_video;

    // A fresh copy of the demo project (its video shared).
    QString freshProject(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        return QFile::copy(m_demo, path) ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        const CliRun r = runCli({QStringLiteral("demo"), m_dir.filePath(QStringLiteral("demo"))});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        m_demo = m_dir.filePath(QStringLiteral("demo/demo.db"));
        m_video = m_dir.filePath(QStringLiteral("demo/demo.avi"));
    }

    // Each ends at once with one line naming the value, the project as it
    // was.
    void valuesAtTheEdgesAreRefused_data()
    {
        QTest::addColumn<QString>("setup"); // SQL run on the project first
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        const QString none;
        QTest::newRow("correct --width -1")
            << none
            << QStringList{"correct", "@DB", "--width", "-1", "--height", "240", "--last-frame", "300"}
            << "--width must be at least 1 pixel: -1";
        QTest::newRow("correct --height -1")
            << none
            << QStringList{"correct", "@DB", "--width", "320", "--height", "-1", "--last-frame", "300"}
            << "--height must be at least 1 pixel: -1";
        QTest::newRow("correct --last-frame -1")
            << none
            << QStringList{"correct", "@DB", "--width", "320", "--height", "240", "--last-frame", "-1"}
            << "--last-frame must not be negative: -1";
        QTest::newRow("correct --camera-height 0")
            << none << QStringList{"correct", "@DB", "--camera-height", "0"}
            << "--camera-height must be at least 1 mm: 0";
        QTest::newRow("check --visits 2000000000")
            << none << QStringList{"check", "@VIDEO", "--visits", "2000000000"}
            << "--visits must be from 0 to 100000: 2000000000";
        QTest::newRow("render --cycle abc")
            << none << QStringList{"render", "@DB", "--plant", "1", "--cycle", "abc", "-o", "@DIR/r.svg"}
            << "--cycle is not a whole number: abc";
        QTest::newRow("track --all --to 0")
            << none << QStringList{"track", "@DB", "--all", "--to", "0"}
            << "--to 0 is not after any plant's sample to start from (the earliest is on frame 300)";
        QTest::newRow("an infinite plant origin, correct")
            << "update plants set xorigin=9e999" << QStringList{"correct", "@DB"}
            << "column \"xorigin\": not a finite number";
        QTest::newRow("an infinite position, export-samples")
            << "update samples set x=9e999 where frame=7"
            << QStringList{"export-samples", "@DB", "--plant", "1", "-o", "@DIR/samples.csv"}
            << "column \"x\": not a finite number";
    }

    void valuesAtTheEdgesAreRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const QString path = freshProject(QStringLiteral("edges.db"));
        QVERIFY(!path.isEmpty());
        if (!setup.isEmpty())
            QVERIFY(projectfixture::execOn(path, {setup}));
        const QString out = m_dir.filePath(QStringLiteral("out"));
        QDir(out).removeRecursively();
        QVERIFY(QDir().mkpath(out));
        for (QString &a : args) {
            a.replace(QStringLiteral("@DB"), path);
            a.replace(QStringLiteral("@VIDEO"), m_video);
            a.replace(QStringLiteral("@DIR"), out);
        }
        const QByteArray before = projectfixture::fileHash(path);
        verifyOneLine(runCli(args), reason);
        QCOMPARE(projectfixture::fileHash(path), before);
        QVERIFY(QDir(out).isEmpty());
    }

    // A name that is not UTF-8 would be read as another name: refused
    // before anything is written.
    void argumentsThatAreNotTextAreRefused()
    {
        const QString path = freshProject(QStringLiteral("names.db"));
        const QString out = m_dir.filePath(QStringLiteral("names"));
        QVERIFY(QDir().mkpath(out));
        QProcess shell;
        shell.setWorkingDirectory(out);
        shell.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$HELVORA_CLI\" export-samples \"$1\" -o \"$(printf 'out\\377.csv')\""),
             QStringLiteral("sh"), path});
        QVERIFY(shell.waitForFinished(300000));
        CliRun r;
        r.finished = true;
        r.exitCode = shell.exitCode();
        r.err = shell.readAllStandardError();
        verifyOneLine(r, QStringLiteral("an argument is not UTF-8 text: out\\xFF.csv"));
        QVERIFY(QDir(out).isEmpty());
    }

    // Commands that decode the video print only their own lines.
    void decodingCommandsPrintNoLibraryLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("correct") << QStringList{"correct", "@DB"};
        QTest::newRow("redate") << QStringList{"redate", "@DB"};
        QTest::newRow("check") << QStringList{"check", "@VIDEO", "--visits", "20"};
    }

    void decodingCommandsPrintNoLibraryLines()
    {
        QFETCH(QStringList, args);
        const QString path = freshProject(QStringLiteral("quiet.db"));
        for (QString &a : args) {
            a.replace(QStringLiteral("@DB"), path);
            a.replace(QStringLiteral("@VIDEO"), m_video);
        }
        const CliRun r = runCli(args);
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.isEmpty(), r.err.constData());
    }

    // redate takes each frame's capture time from the row of that frame:
    // with a row missing, the frames have no capture time each, and the
    // time stamps date them all.
    void redateReadsCaptureTimesByFrame_data()
    {
        QTest::addColumn<int>("missing"); // the frame without a row, or -1
        QTest::newRow("a row for every frame") << -1;
        QTest::newRow("frame 100's row missing") << 100;
        QTest::newRow("frame 0's row missing") << 0;
    }

    void redateReadsCaptureTimesByFrame()
    {
        QFETCH(int, missing);
        // The dates the time stamps give.
        const QString byStep = freshProject(QStringLiteral("bystep.db"));
        QCOMPARE(runCli({QStringLiteral("redate"), byStep}).exitCode, 0);
        const QMap<int, qint64> stepDates = sampleDates(byStep);
        QVERIFY(stepDates.contains(150));

        const QString path = freshProject(QStringLiteral("byframe.db"));
        // Photo n taken at 1 000 000 000 s + 60 n + 7 (wholly unlike the stamps).
        QStringList rows;
        for (int frame = 0; frame <= 300; ++frame) {
            if (frame != missing)
                rows << QStringLiteral("(%1, 'p%1.jpg', %2)")
                            .arg(frame)
                            .arg((1000000000LL + 60 * frame + 7) * 1000);
        }
        QVERIFY(projectfixture::execOn(
            path,
            {QStringLiteral("create table if not exists frametimes (frame integer primary key, file text, "
                            "time integer)"),
             QStringLiteral("insert into frametimes values ") + rows.join(QLatin1Char(','))}));
        const CliRun r = runCli({QStringLiteral("redate"), path});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        const QMap<int, qint64> dates = sampleDates(path);
        for (const int frame : {0, 99, 100, 101, 150, 300}) {
            const qint64 expected = missing < 0 ? 1000000000LL + 60 * frame + 7 : stepDates.value(frame);
            QVERIFY2(
                dates.value(frame) == expected,
                qPrintable(
                    QStringLiteral("frame %1: %2, not %3").arg(frame).arg(dates.value(frame)).arg(expected)));
        }
    }

    // A capture time that its offset puts outside the years 1 to 9999 in
    // UTC cannot be stored: it is counted as none.
    void captureTimesOutsideTheYearsAreNone_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<int>("usable");
        QTest::newRow("within the years") << "2024:05:01 10:00:00"
                                          << "+02:00" << 2;
        QTest::newRow("the last second of 9999, west of UTC") << "9999:12:31 23:00:00"
                                                              << "-12:00" << 0;
        QTest::newRow("the first hour of year 1, east of UTC") << "0001:01:01 00:30:00"
                                                               << "+14:00" << 0;
    }

    void captureTimesOutsideTheYearsAreNone()
    {
        QFETCH(QString, taken);
        QFETCH(QString, offset);
        QFETCH(int, usable);
        const QString folder = m_dir.filePath(QStringLiteral("photos-%1").arg(QTest::currentDataTag()));
        QVERIFY(photos::make(folder, QStringLiteral("shot%d.jpg"), 2));
        for (int i = 1; i <= 2; ++i)
            QVERIFY(photos::setExif(
                QDir(folder).filePath(QStringLiteral("shot%1.jpg").arg(i)),
                {{"Exif.Photo.DateTimeOriginal", taken}, {"Exif.Photo.OffsetTimeOriginal", offset}}));
        const CliRun r = runCli({QStringLiteral("info"), folder});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QVERIFY2(r.outText().contains(QStringLiteral("capture times: %1 of 2 images\n").arg(usable)),
                 r.out.constData());
    }

    // A photo of exactly the size limit whose bytes cannot be a picture of
    // the folder's size is called undecodable without being read.
    void aPhotoTooLargeForItsPictureIsNotRead()
    {
        const QString folder = m_dir.filePath(QStringLiteral("large"));
        QVERIFY(photos::make(folder, QStringLiteral("shot%d.jpg"), 1));
        {
            QFile huge(QDir(folder).filePath(QStringLiteral("shot2.jpg")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write("\xff\xd8\xff\xe0", 4);
            QVERIFY(huge.resize(qint64(1) << 30)); // sparse: no disk taken
        }
        const CliRun r =
            runCli({QStringLiteral("check"), folder, QStringLiteral("--visits"), QStringLiteral("0")});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.outText().contains(QStringLiteral("shot2.jpg (frame 1) does not decode: the file is 1024 "
                                                     "MiB, more than a 320x240 picture can take")),
                 r.out.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliEdges)
#include "tst_cliedges.moc"
