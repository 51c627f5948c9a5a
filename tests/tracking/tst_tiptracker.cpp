/*
 * Renders synthetic clips with tipscene into a temporary directory, opens them with VideoSource
 * and runs trackVideo from the true tip on frame 0, collecting each reported point through a
 * callback. Every point is compared with tipscene::truth, which is rebuilt from the same Scene
 * with no randomness. The stop tests bound the frame where tracking stops between two frames: the
 * one where trouble comes within the tracker's reach, which is measured with a TipTracker started
 * on the first picture, and the one from which no position can be right. Other tests call
 * TipTracker::start and track directly on pictures drawn without encoding, to check when a start
 * is refused or accepted.
 */
#include "tipscene.h"
#include "tracking/trackvideo.h"
#include "video/videosource.h"
#include "videoclips.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <vector>

// Lets QTest data columns carry whole scenes and status values.
Q_DECLARE_METATYPE(tipscene::Scene)
Q_DECLARE_METATYPE(TrackStatus)

// The tracker and its frame loop on generated clips whose tip positions are
// known, over backgrounds as labs film them (a smooth texture, a plain grey
// backdrop with sensor noise, fine even soil, dim infrared nights): it starts
// wherever the tip stands out, follows within half a pixel, and stops for the
// right reason before it could report a wrong position, but not long before.
class TestTipTracker : public QObject
{
    Q_OBJECT

private:
    // Holds every clip of the run; m_clips numbers them so that each call to track writes a new
    // file.
    QTemporaryDir m_dir;
    int m_clips = 0;

    struct Run
    {
        std::vector<TrackPoint> points;
        TrackOutcome outcome;
        std::vector<tipscene::Truth> truth;
        // Starts as true, so a run that returns early because a clip could not be made or opened
        // counts as failed.
        bool failed = true;
        QString error;
    };

    // Makes the clip, opens it and tracks it from the true tip of frame 0; `stop`, when given, is
    // passed on to trackVideo unchanged.
    Run track(const tipscene::Scene &scene, int step = 1, const std::atomic_bool *stop = nullptr)
    {
        Run run;
        const QString file = m_dir.filePath(QStringLiteral("clip%1.mkv").arg(m_clips++));
        if (!tipscene::make(scene, file, &run.error))
            return run;
        run.truth = tipscene::truth(scene);
        VideoSource source;
        if (source.open(file) != VideoSource::OpenResult::Ok) {
            run.error = source.errorString();
            return run;
        }
        TrackRequest request;
        request.x = run.truth[0].tip.x;
        request.y = run.truth[0].tip.y;
        request.step = step;
        // A true return means failure, with text in run.error; the callback keeps each point in
        // the order it comes.
        run.failed = trackVideo(
            source, request, [&](const TrackPoint &p) { run.points.push_back(p); }, &run.outcome, stop,
            &run.error);
        return run;
    }

    // The distance in pixels from a reported point to the true tip of the frame the point names.
    static double error(const Run &run, const TrackPoint &p)
    {
        return cv::norm(cv::Point2d(p.x, p.y) - run.truth[size_t(p.frame)].tip);
    }

    // Base scene: the tip circles 160,110 on a 20 by 12 ellipse once every 50 frames, so over the
    // 60 frames it stays between x 140 and 180 and y 98 and 122, well inside the 320 by 240
    // picture.
    static tipscene::Scene scene()
    {
        tipscene::Scene s;
        s.frames = 60;
        s.ax = 20;
        s.ay = 12;
        s.period = 50;
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps libav messages out of the test log, including those from the damaged clip below.
        av_log_set_level(AV_LOG_QUIET);
        QVERIFY(m_dir.isValid());
    }

