// The open project's session without a window: the dating rule as the
// project stores it, following every edit, undo and redo, and never carried
// from one project to the next; models per view; several samples stored as
// one action; the orientation the project measures its pictures in.
#include "session/projectsession.h"
#include "session/trackingcontroller.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "video/frameserver.h"

#include "clirun.h"
#include "projectfixture.h"
#include "tipscene.h"
#include "videoclips.h"

#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// Reads a "yyyy-MM-dd HH:mm:ss" text as local wall-clock time and returns its seconds since the
// epoch. The expected dates in the data rows below are written this way, so they match only if the
// session also dates frames in local time.
qint64 seconds(const char *localText)
{
    return QDateTime::fromString(QString::fromLatin1(localText), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toSecsSinceEpoch();
}

using projectfixture::execOn;
using projectfixture::fileHash;

} // namespace

// Each private slot is one Qt Test case, run in order. The tests share only m_dir and the cached
// clip. Every project file is rebuilt by project(), so one test's edits never reach another.
class TestSession : public QObject
{
    Q_OBJECT

private:
    // Holds every project, clip and lock file the tests make. QTemporaryDir deletes it with its
    // contents when the test object is destroyed.
    QTemporaryDir m_dir;

    // Builds a fresh project file from scratch: tables plus the optional begints and stepts
    // settings. A null string writes no setting at all, which is how the rows model a project
    // without time stamps. An empty string would still be written. Returns an empty path when the
    // helper cannot open the file.
    QString project(const QString &name, const QString &begints = {}, const QString &stepts = {})
    {
        const QString path = m_dir.filePath(name);
        // Drops a file left by an earlier data row or run of the same name, so every row starts
        // from an empty database.
        QFile::remove(path);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // Here open reports failure by returning true. The session and store calls below follow
        // the same convention, which is why most checks are written QVERIFY(!...).
        if (db->open(path, true))
            return {};
        db->createTables();
        if (!begints.isNull())
            db->setSetting(QStringLiteral("begints"), begints);
        if (!stepts.isNull())
            db->setSetting(QStringLiteral("stepts"), stepts);
        // The shared helper is closed again so that the session under test opens the file itself,
        // as it would in the program.
        db->close();
        return path;
    }

    // A 320x240 H.264 clip of a moving tip that players turn a quarter
    // clockwise (made once), and the tip's true positions as stored.
    QString m_turnedClip;
    // The tip's positions, indexed by frame number and in the stored, unturned picture. They are
    // filled only when the clip was made successfully.
    std::vector<tipscene::Truth> m_truth;
    // Makes the clip once and returns the cached path on later calls. A plain clip is written
    // first and then copied with a 90-degree rotation tag. The copy counts only if the display
    // turn read back from it is 90. On any failure the cache stays empty, so a later call tries
    // again.
    QString turnedClip()
    {
        if (!m_turnedClip.isEmpty())
            return m_turnedClip;
        tipscene::Scene s;
        // Thirty frames (0 to 29), enough for the tracking run below, which goes to frame 20 with
        // lastFrame 29.
        s.frames = 30;
        s.period = 60;
        const QString lying = m_dir.filePath(QStringLiteral("lying.mp4"));
        const QString turned = m_dir.filePath(QStringLiteral("turned.mp4"));
        if (!tipscene::make(s, lying) || !clips::tagRotation(lying, turned, 90) ||
            clips::displayTurn(turned) != 90)
            return {};
        m_truth = tipscene::truth(s);
        m_turnedClip = turned;
        return m_turnedClip;
    }

