// helvora-cli new, add-plant and summary over several projects, run as a
// separate program: projects made from a video and from folders of photos
// with and without capture times, positions checked against a picture that
// `frame` writes, and the summary's recording and group columns.
#include "cli/progress.h"
#include "clirun.h"
#include "ffmpegrun.h"
#include "photofolder.h"
#include "projectfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Returns an empty array when the file cannot be opened, so a CSV that was never written splits
// into no lines and fails the size checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The answers of one query on a project, one text per row, cells joined by '|'.
QStringList query(const QString &path, const QString &sql)
{
    // Stays empty when the database cannot be opened. A failed statement instead adds the single
    // row "error", so that case never matches an expected empty result.
    QStringList rows;
    {
        // The inner block destroys this handle before removeDatabase is called. Otherwise Qt warns
        // that the connection "check" is still in use. Because the name is fixed, only one query
        // may run at a time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QStringList cells;
                    // Every column of the row is turned to text in order. For example, the plants
                    // query yields "1|A|100.5|9.5", and a count yields a single cell such as "4".
                    for (int i = 0; i < q.record().count(); ++i)
                        cells.append(q.value(i).toString());
                    rows.append(cells.join(QLatin1Char('|')));
                }
            } else {
                rows.append(QStringLiteral("error"));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

// Reads one row of the settings table and gives back the first val. The placeholder "(none)" for a
// missing row differs from a stored empty value. So the expected begints of "" only matches when
// new wrote the row with an empty text.
QString setting(const QString &project, const QString &name)
{
    const QStringList rows =
        query(project, QStringLiteral("select val from settings where name='%1'").arg(name));
    return rows.isEmpty() ? QStringLiteral("(none)") : rows.first();
}

} // namespace

