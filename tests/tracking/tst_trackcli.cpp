/*
 * Runs the track command of helvora-cli as a child process on synthetic clips and checks its CSV
 * output, the single line it prints, its exit codes and the samples it writes into SQLite project
 * files. initTestCase must run first: it renders moving.mkv, leaving.mkv and a rotation-tagged
 * phone.mp4 into the temporary folder, and keeps their true tip positions for every later test to
 * compare against. project() and photoFolder() build inputs in that same folder. Each test that
 * reads a project opens it through a connection named "check" and removes that connection before
 * it ends.
 */
#include "tipscene.h"

#include "clirun.h"
#include "ffmpegrun.h"
#include "photofolder.h"
#include "projectfixture.h"
#include "videoclips.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

// helvora-cli track, run as a separate process: the CSV it writes, the line
// it prints and its exit codes.
class TestTrackCli : public QObject
{
    Q_OBJECT

private:
    // Holds every clip, project, photo folder and CSV for the whole run. Names such as out.csv,
    // p.db and check are reused from one data row to the next.
    QTemporaryDir m_dir;
    std::vector<tipscene::Truth> m_moving; // truth of moving.mkv
    // Truth of leaving.mkv, whose tip the tests expect to leave the picture before the last frame.
    std::vector<tipscene::Truth> m_leaving;

    using Run = CliRun;

    // Prepends the subcommand, so callers pass only the track command's own arguments.
    static Run cli(const QStringList &args) { return runCli(QStringList{"track"} + args); }

    // Where the tip of `truth` is on frame f of a 320x240 clip, as stored
    // or turned a quarter clockwise as players show a phone video: (x, y)
    // goes to (239 - y, x).
    static cv::Point2d tipOf(const std::vector<tipscene::Truth> &truth, int f, bool turned = false)
    {
        // No bounds check: f must be a frame the truth covers, 0 to 39 for these clips. Example of
        // the turn: a tip at (100, 50) becomes (189, 100).
        const cv::Point2d p = truth[size_t(f)].tip;
        return turned ? cv::Point2d(239 - p.y, p.x) : p;
    }

    // A project in the layout of files made before tracking (no tracked
    // column), on `video`, with plant 1 "Left" (origin 40,30) and its
    // samples on `frames` at the true tip; with the time stamps of dateOf()
    // unless `timeStamps` is false; recording `orientation` unless it is
    // null (as projects made before did not), the tip on the turned picture
    // when `turned`.
    QString project(const QString &name, const QString &video, const std::vector<tipscene::Truth> &truth,
                    const QList<int> &frames, bool timeStamps = true, const QString &orientation = QString(),
                    bool turned = false)
    {
        // The turned picture is 240 wide and 320 high, so the bottom edge moves.
        const int height = turned ? 320 : 240;
        QList<projectfixture::Sample> samples;
        for (int f : frames) {
            const cv::Point2d tip = tipOf(truth, f, turned);
            // Converts a tracker pixel (y down, pixel centres on .5) to view coordinates: y up
            // from the bottom edge, relative to the origin 40,30. Example: tip (100, 50) unturned
            // gives x = 100.5 - 40 = 60.5 and y = 240 - 50 - 0.5 - 30 = 159.5.
            samples.append({1, f, tip.x + 0.5 - 40, height - tip.y - 0.5 - 30, dateOf(f)});
        }
        QList<QPair<QString, QString>> settings{{"populated", "true"}};
        // These two settings match dateOf(): the first frame at 12:00:00, then two minutes (120 s)
        // per frame.
        if (timeStamps)
            settings += {{"begints", "2024-05-01 12:00:00"}, {"stepts", "00:02:00"}};
        settings.append({"videoPath", video});
        // A null string omits the row entirely, as older projects had none. A non-null value, even
        // an empty one, would be written.
        if (!orientation.isNull())
            settings.append({"orientation", orientation});
        const QString path = m_dir.filePath(name);
        if (!projectfixture::writeRawProject(path, projectfixture::Layout::BeforeTracking,
                                             {{1, QStringLiteral("Left"), 40, 30}}, samples, settings))
            return QString();
        return path;
    }

