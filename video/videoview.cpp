/*
 * Converts positions between widget, GL and video-image coordinates for a picture fitted into the
 * widget with its proportions kept, then zoomed about the widget centre and shifted by a pan in
 * unzoomed pixels. resize() and setVideoSize() set the aspects that fit() turns into the picture's
 * half sizes, which every conversion reads. Zooms and drags end in clampPan().
 */
#include "video/videoview.h"

#include <algorithm>
#include <cmath>

void VideoView::resize(int w, int h)
{
    widgetWidth = w;
    widgetHeight = h;
    widgetAspect = h > 0 ? float(w) / float(h) : 1.0f;
    halfWidgetWidth = float(w) * 0.5f;
    halfWidgetHeight = float(h) * 0.5f;
    fit();
    panX = panY = 0;
}

void VideoView::setVideoSize(int w, int h)
{
    videoWidth = w;
    videoHeight = h;
    videoAspect = h > 0 ? float(w) / float(h) : 1.0f;
    fit();
}

void VideoView::reset()
{
    zoom = 1.0f;
    panX = panY = 0;
}

void VideoView::fit()
{
    // A widget wider than the video is filled by the picture's height. For example, a widget of
    // 800x400 and a video of 640x480 give half sizes of 266.67 by 200.
    if (widgetAspect > videoAspect) {
        halfPictureHeight = halfWidgetHeight;
        halfPictureWidth = halfWidgetHeight * videoAspect;
    } else {
        halfPictureWidth = halfWidgetWidth;
        halfPictureHeight = halfWidgetWidth / videoAspect;
    }
}

std::optional<VideoView::Point> VideoView::widgetToImage(double px, double py) const
{
    if (halfPictureWidth <= 0 || halfPictureHeight <= 0)
        return std::nullopt;
    const double cw = videoWidth * 0.5;
    const double ch = videoHeight * 0.5;
    // u and v are offsets from the picture centre in unzoomed pixels, with v upwards. With that
    // example at zoom 1 and no pan, a click at (533.33, 200) gives u = 133.33, so x = 320 + 320 *
    // 133.33 / 266.67 = 480.
    const double u = (px - halfWidgetWidth) / zoom - panX;
    const double v = ((widgetHeight - py) - halfWidgetHeight) / zoom + panY;
    double x = cw + cw * u / halfPictureWidth;
    double y = ch + ch * v / halfPictureHeight;
    const auto inside = [this](double x, double y) {
        // Single precision, as the point is reported.
        return !(float(x) < 0 || float(y) < 0 || float(x) > videoWidth || float(y) > videoHeight);
    };
    if (!inside(x, y))
        return std::nullopt;
    if (mapping) {
        std::vector<Point> raw{{x, y}};
        mapping->shownToRaw(raw);
        x = raw.front().x;
        y = raw.front().y;
        // The raw position must also be finite and inside the raw picture, or the click counts as
        // outside.
        if (!std::isfinite(x) || !std::isfinite(y) || !inside(x, y))
            return std::nullopt;
    }
    return Point{float(x), float(y)};
}

VideoView::Point VideoView::markerPosition(double mx, double my) const
{
    if (mapping) {
        std::vector<Point> shown{{mx, my}};
        mapping->rawToShown(shown);
        mx = shown.front().x;
        my = shown.front().y;
    }
    const double cw = videoWidth * 0.5;
    const double ch = videoHeight * 0.5;
    const double gx = halfWidgetWidth + zoom * panX + zoom * (mx - cw) * halfPictureWidth / cw;
    // gy stays in GL coordinates, so the downward pan is subtracted. imageToWidget flips the same
    // value with widgetHeight - gy.
    const double gy = halfWidgetHeight + zoom * (my - ch) * halfPictureHeight / ch - zoom * panY;
    return {std::round(gx), std::round(gy)};
}

VideoView::Point VideoView::imageToWidget(double mx, double my) const
{
    return imageToWidget(std::vector<Point>{{mx, my}}).front();
}

std::vector<VideoView::Point> VideoView::imageToWidget(std::vector<Point> points) const
{
    const double cw = videoWidth * 0.5;
    const double ch = videoHeight * 0.5;
    // A video with no size would divide by zero, so every point goes to the widget centre instead.
    if (cw <= 0 || ch <= 0) {
        for (Point &p : points)
            p = {halfWidgetWidth, halfWidgetHeight};
        return points;
    }
    if (mapping)
        mapping->rawToShown(points);
    for (Point &p : points) {
        const double gx = halfWidgetWidth + zoom * panX + zoom * (p.x - cw) * halfPictureWidth / cw;
        const double gy = halfWidgetHeight + zoom * (p.y - ch) * halfPictureHeight / ch - zoom * panY;
        p = {gx, widgetHeight - gy};
    }
    return points;
}

VideoView::Rect VideoView::pictureRect() const
{
    const double cx = halfWidgetWidth + zoom * panX;
    const double cy = halfWidgetHeight + zoom * panY; // widget y is downwards
    return {cx - zoom * halfPictureWidth, cy - zoom * halfPictureHeight, 2.0 * zoom * halfPictureWidth,
            2.0 * zoom * halfPictureHeight};
}

void VideoView::wheel(int delta)
{
    zoom = std::clamp(zoom * (delta > 0 ? 1.1f : 0.9f), minZoom, maxZoom);
    clampPan();
}

void VideoView::wheelAt(int delta, double px, double py)
{
    // The pointer's place relative to the picture's centre, unzoomed.
    const double u = (px - halfWidgetWidth) / zoom - panX;
    const double v = ((widgetHeight - py) - halfWidgetHeight) / zoom + panY;
    zoom = std::clamp(zoom * (delta > 0 ? 1.1f : 0.9f), minZoom, maxZoom);
    // The new pan keeps u and v as they were before the zoom changed.
    panX = float((px - halfWidgetWidth) / zoom - u);
    panY = float(v - ((widgetHeight - py) - halfWidgetHeight) / zoom);
    clampPan();
}

void VideoView::drag(double dx, double dy)
{
    // Because the pan is in unzoomed pixels, a 10-pixel drag at zoom 2 adds only 5.
    panX += float(dx / zoom);
    panY += float(dy / zoom);
    clampPan();
}

namespace {

// One axis: size, half widget size, half picture size, pan, zoom.
float clampAxis(float size, float s, float p, float q, float z)
{
    // These are the picture's edges on this axis, in widget pixels.
    const float nearEdge = s + z * (q - p);
    const float farEdge = s + z * (q + p);
    if (farEdge < size) {
        if (nearEdge >= 0)
            return 0;           // inside on this axis: centred
        q = (size - s) / z - p; // far edge onto the border
        if (s + z * (q - p) >= 0)
            q = p - s / z; // near edge onto 0
        return q;
    }
    // The picture passes the far border but leaves a gap before 0, so it moves until its near edge
    // reaches 0. For example, with size 800, s 400, p 266.67, z 2 and q 100, the near edge is at
    // 66.7, so q becomes 66.67.
    if (nearEdge >= 0)
        return p - s / z; // near edge onto 0
    // Both edges lie beyond the widget, so the picture covers this axis and the pan stays.
    return q;
}

} // namespace

void VideoView::clampPan()
{
    panX = clampAxis(float(widgetWidth), halfWidgetWidth, halfPictureWidth, panX, zoom);
    panY = clampAxis(float(widgetHeight), halfWidgetHeight, halfPictureHeight, panY, zoom);
}
