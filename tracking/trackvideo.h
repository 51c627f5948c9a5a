#pragma once

#include "tracking/tiptracker.h"

#include <QString>

#include <atomic>
#include <functional>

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
