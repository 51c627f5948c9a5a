/*
 * Implements single-target tracking as a thin wrapper over the multi-target frame loop. trackVideo
 * validates a request, wraps it as one TrackTarget and turns that target's startError into its own
 * failure. trackVideoMany gives each target a Run with a state and decodes, each round, the
 * earliest frame any live run is due on. It starts the runs beginning on that frame, tracks the
 * running ones against rivals, and then schedules each one's next frame.
 */
#include "tracking/trackvideo.h"

#include "tracking/greyframe.h"
#include "video/framesource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Moves the source onto frame n, stepping when it is near ahead and seeking
// otherwise. Returns true when frame n gives no picture.
bool moveTo(FrameSource &source, int n)
{
    const int ahead = n - source.currentFrame();
    if (ahead > 0 && ahead <= 16) {
        for (int i = 0; i < ahead; ++i)
            source.step();
        // After stepping, a mismatch in either the current frame or the frame the picture belongs
        // to means n gave no picture.
        return source.currentFrame() != n || source.pictureFrame() != n;
    }
    return source.seek(n);
}

// Why a target cannot run from `from` to `to` (-1: the last frame) on a
// video whose last frame is `last`; empty when it can.
QString rangeError(int from, int to, int last)
{
    // With from 10, to -1 and last 299, end is 299 and there is no error; with from 10 and to 5,
    // end 5 lies before from and is refused.
    const int end = to < 0 ? last : to;
    if (from < 0 || from > last)
        return QStringLiteral("the first frame %1 is out of range: the video has frames 0 to %2")
            .arg(from)
            .arg(last);
    if (end < from || end > last)
        return QStringLiteral("the last frame %1 is out of range: it must lie from %2 to %3")
            .arg(end)
            .arg(from)
            .arg(last);
    return {};
}

} // namespace

bool trackVideo(FrameSource &source, const TrackRequest &request,
                const std::function<void(const TrackPoint &)> &found, TrackOutcome *outcome,
                const std::atomic_bool *stop, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return true;
    };
    if (!source.isOpen())
        return fail(QStringLiteral("no video is open"));
    // The range is checked before the step here, so a request wrong in both reports its range.
    const QString range = rangeError(request.from, request.to, source.lastFrameIndex());
    if (!range.isEmpty())
        return fail(range);
    if (request.step < 1)
        return fail(QStringLiteral("the step must be at least 1: %1").arg(request.step));
    TrackTarget target;
    target.from = request.from;
    target.x = request.x;
    target.y = request.y;
    target.to = request.to;
    std::vector<TargetResult> results;
    // Adapts found by dropping the target index and passes no frameDone; when this returns true,
    // *error is already set.
    if (trackVideoMany(
            source, {target}, request.step, request.settings, [&](int, const TrackPoint &p) { found(p); }, {},
            &results, stop, error))
        return true;
    // With a single target, a refusal at its start becomes this call's failure, and *outcome is
    // left untouched.
    if (!results.front().startError.isEmpty())
        return fail(results.front().startError);
    if (outcome)
        *outcome = results.front().outcome;
    return false;
}