    // Parsed without a zone, so the base is local time. Example: frame 7 is the base plus 840 s.
    static qint64 dateOf(int frame)
    {
        return QDateTime::fromString(QStringLiteral("2024-05-01 12:00:00"),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toSecsSinceEpoch() +
               120 * frame;
    }

    // What the photos of a folder say of when they were taken.
    enum class Taken {
        Never,   // no capture time
        Every,   // photo n at 2024-05-01 10:n-1:00 UTC
        LastFar, // the same, but the last at 9999-12-31 23:59:59 -12:00, past
                 // what a project holds
    };

    // The frames of moving.mkv as photos f01.jpg ... f40.jpg in `name`,
    // taken as `taken` says.
    QString photoFolder(const QString &name, Taken taken)
    {
        const QString folder = m_dir.filePath(name);
        // Each folder is made once per run and then reused, so callers give each Taken value its
        // own folder name.
        if (QDir(folder).exists())
            return folder;
        QString error;
        // ffmpeg writes one JPEG per frame at its best quality setting, numbered from f01.jpg.
        // Photo n therefore holds frame n - 1.
        if (!QDir().mkpath(folder) || !ffmpegrun::run({"-i", m_dir.filePath("moving.mkv"), "-q:v", "1",
                                                       QDir(folder).filePath("f%02d.jpg")},
                                                      &error)) {
            qWarning() << error;
            return {};
        }
        // Assumes one photo per truth entry, 40 for moving.mkv.
        const int photos = int(m_moving.size());
        // The loop condition skips tagging entirely for Taken::Never.
        for (int n = 1; taken != Taken::Never && n <= photos; ++n) {
            const bool far = taken == Taken::LastFar && n == photos;
            // Photo n is dated minute n - 1, so frame f is dated 10:f:00 UTC. Example: f11.jpg
            // holds frame 10, taken at 10:10:00.
            if (!photos::setExif(
                    QDir(folder).filePath(QStringLiteral("f%1.jpg").arg(n, 2, 10, QLatin1Char('0'))),
                    {{"Exif.Photo.DateTimeOriginal",
                      far ? QStringLiteral("9999:12:31 23:59:59")
                          : QStringLiteral("2024:05:01 10:%1:00").arg(n - 1, 2, 10, QLatin1Char('0'))},
                     {"Exif.Photo.OffsetTimeOriginal", far ? "-12:00" : "+00:00"}}))
                return {};
        }
        return folder;
    }

    // Formats a point as the X,Y text that --at takes, with three decimals. Example: (160, 110)
    // gives "160.000,110.000".
    static QString at(const cv::Point2d &p)
    {
        return QStringLiteral("%1,%2").arg(p.x, 0, 'f', 3).arg(p.y, 0, 'f', 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole case unless HELVORA_CLI is set in the environment.
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        QVERIFY(m_dir.isValid());
        tipscene::Scene s;
        // Forty frames; the numbers of frames and rows that the tests expect depend on this.
        s.frames = 40;
        s.period = 60;
        QString error;
        QVERIFY2(tipscene::make(s, m_dir.filePath("moving.mkv"), &error), qPrintable(error));
        m_moving = tipscene::truth(s);
        // The same as a phone stores what it films upright: lying, tagged to
        // be turned a quarter clockwise.
        QVERIFY2(tipscene::make(s, m_dir.filePath("lying.mp4"), &error), qPrintable(error));
        QVERIFY2(clips::tagRotation(m_dir.filePath("lying.mp4"), m_dir.filePath("phone.mp4"), 90, &error),
                 qPrintable(error));
        QCOMPARE(clips::displayTurn(m_dir.filePath("phone.mp4")), 90);
        // Only these fields change for leaving.mkv; frames and period stay as set above.
        s.cx = 250;
        s.ax = 4;
        s.ay = 3;
        s.vx = 3;
        QVERIFY2(tipscene::make(s, m_dir.filePath("leaving.mkv"), &error), qPrintable(error));
        m_leaving = tipscene::truth(s);
    }

    void writesCsv_data()
    {
        QTest::addColumn<bool>("leaving");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: not given
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // From 5 to the last frame, 39, at step 1: (39 - 5) / 1 + 1 = 35 rows.
        QTest::newRow("to the last frame") << false << 5 << -1 << 1 << 0 << "reached frame 39";
        // Frames 2, 5, ..., 20: (20 - 2) / 3 + 1 = 7 rows.
        QTest::newRow("every third frame up to 20") << false << 2 << 20 << 3 << 0 << "reached frame 20";
        // Exit code 3 marks a run that stopped because the tip left the picture, yet still wrote
        // its rows.
        QTest::newRow("tip leaves the picture") << true << 0 << -1 << 1 << 3 << "the tip left the picture";
    }

    void writesCsv()
    {
        QFETCH(bool, leaving);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, step);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        const std::vector<tipscene::Truth> &truth = leaving ? m_leaving : m_moving;
        const QString out = m_dir.filePath("out.csv");
        // Removes the previous row's file so a stale CSV cannot pass the checks below.
        QFile::remove(out);
        QStringList args{m_dir.filePath(leaving ? "leaving.mkv" : "moving.mkv"),
                         "--at",
                         at(truth[size_t(from)].tip),
                         "--from",
                         QString::number(from),
                         "--step",
                         QString::number(step),
                         "-o",
                         out};
        if (to >= 0)
            args << "--to" << QString::number(to);
        const Run r = cli(args);
        QCOMPARE(r.exitCode, exitCode);
        // Stderr stays empty even on exit 3, because the stop is reported on stdout.
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(r.out.count('\n'), 1);
        QVERIFY2(QString::fromUtf8(r.out).contains(said), r.out.constData());

        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Splitting on the line feed gives the header, the data rows and one empty piece after the
        // final feed, hence the minus two.
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("frame,x,y,confidence"));
        QVERIFY(lines.last().isEmpty()); // ends with a line feed
        const int rows = int(lines.size()) - 2;
        if (exitCode == 0)
            QCOMPARE(rows, ((to < 0 ? int(truth.size()) - 1 : to) - from) / step + 1);
        else
            QVERIFY(rows >= 2);
        const QRegularExpression row(
            QStringLiteral("^(\\d+),(-?\\d+\\.\\d{3}),(-?\\d+\\.\\d{3}),([01]\\.\\d{3})$"));
        for (int i = 0; i < rows; ++i) {
            const QRegularExpressionMatch m = row.match(QString::fromLatin1(lines[i + 1]));
            QVERIFY2(m.hasMatch(), lines[i + 1].constData());
            const int frame = m.captured(1).toInt();
            QCOMPARE(frame, from + i * step);
            const cv::Point2d p(m.captured(2).toDouble(), m.captured(3).toDouble());
            QVERIFY2(cv::norm(p - truth[size_t(frame)].tip) <= 1.5, lines[i + 1].constData());
            // The first row is the given start position, so its confidence must be exactly 1.000.
            if (i == 0)
                QCOMPARE(m.captured(4), QStringLiteral("1.000"));
        }
        if (exitCode == 3) {
            // The line names the frame after the last row.
            const int last = QString::fromLatin1(lines[rows]).section(',', 0, 0).toInt();
            QVERIFY2(
                QString::fromUtf8(r.out).startsWith(QStringLiteral("stopped at frame %1:").arg(last + step)),
                r.out.constData());
        }
    }

