#pragma once

#include "tracking/tiptracker.h"

#include <QString>

#include <opencv2/core/types.hpp>

#include <atomic>
#include <functional>
#include <vector>

class FrameSource;

// One tracked position.
struct TrackPoint
{
    int frame = 0;
    double x = 0;
    double y = 0;
    double confidence = 0;
};

// How a run of the frame loop ended.
struct TrackOutcome
{
    enum class End {
        Reached,  // the last frame asked for (or the video's last) was tracked
        Stopped,  // the tracker was unsure at `frame`, for `status`
        Cancelled // the stop flag was raised; `frame` is the last one tracked
    };
    End end = End::Reached;
    int frame = -1;
    TrackStatus status = TrackStatus::Ok;
    int tracked = 0; // positions handed out, the starting one included
};

struct TrackRequest
{
    int from = 0; // frame of the confirmed position
    double x = 0; // the confirmed position, image pixels
    double y = 0;
    int to = -1;  // last frame to track; -1: the video's last frame
    int step = 1; // every step-th frame is tracked
    TipTracker::Settings settings;
};

// Follows the tip from the confirmed position on frame `from` through every
// step-th frame up to `to`, handing each position to `found` as it goes (the
// confirmed one first, with confidence 1). Stops before the first frame the
// tracker is unsure about, or that does not decode, and says which and why in
// *outcome. `stop` (may be null) is checked before every frame, so a worker
// thread can be stopped from another. Returns true on failure with the reason
// in *error: a request out of range, frame `from` not decoding, a starting
// position the tracker refuses; nothing is handed out then.
bool trackVideo(FrameSource &source, const TrackRequest &request,
                const std::function<void(const TrackPoint &)> &found, TrackOutcome *outcome,
                const std::atomic_bool *stop = nullptr, QString *error = nullptr);

// One plant of a run over several at once.
struct TrackTarget
{
    qint64 id = 0; // the caller's name for it (a plant id)
    int from = 0;  // frame of its confirmed position
    double x = 0;  // the confirmed position, tracker pixels
    double y = 0;
    int to = -1; // its last frame; -1: the video's last
};

// How each target's run went: outcome, or a refusal at its start.
struct TargetResult
{
    TrackOutcome outcome; // End::Reached / Stopped / Cancelled, frame, status, tracked
    QString startError;   // non-empty: it could not start (the tracker's reason, e.g. "frame 3 does not
                          // decode", "cannot start at frame 0: the picture is blank")
};

// Tracks every target in one decoding pass over every step-th frame from
// its own `from` (frames from+k*step), each stopping on its own rules.
// `found(target index, point)` gets every position (the confirmed one
// first, confidence 1); after the positions of all targets on one frame,
// `frameDone(frame)` is called once (the caller commits there): after every
// frame on which at least one position was handed out, in frame order.
// `others` (may be empty) gives, per frame, positions of tips not tracked in
// this run that count as rivals. The targets of the run are each other's
// rivals too, at their latest positions (a target that ended stays a rival
// where it was last seen: its tip is still about there). `stop` is checked
// before every frame after the first; the targets still running end
// Cancelled at their last tracked frame, those not started yet Cancelled
// with frame -1 and nothing tracked. A target out of range gets the reason
// in its startError, as does one whose start the tracker refuses; the others
// run on. Returns true only when nothing could run (no video, bad step),
// with *error.
bool trackVideoMany(FrameSource &source, const std::vector<TrackTarget> &targets, int step,
                    const TipTracker::Settings &settings,
                    const std::function<void(int target, const TrackPoint &)> &found,
                    const std::function<void(int frame)> &frameDone, std::vector<TargetResult> *results,
                    const std::atomic_bool *stop = nullptr, QString *error = nullptr,
                    const std::function<std::vector<cv::Point2d>(int frame)> &others = {});
