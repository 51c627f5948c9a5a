/*
 * Checks that several targets are tracked over one decoding pass of a clip drawn by tipscene, with
 * each target's positions compared against the per-frame truth of the scene. The helper run()
 * opens a VideoSource and calls trackVideoMany. Its two callbacks append every position and every
 * finished frame to one shared event list, so the list keeps the order in which the tracker
 * reported them. The tray clip and its truth are made once in initTestCase and shared by most
 * tests. The twinless clip is made on first use and reused. The last test drives the same work
 * through TrackRun on its worker thread, watching its signals with spies.
 */
#include "tipscene.h"
#include "tracking/trackrun.h"
#include "tracking/trackvideo.h"
#include "video/videosource.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

// Every plant of a tray in one decoding pass (trackVideoMany, TrackRun's
// startMany): each followed as alone, each stopping on its own rules, the
// others of the run and known tips outside it counted as rivals, and the
// frames handed out in order.
class TestTrackMany : public QObject
{
    Q_OBJECT

private:
    // Holds every clip written; m_clips numbers them so each file name is new.
    QTemporaryDir m_dir;
    int m_clips = 0;

    // One event of a pass: a position of a target, or a frame done.
    struct Event
    {
        // For a frameDone event, point.frame carries the finished frame and the other point fields
        // are zero.
        int target = -1; // -1: frameDone
        TrackPoint point;
    };

    // Outcome of one trackVideoMany call. failed starts true, so a video that does not open counts
    // as a failure without the tracker being called.
    struct Pass
    {
        std::vector<Event> events;
        std::vector<TargetResult> results;
        bool failed = true;
        QString error;

        // Positions of one target in reported order. frameDone events never match, because their
        // target of -1 is not a valid target index.
        std::vector<TrackPoint> of(int target) const
        {
            std::vector<TrackPoint> out;
            for (const Event &e : events)
                if (e.target == target)
                    out.push_back(e.point);
            return out;
        }
    };

    // A failed make is only warned about and the path is still returned. The later open of the
    // missing file then fails and reports it through Pass::error.
    QString clip(const tipscene::Scene &scene)
    {
        const QString file = m_dir.filePath(QStringLiteral("many%1.mkv").arg(m_clips++));
        QString error;
        if (!tipscene::make(scene, file, &error))
            qWarning("%s", qPrintable(error));
        return file;
    }

    // others gives the rival positions known for a frame, and stop is the cancel flag; both are
    // passed straight through. trackVideoMany returns true on refusal, as refusesWhenNothingCanRun
    // shows, so its result is stored as failed.
    static Pass run(const QString &file, const std::vector<TrackTarget> &targets, int step = 1,
                    const std::function<std::vector<cv::Point2d>(int)> &others = {},
                    const std::atomic_bool *stop = nullptr)
    {
        Pass pass;
        VideoSource source;
        if (source.open(file) != VideoSource::OpenResult::Ok) {
            pass.error = source.errorString();
            return pass;
        }
        pass.failed = trackVideoMany(
            source, targets, step, TipTracker::Settings(),
            [&](int target, const TrackPoint &p) {
                // Both callbacks push into the same vector, so event order mirrors call order,
                // which checkFrameOrder depends on.
                pass.events.push_back({target, p});
            },
            [&](int frame) {
                pass.events.push_back({-1, {frame, 0, 0, 0}});
            },
            &pass.results, stop, &pass.error, others);
        return pass;
    }

    // With the default to of -1, a target runs to the video's end, which is frame 49 in the tray
    // clip.
    static TrackTarget target(const cv::Point2d &p, int from = 0, int to = -1)
    {
        TrackTarget t;
        t.from = from;
        t.x = p.x;
        t.y = p.y;
        t.to = to;
        return t;
    }

    // Plant 0 is the main tip and plant n is more[n-1]. For example, plant 5 maps to more[4], the
    // drifting seedling.
    static cv::Point2d truthOf(const tipscene::Truth &g, int plant)
    {
        return plant == 0 ? g.tip : g.more[size_t(plant) - 1];
    }

