#pragma once

#include <memory>
#include <optional>
#include <vector>

class PictureMapping;

// Geometry of the video view, free of any drawing: how the picture is fitted
// into the widget, zoomed and panned, where a click lands in the picture and
// where the marker goes. Widget coordinates have their origin at the top-left
// corner with y downwards; "GL" coordinates have it at the bottom-left with y
// up; image coordinates are video pixels from the left and from the bottom
// edge of the frame.
//
// The picture shown may be another than the raw one the positions are
// measured on (the undistorted picture of a lens): then `mapping` takes
// image positions of the raw picture to the picture shown and back, and
// every position in and out of the view goes through it, so that a marker
// sits on what it marks and a click gives the raw position of what was
// clicked.
struct VideoView
{
    struct Point
    {
        double x;
        double y;
    };
    struct Rect // widget coordinates
    {
        double left;
        double top;
        double width;
        double height;
    };

    static constexpr float minZoom = 1.0f;
    static constexpr float maxZoom = 20.0f;

    int widgetWidth = 0;
    int widgetHeight = 0;
    float widgetAspect = 1.0f;
    float halfWidgetWidth = 0;
    float halfWidgetHeight = 0;
    float halfPictureWidth = 0;
    float halfPictureHeight = 0;
    float zoom = 1.0f;
    float panX = 0; // unzoomed widget pixels, x to the right
    float panY = 0; // unzoomed widget pixels, y downwards
    int videoWidth = 0;
    int videoHeight = 0;
    float videoAspect = 1.0f;
    // Null: the picture shown is the raw picture.
    std::shared_ptr<const PictureMapping> mapping;

    // New widget size: refits the picture and centres it; the zoom stays.
    void resize(int w, int h);
    // New video size (width / height, pixel aspect not used); refits.
    void setVideoSize(int w, int h);
    // Back to zoom 1, no pan.
    void reset();
    // Fits the picture into the widget keeping its proportions.
    void fit();

    // Image coordinates (of the raw picture) of a widget point, or nothing
    // when the point lies outside the picture shown or its raw position
    // outside the raw picture (the border counts as inside).
    std::optional<Point> widgetToImage(double px, double py) const;
    // Widget position of an image point, not rounded; several at once.
    Point imageToWidget(double mx, double my) const;
    std::vector<Point> imageToWidget(std::vector<Point> points) const;
    // GL position of an image point (rounded to whole pixels).
    Point markerPosition(double mx, double my) const;
    // Where the picture is drawn, in widget coordinates.
    Rect pictureRect() const;

    // One wheel step: in for a positive delta, out otherwise; keeps the zoom
    // within 1..20 and the picture on screen.
    void wheel(int delta);
    // One wheel step with the pointer at widget point (px, py): the picture
    // point under the pointer stays under it, unless keeping the picture on
    // screen moves it.
    void wheelAt(int delta, double px, double py);
    // A drag by (dx, dy) widget pixels.
    void drag(double dx, double dy);
    // Keeps the picture from leaving more of the widget empty than needed.
    void clampPan();
};

// Positions between the raw picture and another picture shown in its place,
// both in image coordinates (see VideoView).
class PictureMapping
{
public:
    virtual ~PictureMapping() = default;
    virtual void rawToShown(std::vector<VideoView::Point> &points) const = 0;
    virtual void shownToRaw(std::vector<VideoView::Point> &points) const = 0;
};