    void follows_data()
    {
        QTest::addColumn<tipscene::Scene>("scene");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("median"); // largest median error, pixels
        const tipscene::Scene plain = scene();
        QTest::newRow("round tip on an ellipse") << plain << 1 << 0.5;
        tipscene::Scene s = plain;
        s.tipLength = 17;
        s.tipWidth = 9;
        s.turning = true;
        s.period = 100;
        // Turning by 3.6 degrees a frame, the tip is placed less exactly.
        QTest::newRow("elongated tip turning with the movement") << s << 1 << 1.0;
        s = plain;
        s.dayNight = 12;
        QTest::newRow("day and night every 12 frames") << s << 1 << 0.5;
        // Each row starts again from the base scene unless it deliberately builds on the row
        // before.
        s = plain;
        s.driftX = 0.08;
        s.driftY = -0.05;
        s.precession = 0.01;
        QTest::newRow("whole picture drifting, ellipse turning") << s << 1 << 0.5;
        s = plain;
        // Encodes colour PNG pictures, so the frame path must accept RGB frames as well as grey.
        s.encode = QStringList{"-c:v", "png", "-pix_fmt", "rgb24"};
        QTest::newRow("RGB pictures") << s << 1 << 0.5;
        s = plain;
        // With period 150 and step 3, the tip turns 7.2 degrees between tracked frames, the same
        // as the base scene does each frame.
        s.period = 150;
        QTest::newRow("every third frame") << s << 3 << 0.5;
        s = plain;
        s.backdrop = tipscene::Backdrop::Plain;
        s.contrast = 60;
        QTest::newRow("plain grey backdrop with sensor noise") << s << 1 << 0.5;
        // Builds on the plain backdrop row: same backdrop, now with a stem and a turning tip.
        s.stem = true;
        s.tipLength = 15;
        s.tipWidth = 11;
        s.turning = true;
        s.period = 100;
        s.contrast = 90;
        QTest::newRow("plain backdrop, turning tip on a stem") << s << 1 << 0.5;
        s = plain;
        s.backdrop = tipscene::Backdrop::Soil;
        s.stem = true;
        s.contrast = 90;
        QTest::newRow("fine even soil texture") << s << 1 << 0.5;
        s = plain;
        s.backdrop = tipscene::Backdrop::Plain;
        // With dayNight 0 and nightFirst set, every frame is night.
        s.nightFirst = true;
        s.nightDarker = 0.7;
        s.nightContrast = 0.4;
        QTest::newRow("dim night frames under an infrared lamp") << s << 1 << 0.5;
        // Keeps the dim night settings and alternates them with day every 20 frames, starting with
        // night.
        s.backdrop = tipscene::Backdrop::Soil;
        s.contrast = 90;
        s.dayNight = 20;
        QTest::newRow("soil by day and by dim night") << s << 1 << 0.5;
    }

    void follows()
    {
        QFETCH(tipscene::Scene, scene);
        QFETCH(int, step);
        QFETCH(double, median);
        const Run run = track(scene, step);
        QVERIFY2(!run.failed, qPrintable(run.error));
        QVERIFY2(run.outcome.end == TrackOutcome::End::Reached,
                 qPrintable(QStringLiteral("stopped at %1: %2")
                                .arg(run.outcome.frame)
                                .arg(describe(run.outcome.status))));
        // Frames 0, step, 2·step and so on are tracked; with 60 frames and step 3 that is 59/3+1 =
        // 20 points, the last at frame 57.
        const int expected = (scene.frames - 1) / step + 1;
        QCOMPARE(int(run.points.size()), expected);
        QCOMPARE(run.outcome.frame, (expected - 1) * step);
        std::vector<double> errors;
        for (size_t i = 0; i < run.points.size(); ++i) {
            QCOMPARE(run.points[i].frame, int(i) * step);
            QVERIFY(run.points[i].confidence >= 0 && run.points[i].confidence <= 1);
            errors.push_back(error(run, run.points[i]));
        }
        // The first point is the given start, so it is exactly certain.
        QCOMPARE(run.points[0].confidence, 1.0);
        std::sort(errors.begin(), errors.end());
        // For an even count this takes the upper of the two middle errors, for example index 30 of
        // 60.
        const double middle = errors[errors.size() / 2];
        QVERIFY2(middle <= median, qPrintable(QStringLiteral("median error %1 px").arg(middle)));
        QVERIFY2(errors.back() <= 1.5, qPrintable(QStringLiteral("largest error %1 px").arg(errors.back())));
    }

    // The first frame on which no position can be right: the tip reaches
    // the edge, the picture is blank, the leaf covers part of the tip or the
    // twin touches it.
    static int trouble(const tipscene::Scene &s, const std::vector<tipscene::Truth> &truth)
    {
        // The edge margin is half the tip's length in both directions, even when the tip is
        // narrower.
        const double half = s.tipLength / 2;
        for (int t = 0; t < s.frames; ++t) {
            const tipscene::Truth &g = truth[size_t(t)];
            // The twin touches the tip once their centres are closer than one tip length.
            if (g.blank || g.covered || cv::norm(g.tip - g.twin) < s.tipLength || g.tip.x < half ||
                g.tip.y < half || g.tip.x > s.width - 1 - half || g.tip.y > s.height - 1 - half)
                return t;
        }
        // No trouble in the clip.
        return s.frames;
    }

