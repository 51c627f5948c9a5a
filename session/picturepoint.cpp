/*
 * Converts between pixel indices (rows counted downwards) and image coordinates (y upwards, pixel
 * centres at half units), and between image points and samples relative to the plant's origin.
 */
#include "session/picturepoint.h"

namespace picturepoint {

ImagePoint fromPixel(const PixelPoint &p, int pictureHeight)
{
    // Row 0, column 0 of a 240-high picture becomes (0.5, 239.5).
    return {p.col + 0.5, pictureHeight - p.row - 0.5};
}

PixelPoint toPixel(const ImagePoint &p, int pictureHeight)
{
    return {p.x - 0.5, pictureHeight - p.y - 0.5};
}

SamplePoint toSample(const ImagePoint &tip, const ImagePoint &origin)
{
    return {tip.x - origin.x, tip.y - origin.y};
}

ImagePoint fromSample(const SamplePoint &sample, const ImagePoint &origin)
{
    return {sample.x + origin.x, sample.y + origin.y};
}

bool inside(const ImagePoint &p, const QSize &picture)
{
    return p.x >= 0 && p.y >= 0 && p.x <= picture.width() && p.y <= picture.height();
}

} // namespace picturepoint
