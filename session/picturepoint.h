#pragma once

#include <QSize>

// Where a point lies on a picture of the project's video. Three forms meet
// in the program, and each has its own type so that none is taken for
// another:
//
// - PixelPoint: the picture's pixels as `helvora-cli frame` writes them,
//   `track VIDEO` reads them and the tip tracker measures: column and row,
//   (0, 0) the centre of the top-left pixel, y downwards.
// - ImagePoint: what a click on the video view gives and what a plant's
//   origin ("xorigin", "yorigin") holds: from the bottom-left corner of the
//   picture (the corner itself, not a pixel's centre), y upwards. The
//   picture covers (0, 0) to (width, height).
// - SamplePoint: what a sample stores ("x", "y"): the ImagePoint of the tip
//   minus its plant's origin.
//
// All three are in pixels of the picture as the project measures it (see
// ProjectSession::orientation()), of the raw picture when a lens is stored.
struct PixelPoint
{
    double col = 0;
    double row = 0;
};

struct ImagePoint
{
    double x = 0;
    double y = 0;
};

struct SamplePoint
{
    double x = 0;
    double y = 0;
};

namespace picturepoint {

// The same place in the other form; the two are exact inverses.
ImagePoint fromPixel(const PixelPoint &p, int pictureHeight);
PixelPoint toPixel(const ImagePoint &p, int pictureHeight);
// A tip relative to its plant's origin, and back.
SamplePoint toSample(const ImagePoint &tip, const ImagePoint &origin);
ImagePoint fromSample(const SamplePoint &sample, const ImagePoint &origin);
// Whether the point lies on the picture, its border included.
bool inside(const ImagePoint &p, const QSize &picture);

} // namespace picturepoint
