/*
 * Runs one lens calibration on a worker thread and hands the outcome back to the thread that owns
 * the run. start() opens a frame source of its own in the worker and runs calibrateSource, whose
 * progress callback reports each frame and polls a shared stop flag. It then seeks back to each
 * frame the result used and draws that frame's thumbnail with its corners. Progress and the
 * outcome reach the run object as queued calls guarded by a QPointer, so calls to a run deleted
 * meanwhile are dropped. The stop flag lives in a shared_ptr the worker holds a copy of.
 */
#include "calibration/calibrationrun.h"

#include "video/framesource.h"

#include <QMetaObject>
#include <QPointer>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <utility>

namespace calibration {

CalibrationRun::CalibrationRun(QObject *parent) : QObject(parent)
{
    // Registering the type lets finished() carry a RunOutcome through queued connections to other
    // threads.
    qRegisterMetaType<RunOutcome>();
}

CalibrationRun::~CalibrationRun()
{
    // Setting the flag first lets the worker end at its next frame, so the join below does not
    // wait for the whole run.
    stop();
    join();
}

void CalibrationRun::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CalibrationRun::stop()
{
    if (m_shared)
        m_shared->stop = true;
}

bool CalibrationRun::start(const RunRequest &request)
{
    if (m_running)
        return true;
    // A finished run's thread can still be joinable, and assigning a new std::thread over a
    // joinable one calls std::terminate.
    join();
    // Each run gets a fresh flag, so a stop left set by an earlier run does not end this one.
    m_shared = std::make_shared<Shared>();
    m_running = true;
    QPointer<CalibrationRun> self(this);
    std::shared_ptr<Shared> shared = m_shared;
    m_thread = std::thread([self, shared, request] {
        const auto post = [&self](auto &&call) {
            QMetaObject::invokeMethod(self.data(), std::forward<decltype(call)>(call), Qt::QueuedConnection);
        };
        const auto tell = [&](int done, int total, bool drawing) {
            post([self, done, total, drawing] {
                if (self)
                    Q_EMIT self->progress(done, total, drawing);
            });
        };
        RunOutcome outcome;
        std::unique_ptr<FrameSource> source =
            openFrameSource(request.source, &outcome.error, request.orientation);
        if (source) {
            Scan scan;
            const bool failed = calibrateSource(
                *source, request.board, request.range, request.expected, &outcome.result, &outcome.error,
                [&](int done, int total) {
                    tell(done, total, false);
                    // Returning true makes calibrateSource stop and fail with "stopped".
                    return shared->stop.load();
                },
                &scan);
            if (!failed) {
                std::map<int, const View *> byFrame;
                for (const View &v : scan.views)
                    byFrame.emplace(v.frame, &v);
                const QList<int> &used = outcome.result.usedFrames;
                for (qsizetype i = 0; i < used.size(); ++i) {
                    if (shared->stop.load()) {
                        outcome.views.clear();
                        outcome.error = QStringLiteral("stopped");
                        break;
                    }
                    tell(int(i), int(used.size()), true);
                    UsedView view;
                    view.frame = used.at(i);
                    // viewErrors is filled in the same order as usedFrames, so index i holds this
                    // frame's error.
                    view.error = outcome.result.viewErrors.value(i);
                    const auto found = byFrame.find(view.frame);
                    // seek() and convert() return true on failure; a view whose picture cannot be
                    // decoded again is listed without a thumbnail.
                    if (found != byFrame.end() && !source->seek(view.frame) && !source->convert())
                        view.thumbnail = viewThumbnail(source->image(), found->second->corners,
                                                       request.board.patternSize(), request.thumbnailWidth);
                    outcome.views.append(view);
                }
            }
        }
        post([self, outcome] {
            if (!self)
                return;
            // m_running is cleared only here, on the owner's thread, just before finished() is
            // emitted.
            self->m_running = false;
            Q_EMIT self->finished(outcome);
        });
    });
    return false;
}

QImage viewThumbnail(const QImage &picture, const std::vector<cv::Point2f> &corners, cv::Size pattern,
                     int width)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || width <= 0)
        return QImage();
    const double scale = double(width) / rgb.width();
    const int height = std::max(1, int(std::lround(rgb.height() * scale)));
    // The Mat wraps rgb's pixels without copying them, so rgb must outlive it.
    const cv::Mat from(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar *>(rgb.constBits()),
                       std::size_t(rgb.bytesPerLine()));
    QImage thumbnail(width, height, QImage::Format_RGB888);
    // Because `to` already has the thumbnail's size and type, resize writes straight into the
    // QImage's buffer. For a 1920x1080 picture and width 240, scale is 0.125 and height is 135.
    cv::Mat to(height, width, CV_8UC3, thumbnail.bits(), std::size_t(thumbnail.bytesPerLine()));
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
    // Pixel centres: (0, 0) is the centre of the top-left pixel either way.
    std::vector<cv::Point2f> scaled;
    scaled.reserve(corners.size());
    for (const cv::Point2f &p : corners)
        scaled.emplace_back(float((p.x + 0.5) * scale - 0.5), float((p.y + 0.5) * scale - 0.5));
    cv::drawChessboardCorners(to, pattern, scaled, true);
    return thumbnail;
}

} // namespace calibration