    // Every frameDone comes once, in frame order, after every position of
    // its frame and before any of a later frame.
    static void checkFrameOrder(const Pass &pass)
    {
        // done is the last frame reported finished; current is the frame of the latest position.
        int done = -1;
        int current = -1;
        for (const Event &e : pass.events) {
            if (e.target < 0) {
                QVERIFY2(e.point.frame > done,
                         qPrintable(QStringLiteral("frame %1 done after %2").arg(e.point.frame).arg(done)));
                // A frameDone must close the frame of the latest position. A frame reported done
                // without any position of its own therefore fails here, even with a step that
                // leaves frames out.
                QCOMPARE(e.point.frame, current);
                done = e.point.frame;
            } else {
                QVERIFY2(e.point.frame > done,
                         qPrintable(QStringLiteral("a position of frame %1 after frame %2 was done")
                                        .arg(e.point.frame)
                                        .arg(done)));
                // Moving on to a new frame requires the previous one to have been closed.
                if (current >= 0 && e.point.frame != current)
                    QCOMPARE(done, current); // the frame before was done first
                current = e.point.frame;
            }
        }
        // The last frame with positions must be closed too. With no events at all, both values
        // stay -1 and the check passes.
        QCOMPARE(done, current);
    }

    // Sixty frames over soil, with a twin tip moving at -2 and 0.5 pixels a frame.
    static tipscene::Scene twins()
    {
        tipscene::Scene s;
        s.frames = 60;
        s.period = 50;
        s.backdrop = tipscene::Backdrop::Soil;
        s.contrast = 90;
        s.twinCross = 45;
        s.twinVx = -2;
        s.twinVy = 0.5;
        return s;
    }

    QString m_tray;
    tipscene::Scene m_trayScene;
    std::vector<tipscene::Truth> m_trayTruth;

private Q_SLOTS:
    void initTestCase()
    {
        // Silences the FFmpeg library's console logging during decoding.
        av_log_set_level(AV_LOG_QUIET);
        QVERIFY(m_dir.isValid());
        // A tray of 6 over soil; the last seedling drifts out of the picture.
        m_trayScene = tipscene::tray(3, 2, 360, 240, 50, 3);
        m_trayScene.tipLength = m_trayScene.tipWidth = 13;
        m_trayScene.contrast = 90;
        // Makes plant 5 drift right until it leaves the picture.
        m_trayScene.more.back().vx = 2.5;
        m_tray = clip(m_trayScene);
        // Indexed by frame, so m_trayTruth[f] holds every plant's position on frame f.
        m_trayTruth = tipscene::truth(m_trayScene);
    }

