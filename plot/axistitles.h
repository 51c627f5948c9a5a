#pragma once

#include <QRectF>
#include <QString>

// What the axes of the plots say they measure, in the window's language,
// and where their tick labels go without being cut.

// A coordinate of the samples: "X (px)" for the pixel position, "X (mm)"
// for the corrected one (the length unit of the zoom widths), likewise Y.
QString positionAxisTitle(int sampleColumn);
// The key of the time series: "frame", or for date-time keys the "time"
// line of the labels over their "date" line.
QString frameAxisTitle();
QString timeAxisTitle();
QString dateAxisTitle();

// A label's box moved along x, as little as needed, to lie within
// [from, to]; a box wider than that keeps its width from `from`.
QRectF keptWithin(QRectF box, double from, double to);