    // The first frame on which the trouble is in sight: the twin within the
    // tracker's reach, the leaf touching the tip, the tip at the edge, the
    // picture blank.
    static int inSight(const tipscene::Scene &s, const std::vector<tipscene::Truth> &truth, double reach)
    {
        for (int t = 0; t < s.frames; ++t) {
            const tipscene::Truth &g = truth[size_t(t)];
            // A twin within reach is seen first; any other trouble is only in sight from the frame
            // where it happens.
            if (cv::norm(g.tip - g.twin) <= reach)
                return t;
        }
        return trouble(s, truth);
    }

    // The tracker's reach for the scene's tip on its first picture.
    static double reachOf(const tipscene::Scene &s)
    {
        // Same seed, background and frame as make uses for frame 0, so this picture matches the
        // clip's first frame before it is encoded.
        cv::RNG rng(s.seed);
        const std::vector<tipscene::Truth> truth = tipscene::truth(s);
        const cv::Mat picture = tipscene::draw(s, tipscene::background(s), truth[0], 0, rng);
        TipTracker tracker;
        // start returns true when it refuses, and -1 then fails the check on reach in stops.
        if (tracker.start(picture, truth[0].tip.x, truth[0].tip.y))
            return -1;
        return tracker.reach();
    }

    void stops_data()
    {
        QTest::addColumn<tipscene::Scene>("scene");
        QTest::addColumn<TrackStatus>("reason");
        QTest::addColumn<TrackStatus>("orReason");
        QTest::addColumn<int>("early"); // frames it may stop before the trouble is in sight
        QTest::addColumn<int>("late");  // frames it may go on, still right, once it began
        tipscene::Scene s = scene();
        // The ellipse is shrunk and moves right by 2.5 pixels a frame from about x 206, so it
        // crosses the right margin of 320-1-6.5 = 312.5 in the forties.
        s.cx = 200;
        s.ax = 6;
        s.ay = 4;
        s.vx = 2.5;
        QTest::newRow("tip leaves the picture")
            << s << TrackStatus::LeftPicture << TrackStatus::LeftPicture << 15 << 0;
        // Keeps the movement and adds soil and a stem.
        s.backdrop = tipscene::Backdrop::Soil;
        s.stem = true;
        s.contrast = 90;
        QTest::newRow("tip on a stem leaves the picture over soil")
            << s << TrackStatus::LeftPicture << TrackStatus::LeftPicture << 15 << 0;
        s = scene();
        // Both the trouble and its sighting fall on frame 30, and early and late are 0, so the
        // stop must be at frame 30 exactly.
        s.blankFrom = 30;
        QTest::newRow("picture goes blank") << s << TrackStatus::Blank << TrackStatus::Blank << 0 << 0;
        s.backdrop = tipscene::Backdrop::Plain;
        QTest::newRow("plain backdrop goes blank") << s << TrackStatus::Blank << TrackStatus::Blank << 0 << 0;
        s = scene();
        // The twin passes through the tip's frame-45 position moving -2, 0.5 pixels a frame;
        // either a tie or a poor match is an acceptable reason.
        s.twinCross = 45;
        s.twinVx = -2;
        s.twinVy = 0.5;
        QTest::newRow("identical twin comes close")
            << s << TrackStatus::Ambiguous << TrackStatus::LowMatch << 15 << 0;
        s.backdrop = tipscene::Backdrop::Plain;
        QTest::newRow("identical twin crosses on a plain backdrop")
            << s << TrackStatus::Ambiguous << TrackStatus::LowMatch << 15 << 0;
        s.backdrop = tipscene::Backdrop::Soil;
        s.contrast = 90;
        // Slower, at about 1.41 pixels a frame, so the twin stays near the tip for longer.
        s.twinVx = 1;
        s.twinVy = -1;
        QTest::newRow("identical twin crosses slowly over soil")
            << s << TrackStatus::Ambiguous << TrackStatus::LowMatch << 15 << 0;
        s = scene();
        s.tipLength = 17;
        s.tipWidth = 11;
        s.turning = true;
        s.period = 100;
        // Before frame 40 the leaf comes in at 70/8 = 8.75 pixels a frame.
        s.leafFrom = 40;
        s.leafTo = 59;
        // A sliver of the leaf's soft edge over the tip may still leave it
        // right.
        QTest::newRow("leaf covers a turning tip")
            << s << TrackStatus::LowMatch << TrackStatus::Ambiguous << 15 << 2;
        s.backdrop = tipscene::Backdrop::Plain;
        s.stem = true;
        // 70/20 = 3.5 pixels a frame, so the leaf's edge spends more frames near the tip.
        s.leafSlide = 20;
        QTest::newRow("leaf slides slowly over a tip on a plain backdrop")
            << s << TrackStatus::LowMatch << TrackStatus::Ambiguous << 15 << 2;
    }