    void followsEveryPlantOfATray()
    {
        std::vector<TrackTarget> targets;
        // Only plants 0 to 4 are targets, because plant 5 drifts out and would stop early.
        for (int i = 0; i < 5; ++i)
            targets.push_back(target(truthOf(m_trayTruth[0], i)));
        const Pass pass = run(m_tray, targets);
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        QCOMPARE(int(pass.results.size()), 5);
        std::vector<double> errors;
        for (int i = 0; i < 5; ++i) {
            const TargetResult &r = pass.results[size_t(i)];
            QVERIFY2(r.startError.isEmpty(), qPrintable(r.startError));
            QVERIFY2(r.outcome.end == TrackOutcome::End::Reached,
                     qPrintable(QStringLiteral("plant %1 stopped at %2: %3")
                                    .arg(i)
                                    .arg(r.outcome.frame)
                                    .arg(describe(r.outcome.status))));
            // Frame 49 is the last frame; tracked counts every frame with a position, the start
            // frame included, which gives 50.
            QCOMPARE(r.outcome.frame, 49);
            QCOMPARE(r.outcome.tracked, 50);
            const std::vector<TrackPoint> points = pass.of(i);
            QCOMPARE(int(points.size()), 50);
            // The start position is the given point, so its confidence is exactly 1.
            QCOMPARE(points.front().confidence, 1.0);
            for (size_t k = 0; k < points.size(); ++k) {
                QCOMPARE(points[k].frame, int(k));
                const double e = cv::norm(cv::Point2d(points[k].x, points[k].y) -
                                          truthOf(m_trayTruth[size_t(points[k].frame)], i));
                QVERIFY2(
                    e <= 1.5,
                    qPrintable(
                        QStringLiteral("plant %1, frame %2: %3 px off").arg(i).arg(points[k].frame).arg(e)));
                errors.push_back(e);
            }
        }
        std::sort(errors.begin(), errors.end());
        // Five targets over 50 frames give 250 errors; after sorting, index 125 is the median.
        QVERIFY2(errors[errors.size() / 2] <= 0.5,
                 qPrintable(QStringLiteral("median error %1 px").arg(errors[errors.size() / 2])));
        checkFrameOrder(pass);
        // Every frame had positions, so every frame was done once.
        QCOMPARE(int(std::count_if(pass.events.begin(), pass.events.end(),
                                   [](const Event &e) { return e.target < 0; })),
                 50);
    }

    // Each target runs on its own rules: one leaves the picture, one ends at
    // its own last frame, one starts later, one is refused at its start and
    // one lies out of range, while the rest run to the end.
    void eachPlantStopsOnItsOwn()
    {
        const cv::Point2d empty(120, 100); // bare soil between two seedlings
        // In order, the targets are: plant 0 to the end; plant 5, which drifts out; plant 2 ending
        // at 20; plant 3 from frame 7; bare soil; plant 4 from a frame past the end; and plant 4
        // from 12 to 30.
        std::vector<TrackTarget> targets = {target(truthOf(m_trayTruth[0], 0)),
                                            target(truthOf(m_trayTruth[0], 5)),
                                            target(truthOf(m_trayTruth[0], 2), 0, 20),
                                            target(truthOf(m_trayTruth[7], 3), 7),
                                            target(empty),
                                            target(truthOf(m_trayTruth[0], 4), 80),
                                            target(truthOf(m_trayTruth[12], 4), 12, 30)};
        const Pass pass = run(m_tray, targets);
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        QCOMPARE(int(pass.results.size()), 7);
        const auto &r = pass.results;

        QVERIFY(r[0].startError.isEmpty());
        QCOMPARE(int(r[0].outcome.end), int(TrackOutcome::End::Reached));
        QCOMPARE(r[0].outcome.frame, 49);

        // Drifting right at 2.5 pixels a frame from x 300.
        QVERIFY(r[1].startError.isEmpty());
        QCOMPARE(int(r[1].outcome.end), int(TrackOutcome::End::Stopped));
        QCOMPARE(int(r[1].outcome.status), int(TrackStatus::LeftPicture));
        QVERIFY2(r[1].outcome.frame >= 5 && r[1].outcome.frame < 30,
                 qPrintable(QString::number(r[1].outcome.frame)));
        // tracked equals the stop frame: frames 0 to frame-1 got positions, and the frame where it
        // left the picture did not.
        QCOMPARE(r[1].outcome.tracked, r[1].outcome.frame);

        QCOMPARE(int(r[2].outcome.end), int(TrackOutcome::End::Reached));
        QCOMPARE(r[2].outcome.frame, 20);
        // Frames 0 to 20 inclusive give 21 positions.
        QCOMPARE(r[2].outcome.tracked, 21);

        QCOMPARE(int(r[3].outcome.end), int(TrackOutcome::End::Reached));
        // Frames 7 to 49 inclusive give 43.
        QCOMPARE(r[3].outcome.tracked, 43);
        QCOMPARE(pass.of(3).front().frame, 7);

        QVERIFY2(
            r[4].startError.startsWith(QStringLiteral("cannot start at frame 0: nothing stands out at ")),
            qPrintable(r[4].startError));
        QCOMPARE(r[4].outcome.tracked, 0);
        QVERIFY(pass.of(4).empty());

        // The refusal text carries the video's range, 0 to 49, against the asked frame 80.
        QCOMPARE(r[5].startError,
                 QStringLiteral("the first frame 80 is out of range: the video has frames 0 to 49"));
        QVERIFY(pass.of(5).empty());

        QCOMPARE(int(r[6].outcome.end), int(TrackOutcome::End::Reached));
        QCOMPARE(r[6].outcome.frame, 30);
        // Frames 12 to 30 inclusive give 19.
        QCOMPARE(r[6].outcome.tracked, 19);

        for (int i : {0, 1, 2, 3, 6}) {
            // Maps target index to plant: target 1 follows plant 5, target 6 follows plant 4, and
            // the others follow the plant with their own index.
            const int plant = i == 1 ? 5 : i == 6 ? 4 : i;
            for (const TrackPoint &p : pass.of(i)) {
                const double e =
                    cv::norm(cv::Point2d(p.x, p.y) - truthOf(m_trayTruth[size_t(p.frame)], plant));
                QVERIFY2(
                    e <= 1.5,
                    qPrintable(QStringLiteral("target %1, frame %2: %3 px off").arg(i).arg(p.frame).arg(e)));
            }
        }
        checkFrameOrder(pass);
    }

