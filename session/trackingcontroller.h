#pragma once

#include "session/timestamps.h"
#include "tracking/trackvideo.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <vector>

class FrameSource;
class ProjectSession;
class TrackRun;

// Tracking runs over the plants of the open project, for the window and for
// helvora-cli alike: where each plant's run starts, how the positions found
// become tracked samples (dated by the project's stored rule, every plant's
// positions on one frame in one transaction, the whole run one undo step)
// and why each plant stopped, in the tracker's words.
//
// start() runs in a worker thread, for the window; run() runs on the
// caller's thread over a source it opened, for helvora-cli. Both store
// through the session's store on the thread that owns it.
class TrackingController : public QObject
{
    Q_OBJECT

public:
    explicit TrackingController(ProjectSession *session);
    ~TrackingController() override;

    // What a run is asked to do.
    struct Request
    {
        QList<qint64> plants;
        // Per plant, the frame of its sample to start from; -1: its last
        // sample. Empty: -1 for every plant.
        QList<int> from;
        int to = -1;       // last frame of every plant; -1: the video's last
        int step = 1;      // every step-th frame
        int lastFrame = 0; // the video's last frame
        int pictureHeight = 0;
    };

    // One plant's part of a run, for the reports.
    struct PlantRun
    {
        enum class End {
            Running,
            Reached,    // tracked up to `to` (its own, or the video's last frame)
            BeforeNext, // stopped before the plant's next sample, on `to`
            Stopped,    // the tracker was unsure at `frame`: `reason`
            Cancelled,  // Stop was pressed; `frame` the last one tracked
            Refused,    // it could not start: `reason`
        };
        qint64 plant = -1;
        QString name;
        int from = -1;
        int to = -1;
        int next = -1;  // frame of the plant's next sample, -1 for none
        int stored = 0; // samples stored (the start sample not included)
        int frame = -1; // where it ended
        End end = End::Running;
        QString reason;
    };

    // The frame a plant's run starts from when Track is pressed on frame
    // `shown`: the plant's sample on it, or the one a click left behind by
    // up to `perClick` frames. -1 when there is none.
    int startFrame(qint64 plant, int shown, int perClick) const;
    // The plants of the project that have a start by that rule.
    QList<qint64> plantsWithStart(int shown, int perClick) const;

    // Starts a run in a worker on the video at `videoPath`, read in the
    // project's orientation (ProjectSession::orientation()). Plants that
    // cannot start are told in plants() at once. Returns true when no plant
    // can run or a run is going, with the reason in *error.
    bool start(const QString &videoPath, const Request &request, QString *error);
    // Runs on this thread over `source` (opened by the session's
    // openFrames()) until every plant ended or *stop.
    // Returns true when no plant could run, with the reason in *error.
    bool run(FrameSource &source, const Request &request, QString *error);
    // Plans a run without starting it, as start() and run() would with the
    // frames dated by `dates` (the rule a command is about to store):
    // plants() tells which plants can start and why the others cannot.
    // Returns true when none can, with the reason in *error. Nothing is
    // written.
    bool check(const Request &request, const timestamps::FrameDates &dates, QString *error);
    // Asks a worker run to stop after the frame it is on; finished() follows.
    void stop();
    // Ends a worker run at once (the project closes): what it stored stays,
    // as one undo step; finished() does not follow.
    void cancel();
    bool isRunning() const;

    const std::vector<PlantRun> &plants() const { return m_plants; }
    int storedTotal() const;
    // Why storing failed (a full disk, a frame without a date), or empty.
    QString storeError() const { return m_storeError; }

Q_SIGNALS:
    // After the positions of one frame were stored.
    void progress(int frame, int stored);
    // The worker run ended; a non-empty error means it could not run.
    void finished(const QString &error);

private:
    // Fills m_plants and the targets from the request; a plant whose run
    // would reach a frame without a date under `dates` cannot start. Returns
    // true when nothing can run.
    bool plan(const Request &request, const timestamps::FrameDates &dates, std::vector<TrackTarget> *targets,
              QString *error);
    void found(int target, const TrackPoint &point);
    void frameDone(int frame);
    void ended(const std::vector<TargetResult> &results);
    void workerFinished(const std::vector<TargetResult> &results, const QString &error);
    // Why positions of `frame` cannot be stored.
    static QString undatedText(int frame);

    ProjectSession *m_session;
    TrackRun *m_run = nullptr; // child
    std::vector<PlantRun> m_plants;
    std::vector<int> m_slot; // target index -> index in m_plants
    struct Origin
    {
        double x = 0;
        double y = 0;
    };
    std::vector<Origin> m_origins; // per target
    std::vector<TrackTarget> m_targets;
    std::vector<std::pair<int, TrackPoint>> m_pending; // positions of the frame going on
    int m_height = 0;
    bool m_storeFailed = false;
    QString m_storeError;
    std::atomic_bool m_stopFlag{false};
    bool m_grouped = false;
};
