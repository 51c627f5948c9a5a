#pragma once

// How both plots' views follow the wheel and the mouse: zoom at the pointer,
// drag to pan, offsets kept within reach of the data. Written once for the
// time series (one zoom per axis) and the trajectory (one zoom for both).
//
// Along one axis the data's span fills the view's span at zoom 1. At view
// share z (0 at the left or bottom edge, 1 at the right or top) the view
// shows data share (z - 0.5) / zoom + 0.5 + offset.
namespace plotview {

// Zooms below this are refused, whoever asks for them.
inline constexpr double kSmallestZoom = 1e-6;
// The wheel never zooms out beyond the view fitted to the data.
inline constexpr double kWheelFloor = 1.0;
// For views centred on a sample: nothing beyond the data.
inline constexpr double kNoOverscroll = 0.0;

// How one axis of a plot answers the wheel and the drag.
struct AxisRules
{
    double wheelIn = 1;  // zoom factor of a wheel step away from the user
    double wheelOut = 1; // zoom factor of a step towards the user
    // The share of the view that may show beyond either end of the data.
    double overscroll = 0;
};

// The time series: a quarter more or less per wheel step; the keys may be
// panned an eighth of the view past either end, the values not at all.
inline constexpr AxisRules kSeriesKeys{1.25, 0.75, 0.125};
inline constexpr AxisRules kSeriesValues{1.25, 0.75, 0.0};
// The trajectory: a tenth per step, up to a quarter of the view past the data.
inline constexpr AxisRules kTrajectory{1.1, 0.9, 0.25};

// The data share shown at view share z.
inline double dataShare(double z, double zoom, double offset)
{
    return (z - 0.5) / zoom + 0.5 + offset;
}

// The view share that shows data share s.
inline double viewShare(double s, double zoom, double offset)
{
    return (s - 0.5 - offset) * zoom + 0.5;
}

// The offset brought within reach: the view shows no more than
// `overscroll` of itself beyond either end of the data.
double clampOffset(double offset, double zoom, double overscroll);

// The zoom after one wheel step (delta > 0: in), never below kWheelFloor.
double wheelZoom(double zoom, int delta, const AxisRules &rules);

// The offset that shows data share s at view share z.
inline double offsetShowing(double s, double z, double zoom)
{
    return s - 0.5 - (z - 0.5) / zoom;
}

// The offset after dragging the data by `pixels` along the axis's direction
// (right, or up) over a view `length` pixels long.
inline double pannedOffset(double offset, double pixels, double zoom, double length)
{
    return offset - pixels / (zoom * length);
}

} // namespace plotview