    // With a step, each target is tracked on frames from+k*step of its own.
    void everyStepthFrameFromItsOwnFirst()
    {
        const std::vector<TrackTarget> targets = {target(truthOf(m_trayTruth[0], 0)),
                                                  target(truthOf(m_trayTruth[1], 2), 1, 40)};
        // The step of 3 is counted from each target's own first frame, not from frame 0.
        const Pass pass = run(m_tray, targets, 3);
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        std::vector<int> frames0, frames1;
        for (const TrackPoint &p : pass.of(0))
            frames0.push_back(p.frame);
        for (const TrackPoint &p : pass.of(1))
            frames1.push_back(p.frame);
        std::vector<int> want0, want1;
        // 0, 3, …, 48: frame 49 is not on the step, so target 0's last frame is 48.
        for (int f = 0; f <= 49; f += 3)
            want0.push_back(f);
        // 1, 4, …, 40: 40 is 1 + 13·3, so target 1 lands exactly on its last frame.
        for (int f = 1; f <= 40; f += 3)
            want1.push_back(f);
        QCOMPARE(frames0, want0);
        QCOMPARE(frames1, want1);
        QCOMPARE(pass.results[0].outcome.frame, 48);
        QCOMPARE(pass.results[1].outcome.frame, 40);
        QCOMPARE(int(pass.results[1].outcome.end), int(TrackOutcome::End::Reached));
        checkFrameOrder(pass);
    }

    // Two identical tips crossing, both tracked in the run: each is the
    // other's rival, and both stop before either could be taken for the
    // other, but not long before.
    void trackedTwinsStopBeforeTheyMeet()
    {
        const tipscene::Scene s = twins();
        const std::vector<tipscene::Truth> truth = tipscene::truth(s);
        const QString file = clip(s);
        // Both tips are targets, so each serves as the other's rival without an others callback.
        const Pass pass = run(file, {target(truth[0].tip), target(truth[0].twin)});
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        for (int i = 0; i < 2; ++i) {
            const TargetResult &r = pass.results[size_t(i)];
            QVERIFY2(r.startError.isEmpty(), qPrintable(r.startError));
            QCOMPARE(int(r.outcome.end), int(TrackOutcome::End::Stopped));
            QCOMPARE(int(r.outcome.status), int(TrackStatus::Ambiguous));
            for (const TrackPoint &p : pass.of(i)) {
                const tipscene::Truth &g = truth[size_t(p.frame)];
                const double e = cv::norm(cv::Point2d(p.x, p.y) - (i == 0 ? g.tip : g.twin));
                QVERIFY2(
                    e <= 1.5,
                    qPrintable(QStringLiteral("tip %1, frame %2: %3 px off").arg(i).arg(p.frame).arg(e)));
            }
        }
        // Stopped while still apart, once within the tracker's reach of
        // about 20 pixels.
        const int stopped = pass.results[0].outcome.frame;
        const double apart = cv::norm(truth[size_t(stopped)].tip - truth[size_t(stopped)].twin);
        // More than tipLength apart means the two tips had not yet merged; under 45 means the stop
        // was not far ahead of the meeting.
        QVERIFY2(apart > s.tipLength && apart < 45,
                 qPrintable(QStringLiteral("stopped at %1, %2 px apart").arg(stopped).arg(apart)));
    }

