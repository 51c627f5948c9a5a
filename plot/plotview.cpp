/*
 * Bounds the pan offset and steps the zoom for the view mapping declared in plotview.h.
 */
#include "plot/plotview.h"

#include <algorithm>

namespace plotview {

double clampOffset(double offset, double zoom, double overscroll)
{
    // For example, zoom 2 with no overscroll gives a limit of 0.25, and an offset of -0.25 puts
    // data share 0 exactly at the left edge.
    const double limit = 0.5 * (1.0 - (1.0 - 2 * overscroll) / zoom);
    return std::clamp(offset, -limit, limit);
}

double wheelZoom(double zoom, int delta, const AxisRules &rules)
{
    zoom *= delta > 0 ? rules.wheelIn : rules.wheelOut;
    return zoom < kWheelFloor ? kWheelFloor : zoom;
}

} // namespace plotview
