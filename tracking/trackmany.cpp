/*
 * Tracks several targets in one decoding pass over a video, each on every step-th frame from its
 * own first frame. Each round picks the smallest frame any target is due on and moves the source
 * there once. It then starts or advances every target due on that frame and calls frameDone. A
 * target leaves the loop when its next becomes INT_MAX, whether it ended, was refused or was
 * cancelled, and the loop ends when none is due. Per-target outcomes gather in a local vector that
 * is moved into *results at the end.
 */
#include "tracking/greyframe.h"
#include "tracking/trackvideo.h"
#include "video/framesource.h"

#include <algorithm>
#include <climits>

namespace {

// Steps one frame at a time when frame n lies 1 to 16 frames ahead, and seeks otherwise, including
// backwards or onto the same frame. After stepping it returns true when either the current frame
// or the picture's frame differs from n; after seeking it returns seek's result.
bool moveTo(FrameSource &source, int n)
{
    const int ahead = n - source.currentFrame();
    if (ahead > 0 && ahead <= 16) {
        for (int i = 0; i < ahead; ++i)
            source.step();
        return source.currentFrame() != n || source.pictureFrame() != n;
    }
    return source.seek(n);
}

} // namespace

bool trackVideoMany(FrameSource &source, const std::vector<TrackTarget> &targets, int step,
                    const TipTracker::Settings &settings,
                    const std::function<void(int target, const TrackPoint &)> &found,
                    const std::function<void(int frame)> &frameDone, std::vector<TargetResult> *results,
                    const std::atomic_bool *stop, QString *error,
                    const std::function<std::vector<cv::Point2d>(int frame)> &)
{
    // Stores the reason when error is given and returns true, this function's failure value, so
    // each check can return it directly.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return true;
    };
    if (!source.isOpen())
        return fail(QStringLiteral("no video is open"));
    if (step < 1)
        return fail(QStringLiteral("the step must be at least 1: %1").arg(step));
    const int last = source.lastFrameIndex();
    struct State
    {
        TipTracker tracker;
        int to = 0;
        int next = INT_MAX; // next frame to track; INT_MAX: ended
    };
    std::vector<TargetResult> out(targets.size());
    std::vector<State> states(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const TrackTarget &t = targets[i];
        states[i].tracker = TipTracker(settings);
        // A negative to means the video's last frame, and a larger one is clamped: to 500 on a
        // video whose last frame is 299 becomes 299.
        states[i].to = t.to < 0 ? last : std::min(t.to, last);
        // A target whose first frame lies outside 0..last keeps next at INT_MAX, so it never joins
        // the loop and only its startError is reported.
        if (t.from < 0 || t.from > last)
            out[i].startError =
                QStringLiteral("the first frame %1 is out of range: the video has frames 0 to %2")
                    .arg(t.from)
                    .arg(last);
        else
            states[i].next = t.from;
    }
    GreyFrame grey;
    for (;;) {
        // The frame for this round is the smallest next among all targets; INT_MAX means every one
        // has ended.
        int n = INT_MAX;
        for (const State &s : states)
            n = std::min(n, s.next);
        if (n == INT_MAX)
            break;
        // Checked before every frame, the first included. Targets still running end Cancelled, and
        // those not yet started get a startError instead.
        if (stop && stop->load()) {
            for (size_t i = 0; i < states.size(); ++i) {
                if (states[i].next == INT_MAX)
                    continue;
                if (states[i].tracker.isStarted())
                    out[i].outcome.end = TrackOutcome::End::Cancelled;
                else
                    out[i].startError = QStringLiteral("stopped before it started");
                states[i].next = INT_MAX;
            }
            break;
        }
        // The frame is decoded once for every target due on it. A moveTo failure skips wrap, and
        // true from either marks the frame undecodable.
        const bool undecodable = moveTo(source, n) || grey.wrap(source.picture());
        for (size_t i = 0; i < states.size(); ++i) {
            State &s = states[i];
            if (s.next != n)
                continue;
            TrackOutcome &o = out[i].outcome;
            // A target that is due but not started is on its first frame: it starts from the
            // confirmed position and hands that out with confidence 1.
            if (!s.tracker.isStarted()) {
                QString reason;
                if (undecodable) {
                    out[i].startError = QStringLiteral("frame %1 does not decode").arg(n);
                    s.next = INT_MAX;
                    continue;
                }
                if (s.tracker.start(grey.image(), targets[i].x, targets[i].y, &reason)) {
                    out[i].startError = QStringLiteral("cannot start at frame %1: %2").arg(n).arg(reason);
                    s.next = INT_MAX;
                    continue;
                }
                o.frame = n;
                o.tracked = 1;
                found(int(i), {n, targets[i].x, targets[i].y, 1.0});
            } else if (undecodable) {
                o.end = TrackOutcome::End::Stopped;
                o.status = TrackStatus::NotDecoded;
                o.frame = n;
                s.next = INT_MAX;
                continue;
            } else {
                const TrackResult r = s.tracker.track(grey.image());
                if (r.status != TrackStatus::Ok) {
                    o.end = TrackOutcome::End::Stopped;
                    o.status = r.status;
                    o.frame = n;
                    s.next = INT_MAX;
                    continue;
                }
                found(int(i), {n, r.x, r.y, r.confidence});
                o.frame = n;
                ++o.tracked;
            }
            // Computed in 64 bits so that n plus a large step cannot overflow int. With n 290,
            // step 20 and to 299, 310 > 299, so the target ends.
            const qint64 following = qint64(n) + step;
            s.next = following > s.to ? INT_MAX : int(following);
        }
        // Called after every processed frame, even one where every due target failed.
        if (frameDone)
            frameDone(n);
    }
    if (results)
        *results = std::move(out);
    return false;
}
