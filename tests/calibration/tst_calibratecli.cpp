// helvora-cli calibrate: its lines, exit codes and refusals, the project
// left as it was by every refusal, and the corrected positions following
// the lens through correct, calibrate and --clear.

#include "boardscene.h"
#include "clirun.h"
#include "sqlcheck.h"
#include "store/projectdbhelper.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Hashes the whole file with SHA-256, or gives an empty array when it cannot be opened; comparing
// the hash taken before a run with one taken after shows that a refused command left the project
// byte for byte as it was.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Runs helvora-cli as a separate process through runCli and reads each project back through
// ProjectDBHelper. The photo folders are made once in initTestCase and shared by every test, while
// each test or data row builds its own project.
class TestCalibrateCli : public QObject
{
    Q_OBJECT

private:
    // Holds the photo folders and every project file; its paths are what "@DIR" stands for in the
    // data rows.
    QTemporaryDir dir;

    QString folder(const QString &name) const { return dir.filePath(name); }

    // A project on a folder of three photos of 640 x 480 (the camera's
    // "video") with one plant of three samples and one zoom change.
    QString makeProject(const QString &name)
    {
        // Every data row of calibrate reuses the name "calibrated", so the old file is removed
        // first; otherwise a calibration stored by an earlier row would still be in the project
        // and the counts checked after a run would be wrong.
        const QString path = dir.filePath(name + QStringLiteral(".db"));
        QFile::remove(path);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // These calls return a true value on failure (the tests use them as QVERIFY(!...)), so any
        // failure gives an empty path, which the callers check.
        if (db->open(path, true) || db->createTables() ||
            db->setSetting(QStringLiteral("videoPath"), folder("video")) ||
            db->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000")))
            return QString();
        // One plant, three samples on frames 0, 1 and 2 (two far to the sides, one near the
        // middle), and a zoom row starting at frame 0; enough for correct to write three corrected
        // positions.
        for (const char *sql :
             {"insert into plants (id, name, xorigin, yorigin) values (1, 'p', 320.5, 60.5)",
              "insert into samples (x, y, frame, date, plantid) values (-250, 380, 0, 0, 1), (0, 10, 1, 60, "
              "1), "
              "(250, 380, 2, 120, 1)",
              "insert into zooms (startframe, width, starth, endh) values (0, 200, 0, 0)"}) {
            QSqlQuery q;
            if (!q.exec(QLatin1String(sql)))
                return QString();
        }
        // Closed so that the CLI process opens the file on its own, and so that the hash the
        // caller takes next is of the closed file.
        db->close();
        return path;
    }

    // Takes the list by value and returns the copy with "@DB" set to the project path and "@DIR"
    // to the temporary folder; it also turns an expected error line into the exact text to
    // compare.
    QStringList replaced(QStringList args, const QString &project) const
    {
        for (QString &a : args) {
            a.replace(QStringLiteral("@DB"), project);
            a.replace(QStringLiteral("@DIR"), dir.path());
        }
        return args;
    }

    // The corrected positions of the project's samples, or nothing.
    QList<QVariant> corrected(const QString &path)
    {
        // Stays empty when the project does not open; otherwise holds xc and yc of each sample in
        // id order, so three samples give six values.
        QList<QVariant> values;
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, false))
            return values;
        QSqlQuery q(QStringLiteral("select xc, yc from samples order by id"));
        while (q.next())
            values << q.value(0) << q.value(1);
        // Ends the query before the connection is closed.
        q.finish();
        db->close();
        return values;
    }

    // Gives -1 when the project does not open and 0 when there is no calibration table at all, so
    // a project whose table was dropped and one whose table is empty both count 0.
    qint64 calibrationRows(const QString &path)
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, false))
            return -1;
        const qint64 tables =
            scalar(QStringLiteral("select count(*) from sqlite_master where name='calibration'"));
        const qint64 rows = tables > 0 ? scalar(QStringLiteral("select count(*) from calibration")) : 0;
        db->close();
        return rows;
    }