    // A project on `video` recording `orientation` (null: no setting, as
    // projects made before it), with its time stamps.
    QString projectOn(const QString &name, const QString &video, const QString &orientation)
    {
        // The time stamps are fixed, so opening never stops for a missing date rule; only the
        // video and orientation settings vary.
        const QString path = project(name, "2026-05-01 10:00:00", "00:05:00");
        QStringList sql{
            QStringLiteral("insert into settings (name, val) values ('videoPath', '%1')").arg(video)};
        // Leaving the row out, rather than writing an empty value, is what makes a null
        // orientation look like a project made before the setting existed.
        if (!orientation.isNull())
            sql.append(QStringLiteral("insert into settings (name, val) values ('orientation', '%1')")
                           .arg(orientation));
        // An empty return means either the project could not be made or the SQL failed; callers
        // check it with QVERIFY.
        return !path.isEmpty() && execOn(path, sql) ? path : QString();
    }

private Q_SLOTS:
    // Runs once before every other test; all the files they write need this directory.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A project measures its pictures in the orientation it records: turned
    // as players show them ("shown", as new projects record it) or as the
    // file stores them (projects made before the setting, or "stored").
    // Every source of its pictures opens so: its video, another file (a
    // calibration board) and the window's frame server. A value it does not
    // know refuses the project, untouched.
    void theProjectMeasuresInTheOrientationItRecords_data()
    {
        QTest::addColumn<QString>("orientation"); // null: none
        QTest::addColumn<QSize>("size");          // of the pictures; empty: refused
        // The clip is stored 320 wide and 240 high. A quarter turn swaps the sides, so "shown"
        // gives 240x320.
        QTest::newRow("a new project: turned as players show them") << "shown" << QSize(240, 320);
        QTest::newRow("a project made before the setting: as stored") << QString() << QSize(320, 240);
        QTest::newRow("a project that records the stored orientation") << "stored" << QSize(320, 240);
        QTest::newRow("an orientation it does not know: refused") << "sideways" << QSize();
    }

    // A refused project must leave no trace: the error names both the setting and the bad value,
    // the file's hash is unchanged, no lock file is left, and the shared helper holds no project.
    // The command line also exits with 1.
    void theProjectMeasuresInTheOrientationItRecords()
    {
        QFETCH(QString, orientation);
        QFETCH(QSize, size);
        const QString video = turnedClip();
        QVERIFY(!video.isEmpty());
        const QString path = projectOn(QStringLiteral("orientation.db"), video, orientation);
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);
        ProjectSession session;
        // True means refused, so it must match the empty size, which only the "sideways" row has.
        const bool refused = session.open(path, ProjectSession::Use::Edit);
        QCOMPARE(refused, size.isEmpty());
        if (refused) {
            QVERIFY2(session.errorString().contains(QStringLiteral("\"orientation\"")) &&
                         session.errorString().contains(orientation),
                     qPrintable(session.errorString()));
            QCOMPARE(fileHash(path), before);
            QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
            QVERIFY(!ProjectDBHelper::instance()->isProjectOpen());
            QCOMPARE(runCli({"plants", path}).exitCode, 1);
            return;
        }
        // The expected orientation is derived from the size: a portrait size (width below height)
        // can only come from the turned picture.
        QCOMPARE(session.orientation(),
                 size.width() < size.height() ? Orientation::Shown : Orientation::Stored);
        QString error;
        const std::unique_ptr<FrameSource> frames = session.openFrames(&error);
        QVERIFY2(frames, qPrintable(error));
        // The size is checked twice: the size the source reports, then the size of a converted
        // picture. That shows the turn is applied to the pixels, not only to the reported
        // dimensions.
        QCOMPARE(QSize(frames->width(), frames->height()), size);
        QVERIFY(!frames->convert());
        QCOMPARE(frames->image().size(), size);
        // A second file, opened by path through the same session, gets the project's orientation
        // too; here it is the same clip standing in as a calibration board.
        const std::unique_ptr<FrameSource> board = session.openFrames(video, &error);
        QVERIFY2(board, qPrintable(error));
        QCOMPARE(QSize(board->width(), board->height()), size);