    // A tip not tracked in this run but known (another plant's sample) is a
    // rival once within reach, and not before.
    void aKnownTipIsARivalWithinReach_data()
    {
        QTest::addColumn<bool>("near");
        QTest::newRow("a known tip far away") << false;
        QTest::newRow("a known tip coming close") << true;
    }

    void aKnownTipIsARivalWithinReach()
    {
        QFETCH(bool, near);
        tipscene::Scene s = twins();
        // The twin stays undrawn: only the caller knows of it.
        const std::vector<tipscene::Truth> truth = tipscene::truth(s);
        // The truth was taken before twinCross was switched off, so it still holds the twin's
        // positions while the drawn clip lacks the twin.
        s.twinCross = -1;
        // The clip is made once and shared by both data rows.
        if (m_twinless.isEmpty())
            m_twinless = clip(s);
        VideoSource source;
        QCOMPARE(int(source.open(m_twinless)), int(VideoSource::OpenResult::Ok));
        TipTracker starter;
        cv::RNG rng(s.seed);
        // The starter exists only to read reach() for the same settings. start follows the
        // convention, also used by startMany, of returning false when it succeeds.
        QVERIFY(!starter.start(tipscene::draw(s, tipscene::background(s), truth[0], 0, rng), truth[0].tip.x,
                               truth[0].tip.y));
        const double reach = starter.reach();
        // One known rival per frame: the twin's true position when near, otherwise a fixed point
        // at 20, 20 far from the tip.
        const Pass pass = run(m_twinless, {target(truth[0].tip)}, 1, [&](int frame) {
            return std::vector<cv::Point2d>{near ? truth[size_t(frame)].twin : cv::Point2d(20, 20)};
        });
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        const TrackOutcome &o = pass.results[0].outcome;
        if (!near) {
            QCOMPARE(int(o.end), int(TrackOutcome::End::Reached));
            return;
        }
        int within = -1;
        // Finds the first frame where the undrawn twin comes within reach of the tip.
        for (int t = 0; t < s.frames && within < 0; ++t)
            if (cv::norm(truth[size_t(t)].twin - truth[size_t(t)].tip) <= reach)
                within = t;
        QCOMPARE(int(o.end), int(TrackOutcome::End::Stopped));
        QCOMPARE(int(o.status), int(TrackStatus::Ambiguous));
        // Measured from the predicted position, which may differ a little.
        QVERIFY2(std::abs(o.frame - within) <= 1,
                 qPrintable(QStringLiteral("stopped at %1, within reach from %2").arg(o.frame).arg(within)));
    }

    void stopFlagCancelsEveryTarget()
    {
        // The flag is already set before the run, so cancelling happens at the first chance.
        const std::atomic_bool stop{true};
        const Pass pass =
            run(m_tray, {target(truthOf(m_trayTruth[0], 0)), target(truthOf(m_trayTruth[10], 1), 10)}, 1, {},
                &stop);
        QVERIFY2(!pass.failed, qPrintable(pass.error));
        QCOMPARE(int(pass.results[0].outcome.end), int(TrackOutcome::End::Cancelled));
        // Target 0 gets its start position on frame 0 before the cancel, so tracked is 1. Target
        // 1, due at frame 10, never starts, so its frame is -1 and it has no startError.
        QCOMPARE(pass.results[0].outcome.frame, 0);
        QCOMPARE(pass.results[0].outcome.tracked, 1);
        QCOMPARE(int(pass.results[1].outcome.end), int(TrackOutcome::End::Cancelled));
        QCOMPARE(pass.results[1].outcome.frame, -1);
        QCOMPARE(pass.results[1].outcome.tracked, 0);
        QVERIFY(pass.results[1].startError.isEmpty());
    }

