/*
 * Paints a video view onto a QPainter and builds the trail of tracked samples. paintVideoView
 * fills the widget black, draws the picture into the rectangle the view gives, paints the trail
 * clipped to that rectangle, then the marker cross. trailAt picks the samples for a frame from a
 * model sorted by frame, using bisection. The VideoView maps points from image to widget
 * coordinates.
 */
#include "video/videopainter.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

void paintTrail(QPainter &p, const VideoView &view, const QVector<QPointF> &trail)
{
    const int n = int(trail.size());
    if (n == 0)
        return;
    std::vector<VideoView::Point> points;
    points.reserve(std::size_t(n));
    for (const QPointF &s : trail)
        points.push_back({s.x(), s.y()});
    QVector<QPointF> at;
    at.reserve(n);
    // All points are mapped in a single call to the view.
    for (const VideoView::Point &w : view.imageToWidget(std::move(points)))
        at.append(QPointF(w.x, w.y));
    // Strength falls from the nearest sample to the oldest, never to nothing.
    const auto strength = [n](int i) { return n > 1 ? 1.0 - 0.75 * double(i) / double(n - 1) : 1.0; };
    p.setRenderHint(QPainter::Antialiasing, true);
    // A dark edge under the path keeps it visible on a bright picture.
    for (int i = n - 1; i >= 1; --i) {
        // For 5 samples strength is 1, 0.8125, 0.625, 0.4375 and 0.25 from nearest to oldest; a
        // segment takes the strength of its older end.
        const double a = strength(i);
        p.setPen(QPen(QColor(0, 0, 0, int(110 * a)), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at[i], at[i - 1]);
        QColor c = kTrailColour;
        c.setAlphaF(float(a));
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at[i], at[i - 1]);
    }
    // Dots are drawn oldest first so the nearest sits on top, and the nearest gets the larger
    // radius.
    for (int i = n - 1; i >= 0; --i) {
        const double a = strength(i);
        QColor c = kTrailColour;
        c.setAlphaF(float(a));
        p.setPen(QPen(QColor(0, 0, 0, int(160 * a)), 1));
        p.setBrush(c);
        const double r = i == 0 ? 4.5 : 3.0;
        p.drawEllipse(at[i], r, r);
    }
}

} // namespace

void paintVideoView(QPainter &p, const VideoView &view, const QImage *picture, const VideoOverlay &overlay)
{
    p.save();
    p.fillRect(QRectF(0, 0, view.widgetWidth, view.widgetHeight), Qt::black);
    const VideoView::Rect r = view.pictureRect();
    const QRectF target(r.left, r.top, r.width, r.height);
    if (picture && !picture->isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, *picture);
    } else {
        p.fillRect(target, Qt::black);
    }
    // Clipping keeps the trail off the black area outside the picture.
    p.setClipRect(target);
    paintTrail(p, view, overlay.trail);
    p.setClipping(false);
    if (overlay.markerX >= 0) {
        const VideoView::Point gl = view.markerPosition(overlay.markerX, overlay.markerY);
        // markerPosition gives y counted from the bottom, so it is flipped to the painter's
        // top-down y.
        const QPointF c(gl.x, view.widgetHeight - gl.y);
        p.setRenderHint(QPainter::Antialiasing, false);
        QColor colour = overlay.markerColour;
        colour.setAlpha(255);
        p.setPen(QPen(colour, 3));
        p.drawLine(c + QPointF(-20, 20), c + QPointF(20, -20));
        p.drawLine(c + QPointF(-20, -20), c + QPointF(20, 20));
    }
    p.restore();
}

QVector<QPointF> trailAt(const QAbstractItemModel &rows, int frameColumn, int xColumn, int yColumn, int frame,
                         int length, QPointF origin)
{
    QVector<QPointF> trail;
    if (length <= 0)
        return trail;
    const auto cell = [&rows](int row, int column) { return rows.index(row, column).data(Qt::EditRole); };
    // The first row after the frame, by bisection.
    int low = 0, high = rows.rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (cell(mid, frameColumn).toInt() <= frame)
            low = mid + 1;
        else
            high = mid;
    }
    // Walks backwards so the nearest sample comes first, stopping at length samples or after row
    // 0.
    for (int row = low - 1; row >= 0 && int(trail.size()) < length; --row)
        trail.append(QPointF(cell(row, xColumn).toDouble(), cell(row, yColumn).toDouble()) + origin);
    return trail;
}
