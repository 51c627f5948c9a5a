#pragma once

#include "tracking/trackvideo.h"

#include <QSqlDatabase>
#include <QString>

class ProjectStore;

// Tracking a plant of a project: where a run starts and how the positions it
// finds become the plant's samples. The tracker measures in pixels with y
// downwards and (0, 0) the centre of the top-left pixel; samples and the
// video view measure from the picture's bottom-left corner with y upwards,
// relative to the plant's origin.
namespace planttrack {

// A view (or sample + origin) position as tracker pixels, and back; the
// same formula both ways.
inline double trackerX(double viewX)
{
    return viewX - 0.5;
}
inline double viewX(double trackerX)
{
    return trackerX + 0.5;
}
inline double flipY(double y, int pictureHeight)
{
    return pictureHeight - y - 0.5;
}

// Fills in where a run of the plant starts: its sample on `frame` (-1: its
// last sample) is the confirmed position, and the run ends before the
// plant's next sample, or at `to` (-1: the video's last frame) if that comes
// first. Returns true on failure with the reason in *error (no such plant,
// no sample on that frame, nothing left to track).
bool prepare(const QSqlDatabase &db, qint64 plantId, int frame, int to, int lastFrame, int pictureHeight,
             TrackRequest *request, QString *error);

// Frame of the plant's first sample after `frame`, or -1.
int nextSampleFrame(const QSqlDatabase &db, qint64 plantId, int frame);

// Stores one tracked position as a sample of the plant, dated `date`.
// Returns true on failure (the store's errorString()).
bool store(ProjectStore &store, qint64 plantId, const TrackPoint &point, int pictureHeight, qint64 date,
           qint64 *id = nullptr);

} // namespace planttrack
