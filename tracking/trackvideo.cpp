#include "tracking/trackvideo.h"

#include "tracking/greyframe.h"
#include "video/framesource.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// Moves the source onto frame n, stepping when it is near ahead and seeking
// otherwise. Returns true when frame n gives no picture.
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

bool trackVideo(FrameSource &source, const TrackRequest &request,
                const std::function<void(const TrackPoint &)> &found, TrackOutcome *outcome,
                const std::atomic_bool *stop, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return true;
    };
    if (!source.isOpen())
        return fail(QStringLiteral("no video is open"));
    const int last = source.lastFrameIndex();
    const int to = request.to < 0 ? last : request.to;
    if (request.from < 0 || request.from > last)
        return fail(QStringLiteral("the first frame %1 is out of range: the video has frames 0 to %2")
                        .arg(request.from)
                        .arg(last));
    if (to < request.from || to > last)
        return fail(QStringLiteral("the last frame %1 is out of range: it must lie from %2 to %3")
                        .arg(to)
                        .arg(request.from)
                        .arg(last));
    if (request.step < 1)
        return fail(QStringLiteral("the step must be at least 1: %1").arg(request.step));

    GreyFrame grey;
    if (moveTo(source, request.from) || grey.wrap(source.picture()))
        return fail(QStringLiteral("frame %1 does not decode").arg(request.from));
    TipTracker tracker(request.settings);
    QString reason;
    if (tracker.start(grey.image(), request.x, request.y, &reason))
        return fail(QStringLiteral("cannot start at frame %1: %2").arg(request.from).arg(reason));

    TrackOutcome result;
    result.frame = request.from;
    found({request.from, request.x, request.y, 1.0});
    result.tracked = 1;
    for (qint64 n = qint64(request.from) + request.step; n <= to; n += request.step) {
        if (stop && stop->load()) {
            result.end = TrackOutcome::End::Cancelled;
            break;
        }
        if (moveTo(source, int(n)) || grey.wrap(source.picture())) {
            result.end = TrackOutcome::End::Stopped;
            result.status = TrackStatus::NotDecoded;
            result.frame = int(n);
            break;
        }
        const TrackResult r = tracker.track(grey.image());
        if (r.status != TrackStatus::Ok) {
            result.end = TrackOutcome::End::Stopped;
            result.status = r.status;
            result.frame = int(n);
            break;
        }
        found({int(n), r.x, r.y, r.confidence});
        result.frame = int(n);
        ++result.tracked;
    }
    if (outcome)
        *outcome = result;
    return false;
}