    void stops()
    {
        QFETCH(tipscene::Scene, scene);
        QFETCH(TrackStatus, reason);
        QFETCH(TrackStatus, orReason);
        QFETCH(int, early);
        QFETCH(int, late);
        // Measured on the drawn first picture, with no encoding, to place the frame from which the
        // trouble is in sight.
        const double reach = reachOf(scene);
        QVERIFY(reach > 0);
        const Run run = track(scene);
        QVERIFY2(!run.failed, qPrintable(run.error));
        QCOMPARE(int(run.outcome.end), int(TrackOutcome::End::Stopped));
        QVERIFY2(run.outcome.status == reason || run.outcome.status == orReason,
                 qPrintable(describe(run.outcome.status)));
        const int bad = trouble(scene, run.truth);
        const int seen = inSight(scene, run.truth, reach);
        // The stop must come no more than `early` frames before the trouble is in sight, and no
        // more than `late` frames after no position can be right.
        QVERIFY2(run.outcome.frame <= bad + late && run.outcome.frame >= seen - early,
                 qPrintable(QStringLiteral("stopped at %1, trouble in sight from %2, from %3 on no position "
                                           "can be right")
                                .arg(run.outcome.frame)
                                .arg(seen)
                                .arg(bad)));
        // Frames 0 to frame-1 are reported; the frame it stopped on is not.
        QCOMPARE(int(run.points.size()), run.outcome.frame);
        // Nothing before the stop is wrong.
        for (const TrackPoint &p : run.points)
            QVERIFY2(error(run, p) <= 1.5,
                     qPrintable(QStringLiteral("frame %1: %2 px off").arg(p.frame).arg(error(run, p))));
    }

    void stopFlagEndsTheLoop()
    {
        // The flag is set before the run starts; the start frame is still reported before the loop
        // ends as cancelled at frame 0.
        const std::atomic_bool stop{true};
        const Run run = track(scene(), 1, &stop);
        QVERIFY2(!run.failed, qPrintable(run.error));
        QCOMPARE(int(run.outcome.end), int(TrackOutcome::End::Cancelled));
        QCOMPARE(int(run.points.size()), 1);
        QCOMPARE(run.outcome.frame, 0);
    }

    // A frame that does not decode ends the run there, the frames before it
    // tracked.
    void stopsAtAFrameThatDoesNotDecode()
    {
        tipscene::Scene s = scene();
        s.frames = 40;
        // Every frame a picture of its own, so that one damaged packet costs
        // exactly one frame.
        s.encode = {"-c:v", "mjpeg", "-q:v", "3"};
        const QString whole = m_dir.filePath(QStringLiteral("intra.avi"));
        const QString damaged = m_dir.filePath(QStringLiteral("intra-damaged.avi"));
        QString error;
        QVERIFY2(tipscene::make(s, whole, &error), qPrintable(error));
        // Only packet 25 is damaged, so frames 0 to 24 decode and are tracked.
        QVERIFY2(clips::damage(whole, damaged, {25}, &error), qPrintable(error));
        VideoSource source;
        QCOMPARE(int(source.open(damaged)), int(VideoSource::OpenResult::Ok));
        const std::vector<tipscene::Truth> truth = tipscene::truth(s);
        TrackRequest request;
        request.x = truth[0].tip.x;
        request.y = truth[0].tip.y;
        std::vector<TrackPoint> points;
        TrackOutcome outcome;
        // A frame that does not decode is an ordinary stop, not a failure of trackVideo.
        QVERIFY2(!trackVideo(
                     source, request, [&](const TrackPoint &p) { points.push_back(p); }, &outcome, nullptr,
                     &error),
                 qPrintable(error));
        QCOMPARE(int(outcome.end), int(TrackOutcome::End::Stopped));
        QCOMPARE(int(outcome.status), int(TrackStatus::NotDecoded));
        QCOMPARE(outcome.frame, 25);
        QCOMPARE(int(points.size()), 25);
        QCOMPARE(describe(outcome.status), QStringLiteral("the frame does not decode"));
    }

