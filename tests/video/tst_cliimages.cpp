/*
 * Runs the helvora-cli executable on folders of generated JPEGs and checks its text, JSON, PNG
 * files and exit codes. initTestCase must run first, because it builds the shared five-photo
 * folder that info and frame read; the other tests make their own folders under the same temporary
 * directory. The picture that frame writes is compared with one converted in-process by
 * ImageSequence. Faulty folder entries must stop every command with one identical line. redate is
 * checked through the dates it writes into the project database and the cycle periods that
 * export-cycles reports afterwards.
 */
#include "clirun.h"
#include "photofolder.h"
#include "store/projectdbhelper.h"
#include "video/imagesequence.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// helvora-cli info, frame, check and redate on a folder of photos, run as a
// separate process. Tests run with TZ=Europe/Warsaw.
class TestCliImages : public QObject
{
    Q_OBJECT

private:
    // Holds every folder, PNG and project the tests create; QTemporaryDir deletes it when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    QString m_photos; // 5 JPEGs, 4 with capture times

    using Run = CliRun;
    // Each call is a separate run of the program, so commands share only what they leave on disk.
    static Run cli(const QStringList &args) { return runCli(args); }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole case at once when HELVORA_CLI is unset, instead of letting every test
        // fail on its own.
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        QVERIFY(m_dir.isValid());
        m_photos = m_dir.filePath("photos");
        QVERIFY(photos::make(m_photos, "shot%d.jpg", 5));
        // Shots every 10 minutes from 10:00:00.600 local time; shot3 has none.
        const QStringList taken{"2024:05:01 10:00:00", "2024:05:01 10:10:00", "", "2024:05:01 10:30:00",
                                "2024:05:01 10:40:00"};
        // The empty entry for shot3 is skipped, which is why info reports 4 of 5 capture times;
        // SubSecTimeOriginal "6" turns 10:00:00 into 10:00:00.600.
        for (int i = 0; i < taken.size(); ++i) {
            if (!taken.at(i).isEmpty())
                QVERIFY(photos::setExif(
                    QDir(m_photos).filePath(QStringLiteral("shot%1.jpg").arg(i + 1)),
                    {{"Exif.Photo.DateTimeOriginal", taken.at(i)}, {"Exif.Photo.SubSecTimeOriginal", "6"}}));
        }
    }

    void info()
    {
        const Run text = cli({"info", m_photos});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains("frames: 5\n"), text.out.constData());
        QVERIFY(text.out.contains("size: 320x240\n"));
        QVERIFY(text.out.contains("capture times: 4 of 5 images\n"));
        // May in Europe/Warsaw is on summer time, so 10:00:00 with its .600 sub-second is written
        // with the +02:00 offset.
        QVERIFY(text.out.contains("first capture: 2024-05-01T10:00:00.600+02:00\n"));
        QVERIFY(text.out.contains("last capture: 2024-05-01T10:40:00.600+02:00\n"));

        const Run json = cli({"info", "--json", m_photos});
        QCOMPARE(json.exitCode, 0);
        // An answer that does not parse gives an empty object, whose missing values read as 0 and
        // so fail the comparisons below.
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(o.value("frames").toInt(), 5);
        QCOMPARE(o.value("captureTimes").toInt(), 4);
        QCOMPARE(o.value("lastCapture").toString(), QStringLiteral("2024-05-01T10:40:00.600+02:00"));
    }

    // The PNG is the frame's picture as the program converts it.
    void frame()
    {
        const QString out = m_dir.filePath("f.png");
        const Run r = cli({"frame", m_photos, "3", out});
        QCOMPARE(r.exitCode, 0);
        ImageSequence seq;
        QCOMPARE(seq.open(m_photos), FrameSource::OpenResult::Ok);
        // seek and convert report failure by returning true, so both must return false here.
        QVERIFY(!seq.seek(3));
        QVERIFY(!seq.convert());
        // Converting the PNG to RGB888 first means the comparison is between pixels, not between
        // the formats the two images were stored in.
        QCOMPARE(QImage(out).convertToFormat(QImage::Format_RGB888), seq.image().copy());
    }

    void checkNamesADamagedPhoto()
    {
        // The intact shared folder has to pass first, so a failure below can only come from the
        // damaged photo.
        QCOMPARE(cli({"check", m_photos, "--visits", "20"}).exitCode, 0);
        const QString damaged = m_dir.filePath("damaged");
        QVERIFY(photos::make(damaged, "p%d.jpg", 4));
        QFile bad(QDir(damaged).filePath("p2.jpg"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Overwrites p2.jpg with 3000 zero bytes; counting from zero in name order, p2.jpg is
        // frame 1, which is how the messages below name it.
        bad.write(QByteArray(3000, '\0'));
        bad.close();
        const Run r = cli({"check", damaged, "--visits", "20"});
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.out.contains("p2.jpg (frame 1) does not decode"), r.out.constData());
        QVERIFY2(r.err.contains("1 of 4 frames do not decode"), r.err.constData());
        // Frame 1 is exactly the damaged photo, so frame must fail on it too and name it on
        // standard error.
        const Run f = cli({"frame", damaged, "1", m_dir.filePath("g.png")});
        QVERIFY(f.exitCode > 0);
        QVERIFY2(f.err.contains("p2.jpg (frame 1)"), f.err.constData());
    }

    void faultyFolderEntriesFailEveryCommand_data()
    {
        QTest::addColumn<QString>("fault"); // see photos::addFault()
        QTest::addColumn<QString>("why");
        QTest::newRow("a FIFO named like a photo") << "fifo"
                                                   << "img3.jpg is not a regular file (a FIFO)";
        QTest::newRow("a link to /dev/zero") << "device"
                                             << "img3.jpg is not a regular file (a device)";
        QTest::newRow("a sparse file of 8 GiB")
            << "huge"
            << "img3.jpg is 8192 MiB, more than a photo can be (1024 MiB)";
        QTest::newRow("a photo whose name is not UTF-8")
            << "latin1"
            << "the name of the photo img3\\xFF.jpg is not valid UTF-8; rename it";
    }

    // Each command that opens the folder fails at once with one line naming
    // the entry, and writes nothing.
    void faultyFolderEntriesFailEveryCommand()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        const QString dir = m_dir.filePath(QStringLiteral("fault-%1").arg(fault));
        QVERIFY(photos::make(dir, "img%d.jpg", 2));
        QVERIFY(photos::make(dir, "img%d.jpg", 2, {}, QStringLiteral("320x240"), 4));
        QVERIFY(photos::addFault(dir, fault));
        const QString out = m_dir.filePath(QStringLiteral("fault-%1.png").arg(fault));
        // The whole of standard error must equal this one line: the program name, then the folder
        // path, then the reason from the data row.
        const QByteArray line = QStringLiteral("helvora-cli: %1: %2\n").arg(dir, why).toUtf8();
        for (const QStringList &args :
             {QStringList{"info", dir}, QStringList{"frame", dir, "2", out}, QStringList{"check", dir}}) {
            const Run r = cli(args);
            // Prints the command name when the exit code is not exactly 1.
            QVERIFY2(r.exitCode == 1, qPrintable(args.first()));
            QCOMPARE(r.err, line);
        }
        // frame was given this output path, yet no PNG may appear, because the folder is refused
        // before anything is written.
        QVERIFY(!QFile::exists(out));
    }

    // The first redate reads the photos' capture times into the project;
    // with a time for every photo the samples take them.
    void redateOnAFolder()
    {
        const QString folder = m_dir.filePath("timed");
        QVERIFY(photos::make(folder, "t%d.jpg", 3));
        const QStringList taken{"2024:05:01 10:00:00", "2024:05:01 10:10:00", "2024:05:01 13:00:00"};
        // With OffsetTimeOriginal +00:00 the capture times are UTC, so they do not shift with the
        // test's time zone.
        for (int i = 0; i < 3; ++i)
            QVERIFY(photos::setExif(
                QDir(folder).filePath(QStringLiteral("t%1.jpg").arg(i + 1)),
                {{"Exif.Photo.DateTimeOriginal", taken.at(i)}, {"Exif.Photo.OffsetTimeOriginal", "+00:00"}}));
        const QString project = m_dir.filePath("p.db");
        {
            ProjectDBHelper *db = ProjectDBHelper::instance();
            QVERIFY(!db->open(project, true));
            QVERIFY(!db->createTables());
            QVERIFY(!db->setSetting("videoPath", folder));
            QSqlQuery q;
            QVERIFY(q.exec("insert into plants (id, name, xorigin, yorigin) values (1, 'P', 0, 0)"));
            // Three samples of one plant on frames 0, 1 and 2, all dated 0, so any other date
            // found afterwards was written by redate.
            QVERIFY(q.exec("insert into samples (id, x, y, frame, date, plantid) values "
                           "(1, 0, 0, 0, 0, 1), (2, 30, 40, 1, 0, 1), (3, 30, 40, 2, 0, 1)"));
            QVERIFY(q.exec("insert into cycles (plantid, frame) values (1, 0), (1, 1)"));
            // finish() releases the query's results before the connection is closed.
            q.finish();
            db->close();
        }
        const Run r = cli({"redate", project});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY2(r.out.contains("stored the capture times of 3 of 3 photos"), r.out.constData());
        QVERIFY(r.out.contains("re-dated 3 samples by capture times"));
        // 10:00 UTC in epoch seconds; the samples must get it, then +600 for 10:10 and +10800 for
        // 13:00.
        const qint64 ten = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
        {
            ProjectDBHelper *db = ProjectDBHelper::instance();
            QVERIFY(!db->open(project, false));
            QSqlQuery q("select date from samples order by id");
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), ten);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), ten + 600);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), ten + 3 * 3600);
            q.finish();
            db->close();
        }
        // The cycles' periods follow the true times across the camera's
        // pause: 10 minutes, then 170.
        const QString periods = m_dir.filePath("periods.csv");
        const Run exported = cli(
            {"export-cycles", project, "--plant", "1", "--columns", "period", "--no-headers", "-o", periods});
        QVERIFY2(exported.exitCode == 0, exported.err.constData());
        QFile out(periods);
        QVERIFY(out.open(QIODevice::ReadOnly));
        // 10 minutes is the 600 s between the first two capture times; 170 minutes is the 10200 s
        // between the second and the third.
        QCOMPARE(out.readAll(), QByteArray("10\n170\n"));

        // The stored times stay; a photo gone from the folder is named.
        QVERIFY(QFile::remove(QDir(folder).filePath("t2.jpg")));
        // The second run has t2.jpg missing, so t3.jpg moves from frame 2 to frame 1, and the run
        // must report both changes.
        const Run again = cli({"redate", project});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.out.contains("t2.jpg removed (was frame 1)"), again.out.constData());
        QVERIFY(again.out.contains("frame 2 is now 1"));
        QVERIFY(again.out.contains("re-dated 0 samples by capture times"));
    }
};

QTEST_GUILESS_MAIN(TestCliImages)
#include "tst_cliimages.moc"
