#pragma once

#include "geometry/periodogram.h"

#include <QSize>

class QPaintDevice;
class QPainter;
class QRectF;

// The periodogram picture of one plant: power against period (on a
// logarithmic axis) for X above and Y below, each with the red-noise level,
// the power whose false-alarm probability is 0.05 and the peak marked with
// its period and false-alarm probability. Display-free: the window, SVG and
// PNG output and the tests share one drawing routine.
class PeriodogramPainter
{
public:
    void setPeriodograms(const periods::Result &x, const periods::Result &y);

    // Paints the whole picture over the painter's window of `size` pixels.
    void paint(QPainter &p, const QSize &size) const;
    // Paints over the whole device, at the device's size, on white.
    void paintPicture(QPaintDevice *device) const;

    // The period at a horizontal pixel of a panel drawn `width` pixels wide,
    // and the reverse, for the axis both panels share.
    double periodAt(double x, double width) const;
    double xOf(double period, double width) const;

private:
    void paintPanel(QPainter &p, const QRectF &area, const periods::Result &r, const QString &title) const;

    periods::Result m_x;
    periods::Result m_y;
    double m_minPeriod = 20;
    double m_maxPeriod = 720;
};