    void refusesWhenNothingCanRun()
    {
        // A step of 0 is refused before any tracking, and the reason is given in the error text.
        Pass pass = run(m_tray, {target(truthOf(m_trayTruth[0], 0))}, 0);
        QVERIFY(pass.failed);
        QCOMPARE(pass.error, QStringLiteral("the step must be at least 1: 0"));
        VideoSource closed;
        QString error;
        std::vector<TargetResult> results;
        // A source that was never opened makes trackVideoMany return true with a reason. Empty
        // callbacks are enough here.
        QVERIFY(trackVideoMany(
            closed, {target(truthOf(m_trayTruth[0], 0))}, 1, TipTracker::Settings(),
            [](int, const TrackPoint &) {}, {}, &results, nullptr, &error));
        QCOMPARE(error, QStringLiteral("no video is open"));
    }

    // The worker thread's run over several targets: every position, each
    // answered with taken(), the frames done and the results at the end.
    void workerRunsEveryTarget()
    {
        TrackRun run;
        QSignalSpy found(&run, &TrackRun::foundMany);
        QSignalSpy done(&run, &TrackRun::frameDone);
        QSignalSpy finished(&run, &TrackRun::finishedMany);
        std::map<int, int> perTarget;
        // Each foundMany is answered with taken(); the connection's context is run itself.
        connect(&run, &TrackRun::foundMany, &run, [&](int target, const TrackPoint &) {
            ++perTarget[target];
            run.taken();
        });
        const std::vector<TrackTarget> targets = {target(truthOf(m_trayTruth[0], 0), 0, 29),
                                                  target(truthOf(m_trayTruth[0], 3), 0, 19)};
        // startMany returns false when the run starts. The second call returns true because a run
        // is already going.
        QVERIFY(!run.startMany(m_tray, targets, 1));
        QVERIFY(run.isRunning());
        QVERIFY(run.startMany(m_tray, targets, 1)); // one at a time
        QVERIFY(finished.wait(120000));
        QVERIFY(!run.isRunning());
        const auto results = finished.first().at(0).value<std::vector<TargetResult>>();
        QCOMPARE(finished.first().at(1).toString(), QString());
        QCOMPARE(int(results.size()), 2);
        // Ranges 0–29 and 0–19 give 30 and 20 positions, 50 in all. Frames 0 to 29 each have a
        // position, so 30 frames are reported done.
        QCOMPARE(results[0].outcome.frame, 29);
        QCOMPARE(results[1].outcome.frame, 19);
        QCOMPARE(perTarget[0], 30);
        QCOMPARE(perTarget[1], 20);
        QCOMPARE(found.size(), 50);
        QCOMPARE(done.size(), 30);
        // Frames are reported done in order, 0 through 29.
        for (int i = 0; i < done.size(); ++i)
            QCOMPARE(done.at(i).at(0).toInt(), i);

        // A video that does not open ends the run with the reason.
        QVERIFY(!run.startMany(m_dir.filePath(QStringLiteral("missing.mkv")), targets, 1));
        QVERIFY(finished.wait(60000));
        QVERIFY(finished.last().at(1).toString().contains(QStringLiteral("missing.mkv")));
    }

private:
    // Path of the twinless clip, made on first use by aKnownTipIsARivalWithinReach.
    QString m_twinless;
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestTrackMany)
#include "tst_trackmany.moc"