    // track PROJECT --plant P: from the plant's sample, stored as tracked
    // samples (y upwards from the bottom edge, relative to the origin) dated
    // by the time stamps; a file of the older layout gains the column.
    void tracksAPlantOfAProject_data()
    {
        QTest::addColumn<bool>("leaving");
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("first"); // tracked samples expected from here
        QTest::addColumn<int>("last");  // ... to here, every frame
        // With no --from, tracking starts at the plant's last sample, frame 6, and runs to frame
        // 39: tracked frames 7 to 39.
        QTest::newRow("from the last sample to the end")
            << false << QList<int>{0, 6} << QStringList{} << 0 << "reached frame 39" << 7 << 39;
        // Starting from the sample on frame 0, tracking stops before the next sample on frame 6:
        // tracked frames 1 to 5.
        QTest::newRow("from a given sample up to the next one")
            << false << QList<int>{0, 6} << QStringList{"--from", "0"} << 0 << "reached frame 5" << 1 << 5;
        // From the only sample, frame 2, up to 12: 10 tracked frames, 3 to 12.
        QTest::newRow("up to a given frame")
            << false << QList<int>{2} << QStringList{"--to", "12"} << 0 << "reached frame 12" << 3 << 12;
        // The number of tracked frames is unknown, so last is -1. The stop is checked through the
        // printed line instead.
        QTest::newRow("tip leaves the picture")
            << true << QList<int>{0} << QStringList{} << 3 << "the tip left the picture" << 1 << -1;
        // A refused run; first of 0 means the file must not gain the tracked column.
        QTest::newRow("no sample on that frame")
            << false << QList<int>{0} << QStringList{"--from", "7"} << 1 << "no sample on frame 7" << 0 << -1;
        // Because --plant is already given here, "Left" is not appended below.
        QTest::newRow("no such plant")
            << false << QList<int>{0} << QStringList{"--plant", "Right"} << 1 << "Right" << 0 << -1;
    }

