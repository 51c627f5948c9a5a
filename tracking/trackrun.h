#pragma once

#include "tracking/trackvideo.h"
#include "video/framesource.h"

#include <QObject>
#include <QSemaphore>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(TrackPoint)
Q_DECLARE_METATYPE(TrackOutcome)
Q_DECLARE_METATYPE(TargetResult)
Q_DECLARE_METATYPE(std::vector<TargetResult>)

// One tracking run in a worker thread with a video source of its own, so
// that the thread that starts it (the window's) never waits for a decode.
// Positions come back one by one as found(), queued to the owner's thread,
// and the run ends with finished(). The worker runs at most a few positions
// ahead of the owner: each found() must be answered with taken(), so that a
// Stop takes effect at once and no backlog builds up.
//
// A run over several plants at once (startMany(), trackVideoMany()) hands
// out foundMany() instead, each to be answered with taken() alike, then
// frameDone() once after each frame's positions, and ends with
// finishedMany().
class TrackRun : public QObject
{
    Q_OBJECT

public:
    explicit TrackRun(QObject *parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~TrackRun() override;

    // Starts a run on the video at `path`. Returns true when one is already
    // running.
    bool start(const QString &path, const TrackRequest &request);
    // Starts a run over every target on the video at `path`, every step-th
    // frame from each target's own first frame. Returns true when one is
    // already running.
    bool startMany(const QString &path, const std::vector<TrackTarget> &targets, int step,
                   const TipTracker::Settings &settings = TipTracker::Settings());
    // The orientation the runs started from now on read the pictures in
    // (as stored unless set).
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    // Asks the run to stop after the frame it is on; finished() follows.
    void stop();
    bool isRunning() const { return m_running; }
    // The owner has dealt with one found() or foundMany() position.
    void taken();

Q_SIGNALS:
    void found(const TrackPoint &point);
    // How the run ended; a non-empty error means it could not run at all
    // (the video does not open, the start is refused).
    void finished(const TrackOutcome &outcome, const QString &error);
    // Of a run over several targets: a position of target `target` (its
    // index in startMany()'s list), ...
    void foundMany(int target, const TrackPoint &point);
    // ... every position of one frame handed out, ...
    void frameDone(int frame);
    // ... and how each target's run went; a non-empty error means nothing
    // could run (the video does not open, a bad step).
    void finishedMany(const std::vector<TargetResult> &results, const QString &error);

private:
    void join();

    // Shared with the worker, which may outlive a deleted run's signals.
    struct Shared
    {
        std::atomic_bool stop{false};
        QSemaphore room{0};
    };
    // A fresh stop flag and room for a new run.
    std::shared_ptr<Shared> begin();

    std::shared_ptr<Shared> m_shared;
    Orientation m_orientation = Orientation::Stored;
    std::thread m_thread;
    bool m_running = false;
};