    void refusesStart_data()
    {
        QTest::addColumn<tipscene::Scene>("scene");
        QTest::addColumn<double>("x"); // -1: at the tip
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("reason");
        const tipscene::Scene s = scene();
        // x 400 lies beyond the 320 pixel wide picture.
        QTest::newRow("outside") << s << 400.0 << 50.0 << "the position 400,50 is outside the picture";
        // x 2 is inside the picture but within the edge margin.
        QTest::newRow("at the edge") << s << 2.0 << 100.0 << "edge of the picture";
        tipscene::Scene b = s;
        // From frame 0 the picture is set to grey 40 and then has noise added.
        b.blankFrom = 0;
        QTest::newRow("blank picture with sensor noise") << b << -1.0 << -1.0 << "the picture is blank";
        // With no noise and no contrast, the picture is uniform grey 40.
        b.noise = 0;
        b.contrast = 0;
        QTest::newRow("black frame") << b << -1.0 << -1.0 << "the picture is blank";
        b = s;
        b.backdrop = tipscene::Backdrop::Plain;
        // With contrast 0 the tip is drawn at the backdrop's own level, leaving only the
        // backdrop's gradient of about 12 grey levels.
        b.contrast = 0;
        QTest::newRow("lens covered: an unevenly lit uniform picture")
            << b << -1.0 << -1.0 << "the picture is blank";
        b.contrast = 80;
        // The tip is drawn, but 100.5,60 lies away from its path.
        QTest::newRow("nothing there on a plain backdrop")
            << b << 100.5 << 60.0 << "nothing stands out at 100.5,60";
        // Keeps the plain backdrop and the position away from the tip, and makes every frame a dim
        // night.
        b.nightFirst = true;
        b.nightDarker = 0.7;
        b.nightContrast = 0.4;
        QTest::newRow("nothing there on a dim night picture")
            << b << 250.0 << 170.25 << "nothing stands out at 250,170.25";
    }

    void refusesStart()
    {
        QFETCH(tipscene::Scene, scene);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, reason);
        cv::RNG rng(1);
        const std::vector<tipscene::Truth> truth = tipscene::truth(scene);
        const cv::Mat picture = tipscene::draw(scene, tipscene::background(scene), truth[0], 0, rng);
        if (x < 0) {
            x = truth[0].tip.x;
            y = truth[0].tip.y;
        }
        TipTracker tracker;
        QString error;
        // start returns true when it refuses, and the error must name the reason.
        QVERIFY(tracker.start(picture, x, y, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!tracker.isStarted());
    }

    // Whatever the background, the tip itself starts: it stands out from
    // what surrounds it beyond the noise there.
    void startsWhereTheTipStandsOut_data()
    {
        QTest::addColumn<tipscene::Scene>("scene");
        tipscene::Scene s = scene();
        s.backdrop = tipscene::Backdrop::Plain;
        s.contrast = 60;
        QTest::newRow("plain backdrop, tip 60 grey levels brighter") << s;
        // A tip darker than the backdrop must start too.
        s.contrast = -60;
        QTest::newRow("plain backdrop, tip 60 grey levels darker") << s;
        s.contrast = 30;
        s.noise = 3;
        QTest::newRow("plain backdrop, faint tip, little noise") << s;
        s = scene();
        s.backdrop = tipscene::Backdrop::Soil;
        s.contrast = 60;
        QTest::newRow("soil, tip 60 grey levels brighter") << s;
        s.nightFirst = true;
        s.nightDarker = 0.7;
        s.nightContrast = 0.4;
        s.contrast = 90;
        QTest::newRow("soil on a dim night picture") << s;
    }

    void startsWhereTheTipStandsOut()
    {
        QFETCH(tipscene::Scene, scene);
        cv::RNG rng(1);
        const std::vector<tipscene::Truth> truth = tipscene::truth(scene);
        const cv::Mat picture = tipscene::draw(scene, tipscene::background(scene), truth[0], 0, rng);
        TipTracker tracker;
        QString error;
        // A start that is not refused returns false.
        QVERIFY2(!tracker.start(picture, truth[0].tip.x, truth[0].tip.y, &error), qPrintable(error));
        QVERIFY(!TipTracker::isBlank(picture));
        // And it finds the tip on the next picture.
        const cv::Mat next = tipscene::draw(scene, tipscene::background(scene), truth[1], 1, rng);
        const TrackResult r = tracker.track(next);
        QVERIFY2(r.status == TrackStatus::Ok, qPrintable(describe(r.status)));
        QVERIFY2(cv::norm(cv::Point2d(r.x, r.y) - truth[1].tip) < 1.0,
                 qPrintable(QStringLiteral("%1 px off").arg(cv::norm(cv::Point2d(r.x, r.y) - truth[1].tip))));
    }
};

// Nothing here shows widgets, so no GUI application is made.
QTEST_GUILESS_MAIN(TestTipTracker)
#include "tst_tiptracker.moc"
