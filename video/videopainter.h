#pragma once

#include "video/videoview.h"

#include <QColor>
#include <QPointF>
#include <QVector>

class QAbstractItemModel;
class QImage;
class QPainter;

// What is drawn over the video picture, in image coordinates (video pixels
// from the left and from the bottom edge) of the raw picture; the view's
// mapping places them on the picture shown (see VideoView).
struct VideoOverlay
{
    // The marker cross; hidden while x is negative.
    double markerX = -10;
    double markerY = 0;
    QColor markerColour = Qt::red;
    // The last samples of the selected plant, the nearest (the newest at or
    // before the frame shown) first: drawn as a path with dots that fades
    // towards the oldest.
    QVector<QPointF> trail;
};

// The colour of the trail at full strength.
inline const QColor kTrailColour = QColor(0, 255, 255);

// Paints the widget's whole picture: black where there is no picture, the
// frame fitted, zoomed and panned by the view, then the trail and the
// marker. picture may be null (a frame that does not decode shows black).
// The video widget paints through this, and so can anything that wants the
// same picture on an image.
void paintVideoView(QPainter &p, const VideoView &view, const QImage *picture, const VideoOverlay &overlay);

// The trail at a frame: the samples of rows (sorted ascending by the frame
// column) at or before `frame`, at most `length` of them, nearest first,
// moved by `origin` into image coordinates. Empty for a length of 0.
QVector<QPointF> trailAt(const QAbstractItemModel &rows, int frameColumn, int xColumn, int yColumn, int frame,
                         int length, QPointF origin);