// All slots share one temporary folder. The sources made in initTestCase are reused by every test,
// and later tests read projects that earlier slots left there. progressLine uses tray-a.db and
// tray-b.db from summaryOfSeveral, so the slots must run in declaration order.
class TestProjectCli : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString video;     // 160x120, 12 frames, one white pixel at (37, 21)
    QString timed;     // 4 photos with capture times every 5 minutes
    QString untimed;   // 3 photos without
    QString halfTimed; // 3 photos, one without a capture time

    // Every file the tests make lives under the temporary folder. QTemporaryDir removes that
    // folder when the test object is destroyed.
    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    // Runs once before the first test. It builds the video and the three photo folders that the
    // data rows name as "dot.mkv", "timed", "untimed" and "halftimed".
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        video = path(QStringLiteral("dot.mkv"));
        // Lossless, so the marked pixel stays one pixel.
        QString error;
        // A black 160x120 picture at 5 frames/s, with a 1x1 white box at column 37, row 21, cut to
        // 12 frames. This gives the frames 0 to 11 that the refusal messages quote.
        QVERIFY2(
            ffmpegrun::run({"-f", "lavfi", "-i",
                            "color=c=black:size=160x120:rate=5,drawbox=x=37:y=21:w=1:h=1:color=white:t=fill",
                            "-frames:v", "12", "-c:v", "ffv1", video},
                           &error),
            qPrintable(error));
        timed = path(QStringLiteral("timed"));
        untimed = path(QStringLiteral("untimed"));
        halfTimed = path(QStringLiteral("halftimed"));
        QVERIFY(photos::make(timed, QStringLiteral("img%d.jpg"), 4, {}, QStringLiteral("80x60")));
        QVERIFY(photos::make(untimed, QStringLiteral("img%d.jpg"), 3, {}, QStringLiteral("80x60")));
        QVERIFY(photos::make(halfTimed, QStringLiteral("img%d.jpg"), 3, {}, QStringLiteral("80x60")));
        // Dates photo i at 10:00 plus 5·(i-1) minutes, zero-padded to two digits. That gives
        // 10:00, 10:05, 10:10 and 10:15 for img1 to img4.
        for (int i = 1; i <= 4; ++i)
            QVERIFY(photos::setExif(
                QDir(timed).filePath(QStringLiteral("img%1.jpg").arg(i)),
                {{QStringLiteral("Exif.Photo.DateTimeOriginal"),
                  QStringLiteral("2024:05:01 10:%1:00").arg((i - 1) * 5, 2, 10, QLatin1Char('0'))}}));
        // Only img1 and img2 get times (10:01 and 10:02). img3 has none, so the folder as a whole
        // counts as undated.
        for (int i = 1; i <= 2; ++i)
            QVERIFY(photos::setExif(QDir(halfTimed).filePath(QStringLiteral("img%1.jpg").arg(i)),
                                    {{QStringLiteral("Exif.Photo.DateTimeOriginal"),
                                      QStringLiteral("2024:05:01 10:0%1:00").arg(i)}}));
    }

    // What new makes, or why it refuses.
    void newProject_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("line");   // stdout, after "PROJECT: "; or the refusal on stderr
        QTest::addColumn<int>("frametimes"); // rows of frametimes, -1 for a refusal
        QTest::addColumn<QString>("begints");

        const QStringList dates = {"--start", "2024-05-01 10:00:00", "--step", "00:05:00"};
        // A video stores no frametimes rows (0). Its dates come from the stored begints and step
        // instead.
        QTest::newRow("video with dates")
            << "dot.mkv" << dates << "12 frames of %1, dated from 2024-05-01 10:00:00 every 00:05:00" << 0
            << "2024-05-01 10:00:00";
        QTest::newRow("video without dates")
            << "dot.mkv" << QStringList() << "the frames have no dates: give --start and --step" << -1 << "";
        QTest::newRow("video with --start only")
            << "dot.mkv" << QStringList{"--start", "2024-05-01 10:00:00"}
            << "the frames have no dates: give --start and --step" << -1 << "";
        QTest::newRow("photos with capture times")
            << "timed" << QStringList() << "4 frames of %1, dated by the photos' capture times" << 4 << "";
        // Given a single photo, new stores the photo's folder. newProject derives the expected
        // path with absolutePath for a .jpg source.
        QTest::newRow("a photo stands for its folder")
            << "timed/img3.jpg" << QStringList() << "4 frames of %1, dated by the photos' capture times" << 4
            << "";
        // Capture times win over --start/--step, yet begints is still stored from --start.
        QTest::newRow("photos with capture times and dates")
            << "timed" << dates << "4 frames of %1, dated by the photos' capture times" << 4
            << "2024-05-01 10:00:00";
        QTest::newRow("photos without capture times")
            << "untimed" << QStringList() << "the frames have no dates: give --start and --step" << -1 << "";
        QTest::newRow("photos without capture times, with dates")
            << "untimed" << dates << "3 frames of %1, dated from 2024-05-01 10:00:00 every 00:05:00" << 3
            << "2024-05-01 10:00:00";
        QTest::newRow("one photo without a capture time")
            << "halftimed" << QStringList() << "the frames have no dates: give --start and --step" << -1
            << "";
        QTest::newRow("a start that is no date")
            << "dot.mkv" << QStringList{"--start", "2024-13-01 10:00:00", "--step", "00:05:00"}
            << "--start is not a date and time YYYY-MM-DD HH:MM:SS: 2024-13-01 10:00:00" << -1 << "";
        QTest::newRow("a step of nothing")
            << "dot.mkv" << QStringList{"--start", "2024-05-01 10:00:00", "--step", "00:00:00"}
            << "--step must be longer than 00:00:00" << -1 << "";
        // notes.txt is written by newProject itself before each row runs.
        QTest::newRow("a source that is no video")
            << "notes.txt" << dates << "cannot be used as the video" << -1 << "";
    }

    void newProject()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, options);
        QFETCH(QString, line);
        QFETCH(int, frametimes);
        QFETCH(QString, begints);
        QFile notes(path(QStringLiteral("notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a video\n");
        notes.close();

        // Removing the project first lets every row start from nothing. The refusal branch can
        // then check that no file was created.
        const QString project = path(QStringLiteral("new.db"));
        QFile::remove(project);
        const CliRun r = runCli(QStringList{"new", project, path(source)} + options);
        QVERIFY(r.finished);
        // A refusal must exit with 1 and print exactly one line on stderr that contains the
        // expected text. It must leave no project and no side files behind.
        if (frametimes < 0) {
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.errText().contains(line), qPrintable(r.errText()));
            QCOMPARE(r.errText().count(QLatin1Char('\n')), 1);
            QVERIFY(!QFile::exists(project));
            // QDir::Hidden is needed because the working names begin with a dot. Without it, a
            // leftover ".helvora-…" file would go unseen.
            QCOMPARE(QDir(dir.path()).entryList({".helvora-*", "*.lock"}, QDir::Hidden | QDir::Files),
                     QStringList());
            return;
        }
        QCOMPARE(r.exitCode, 0);
        // The source as the project stores it: the folder, by its absolute path.
        const QFileInfo given(path(source));
        // The stored source is the parent folder for a photo and the source itself for a folder or
        // video. Both are absolute paths.
        const QString folder =
            source.endsWith(QLatin1String(".jpg")) ? given.absolutePath() : given.absoluteFilePath();
        // The whole stdout is the project path, ": ", the row's text with %1 filled by that
        // folder, and one newline.
        QCOMPARE(r.outText(), project + QStringLiteral(": ") + line.arg(folder) + QLatin1Char('\n'));
        QCOMPARE(setting(project, QStringLiteral("videoPath")), folder);
        QCOMPARE(setting(project, QStringLiteral("orientation")), QStringLiteral("shown"));
        QCOMPARE(setting(project, QStringLiteral("begints")), begints);
        QCOMPARE(query(project, QStringLiteral("select count(*) from frametimes")).value(0),
                 QString::number(frametimes));
        QVERIFY(!QFile::exists(project + QStringLiteral(".lock")));
        // What the window opens: helvora-cli reads it as File > Open project does.
        const CliRun check = runCli({"plants", project});
        QCOMPARE(check.exitCode, 0);
    }

    // An existing file is kept unless --replace, and then until the new
    // project is complete.
    void replace()
    {
        const QString project = path(QStringLiteral("replace.db"));
        const QStringList dates = {"--start", "2024-05-01 10:00:00", "--step", "00:05:00"};
        // A first project with plant A gives a known file whose hash later steps must keep.
        QCOMPARE(runCli(QStringList{"new", project, video} + dates).exitCode, 0);
        QCOMPARE(runCli({"add-plant", project, "A", "--origin", "10,10"}).exitCode, 0);
        const QByteArray before = projectfixture::fileHash(project);

        // Without --replace an existing file is refused, even though the new source (the timed
        // photos) would work.
        CliRun r = runCli(QStringList{"new", project, timed});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.errText(),
                 QStringLiteral("helvora-cli: %1 exists: give --replace to replace it\n").arg(project));
        QCOMPARE(projectfixture::fileHash(project), before);

        // The new one fails: the old file stays as it was.
        r = runCli(QStringList{"new", project, untimed, "--replace"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(projectfixture::fileHash(project), before);
        r = runCli(QStringList{"new", project, path(QStringLiteral("missing.mkv")), "--replace"} + dates);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(projectfixture::fileHash(project), before);

        // Open in another program: kept.
        {
            // Holds the same lock name the program uses. tryLock(0) fails at once instead of
            // waiting. The lock is released when the block ends and QLockFile is destroyed, which
            // is what lets the next run succeed.
            QLockFile lock(project + QStringLiteral(".lock"));
            QVERIFY(lock.tryLock(0));
            r = runCli(QStringList{"new", project, timed, "--replace"});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.errText().contains(QLatin1String("the project is open in another program")),
                     qPrintable(r.errText()));
            QCOMPARE(projectfixture::fileHash(project), before);
        }

        r = runCli(QStringList{"new", project, timed, "--replace"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(setting(project, QStringLiteral("videoPath")), QFileInfo(timed).absoluteFilePath());
        // The replaced project starts empty, so plant A from the old file is gone.
        QCOMPARE(query(project, QStringLiteral("select count(*) from plants")), QStringList{"0"});
        QCOMPARE(QDir(dir.path()).entryList({".helvora-*"}, QDir::Hidden | QDir::Files), QStringList());
    }

    // Positions are pixels of the picture as `frame` writes it: the plant's
    // origin and tip land where the marked pixel is.
    void positions()
    {
        const QString project = path(QStringLiteral("positions.db"));
        QCOMPARE(
            runCli({"new", project, video, "--start", "2024-05-01 10:00:00", "--step", "00:05:00"}).exitCode,
            0);
        const QString png = path(QStringLiteral("frame4.png"));
        QCOMPARE(runCli({"frame", project, "4", png}).exitCode, 0);
        const QImage picture(png);
        QCOMPARE(picture.size(), QSize(160, 120));
        // Keeps the last bright pixel in row-major order, or (-1,-1) if there is none. With one
        // white pixel that is its position, and the comparison fails if the frame lost or moved
        // it.
        QPoint bright(-1, -1);
        for (int row = 0; row < picture.height(); ++row)
            for (int col = 0; col < picture.width(); ++col)
                if (qGray(picture.pixel(col, row)) > 128)
                    bright = QPoint(col, row);
        QCOMPARE(bright, QPoint(37, 21));

        // The tip is the marked pixel (37,21) on frame 4, and the origin is elsewhere at
        // (100,110).
        const CliRun r = runCli({"add-plant", project, "A", "--origin", "100,110", "--tip",
                                 QStringLiteral("%1,%2").arg(bright.x()).arg(bright.y()), "--frame", "4"});
        QCOMPARE(r.exitCode, 0);
        // add-plant prints only the new plant's id.
        QCOMPARE(r.outText(), QStringLiteral("1\n"));
        // Stored as the window stores a click: the origin from the
        // picture's bottom-left corner, y upwards; the sample relative to it.
        QCOMPARE(query(project, QStringLiteral("select id, name, xorigin, yorigin from plants")),
                 QStringList{"1|A|100.5|9.5"});
        // 2024-05-01 10:20:00 in Europe/Warsaw (the tests' time zone).
        QCOMPARE(query(project, QStringLiteral("select plantid, frame, x, y, date, tracked from samples")),
                 QStringList{"1|4|-63|89|1714551600|0"});
        // The tracker starts where the tip is: back in pixels, the marked one.
        const QStringList tip =
            query(project, QStringLiteral("select x + xorigin - 0.5, 120 - (y + yorigin) - 0.5 "
                                          "from samples join plants on plants.id = plantid"));
        QCOMPARE(tip, QStringList{"37|21"});

        // A second plant, its origin only.
        const CliRun second = runCli({"add-plant", project, "B", "--origin", "0,0"});
        QCOMPARE(second.outText(), QStringLiteral("2\n"));
        QCOMPARE(query(project, QStringLiteral("select xorigin, yorigin from plants where id=2")),
                 QStringList{"0.5|119.5"});
        QCOMPARE(query(project, QStringLiteral("select count(*) from samples")), QStringList{"1"});
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        // The picture is 160x120, so column -1, row 120 and column 160 each fall just outside it.
        QTest::newRow("origin left of the picture")
            << QStringList{"C", "--origin", "-1,10"}
            << "the origin: column -1, row 10 lies outside the picture, which has columns 0 to 159 and rows "
               "0 to 119";
        QTest::newRow("origin below the picture") << QStringList{"C", "--origin", "10,120"}
                                                  << "the origin: column 10, row 120 lies outside the "
                                                     "picture, which has columns 0 to 159 and rows 0 to 119";
        QTest::newRow("tip right of the picture") << QStringList{"C", "--origin", "10,10", "--tip", "160,5"}
                                                  << "the tip: column 160, row 5 lies outside the picture, "
                                                     "which has columns 0 to 159 and rows 0 to 119";
        // Frame 12 is one past the last of the 12 frames.
        QTest::newRow("frame past the end")
            << QStringList{"C", "--origin", "10,10", "--tip", "5,5", "--frame", "12"}
            << "the tip: frame 12 is past the end: the video has frames 0 to 11";
        QTest::newRow("name taken") << QStringList{"A", "--origin", "10,10"}
                                    << "the name A is taken by plant 1";
        // A plant name equal to an existing id is refused because it would be ambiguous with that
        // id.
        QTest::newRow("name that is another plant's id")
            << QStringList{"1", "--origin", "10,10"} << "the name 1 is the id of plant 1 (A)";
        QTest::newRow("no origin") << QStringList{"C"} << "add-plant: --origin COL,ROW is required";
        QTest::newRow("frame without a tip")
            << QStringList{"C", "--origin", "10,10", "--frame", "2"}
            << "add-plant: --frame is the frame of --tip, which is not given";
        QTest::newRow("position that is no position")
            << QStringList{"C", "--origin", "10;10"} << "--origin is not a position COL,ROW: 10;10";
        QTest::newRow("negative frame")
            << QStringList{"C", "--origin", "10,10", "--tip", "5,5", "--frame", "-1"}
            << "--frame must not be negative: -1";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const QString project = path(QStringLiteral("refusals.db"));
        // The project is built on the first row only and then shared by every row. This only works
        // because each refusal stores nothing, which the counts at the end check.
        if (!QFile::exists(project)) {
            QCOMPARE(runCli({"new", project, video, "--start", "2024-05-01 10:00:00", "--step", "00:05:00"})
                         .exitCode,
                     0);
            QCOMPARE(runCli({"add-plant", project, "A", "--origin", "10,10", "--tip", "20,20"}).exitCode, 0);
        }
        const CliRun r = runCli(QStringList{"add-plant", project} + args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        // Option errors come without the project prefix and project errors with it, so either form
        // is accepted.
        QVERIFY2(r.errText() == QStringLiteral("helvora-cli: %1: %2\n").arg(project, error) ||
                     r.errText() == QStringLiteral("helvora-cli: %1\n").arg(error),
                 qPrintable(r.errText()));
        // Nothing of the refused plant is stored.
        QCOMPARE(query(project, QStringLiteral("select count(*) from plants")), QStringList{"1"});
        QCOMPARE(query(project, QStringLiteral("select count(*) from samples")), QStringList{"1"});
    }

    // A tip on a folder of photos is dated by its photo's capture time.
    void tipOnPhotos()
    {
        // The timed folder has 4 photos of 80x60 and needs no --start.
        const QString project = path(QStringLiteral("photos.db"));
        QCOMPARE(runCli({"new", project, timed}).exitCode, 0);
        const CliRun r =
            runCli({"add-plant", project, "P", "--origin", "40,50", "--tip", "40,10", "--frame", "3"});
        QCOMPARE(r.exitCode, 0);
        // 2024-05-01 10:15:00 in Europe/Warsaw.
        QCOMPARE(query(project, QStringLiteral("select frame, x, y, date from samples")),
                 QStringList{"3|0|40|1714551300"});
        const CliRun past =
            runCli({"add-plant", project, "Q", "--origin", "40,50", "--tip", "40,10", "--frame", "4"});
        // With 4 photos the frames are 0 to 3, so frame 4 is past the end.
        QCOMPARE(past.exitCode, 1);
        QVERIFY2(past.errText().contains(QLatin1String("frame 4 is past the end")),
                 qPrintable(past.errText()));
    }

    // summary over several projects: a first column recording, then the
    // columns of one project, then the group columns matched by name or id.
    void summaryOfSeveral()
    {
        using namespace projectfixture;
        const QString a = path(QStringLiteral("tray-a.db"));
        const QString b = path(QStringLiteral("tray-b.db"));
        QList<Sample> samples;
        // Plant 1 moves on a circle of radius 10, 0.5 rad per frame, with one sample every 300 s
        // over 40 frames.
        for (int i = 0; i < 40; ++i)
            samples.append({1, i, 10.0 * std::cos(i * 0.5), 10.0 * std::sin(i * 0.5), 1714557600 + 300 * i});
        QVERIFY(writeProject(a, {{1, "wt-1"}, {2, "wt-2"}}, samples, {{1, 0}, {1, 13}, {1, 25}}));
        QVERIFY(writeProject(b, {{1, "mut-1"}}, samples));
        ProjectDBHelper::instance()->close();

        const QString one = path(QStringLiteral("one.csv"));
        // The single-project output is the reference. Its header and its two plant lines must
        // reappear unchanged inside the output for several projects.
        QCOMPARE(runCli({"summary", a, "-o", one, "--sep", "comma"}).exitCode, 0);
        const QStringList oneLines =
            QString::fromLatin1(readAll(one)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(oneLines.size(), 3);
        QVERIFY(oneLines[0].startsWith(QLatin1String("plant,name,cycles,")));

        const QString groups = path(QStringLiteral("groups.csv"));
        QFile g(groups);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // The recording is the project file's base name. Plants match by name (wt-1) or by id (2),
        // and the quoted cell holds a comma. tray-c matches no project and adds no line.
        g.write("recording,plant,genotype,light\n"
                "tray-a,wt-1,Col-0,\"red,far-red\"\n"
                "tray-a,2,Col-0,dark\n"
                "tray-b,mut-1,pif4,dark\n"
                "tray-c,wt-1,none,none\n");
        g.close();
        const QString several = path(QStringLiteral("several.csv"));
        const CliRun r = runCli({"summary", a, b, "--groups", groups, "-o", several, "--sep", "comma"});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines =
            QString::fromLatin1(readAll(several)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One header, the two plants of tray-a and the one plant of tray-b; tray-c contributes
        // nothing.
        QCOMPARE(lines.size(), 4);
        // recording is put first. The group columns after recording and plant are appended.
        QCOMPARE(lines[0], QStringLiteral("recording,") + oneLines[0] + QStringLiteral(",genotype,light"));
        QCOMPARE(lines[1],
                 QStringLiteral("tray-a,") + oneLines[1] + QStringLiteral(",Col-0,\"red,far-red\""));
        QCOMPARE(lines[2], QStringLiteral("tray-a,") + oneLines[2] + QStringLiteral(",Col-0,dark"));
        // mut-1 has 0 cycles.
        QVERIFY2(lines[3].startsWith(QLatin1String("tray-b,1,mut-1,0,")), qPrintable(lines[3]));
        QVERIFY(lines[3].endsWith(QLatin1String(",pif4,dark")));

        // Without a match the group cells are empty; without --groups over
        // several projects there are none.
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A row for tray-b only. With a single project, --groups still adds the recording column,
        // and tray-a's group cell is left empty, hence the trailing comma.
        g.write("recording,plant,genotype\ntray-b,wt-1,x\n");
        g.close();
        QCOMPARE(runCli({"summary", a, "--groups", groups, "-o", several, "--sep", "comma"}).exitCode, 0);
        QCOMPARE(QString::fromLatin1(readAll(several)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(1),
                 QStringLiteral("tray-a,") + oneLines[1] + QStringLiteral(","));
        QCOMPARE(runCli({"summary", a, b, "-o", several, "--sep", "comma"}).exitCode, 0);
        QCOMPARE(QString::fromLatin1(readAll(several)).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0),
                 QStringLiteral("recording,") + oneLines[0]);

        // Refusals: a groups file of other columns, two projects of one name.
        QVERIFY(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The columns are in the wrong order, so the file is refused even though both names are
        // present.
        g.write("plant,recording\n");
        g.close();
        CliRun bad = runCli({"summary", a, "--groups", groups, "-o", several});
        QCOMPARE(bad.exitCode, 1);
        QCOMPARE(bad.errText(),
                 QStringLiteral("helvora-cli: %1: the first two columns must be recording and plant\n")
                     .arg(groups));
        QDir().mkpath(path(QStringLiteral("other")));
        // The same base name in another folder gives two projects the same recording name.
        QVERIFY(QFile::copy(a, path(QStringLiteral("other/tray-a.db"))));
        bad = runCli({"summary", a, path(QStringLiteral("other/tray-a.db")), "-o", several});
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.errText().contains(QLatin1String("are both recording tray-a")),
                 qPrintable(bad.errText()));
    }

    // On a terminal (HELVORA_PROGRESS=always stands for one) long commands
    // draw a progress line on standard error and clear it; in a log or a
    // pipe they print nothing extra.
    void progressLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("line");
        // Project files are those written by summaryOfSeveral. tray-a has two plants, hence "plant
        // 1 of 2".
        QTest::newRow("summary") << QStringList{"summary", "tray-a.db", "tray-b.db", "-o", "progress.csv"}
                                 << "summary: project 1 of 2";
        QTest::newRow("periods") << QStringList{"periods", "tray-a.db", "-o", "progress.csv"}
                                 << "periods: plant 1 of 2";
        QTest::newRow("track") << QStringList{"track",  "dot.mkv", "--at", "37,21",
                                              "--from", "0",       "-o",   "progress.csv"}
                               << "track: frame ";
    }

    void progressLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, line);
        QStringList paths;
        // Any argument with a dot is taken as a file in the temporary folder. "37,21" and "0" have
        // none and pass through unchanged.
        for (const QString &arg : args)
            paths.append(arg.contains(QLatin1Char('.')) ? path(arg) : arg);
        const CliRun quiet = runCli(paths);
        // Without the variable stderr stays empty. Exit code 3 is accepted next to 0, as the shown
        // run must only match the quiet one.
        QVERIFY2(quiet.exitCode == 0 || quiet.exitCode == 3, qPrintable(quiet.errText()));
        QCOMPARE(quiet.errText(), QString());
        const CliRun shown = runCli(paths, CliOptions::withVariable("HELVORA_PROGRESS", "always"));
        QCOMPARE(shown.exitCode, quiet.exitCode);
        // The progress line must not change stdout or the exit code.
        QCOMPARE(shown.out, quiet.out);
        QVERIFY2(shown.errText().startsWith(QLatin1String("\r") + line), qPrintable(shown.errText()));
        // Cleared at the end: the last thing on the terminal is an empty line.
        QVERIFY2(shown.errText().endsWith(QLatin1String("\r\033[K")), qPrintable(shown.errText()));
        // Each redraw returns with "\r" alone, so no progress text ever starts a new line.
        QVERIFY(!shown.errText().contains(QLatin1Char('\n')));
    }

    void progressText()
    {
        // The last argument is the elapsed seconds. The rate is 120/4.0 = 30.0 frames/s, and the
        // time left is (480-120)/30 = 12 s, shown as 0:12.
        QCOMPARE(cli::Progress::line("track", "frame", 120, 480, 4.0),
                 QStringLiteral("track: frame 120 of 480, 30.0 frames/s, 0:12 left"));
        // The rate is 3/1.5 = 2.00, and the time left is (4-3)/2 = 0.5 s, shown as 0:01, so it is
        // rounded up.
        QCOMPARE(cli::Progress::line("summary", "project", 3, 4, 1.5),
                 QStringLiteral("summary: project 3 of 4, 2.00 projects/s, 0:01 left"));
        // With a total of 0 there is no count, rate or time left, only the current frame.
        QCOMPARE(cli::Progress::line("calibrate", "frame", 0, 0, 0), QStringLiteral("calibrate: frame 0"));
        // The time left is (100000-10)/10 = 9999 s. Past an hour it is shown as 2:46:39.
        QCOMPARE(cli::Progress::line("track", "frame", 10, 100000, 1.0),
                 QStringLiteral("track: frame 10 of 100000, 10.0 frames/s, 2:46:39 left"));
    }
};

// Runs the tests with a QCoreApplication, which needs no display.
QTEST_GUILESS_MAIN(TestProjectCli)
#include "tst_projectcli.moc"