private Q_SLOTS:
    // Writes all photos once: "set" has 15 board photos, "few" two of them plus three board-less
    // shots, "video" the three board-less shots that every project uses as its video, "flat" four
    // nearly face-on boards, "small" boards at 320 x 240.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The default 640 x 480 matches the project's video, which calibrate compares the photos
        // against.
        const boardscene::Camera camera = boardscene::barrelCamera();
        const boardscene::Board board;
        const boardscene::Rays rays = boardscene::rays(camera);
        const std::vector<boardscene::Pose> poses = boardscene::poses(camera, board, 15);
        // The data rows expect "15 of 15 frames: 0-14", so fewer placeable poses would break every
        // successful row.
        QCOMPARE(int(poses.size()), 15);
        for (const char *name : {"set", "few", "video", "small", "flat"})
            QVERIFY(QDir().mkpath(folder(QLatin1String(name))));
        for (int i = 0; i < 15; ++i) {
            const cv::Mat picture =
                boardscene::render(camera, rays, board, &poses[std::size_t(i)], 2.0, i + 1);
            QVERIFY(boardscene::save(picture, folder("set") + QStringLiteral("/board%1.jpg").arg(i + 1)));
            // Only the first two board photos go to "few"; with its three board-less shots the
            // board is found in 2 of 5 frames, one short of the 3 needed.
            if (i < 2)
                QVERIFY(boardscene::save(picture, folder("few") + QStringLiteral("/a%1.jpg").arg(i + 1)));
        }
        for (int i = 0; i < 3; ++i) {
            // A null pose renders the background alone; seeds from 50 keep this noise apart from
            // the board photos'.
            const cv::Mat scene = boardscene::render(camera, rays, board, nullptr, 2.0, 50 + i);
            QVERIFY(boardscene::save(scene, folder("video") + QStringLiteral("/shot%1.jpg").arg(i + 1)));
            QVERIFY(boardscene::save(scene, folder("few") + QStringLiteral("/b%1.jpg").arg(i + 1)));
        }
        // Four views of a board held parallel to the sensor.
        const std::vector<boardscene::Pose> flat = boardscene::poses(camera, board, 4, 11, 1.0, 0.02);
        // A tilt bound of 0.02 rad is about 1.1 degrees, far under the 10 degrees the refusal
        // row's message asks for.
        QCOMPARE(int(flat.size()), 4);
        for (std::size_t i = 0; i < flat.size(); ++i)
            QVERIFY(boardscene::save(boardscene::render(camera, rays, board, &flat[i], 2.0, 300 + int(i)),
                                     folder("flat") + QStringLiteral("/flat%1.jpg").arg(i + 1)));
        const boardscene::Camera small = boardscene::barrelCamera(320, 240);
        const boardscene::Rays smallRays = boardscene::rays(small);
        const std::vector<boardscene::Pose> smallPoses = boardscene::poses(small, board, 3);
        for (std::size_t i = 0; i < smallPoses.size(); ++i)
            QVERIFY(boardscene::save(boardscene::render(small, smallRays, board, &smallPoses[i]),
                                     folder("small") + QStringLiteral("/s%1.jpg").arg(i + 1)));
    }

    // Each row gives the arguments, the exit code, standard output as a pattern, and standard
    // error as exact text or, when it begins with ^, a pattern.
    void calibrate_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // a regular expression for the whole of standard output
        QTest::addColumn<QString>(
            "err"); // the whole of standard error; a regular expression when it starts with ^

        // The tail that every successful row shares: RMS from 0.000 to 0.299 px, and k1 from
        // -0.2... to -0.3..., around the barrel camera's -0.30.
        const QString stored =
            QStringLiteral("RMS reprojection error: 0\\.[0-2]\\d\\d px\n"
                           "camera matrix: fx [\\d.]+ fy [\\d.]+ cx [\\d.]+ cy [\\d.]+ px\n"
                           "distortion: k1 -0\\.[23]\\d+ k2 [-\\d.]+ p1 [-\\d.]+ p2 [-\\d.]+ "
                           "k3 [-\\d.]+\n"
                           "the board's corners reach \\d+% of the picture\n"
                           "stored the lens calibration in .*/calibrated\\.db\n");
        // Frames count from 0, so 15 photos are frames 0 to 14, written as the range "0-14".
        QTest::newRow("fifteen photos of the board are calibrated and stored")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", "25"} << 0
            << "board 9x6 found in 15 of 15 frames: 0-14\nviews used: 15: 0-14\n" + stored << QString();
        // --step 2 keeps frames 0, 2, ..., 14, which is 8 frames; not being consecutive, they are
        // listed one by one.
        QTest::newRow("every other photo")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", "25", "--step", "2"}
            << 0
            << "board 9x6 found in 8 of 8 frames: 0, 2, 4, 6, 8, 10, 12, 14\nviews used: 8: 0, 2, 4, 6, 8, "
               "10, "
               "12, 14\n" +
                   stored
            << QString();
        // --from 3 --to 9 includes both ends: 7 frames, 3-9.
        QTest::newRow("photos from 3 to 9")
            << QStringList{"calibrate", "@DB",    "@DIR/set", "--board", "9x6", "--square",
                           "25",        "--from", "3",        "--to",    "9"}
            << 0 << "board 9x6 found in 7 of 7 frames: 3-9\nviews used: 7: 3-9\n" + stored << QString();

        QTest::newRow("two photos of the board are too few")
            << QStringList{"calibrate", "@DB", "@DIR/few", "--board", "9x6", "--square", "25"} << 1
            << QString()
            << "helvora-cli: @DIR/few: board 9x6 found in 2 of 5 frames; at least 3 are needed\n";
        QTest::newRow("a folder of the scene without the board")
            << QStringList{"calibrate", "@DB", "@DIR/video", "--board", "9x6", "--square", "25"} << 1
            << QString()
            << "helvora-cli: @DIR/video: board 9x6 found in 0 of 3 frames; at least 3 are needed\n";
        QTest::newRow("photos of another size than the project's video")
            << QStringList{"calibrate", "@DB", "@DIR/small", "--board", "9x6", "--square", "25"} << 1
            << QString()
            << "helvora-cli: @DIR/small: the pictures are 320x240 pixels, but the project's video is "
               "640x480\n";
        QTest::newRow("a board size that is no size")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9by6", "--square", "25"} << 1
            << QString()
            << "helvora-cli: --board: not a board size COLSxROWS (inner corners, e.g. 9x6): 9by6\n";
        QTest::newRow("a board of two rows")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x2", "--square", "25"} << 1
            << QString() << "helvora-cli: --board: a board needs at least 3x3 inner corners: 9x2\n";
        QTest::newRow("squares of no size")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", "0"} << 1
            << QString() << "helvora-cli: --square is not a length above 0: 0\n";
        // With a column too many no photo matches, and the command gives up after the first five
        // pictures rather than searching all 15.
        QTest::newRow("a board of one column more than the one filmed stops after five pictures")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "10x6", "--square", "25"} << 1
            << QString()
            << "helvora-cli: @DIR/set: no 10x6 board found in the first 5 pictures: count the inner corners "
               "(squares minus one each way)\n";
        QTest::newRow("the squares counted in place of the inner corners")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "10x7", "--square", "25"} << 1
            << QString()
            << "helvora-cli: @DIR/set: no 10x7 board found in the first 5 pictures: count the inner corners "
               "(squares minus one each way)\n";
        // Starts with ^, so it is a pattern: the parentheses are escaped and the largest tilt
        // found is matched as any d.d.
        QTest::newRow("boards held parallel to the sensor are refused, nothing stored")
            << QStringList{"calibrate", "@DB", "@DIR/flat", "--board", "9x6", "--square", "25"} << 1
            << QString()
            << "^helvora-cli: @DIR/flat: the board is nearly parallel to the sensor in every view \\(tilted "
               "\\d\\.\\d degrees at most; at least 10\\.0 are needed\\): film it tilted by 20 to 45 "
               "degrees towards different sides\n$";
        // 10000.5 is just above the upper bound of 10000 mm, and the other two are far above it.
        for (const char *huge : {"1e300", "1e308", "10000.5"})
            QTest::newRow(qPrintable(QStringLiteral("squares of %1 mm").arg(QLatin1String(huge))))
                << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", huge} << 1
                << QString()
                << QStringLiteral("helvora-cli: --square must be from 0.001 to 10000 mm, not %1\n")
                       .arg(QLatin1String(huge));
        // 0.0009 is just below 0.001; 1e-300 and 4.9e-324 are still positive doubles, so they get
        // the range message and not the one for a length of 0.
        for (const char *tiny : {"1e-300", "4.9e-324", "0.0009"})
            QTest::newRow(qPrintable(QStringLiteral("squares of %1 mm").arg(QLatin1String(tiny))))
                << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", tiny} << 1
                << QString()
                << QStringLiteral("helvora-cli: --square must be from 0.001 to 10000 mm, not %1\n")
                       .arg(QLatin1String(tiny));
        // 1e309 is past the range of a double, and the expected message treats it like 0: not a
        // length, rather than out of range.
        QTest::newRow("squares too large for a number")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", "1e309"} << 1
            << QString() << "helvora-cli: --square is not a length above 0: 1e309\n";
        // The upper bound itself is accepted and calibrates like 25 mm; the stored board then
        // reads "9x6@10000".
        QTest::newRow("squares of 10 m are a board still")
            << QStringList{"calibrate", "@DB",   "@DIR/set", "--board", "9x6",
                           "--square",  "10000", "--step",   "2"}
            << 0
            << "board 9x6 found in 8 of 8 frames: 0, 2, 4, 6, 8, 10, 12, 14\nviews used: 8: 0, 2, 4, 6, 8, "
               "10, 12, 14\n" +
                   stored
            << QString();
        QTest::newRow("no board given")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--square", "25"} << 1 << QString()
            << "helvora-cli: calibrate needs --board COLSxROWS and --square MM\n";
        QTest::newRow("a first frame past the last photo")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--board", "9x6", "--square", "25", "--from", "15"}
            << 1 << QString() << "helvora-cli: @DIR/set: frame 15 is not in the source (frames 0 to 14)\n";
        // Standard error is left unchecked here beyond being one line; only the exit code and the
        // unchanged project are tested.
        QTest::newRow("a source that does not exist")
            << QStringList{"calibrate", "@DB", "@DIR/nothing.mp4", "--board", "9x6", "--square", "25"} << 1
            << QString() << QString();
        // Succeeds with nothing to remove; since it carries --clear, the project's hash must still
        // be unchanged.
        QTest::newRow("clearing a project without calibration")
            << QStringList{"calibrate", "@DB", "--clear"} << 0 << "the project holds no lens calibration\n"
            << QString();
        QTest::newRow("clearing takes no source")
            << QStringList{"calibrate", "@DB", "@DIR/set", "--clear"} << 1 << QString()
            << "helvora-cli: calibrate --clear takes exactly one PROJECT\n";
    }

    void calibrate()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A fresh project for each row, hashed before the run.
        const QString path = makeProject(QStringLiteral("calibrated"));
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);

        const CliRun r = runCli(replaced(args, path));
        QCOMPARE(r.exitCode, exitCode);
        const QString stdOut = QString::fromUtf8(r.out);
        const QString stdErr = QString::fromUtf8(r.err);
        // Every refusal prints nothing on standard output and exactly one line on standard error.
        if (exitCode != 0) {
            QVERIFY(stdOut.isEmpty());
            QCOMPARE(stdErr.count(QLatin1Char('\n')), 1);
            if (err.startsWith(QLatin1Char('^'))) {
                QString pattern = err;
                // The folder path is escaped so that its characters match literally inside the
                // pattern.
                pattern.replace(QStringLiteral("@DIR"), QRegularExpression::escape(dir.path()));
                QVERIFY2(QRegularExpression(pattern).match(stdErr).hasMatch(), qPrintable(stdErr));
            } else if (!err.isEmpty()) {
                QCOMPARE(stdErr, replaced({err}, path).first());
            }
        } else {
            QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
        }
        if (!out.isEmpty()) {
            // Anchored at both ends, so the pattern must cover the whole of standard output, not
            // just a part.
            const QRegularExpression expected(QStringLiteral("^%1$").arg(out));
            QVERIFY2(expected.match(stdOut).hasMatch(), qPrintable(stdOut));
        }
        // Only a successful calibration writes to the project; every refusal and the successful
        // clear of an empty project must leave the file unchanged, checked by its hash.
        const bool stores = exitCode == 0 && !args.contains(QStringLiteral("--clear"));
        if (!stores) {
            QCOMPARE(fileHash(path), before);
            return;
        }
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(path, false));
        QCOMPARE(scalar(QStringLiteral("select count(*) from calibration")), 1);
        QSqlQuery q(QStringLiteral("select width, height, views, board, rms from calibration"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 640);
        QCOMPARE(q.value(1).toInt(), 480);
        // Reads the count from the output: "views used: 8: 0, 2, ..." gives "8: 0, 2, ..." after
        // the label, then "8" before the colon.
        QCOMPARE(q.value(2).toInt(),
                 int(stdOut.section(QStringLiteral("views used: "), 1).section(u':', 0, 0).toInt()));
        // The board is stored as the board size, "@", and the --square argument as typed, e.g.
        // "9x6@25".
        QCOMPARE(q.value(3).toString(),
                 QStringLiteral("9x6@") + args.at(args.indexOf(QStringLiteral("--square")) + 1));
        // The same 0.3 px bound that the output pattern allows.
        QVERIFY(q.value(4).toDouble() <= 0.3);
        q.finish();
        db->close();
    }

    // correct, then calibrate: the corrected samples are corrected again
    // through the lens; --clear brings back what correct wrote at first.
    void correctedSamplesFollowTheLens()
    {
        const QString path = makeProject(QStringLiteral("follow"));
        QVERIFY(!path.isEmpty());
        // With no calibration yet, correct uses an ideal lens; these first values are what --clear
        // must bring back.
        CliRun r = runCli({QStringLiteral("correct"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("corrected 3 samples\n"));
        const QList<QVariant> plain = corrected(path);
        QCOMPARE(plain.size(), 6);

        r = runCli({QStringLiteral("calibrate"), path, folder("set"), QStringLiteral("--board"),
                    QStringLiteral("9x6"), QStringLiteral("--square"), QStringLiteral("25")});
        QCOMPARE(r.exitCode, 0);
        // Only the last line is checked, as the calibration report comes before it.
        QVERIFY2(r.out.endsWith("corrected 3 samples again through the new lens\n"), r.out.constData());
        const QList<QVariant> calibrated = corrected(path);
        QCOMPARE(calibrated.size(), 6);
        // Samples near the picture's edge move by several pixels (0.3125 mm each).
        QVERIFY(std::abs(calibrated[0].toDouble() - plain[0].toDouble()) > 1.0);
        QCOMPARE(calibrationRows(path), 1);

        // correct again through the stored lens writes the same values.
        r = runCli({QStringLiteral("correct"), path});
        QCOMPARE(r.exitCode, 0);
        // With the lens stored, correct reproduces exactly what calibrate wrote.
        QCOMPARE(corrected(path), calibrated);

        // Without its video the corrected samples cannot be corrected again:
        // nothing changes.
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        // --clear has to correct the samples again and so needs the video; it is moved away for
        // this one run.
        QVERIFY(QDir().rename(folder("video"), elsewhere));
        const QByteArray before = fileHash(path);
        r = runCli({QStringLiteral("calibrate"), path, QStringLiteral("--clear")});
        // Moved back before any check, so that a failing check does not leave the video missing
        // for the rest of the test.
        QVERIFY(QDir().rename(elsewhere, folder("video")));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("helvora-cli: " + path.toUtf8() + ": the project's video does not open: "),
                 r.err.constData());
        QCOMPARE(fileHash(path), before);

        // With the video back, the calibration row goes and the samples are corrected as by an
        // ideal lens, matching the first values exactly.
        r = runCli({QStringLiteral("calibrate"), path, QStringLiteral("--clear")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out,
                 QByteArray("removed the lens calibration\ncorrected 3 samples again, as an ideal lens\n"));
        QCOMPARE(calibrationRows(path), 0);
        QCOMPARE(corrected(path), plain);

        // With nothing corrected the video is not needed to remove one.
        QCOMPARE(runCli({QStringLiteral("clear-corrections"), path}).exitCode, 0);
        r = runCli({QStringLiteral("calibrate"), path, folder("set"), QStringLiteral("--board"),
                    QStringLiteral("9x6"), QStringLiteral("--square"), QStringLiteral("25")});
        QCOMPARE(r.exitCode, 0);
        // Nothing corrected, so no "corrected again" line follows the stored line.
        QVERIFY(r.out.endsWith("stored the lens calibration in " + path.toUtf8() + "\n"));
        QVERIFY(QDir().rename(folder("video"), elsewhere));
        r = runCli({QStringLiteral("calibrate"), path, QStringLiteral("--clear")});
        QVERIFY(QDir().rename(elsewhere, folder("video")));
        QCOMPARE(r.exitCode, 0);
        // Succeeds without the video, and prints only the removal.
        QCOMPARE(r.out, QByteArray("removed the lens calibration\n"));
        QCOMPARE(calibrationRows(path), 0);
    }
};

// Runs under a non-GUI application; the photos are written through QImage and the program under
// test runs as its own process.
QTEST_GUILESS_MAIN(TestCalibrateCli)
#include "tst_calibratecli.moc"
