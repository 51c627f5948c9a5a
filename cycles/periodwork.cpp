/*
 * Runs proposals::findCycles on a pool thread and reports only the newest request's result through
 * finished(). start() either runs a request or parks it as the one waiting. done(), called by the
 * watcher, starts the waiting request and then emits only if the request that ended is still the
 * newest.
 */
#include "cycles/periodwork.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

PeriodWork::PeriodWork(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<proposals::Found>::finished, this, &PeriodWork::done);
}

// The task holds its own copy of the track: a run still going when the work
// is destroyed ends on its own, its result unread.
PeriodWork::~PeriodWork() = default;

int PeriodWork::start(int plantId, const proposals::Track &track, const periods::Options &options)
{
    // Serials start at 1, so 0 in m_newest means none. For example, A (1) runs, B (2) waits and C
    // (3) replaces B; when A ends, C runs and A is not reported.
    Request request{++m_serial, plantId, track, options};
    m_newest = request.serial;
    if (m_hasRunning) {
        m_waiting = std::move(request);
        m_hasWaiting = true;
    } else {
        run(request);
    }
    return m_newest;
}

bool PeriodWork::busy() const
{
    return m_hasRunning || m_hasWaiting;
}

void PeriodWork::cancel()
{
    // The running task is not stopped, but no serial equals 0, so done() drops its result.
    m_newest = 0;
    m_hasWaiting = false;
    m_waiting = Request{};
}

void PeriodWork::run(const Request &request)
{
    m_running = request;
    m_hasRunning = true;
    // Copies are captured by value, so the task never reads the members that start() and done()
    // change on this thread.
    const proposals::Track track = request.track;
    const periods::Options options = request.options;
    m_watcher.setFuture(
        QtConcurrent::run([track, options] { return proposals::findCycles(track, options); }));
}

void PeriodWork::done()
{
    const Request ended = std::move(m_running);
    m_running = Request{};
    m_hasRunning = false;
    const proposals::Found found = m_watcher.future().result();
    // The waiting request is started before the signal, so a slot that calls start() finds the
    // next run already going.
    if (m_hasWaiting) {
        m_hasWaiting = false;
        run(std::exchange(m_waiting, Request{}));
    }
    if (ended.serial == m_newest)
        Q_EMIT finished(ended.serial, ended.plantId, found);
}