    void tracksAPlantOfAProject()
    {
        QFETCH(bool, leaving);
        QFETCH(QList<int>, samples);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(int, first);
        QFETCH(int, last);
        const std::vector<tipscene::Truth> &truth = leaving ? m_leaving : m_moving;
        const QString path = project(QStringLiteral("p.db"),
                                     m_dir.filePath(leaving ? "leaving.mkv" : "moving.mkv"), truth, samples);
        QVERIFY(!path.isEmpty());
        if (!args.contains(QStringLiteral("--plant")))
            args << "--plant"
                 << "Left";
        const Run r = cli(QStringList{path} + args);
        QCOMPARE(r.exitCode, exitCode);
        // Refusals (exit 1) are reported on stderr; every other outcome is reported on stdout.
        QVERIFY2(QString::fromUtf8(exitCode == 1 ? r.err : r.out).contains(said),
                 (r.out + r.err).constData());

        // A named connection keeps this check apart from any default connection. It is removed at
        // the end of the test.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            // The tracked column is absent from the layout the fixture writes, so this query
            // succeeds only if the command upgraded the file.
            const bool upgraded =
                q.exec(QStringLiteral("select frame, x, y, date, tracked from samples order by frame"));
            // A refused run must leave the file in its old layout.
            QCOMPARE(upgraded, exitCode != 1 || first > 0);
            int tracked = 0;
            int lastTracked = -1;
            while (upgraded && q.next()) {
                const int frame = q.value(0).toInt();
                // Untracked rows can only be the fixture's own samples.
                if (!q.value(4).toBool()) {
                    QVERIFY(samples.contains(frame));
                    continue;
                }
                ++tracked;
                lastTracked = frame;
                QVERIFY2(frame >= first, qPrintable(QString::number(frame)));
                // The inverse of project()'s conversion: tracker x = x + 40 - 0.5 and tracker y =
                // 240 - (y + 30) - 0.5.
                const cv::Point2d tip(q.value(1).toDouble() + 40 - 0.5,
                                      240 - (q.value(2).toDouble() + 30) - 0.5);
                QVERIFY2(cv::norm(tip - truth[size_t(frame)].tip) <= 1.5, qPrintable(QString::number(frame)));
                // Each tracked sample must be dated begints + frame * stepts, the same value
                // dateOf() gives.
                QCOMPARE(q.value(3).toLongLong(), dateOf(frame));
            }
            if (last >= 0) {
                // Every frame from first to last is tracked, with no gaps and none beyond.
                QCOMPARE(tracked, last - first + 1);
                QCOMPARE(lastTracked, last);
            } else if (exitCode == 3) {
                QVERIFY(tracked >= 2);
                // At step 1, the frame named in the stop message is the one after the last tracked
                // frame.
                QVERIFY2(QString::fromUtf8(r.out).startsWith(
                             QStringLiteral("stopped at frame %1:").arg(lastTracked + 1)),
                         r.out.constData());
            }
        }
        // The query's block has ended and the handle is dropped here, so removeDatabase finds the
        // connection no longer in use.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // On a folder of photos seen for the first time the command stores
    // their names and capture times and tracks, or it is refused having
    // written nothing.
    void tracksAPlantOnPhotos_data()
    {
        QTest::addColumn<int>("taken");       // a Taken
        QTest::addColumn<bool>("timeStamps"); // the project has "begints" and "stepts"
        QTest::addColumn<QString>("plant");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("byCaptureTimes"); // the samples stored are dated by them
        // Without capture times or time stamps the photos have no dates, so the command refuses
        // and names begints.
        QTest::newRow("photos without capture times and no time stamps: refused, nothing stored")
            << int(Taken::Never) << false << "Left" << 1 << "begints" << false;
        QTest::newRow("a plant the project does not have: refused, nothing stored")
            << int(Taken::Every) << true << "Right" << 1 << "Right" << false;
        QTest::newRow("photos without capture times: stored, dated by the time stamps")
            << int(Taken::Never) << true << "Left" << 0 << "reached frame 10" << false;
        QTest::newRow("photos with capture times: stored, dated by them")
            << int(Taken::Every) << false << "Left" << 0 << "reached frame 10" << true;
        // One photo's time past what a project holds is enough to date every photo by the time
        // stamps instead.
        QTest::newRow("the last photo taken past the year 9999: stored, dated by the time stamps")
            << int(Taken::LastFar) << true << "Left" << 0 << "reached frame 10" << false;
        QTest::newRow("the last photo taken past the year 9999 and no time stamps: refused, nothing stored")
            << int(Taken::LastFar) << false << "Left" << 1 << "begints" << false;
    }

