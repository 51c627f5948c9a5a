#pragma once

#include "calibration/lenscalibrator.h"
#include "video/framesource.h"

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <opencv2/core/types.hpp>

#include <atomic>
#include <memory>
#include <thread>

namespace calibration {

// What a calibration run is asked to do.
struct RunRequest
{
    QString source; // a folder of photos or a video
    Board board;
    ScanRange range;
    cv::Size expected; // the project's video size; empty: any
    // The orientation the project measures its pictures in: the board's
    // pictures are taken alike.
    Orientation orientation = Orientation::Stored;
    int thumbnailWidth = 240;
};

// A view the calibration was computed from, as the window lists it.
struct UsedView
{
    int frame = 0;
    double error = 0; // RMS reprojection error of this view, pixels
    QImage thumbnail; // the picture scaled down, the corners found drawn over it
};

struct RunOutcome
{
    Result result;
    QList<UsedView> views; // in frame order, as result.usedFrames
    QString error;         // empty when the lens was calibrated
};

// One calibration (calibrateSource, then the pictures of the views it used
// drawn small with their corners) in a worker thread with a source of its
// own, so that the thread that starts it (the window's) never waits for a
// decode or the computation. How far it is comes as progress(), queued to
// the owner's thread; the run ends with finished().
class CalibrationRun : public QObject
{
    Q_OBJECT

public:
    explicit CalibrationRun(QObject *parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~CalibrationRun() override;

    // Starts a run. Returns true when one is running already.
    bool start(const RunRequest &request);
    // Asks the run to stop after the frame it is on; finished() follows
    // with the error "stopped".
    void stop();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // Frames looked at of those to look at; then, with `drawing` set, the
    // pictures of the views used drawn.
    void progress(int done, int total, bool drawing);
    void finished(const calibration::RunOutcome &outcome);

private:
    void join();

    // Shared with the worker, which may outlive a deleted run's signals.
    struct Shared
    {
        std::atomic_bool stop{false};
    };
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_running = false;
};

// The picture scaled to `width` pixels across with the board's corners (in
// the picture's pixels, row by row) drawn over it as OpenCV draws them.
QImage viewThumbnail(const QImage &picture, const std::vector<cv::Point2f> &corners, cv::Size pattern,
                     int width);

} // namespace calibration

Q_DECLARE_METATYPE(calibration::RunOutcome)