bool trackVideoMany(FrameSource &source, const std::vector<TrackTarget> &targets, int step,
                    const TipTracker::Settings &settings,
                    const std::function<void(int target, const TrackPoint &)> &found,
                    const std::function<void(int frame)> &frameDone, std::vector<TargetResult> *results,
                    const std::atomic_bool *stop, QString *error,
                    const std::function<std::vector<cv::Point2d>(int frame)> &others)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return true;
    };
    if (!source.isOpen())
        return fail(QStringLiteral("no video is open"));
    if (step < 1)
        return fail(QStringLiteral("the step must be at least 1: %1").arg(step));
    const int last = source.lastFrameIndex();

    // Waiting has not reached its first frame, Running has started, Ended was reached, stopped or
    // cancelled, and Refused was out of range or refused at start. Only Waiting and Running runs
    // choose the next frame.
    enum class State { Waiting, Running, Ended, Refused };
    struct Run
    {
        TipTracker tracker;
        State state = State::Waiting;
        int to = 0;
        int next = 0;      // the next frame it is due on
        bool seen = false; // started: `at` holds its latest position
        cv::Point2d at;
    };
    std::vector<TargetResult> out(targets.size());
    std::vector<Run> runs(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const TrackTarget &t = targets[i];
        Run &run = runs[i];
        run.tracker = TipTracker(settings);
        out[i].startError = rangeError(t.from, t.to, last);
        if (!out[i].startError.isEmpty()) {
            run.state = State::Refused;
            continue;
        }
        // No clamp is needed, since rangeError has already refused any to beyond last.
        run.to = t.to < 0 ? last : t.to;
        run.next = t.from;
    }

    GreyFrame grey;
    std::vector<cv::Point2d> rivals;
    bool first = true;
    for (;;) {
        // The earliest next among Waiting and Running runs, or -1 when none is left. The
        // scheduling pass leaves no running run at -1 by this point.
        int frame = -1;
        for (const Run &run : runs)
            if ((run.state == State::Waiting || run.state == State::Running) &&
                (frame < 0 || run.next < frame))
                frame = run.next;
        if (frame < 0)
            break;
        // Skipping the check on the first round processes at least one frame. With targets
        // starting at 0 and 50 and the flag raised after frame 0, the target from 50 ends
        // Cancelled with frame -1.
        if (!first && stop && stop->load()) {
            for (size_t i = 0; i < runs.size(); ++i) {
                if (runs[i].state == State::Running) {
                    out[i].outcome.end = TrackOutcome::End::Cancelled;
                    runs[i].state = State::Ended;
                } else if (runs[i].state == State::Waiting) {
                    out[i].outcome.end = TrackOutcome::End::Cancelled;
                    out[i].outcome.frame = -1;
                    runs[i].state = State::Ended;
                }
            }
            break;
        }
        first = false;

        const bool broken = moveTo(source, frame) || grey.wrap(source.picture());
        bool handedOut = false;
        // Starts first, so that a plant starting here is a rival at once.
        for (size_t i = 0; i < runs.size(); ++i) {
            Run &run = runs[i];
            if (run.state != State::Waiting || run.next != frame)
                continue;
            const TrackTarget &t = targets[i];
            QString reason;
            if (broken) {
                out[i].startError = QStringLiteral("frame %1 does not decode").arg(frame);
            } else if (run.tracker.start(grey.image(), t.x, t.y, &reason)) {
                out[i].startError = QStringLiteral("cannot start at frame %1: %2").arg(frame).arg(reason);
            }
            if (!out[i].startError.isEmpty()) {
                run.state = State::Refused;
                continue;
            }
            // The start loop runs before the tracking loop, so seen makes a target started here a
            // rival on this same frame.
            run.seen = true;
            run.at = {t.x, t.y};
            found(int(i), {frame, t.x, t.y, 1.0});
            handedOut = true;
            out[i].outcome.frame = frame;
            out[i].outcome.tracked = 1;
            run.state = State::Running;
            // -1 keeps it out of the tracking loop for this frame, whose position is the confirmed
            // one, and marks it for the scheduling loop.
            run.next = -1; // tracked from the next frame it is due on
        }
        bool outside = false;
        for (size_t i = 0; i < runs.size(); ++i) {
            Run &run = runs[i];
            if (run.state != State::Running || run.next != frame)
                continue;
            TrackOutcome &result = out[i].outcome;
            if (broken) {
                result.end = TrackOutcome::End::Stopped;
                result.status = TrackStatus::NotDecoded;
                result.frame = frame;
                run.state = State::Ended;
                continue;
            }
            // others is asked at most once per frame, only when a running target is due and the
            // frame decoded.
            if (!outside) {
                rivals = others ? others(frame) : std::vector<cv::Point2d>();
                outside = true;
            }
            // The rivals are the outside positions plus every other seen target's latest position,
            // ended ones included. Targets earlier in this loop already hold this frame's
            // position, later ones the previous. Truncating back to outsideCount afterwards reuses
            // the outside list.
            const size_t outsideCount = rivals.size();
            for (size_t j = 0; j < runs.size(); ++j)
                if (j != i && runs[j].seen)
                    rivals.push_back(runs[j].at);
            const TrackResult r = run.tracker.track(grey.image(), rivals);
            rivals.resize(outsideCount);
            if (r.status != TrackStatus::Ok) {
                result.end = TrackOutcome::End::Stopped;
                result.status = r.status;
                result.frame = frame;
                run.state = State::Ended;
                continue;
            }
            run.at = {r.x, r.y};
            found(int(i), {frame, r.x, r.y, r.confidence});
            handedOut = true;
            result.frame = frame;
            ++result.tracked;
        }
        // The next frame each running target is due on.
        for (size_t i = 0; i < runs.size(); ++i) {
            Run &run = runs[i];
            // Only runs just tracked on this frame and runs started on it (next -1) are scheduled.
            if (run.state != State::Running || (run.next != frame && run.next != -1))
                continue;
            // Counted from the frame last tracked: started at 10 with step 5 and to 22, the run is
            // due on 15 and 20, then 25 > 22 ends it Reached.
            const qint64 next = qint64(out[i].outcome.frame) + step;
            if (next > run.to) {
                out[i].outcome.end = TrackOutcome::End::Reached;
                run.state = State::Ended;
            } else {
                run.next = int(next);
            }
        }
        // A frame where every due run failed or was refused hands nothing out and gets no
        // frameDone.
        if (handedOut && frameDone)
            frameDone(frame);
    }
    if (results)
        *results = std::move(out);
    return false;
}