    void tracksAPlantOnPhotos()
    {
        QFETCH(int, taken);
        QFETCH(bool, timeStamps);
        QFETCH(QString, plant);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, byCaptureTimes);
        // The folder name carries the Taken value, matching photoFolder()'s reuse of existing
        // folders.
        const QString folder = photoFolder(QStringLiteral("taken%1").arg(taken), Taken(taken));
        QVERIFY(!folder.isEmpty());
        const QString path = project(QStringLiteral("photos.db"), folder, m_moving, {0}, timeStamps);
        QVERIFY(!path.isEmpty());
        // From the fixture's sample on frame 0 up to frame 10: tracked frames 1 to 10.
        const Run r = cli({path, "--plant", plant, "--to", "10"});
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(exitCode == 1 ? r.err : r.out).contains(said),
                 (r.out + r.err).constData());

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            // On a refusal the frametimes table may not exist; a failed query counts as zero rows.
            const int photos = q.exec(QStringLiteral("select count(*) from frametimes")) && q.next()
                                   ? q.value(0).toInt()
                                   : 0;
            // On success there is one frametimes row per photo, 40 in all.
            QCOMPARE(photos, exitCode == 0 ? int(m_moving.size()) : 0);
            QVERIFY(q.exec(QStringLiteral("select count(*) from samples")) && q.next());
            // One fixture sample plus ten tracked gives 11; a refusal leaves only the fixture's
            // one sample.
            QCOMPARE(q.value(0).toInt(), exitCode == 0 ? 11 : 1);
            if (exitCode == 0) {
                QVERIFY(q.exec(
                    QStringLiteral("select frame, date from samples where tracked = 1 order by frame")));
                int frame = 0;
                while (q.next()) {
                    // Tracked frames run without gaps from 1.
                    QCOMPARE(q.value(0).toInt(), ++frame);
                    const qint64 expected =
                        byCaptureTimes
                            ? QDateTime(QDate(2024, 5, 1), QTime(10, frame, 0), Qt::UTC).toSecsSinceEpoch()
                            : dateOf(frame);
                    QCOMPARE(q.value(1).toLongLong(), expected);
                }
                QCOMPARE(frame, 10);
            }
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        // What the command stored, every command reads.
        const CliRun plants = runCli({"plants", path});
        QVERIFY2(plants.exitCode == 0, plants.err.constData());
    }

    // A run whose frames would be dated past the year 9999 is refused before
    // it stores anything.
    void datesPastTheYear9999AreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("one plant") << QStringList{"--plant", "Left", "--to", "20"};
        QTest::newRow("every plant") << QStringList{"--all", "--to", "20"};
    }

    void datesPastTheYear9999AreRefused()
    {
        QFETCH(QStringList, args);
        // A sample on frame 0 only, so tracking would start at frame 1.
        const QString path = project(QStringLiteral("far.db"), m_dir.filePath("moving.mkv"), m_moving, {0});
        QVERIFY(!path.isEmpty());
        // The first frame an hour before the end of the year 9999, ten minutes a frame.
        QVERIFY(projectfixture::execOn(
            path, {QStringLiteral("update settings set val='9999-12-31 23:00:00' where name='begints'"),
                   QStringLiteral("update settings set val='00:10:00' where name='stepts'")}));
        // Comparing hashes proves the file is byte-identical afterwards, so not even the tracked
        // column was added.
        const QByteArray before = projectfixture::fileHash(path);
        const Run r = cli(QStringList{path} + args);
        QCOMPARE(r.exitCode, 1);
        // The refusal is exactly one line on stderr.
        QVERIFY2(r.err.contains("has no date the project can hold") && r.err.count('\n') == 1,
                 r.err.constData());
        QCOMPARE(projectfixture::fileHash(path), before);
        const CliRun plants = runCli({"plants", path});
        QCOMPARE(plants.exitCode, 0);
        // Tab-separated with a header: plant 1 "Left" still has its one sample and no cycles.
        QCOMPARE(plants.out, QByteArray("id\tname\tsamples\tcycles\n1\tLeft\t1\t0\n"));
    }

    // On a video players turn a quarter clockwise: track VIDEO takes and
    // gives positions on the picture as players show it (as frame writes
    // it); track PROJECT stores them on the picture the project measures:
    // turned in a new project, as stored in one made before.
    void tracksOnThePictureTheProjectMeasures_data()
    {
        // The data row passes a null QString, which reaches project() as is, so no orientation row
        // is written.
        QTest::addColumn<QString>("input"); // "video", or the project's orientation (empty: none)
        QTest::addColumn<bool>("turned");
        QTest::newRow("the video itself: as players show it") << "video" << true;
        QTest::newRow("a new project: as players show it") << "shown" << true;
        QTest::newRow("a project made before the setting: as stored") << QString() << false;
    }

    void tracksOnThePictureTheProjectMeasures()
    {
        QFETCH(QString, input);
        QFETCH(bool, turned);
        const QString video = m_dir.filePath("phone.mp4");
        // Turned pictures are 320 high, so the y conversion below depends on the orientation.
        const int height = turned ? 320 : 240;
        if (input == QLatin1String("video")) {
            const QString out = m_dir.filePath("turned.csv");
            // Both the start position and the CSV use the picture as players show it.
            const Run r =
                cli({video, "--at", at(tipOf(m_moving, 2, true)), "--from", "2", "--to", "20", "-o", out});
            QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
            QFile f(out);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QList<QByteArray> lines = f.readAll().split('\n');
            // Header, frames 2 to 20 (19 rows) and the empty piece after the final line feed.
            QCOMPARE(lines.size(), 2 + 19);
            for (int i = 1; i < lines.size() - 1; ++i) {
                const QList<QByteArray> cells = lines[i].split(',');
                const int frame = cells[0].toInt();
                const cv::Point2d p(cells[1].toDouble(), cells[2].toDouble());
                QVERIFY2(cv::norm(p - tipOf(m_moving, frame, true)) <= 1.5, lines[i].constData());
            }
            return;
        }
        const QString path = project(QStringLiteral("turned.db"), video, m_moving, {2}, true,
                                     input.isEmpty() ? QString() : input, turned);
        QVERIFY(!path.isEmpty());
        const Run r = cli({path, "--plant", "Left", "--to", "20"});
        QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
        int tracked = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.exec(QStringLiteral("select frame, x, y from samples where tracked = 1 order by frame")));
            while (q.next()) {
                const int frame = q.value(0).toInt();
                const cv::Point2d tip(q.value(1).toDouble() + 40 - 0.5,
                                      height - (q.value(2).toDouble() + 30) - 0.5);
                QVERIFY2(cv::norm(tip - tipOf(m_moving, frame, turned)) <= 1.5,
                         qPrintable(QStringLiteral("frame %1 at %2,%3").arg(frame).arg(tip.x).arg(tip.y)));
                ++tracked;
            }
        }
        // db and q have gone out of scope with the block above, so the connection can be removed.
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        // From the sample on frame 2 up to 20: frames 3 to 20, 18 tracked samples.
        QCOMPARE(tracked, 18);
    }

    // The demo's video is tracked as a user's recording is: from the demo's
    // first sample to its last sampled frame without a stop, on the demo's
    // own samples. Its tip is the end of a dark stem that bends as the tip
    // circles, lighter than the stem and darker than the sky.
    void followsTheDemo()
    {
        const QString folder = m_dir.filePath("demo");
        // The demo command writes demo.db and demo.avi into the folder.
        const Run made = runCli(QStringList{"demo", folder});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        std::vector<cv::Point2d> samples;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(QDir(folder).filePath("demo.db"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // Adding each plant's origin turns the stored samples into absolute view coordinates.
            QVERIFY(q.exec("select s.frame, s.x + p.xorigin, s.y + p.yorigin from samples s join plants p on "
                           "p.id = s.plantid order by s.frame"));
            while (q.next()) {
                // The demo must hold exactly one sample per frame, numbered from 0 with no gaps,
                // so samples[f] is frame f.
                QCOMPARE(q.value(0).toInt(), int(samples.size()));
                // The view's coordinates (y upwards from the bottom edge of
                // the 240 pixels high picture) as tracker pixels.
                samples.push_back({q.value(1).toDouble() - 0.5, 240 - q.value(2).toDouble() - 0.5});
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        QVERIFY(samples.size() > 100);
        const int last = int(samples.size()) - 1;
        const QString out = m_dir.filePath("demo.csv");
        // Starts at the position of the first sample and runs through the last sampled frame.
        const Run r = cli({QDir(folder).filePath("demo.avi"), "--at", at(samples.front()), "--from", "0",
                           "--to", QString::number(last), "-o", out});
        QVERIFY2(r.exitCode == 0, r.out.constData());
        QVERIFY2(r.outText().contains(QStringLiteral("reached frame %1").arg(last)), r.out.constData());
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // One row per frame, 0 to last.
        QCOMPARE(int(lines.size()) - 2, last + 1);
        std::vector<double> errors;
        for (int i = 1; i <= last + 1; ++i) {
            const QList<QByteArray> cells = lines[i].split(',');
            QCOMPARE(cells.size(), 4);
            const int frame = cells[0].toInt();
            QCOMPARE(frame, i - 1);
            errors.push_back(
                cv::norm(cv::Point2d(cells[1].toDouble(), cells[2].toDouble()) - samples[size_t(frame)]));
        }
        // Partitions the errors so the middle index holds the median (the upper one for an even
        // count). A few frames far from the samples cannot fail the test, but most must be within
        // 1.5 pixels.
        std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
        QVERIFY2(errors[errors.size() / 2] <= 1.5, qPrintable(QString::number(errors[errors.size() / 2])));
    }

    void refuses_data()
    {
        // The final entries OUT=VIDEO and VIDEO=name are markers that refuses() strips and applies
        // before the run.
        QTest::addColumn<QStringList>("args"); // VIDEO and OUT are filled in
        QTest::addColumn<QString>("culprit");
        QTest::newRow("no position") << QStringList{"--from", "0"} << "--at";
        QTest::newRow("position not X,Y") << QStringList{"--at", "12;30", "--from", "0"} << "12;30";
        // Frames run from 0 to 39, so 40 is past the end.
        QTest::newRow("first frame out of range") << QStringList{"--at", "160,110", "--from", "40"} << "40";
        QTest::newRow("last frame before the first")
            << QStringList{"--at", "160,110", "--from", "5", "--to", "3"} << "3";
        QTest::newRow("step of 0") << QStringList{"--at", "160,110", "--from", "0", "--step", "0"}
                                   << "--step";
        // The position lies too near the picture's left edge; the message must say "edge".
        QTest::newRow("position at the edge") << QStringList{"--at", "1,110", "--from", "0"} << "edge";
        QTest::newRow("output is the video")
            << QStringList{"--at", "160,110", "--from", "0", "OUT=VIDEO"} << "moving.mkv";
        QTest::newRow("no such video")
            << QStringList{"--at", "160,110", "--from", "0", "VIDEO=missing.mkv"} << "missing.mkv";
    }

    void refuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, culprit);
        QString video = m_dir.filePath("moving.mkv");
        QString out = m_dir.filePath("refused.csv");
        // Sending the output to the video must be refused without touching the video.
        if (args.last() == "OUT=VIDEO") {
            args.removeLast();
            out = video;
        } else if (args.last().startsWith("VIDEO=")) {
            video = m_dir.filePath(args.takeLast().mid(6));
        }
        // Records the size beforehand so an overwritten video can be detected; a missing file
        // gives 0.
        const qint64 videoSize = QFileInfo(video).size();
        const Run r = cli(QStringList{video} + args + QStringList{"-o", out});
        QCOMPARE(r.exitCode, 1);
        // A refusal is exactly one line on stderr, prefixed with the program name.
        QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(culprit), r.err.constData());
        QVERIFY(r.out.isEmpty());
        // No output file may be created. If the output path is the video itself, its size must be
        // unchanged.
        if (out != video)
            QVERIFY(!QFile::exists(out));
        else
            QCOMPARE(QFileInfo(video).size(), videoSize);
    }
};

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestTrackCli)
#include "tst_trackcli.moc"
