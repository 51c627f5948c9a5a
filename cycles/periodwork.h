#pragma once

#include "geometry/cycleproposals.h"
#include "geometry/periodogram.h"

#include <QFutureWatcher>
#include <QObject>

// A plant's periodograms and proposed cycles (proposals::findCycles), made
// off the window's thread from a track read on it. One run at a time: a
// request made while one runs waits for it, replacing any request that was
// waiting, and only the newest request's result is reported, so that the
// window never waits and never shows an older picture after a newer one.
class PeriodWork : public QObject
{
    Q_OBJECT

public:
    explicit PeriodWork(QObject *parent = nullptr);
    ~PeriodWork() override;

    // Asks for the periods of the plant's track; returns the request's
    // serial number, which finished() carries.
    int start(int plantId, const proposals::Track &track, const periods::Options &options);
    // Whether a request is being worked on or waits.
    bool busy() const;
    // Forgets every request: nothing more is reported for them.
    void cancel();

Q_SIGNALS:
    // The newest request's result.
    void finished(int serial, int plantId, const proposals::Found &found);

private:
    struct Request
    {
        int serial = 0;
        int plantId = -1;
        proposals::Track track;
        periods::Options options;
    };
    void run(const Request &request);
    void done();

    QFutureWatcher<proposals::Found> m_watcher;
    Request m_running;
    Request m_waiting;
    bool m_hasRunning = false;
    bool m_hasWaiting = false;
    int m_serial = 0;
    int m_newest = 0; // the serial whose result is reported; 0 for none
};