        // The window's server is configured by the session rather than by the project. Its info
        // still reports the file's 90-degree tag in every row, and rotationApplied says whether
        // the turn was used.
        FrameServer server;
        session.setUpFrames(&server);
        VideoInfo info;
        QCOMPARE(server.openAndWait(video, &error, &info), FrameSource::OpenResult::Ok);
        QCOMPARE(QSize(info.width, info.height), size);
        QCOMPARE(info.rotation, 90);
        QCOMPARE(info.rotationApplied, size.width() < size.height());
        session.close();
    }

    // A project without a video says so where its pictures are asked for.
    void aProjectWithoutAVideoHasNoPictures()
    {
        // The project has time stamps but no videoPath setting. Opening it for reading succeeds;
        // only asking for pictures fails, and the error names the missing setting.
        const QString path = project(QStringLiteral("novideo.db"), "2026-05-01 10:00:00", "00:05:00");
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Read));
        QString error;
        QVERIFY(!session.openFrames(&error));
        QVERIFY2(error.contains(QStringLiteral("videoPath")), qPrintable(error));
        session.close();
    }

    // The window's tracking runs (a worker with a source of its own) read
    // the pictures as the project measures them: on a video players turn a
    // quarter clockwise, a new project's tracked samples lie on the turned
    // picture, an older project's on the stored one.
    void trackingRunsReadThePicturesAsTheProjectMeasuresThem_data()
    {
        QTest::addColumn<QString>("orientation");
        QTest::newRow("a new project: on the turned picture") << "shown";
        QTest::newRow("a project made before the setting: on the stored picture") << QString();
    }

    // The tracker works on a picture that is 320 high when turned and 240 high when not. That
    // height is passed in the request and used to flip y both ways.
    void trackingRunsReadThePicturesAsTheProjectMeasuresThem()
    {
        QFETCH(QString, orientation);
        const QString video = turnedClip();
        QVERIFY(!video.isEmpty());
        const bool turned = !orientation.isNull();
        const int height = turned ? 320 : 240;
        // Where the tip is on frame f, in picture pixels (y downwards): a
        // quarter turn clockwise takes (x, y) of the stored picture to
        // (239 - y, x).
        const auto tipOn = [&](int f) {
            const cv::Point2d p = m_truth[size_t(f)].tip;
            return turned ? cv::Point2d(239 - p.y, p.x) : p;
        };
        const QString path = projectOn(QStringLiteral("trackturned.db"), video, orientation);
        QVERIFY(!path.isEmpty());
        ProjectSession session;
        QVERIFY2(!session.open(path, ProjectSession::Use::Edit), qPrintable(session.errorString()));
        qint64 plant = 0;
        QVERIFY(!session.store()->addPlant(QStringLiteral("A"), &plant));
        const cv::Point2d start = tipOn(0);
        // Samples are stored with y upwards and pixel centres at +0.5. With height 320, the
        // picture point (189, 100) is stored as (189.5, 219.5). This seed sample is added by hand,
        // so only the tracker's own rows carry tracked=1.
        QVERIFY(!session.store()->addSample(plant, 0, start.x + 0.5, height - start.y - 0.5, 0));

        TrackingController::Request request;
        request.plants = {plant};
        // Tracks up to frame 20; lastFrame 29 is the clip's last frame, since the clip has 30
        // frames.
        request.to = 20;
        request.lastFrame = 29;
        request.pictureHeight = height;
        QSignalSpy finished(session.tracking(), &TrackingController::finished);
        QString error;
        QVERIFY2(!session.tracking()->start(video, request, &error), qPrintable(error));
        // The run happens on a worker, so the test waits for finished, allowing up to 120 seconds.
        QVERIFY(finished.wait(120000));
        // An empty first argument of finished means the run reported no error.
        QCOMPARE(finished.first().first().toString(), QString());
        const TrackingController::PlantRun &run = session.tracking()->plants().front();
        // The plant's run must end as Reached; otherwise the message shows the end code, the frame
        // and the reason.
        QVERIFY2(
            run.end == TrackingController::PlantRun::End::Reached,
            qPrintable(
                QStringLiteral("ended %1 at frame %2: %3").arg(int(run.end)).arg(run.frame).arg(run.reason)));

        QSqlQuery q(session.database());
        QVERIFY(q.exec(QStringLiteral("select frame, x, y from samples where tracked=1 order by frame")));
        int rows = 0;
        while (q.next()) {
            const int f = q.value(0).toInt();
            const cv::Point2d at(q.value(1).toDouble() - 0.5, height - q.value(2).toDouble() - 0.5);
            // A tolerance of 1.5 pixels per frame; a run on the wrong orientation would place the
            // samples on the unturned picture and miss by far more.
            QVERIFY2(cv::norm(at - tipOn(f)) <= 1.5,
                     qPrintable(QStringLiteral("frame %1 at %2,%3").arg(f).arg(at.x).arg(at.y)));
            ++rows;
        }
        // Exactly 20 tracked rows are expected from this run.
        QCOMPARE(rows, 20);
        session.close();
    }

    void datesComeFromTheStoredRule_data()
    {
        QTest::addColumn<QString>("begints");
        QTest::addColumn<QString>("stepts");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<qint64>("frame10");
        QTest::newRow("both time stamps") << "2026-05-01 10:00:00"
                                          << "00:05:00" << true << seconds("2026-05-01 10:50:00");
        QTest::newRow("none: nothing is dated") << QString() << QString() << false << qint64(0);
        QTest::newRow("no step: nothing is dated")
            << "2026-05-01 10:00:00" << QString() << false << qint64(0);
        // Month 13 cannot be parsed, so the rule counts as missing even though a step is present.
        QTest::newRow("malformed date: nothing is dated") << "2026-13-01 10:00:00"
                                                          << "00:05:00" << false << qint64(0);
    }

    // dateOf returns true when it cannot date a frame, so its result must be the opposite of
    // hasDateRule. The seconds are checked only when a rule exists.
    void datesComeFromTheStoredRule()
    {
        QFETCH(QString, begints);
        QFETCH(QString, stepts);
        QFETCH(bool, dated);
        QFETCH(qint64, frame10);
        const QString path = project(QStringLiteral("rule.db"), begints, stepts);
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Edit));
        QCOMPARE(session.hasDateRule(), dated);
        qint64 secs = -1;
        QCOMPARE(session.dateOf(10, &secs), !dated);
        if (dated)
            QCOMPARE(secs, frame10);
        session.close();
        // The same file name is reused by every row, so it is removed at the end as well as at the
        // start of project().
        QFile::remove(path);
    }

    // The date rule is read again after each store change. Here both settings change in one
    // undoable step, undo and redo switch between the two rules, and opening another project drops
    // the rule.
    void theRuleFollowsEditsAndNeverCrossesProjects()
    {
        const QString first = project(QStringLiteral("first.db"), "2026-05-01 10:00:00", "00:05:00");
        const QString bare = project(QStringLiteral("bare.db"));
        ProjectSession session;
        QVERIFY(!session.open(first, ProjectSession::Use::Edit));
        QSignalSpy changed(&session, &ProjectSession::datesChanged);
        ProjectStore *store = session.store();
        // Both settings go in one call under one label, so a single undo restores both.
        QVERIFY(!store->setSettings(QStringLiteral("set time stamps"),
                                    {{QStringLiteral("begints"), QStringLiteral("2026-06-01 08:00:00")},
                                     {QStringLiteral("stepts"), QStringLiteral("00:00:30")}}));
        QVERIFY(changed.count() >= 1);
        qint64 secs = 0;
        QVERIFY(!session.dateOf(4, &secs));
        // A 30-second step from 08:00 puts frame 4 at 4 × 30 s = 2 minutes, so 08:02.
        QCOMPARE(secs, seconds("2026-06-01 08:02:00"));
        QVERIFY(!store->undo());
        QVERIFY(!session.dateOf(4, &secs));
        // After undo the original rule is back: 4 × 5 minutes = 20 minutes after 10:00, so 10:20.
        QCOMPARE(secs, seconds("2026-05-01 10:20:00"));
        QVERIFY(!store->redo());
        QVERIFY(!session.dateOf(4, &secs));
        QCOMPARE(secs, seconds("2026-06-01 08:02:00"));

        // The next project has no time stamps: nothing of the first dates it.
        QVERIFY(!session.open(bare, ProjectSession::Use::Edit));
        QVERIFY(!session.hasDateRule());
        QVERIFY(session.dateOf(4, &secs));
        // The shared helper now reads the bare project, which has no begints row.
        QVERIFY(ProjectDBHelper::instance()->getSetting(QStringLiteral("begints")).isEmpty());
        session.close();
    }

    // Two models from one session, each filtered to its own plant. Each must take in the new
    // sample of its own plant, and neither may be reset to do so.
    void eachViewHasItsOwnModel()
    {
        const QString path = project(QStringLiteral("models.db"), "2026-05-01 10:00:00", "00:05:00");
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Edit));
        qint64 a = 0, b = 0;
        QVERIFY(!session.store()->addPlant(QStringLiteral("A"), &a));
        QVERIFY(!session.store()->addPlant(QStringLiteral("B"), &b));
        auto one = session.newSamplesModel();
        auto two = session.newSamplesModel();
        one->setPlant(a);
        two->setPlant(b);
        QVERIFY(one->select() && two->select());
        QSignalSpy resetsOne(one.get(), &QAbstractItemModel::modelReset);
        QSignalSpy resetsTwo(two.get(), &QAbstractItemModel::modelReset);
        // Both samples are on frame 3 but belong to different plants, so each model gains exactly
        // one row.
        QVERIFY(!session.store()->addSample(a, 3, 1, 2, 0));
        QVERIFY(!session.store()->addSample(b, 3, 5, 6, 0));
        QCOMPARE(one->rowCount(), 1);
        QCOMPARE(two->rowCount(), 1);
        QCOMPARE(one->plant(), a);
        QCOMPARE(two->plant(), b);
        // No modelReset on either model: rows are added to the models without rebuilding them.
        QCOMPARE(resetsOne.count(), 0);
        QCOMPARE(resetsTwo.count(), 0);
        session.close();
    }

    // A tracking run stores every plant's positions of one frame as one
    // action: one commit, one change, one undo step for the run.
    void samplesOfOneFrameAreOneAction()
    {
        const QString path = project(QStringLiteral("batch.db"), "2026-05-01 10:00:00", "00:05:00");
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Edit));
        ProjectStore *store = session.store();
        qint64 a = 0, b = 0;
        QVERIFY(!store->addPlant(QStringLiteral("A"), &a));
        QVERIFY(!store->addPlant(QStringLiteral("B"), &b));
        // A hand-placed sample of B on frame 7 at x = 1. The tracked sample for B on frame 7
        // replaces it, and undo must bring it back.
        QVERIFY(!store->addSample(b, 7, 1, 1, 0));
        QSignalSpy changes(store, &ProjectStore::changed);
        // The group's label comes from endGroup, as undoText shows later. Both addSamples calls
        // inside the group become one undo step.
        store->beginGroup(QStringLiteral("track samples"));
        QList<qint64> ids;
        QVERIFY(!store->addSamples(QStringLiteral("track samples"),
                                   {{a, 7, 10, 20, 100, ProjectStore::SampleSource::Tracked},
                                    {b, 7, 30, 40, 100, ProjectStore::SampleSource::Tracked},
                                    {a, 8, 11, 21, 200, ProjectStore::SampleSource::Tracked}},
                                   &ids));
        QVERIFY(!store->addSamples(QStringLiteral("track samples"),
                                   {{a, 9, 12, 22, 300, ProjectStore::SampleSource::Tracked}}));
        store->endGroup(QStringLiteral("track 2 plants, 4 samples"));
        // Two changed signals, one per addSamples call, not one per sample (that would be four).
        QCOMPARE(changes.count(), 2);
        QCOMPARE(ids.size(), 3);
        // The first call returns three ids, all distinct; the second call asks for none.
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 3);
        QSqlQuery q(session.database());
        QVERIFY(q.exec(QStringLiteral("select count(*), sum(tracked) from samples")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 4); // plant B's sample on frame 7 moved
        QCOMPARE(q.value(1).toInt(), 4);
        // The one undo step holds all four stored samples.
        QCOMPARE(store->undoText(), QStringLiteral("track 2 plants, 4 samples"));
        QVERIFY(!store->undo());
        QVERIFY(q.exec(QStringLiteral("select count(*), sum(tracked), max(x) from samples")));
        QVERIFY(q.next());
        // After one undo only B's hand-placed sample remains: one row, untracked, at its original
        // x of 1.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toDouble(), 1.0);
        session.close();
    }

    // A damaged file is refused by the session and by every command that
    // reads a project, naming the damage, and is left byte for byte.
    void aDamagedProjectIsRefusedUntouched_data()
    {
        QTest::addColumn<projectfixture::Damage>("damage");
        QTest::newRow("an index that holds a third of its rows") << projectfixture::Damage::WrongIndex;
        QTest::newRow("a damaged page of the samples table") << projectfixture::Damage::DamagedPage;
        QTest::newRow("a truncated file") << projectfixture::Damage::Truncated;
    }

    // The damage is applied after the project is built; its hash is taken before anything opens it
    // again.
    void aDamagedProjectIsRefusedUntouched()
    {
        QFETCH(projectfixture::Damage, damage);
        const QString path =
            project(QStringLiteral("damaged-%1.db").arg(int(damage)), "2026-05-01 10:00:00", "00:05:00");
        QVERIFY(projectfixture::damageProject(path, damage));
        const QByteArray before = fileHash(path);

        ProjectSession session;
        // Window use also refuses: open returns true, the message says "damaged", and the session
        // is not left open.
        QVERIFY(session.open(path, ProjectSession::Use::Window));
        QVERIFY2(session.errorString().contains(QStringLiteral("damaged")),
                 qPrintable(session.errorString()));
        QVERIFY(!session.isOpen());
        // Every command that opens a project, reading or writing.
        const QString never = m_dir.filePath(QStringLiteral("never"));
        const QList<QStringList> commands{
            {"plants", path},
            {"export-samples", path, "--plant", "1", "-o", never + ".csv"},
            {"export-cycles", path, "--plant", "1", "-o", never + ".csv"},
            {"periods", path, "-o", never + ".csv"},
            {"find-cycles", path, "--plant", "1"},
            {"summary", path, "-o", never + ".csv"},
            {"render", path, "--plant", "1", "-o", never + ".svg"},
            {"render", path, "--plant", "1", "--periodogram", "-o", never + ".svg"},
            {"dump", path, "--plant", "1", "--svg-dir", never},
            {"redate", path},
            {"correct", path},
            {"clear-corrections", path},
            {"track", path, "--plant", "1"},
            {"calibrate", path, "--clear"},
        };
        for (const QStringList &args : commands) {
            const CliRun r = runCli(args);
            // Each command must exit with 1 and name the damage in exactly one line of error
            // output.
            QVERIFY2(r.exitCode == 1 && r.err.contains("damaged") && r.err.count('\n') == 1,
                     qPrintable(args.join(' ') + ": " + r.errText()));
            // The hash is checked after every command, so the first command that writes to the
            // file is the one the failure names.
            QCOMPARE(fileHash(path), before);
        }
        for (const char *suffix : {".csv", ".svg", ""})
            QVERIFY(!QFile::exists(never + QLatin1String(suffix)));
        // No command may leave the project's lock file behind.
        QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    }

    // One program at a time writes a project: a second is told which holds
    // it; a lock left by a program that died is taken over.
    void oneWriterPerProject()
    {
        const QString path = project(QStringLiteral("locked.db"), "2026-05-01 10:00:00", "00:05:00");
        {
            ProjectSession session;
            // Window use takes the write lock for as long as the session stays open.
            QVERIFY(!session.open(path, ProjectSession::Use::Window));
            const CliRun second = runCli({"redate", path});
            QCOMPARE(second.exitCode, 1);
            // The refusal must name this test's own process id, the holder of the lock.
            QVERIFY2(second.err.contains("open in another program") &&
                         second.err.contains(QByteArray::number(QCoreApplication::applicationPid())),
                     second.err.constData());
            // Reading commands do not need the lock.
            QCOMPARE(runCli({"plants", path}).exitCode, 0);
            session.close();
            // Closing removes the lock file, so the same writing command then succeeds.
            QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
            QCOMPARE(runCli({"redate", path}).exitCode, 0);
        }
        // A program killed while it held the project left its lock file.
        QProcess gone;
        // Starts a shell that prints its own process id and exits, giving an id whose process has
        // ended.
        gone.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
        QVERIFY(gone.waitForFinished());
        const qint64 dead = gone.readAllStandardOutput().trimmed().toLongLong();
        QVERIFY(dead > 0);
        {
            QFile lock(path + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // Writes the lock file by hand in QLockFile's layout: the process id, an application
            // name, then the host name, one per line. The session must see the holder as gone and
            // take the lock over.
            lock.write(QByteArray::number(dead) + "\nhelvora\n" + QSysInfo::machineHostName().toUtf8() +
                       "\n");
        }
        ProjectSession session;
        QVERIFY2(!session.open(path, ProjectSession::Use::Window), qPrintable(session.errorString()));
        session.close();
    }

    // An undo whose rows changed behind the store's back is reported and
    // dropped with the later steps on the same rows; older steps stay.
    void aFailedUndoLeavesTheOlderStepsReachable()
    {
        // The store's undo steps are, in order: add plant A, add the sample on frame 3, add the
        // sample on frame 5, and move the frame-3 sample. The move is undone, so it sits on the
        // redo side.
        const QString path = project(QStringLiteral("undo.db"), "2026-05-01 10:00:00", "00:05:00");
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Edit));
        ProjectStore *store = session.store();
        qint64 plant = 0, first = 0, other = 0;
        QVERIFY(!store->addPlant(QStringLiteral("A"), &plant));
        QVERIFY(!store->addSample(plant, 3, 1, 1, 0, &first));
        QVERIFY(!store->addSample(plant, 5, 2, 2, 0, &other));
        QVERIFY(!store->addSample(plant, 3, 9, 9, 0)); // moves the first sample
        QVERIFY(!store->undo());                       // the move can be redone
        QVERIFY(store->canRedo());
        // Deletes the frame-3 sample with raw SQL, bypassing the store, so the store's steps for
        // that row no longer match the file.
        QSqlQuery(session.database()).exec(QStringLiteral("delete from samples where id=%1").arg(first));

        QSignalSpy failed(store, &ProjectStore::failed);
        QVERIFY(!store->undo()); // adding the sample on frame 5 is taken back
        // True: this undo fails, because its row is gone.
        QVERIFY(store->undo());  // adding the first one cannot be
        QCOMPARE(failed.count(), 1);
        // The move of that sample went with it; the other sample's step stays.
        QCOMPARE(store->redoText(), QStringLiteral("add sample at frame 5"));
        QCOMPARE(store->undoText(), QStringLiteral("add plant A"));
        // The step below the failed one still works: undoing "add plant A" leaves no plants.
        QVERIFY(!store->undo());
        QSqlQuery q(session.database());
        QVERIFY(q.exec(QStringLiteral("select count(*) from plants")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        session.close();
    }

    // A date no project can hold is never written: the command that would
    // compute one is refused, changing nothing.
    void datesPastTheYear9999AreRefused_data()
    {
        QTest::addColumn<QString>("begints");
        QTest::addColumn<QString>("stepts");
        QTest::addColumn<int>("frame");
        // 200 minutes after 9999-12-31 23:00 is 10000-01-01 02:20, past the last year a date can
        // hold.
        QTest::newRow("first frame at 9999-12-31 23:00, a sample three hours on") << "9999-12-31 23:00:00"
                                                                                  << "00:01:00" << 200;
        // 2,000,000,000 × 300 s is 6 × 10^11 seconds, about 19,000 years after 2026.
        QTest::newRow("a sample on frame 2,000,000,000, five minutes apart") << "2026-05-01 10:00:00"
                                                                             << "00:05:00" << 2000000000;
    }

    void datesPastTheYear9999AreRefused()
    {
        QFETCH(QString, begints);
        QFETCH(QString, stepts);
        QFETCH(int, frame);
        const QString path = project(QStringLiteral("far.db"), begints, stepts);
        // Raw SQL puts in one plant and two samples with date 0: one on frame 3, which can be
        // dated, and one on the far frame. The one dateable sample must not be written either.
        QVERIFY(execOn(
            path, {QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (1, 'P', 0, 0)"),
                   QStringLiteral("insert into samples (x, y, frame, date, plantid) values (1, 1, 3, 0, 1)"),
                   QStringLiteral("insert into samples (x, y, frame, date, plantid) values (1, 1, %1, 0, 1)")
                       .arg(frame)}));
        const QByteArray before = fileHash(path);
        // redate computes a date for every sample, so the far frame makes it refuse. It must exit
        // with one line of error and leave the file's hash unchanged.
        const CliRun r = runCli({"redate", path});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("outside the years 1 to 9999") && r.err.count('\n') == 1, r.err.constData());
        QCOMPARE(fileHash(path), before);
        // The refused project is still readable by a reading command.
        QCOMPARE(runCli({"plants", path}).exitCode, 0);

        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Read));
        qint64 secs = 0;
        // The session opens the same project, but dateOf fails for the far frame (true means
        // failure) instead of returning a wrapped date.
        QVERIFY(session.dateOf(frame, &secs));
        session.close();
        QFile::remove(path);
    }

    void captureTimesPastTheYear9999AreNoCaptureTimes()
    {
        // At UTC-12, 9999-12-31 23:59:59 is 10000-01-01 11:59:59 in UTC, so it is refused even
        // though its local date is in 9999.
        const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone(-12 * 3600));
        QVERIFY(!timestamps::usableCaptureTime(last));
        // 11:00 at UTC-12 is 23:00 UTC on 9999-12-31, still inside the year, so it is usable.
        QVERIFY(timestamps::usableCaptureTime(
            QDateTime(QDate(9999, 12, 31), QTime(11, 0), QTimeZone(-12 * 3600))));
        // An invalid, default-made QDateTime is not a capture time either.
        QVERIFY(!timestamps::usableCaptureTime(QDateTime()));
    }

    void theStartFollowsTracksRule_data()
    {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("perClick");
        QTest::addColumn<int>("start");
        // Plant A has samples on frames 4 and 10. Shown at 10, the start is that sample.
        QTest::newRow("a sample on the frame shown") << 10 << 1 << 10;
        // Shown at 12 with 2 frames per click, one click back is frame 10, which has a sample.
        QTest::newRow("the click just left behind") << 12 << 2 << 10;
        // Shown at 13 with 2 per click, one click back is frame 11, which has no sample, so there
        // is no start (-1).
        QTest::newRow("too far behind") << 13 << 2 << -1;
        // Frame 3 lies before A's first sample on frame 4.
        QTest::newRow("before the first sample") << 3 << 5 << -1;
    }

    void theStartFollowsTracksRule()
    {
        QFETCH(int, shown);
        QFETCH(int, perClick);
        QFETCH(int, start);
        const QString path = project(QStringLiteral("start.db"), "2026-05-01 10:00:00", "00:05:00");
        ProjectSession session;
        QVERIFY(!session.open(path, ProjectSession::Use::Edit));
        qint64 a = 0, b = 0;
        QVERIFY(!session.store()->addPlant(QStringLiteral("A"), &a));
        QVERIFY(!session.store()->addPlant(QStringLiteral("B"), &b));
        QVERIFY(!session.store()->addSample(a, 4, 0, 0, 0));
        QVERIFY(!session.store()->addSample(a, 10, 0, 0, 0));
        QCOMPARE(session.tracking()->startFrame(a, shown, perClick), start);
        // Plant B has no samples, so it never has a start, and it is never listed.
        QCOMPARE(session.tracking()->startFrame(b, shown, perClick), -1);
        // The list holds A only when A has a start, and nothing otherwise.
        QCOMPARE(session.tracking()->plantsWithStart(shown, perClick),
                 start < 0 ? QList<qint64>{} : QList<qint64>{a});
        session.close();
        QFile::remove(path);
    }
};

// Builds main with a QCoreApplication, with no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
