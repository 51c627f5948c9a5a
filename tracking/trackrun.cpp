/*
 * Runs trackVideo or trackVideoMany on a worker thread that opens its own frame source, and relays
 * the results to the owner's thread as queued calls. A Shared block holds the stop flag and a
 * semaphore of room. begin() grants kAhead permits, each handed-out position consumes one, and
 * taken() returns one, so the worker blocks while four positions are unanswered. Each posted call
 * checks the QPointer before emitting, and the shared_ptr keeps stop and room alive for as long as
 * the worker runs.
 */
#include "tracking/trackrun.h"

#include "video/framesource.h"

#include <QMetaObject>
#include <QPointer>

namespace {

// Positions the worker may hand out before the owner has taken them.
constexpr int kAhead = 4;

// Waits for room for one more position, but never past a stop. Returns
// false when stopped.
template <typename Shared> bool waitForRoom(Shared &shared)
{
    // Polls in 50 ms slices, so a stop raised while no taken() arrives still ends the wait.
    while (!shared.room.tryAcquire(1, 50)) {
        if (shared.stop.load())
            return false;
    }
    return true;
}

} // namespace

TrackRun::TrackRun(QObject *parent) : QObject(parent)
{
    // Registration lets these types travel through queued calls between threads.
    qRegisterMetaType<TrackPoint>();
    qRegisterMetaType<TrackOutcome>();
    qRegisterMetaType<TargetResult>();
    qRegisterMetaType<std::vector<TargetResult>>();
}

TrackRun::~TrackRun()
{
    // The stop comes first: a worker waiting for room would otherwise wait for taken() calls that
    // can no longer come, and join would block.
    stop();
    join();
}

void TrackRun::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<TrackRun::Shared> TrackRun::begin()
{
    // The previous worker must be joined before m_thread is reassigned, because assigning to a
    // joinable std::thread terminates the program.
    join();
    // A fresh Shared for each run keeps a stop raised for the previous run, or its leftover
    // permits, from carrying over.
    m_shared = std::make_shared<Shared>();
    m_shared->room.release(kAhead);
    m_running = true;
    return m_shared;
}

bool TrackRun::start(const QString &path, const TrackRequest &request)
{
    if (m_running)
        return true;
    QPointer<TrackRun> self(this);
    std::shared_ptr<Shared> shared = begin();
    // The orientation is captured by value here, so setOrientation affects only later runs.
    m_thread = std::thread([self, shared, path, request, orientation = m_orientation] {
        const auto post = [&self](auto &&call) {
            QMetaObject::invokeMethod(self.data(), std::forward<decltype(call)>(call), Qt::QueuedConnection);
        };
        TrackOutcome outcome;
        QString error;
        std::unique_ptr<FrameSource> source = openFrameSource(path, &error, orientation);
        if (source) {
            // Waits for room before posting, so the worker pauses inside trackVideo while the
            // owner lags. When stopped it drops the position, and the frame loop ends at its next
            // stop check.
            const auto found = [&](const TrackPoint &p) {
                if (!waitForRoom(*shared))
                    return;
                post([self, p] {
                    if (self)
                        Q_EMIT self->found(p);
                });
            };
            // Gives a failure that has no reason a message, so it is not reported with an empty
            // error.
            if (trackVideo(*source, request, found, &outcome, &shared->stop, &error) && error.isEmpty())
                error = QStringLiteral("tracking failed");
        }
        // Posted whether or not the source opened. m_running is cleared here, on the owner's
        // thread, not in the worker.
        post([self, outcome, error] {
            if (!self)
                return;
            self->m_running = false;
            Q_EMIT self->finished(outcome, error);
        });
    });
    return false;
}

bool TrackRun::startMany(const QString &path, const std::vector<TrackTarget> &targets, int step,
                         const TipTracker::Settings &settings)
{
    if (m_running)
        return true;
    QPointer<TrackRun> self(this);
    std::shared_ptr<Shared> shared = begin();
    m_thread = std::thread([self, shared, path, targets, step, settings, orientation = m_orientation] {
        const auto post = [&self](auto &&call) {
            QMetaObject::invokeMethod(self.data(), std::forward<decltype(call)>(call), Qt::QueuedConnection);
        };
        std::vector<TargetResult> results;
        QString error;
        std::unique_ptr<FrameSource> source = openFrameSource(path, &error, orientation);
        if (source) {
            const auto found = [&](int target, const TrackPoint &p) {
                if (!waitForRoom(*shared))
                    return;
                post([self, target, p] {
                    if (self)
                        Q_EMIT self->foundMany(target, p);
                });
            };
            // frameDone takes no room; only positions count against kAhead.
            const auto done = [&](int frame) {
                post([self, frame] {
                    if (self)
                        Q_EMIT self->frameDone(frame);
                });
            };
            if (trackVideoMany(*source, targets, step, settings, found, done, &results, &shared->stop,
                               &error) &&
                error.isEmpty())
                error = QStringLiteral("tracking failed");
        }
        post([self, results, error] {
            if (!self)
                return;
            self->m_running = false;
            Q_EMIT self->finishedMany(results, error);
        });
    });
    return false;
}

void TrackRun::stop()
{
    // Only raises the flag; the worker sees it at its next frame or its next wait for room.
    if (m_shared)
        m_shared->stop.store(true);
}

void TrackRun::taken()
{
    if (m_shared)
        m_shared->room.release();
}
