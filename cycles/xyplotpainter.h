#pragma once

#include "cycles/plothighlight.h"
#include "geometry/ellipsefit.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractItemModel;
class QPaintDevice;
class QPainter;

// The trajectory picture of one plant: the path of the shoot tip in the plane,
// coloured from red (first drawn sample) to cyan (last), a dot per sample, a
// grid anchored at the coordinate origin with labels, the axes and optionally
// the fitted ellipse with its semi-axes and the rotation-direction icon.
//
// Holds everything the picture depends on and paints it on any QPainter, so
// the on-screen widget, SVG/PNG output and tests share one drawing routine.
// Rows are read from a model sorted ascending by the key column.
class XYPlotPainter
{
public:
    // Screen: the widget's look (background colour, coloured path, ellipse).
    // Print: white background, black path and dots, a dark ellipse; the look
    // of saved pictures.
    enum class Style { Screen, Print };

    // What the user chooses to see.
    struct Settings
    {
        int keyColumn = 0; // samples columns of the keys and of the two coordinates
        int xColumn = 0;
        int yColumn = 0;
        int lineWidth = 1;     // grid, axes and label frames
        int plotLineWidth = 1; // path, ellipse and semi-axes
        int diamondSize = 1;   // sample dots, about 5 pixels across per unit
        bool majorGridVisible = true;
        bool minorGridVisible = true;
        bool axesVisible = true;
        bool labelsVisible = true;
        bool samplesDiamondsVisible = true;
        bool fitEnabled = false;
        QColor bgColor = Qt::black;
    };

    XYPlotPainter();

    const Settings &settings() const { return m_settings; }
    // New coordinate columns take effect on the extent with recomputeExtent().
    void setSettings(const Settings &settings);
    // Under the corner of the label strips; the widget passes its palette's.
    void setWindowColor(const QColor &colour) { m_windowColor = colour; }

    // Rows sorted ascending by the key column, or null for no model. The
    // view is fitted to the rows drawn.
    void setRows(const QAbstractItemModel *rows);
    // Fits the view to the rows drawn again, as after setRows().
    void recomputeExtent();
    // Grows the box fitted with rows [top, bottom] of the source model.
    void growExtent(const QAbstractItemModel *source, int top, int bottom);
    // Fit to data: the box of the rows drawn (the highlighted ones, or
    // all) fills the picture less the label strips and a margin, at zoom 1
    // and without pan, for whatever size the picture is painted at.
    void fitToData();
    // The data box the view is fitted to; false when no row is drawn.
    bool hasDataBox() const { return m_hasPoint; }
    QRectF dataBox() const { return m_box; }
    // The pixels the data box fills at zoom 1.
    QRectF dataArea() const;

    // Only the rows with keys from start to end are drawn; the view stays
    // until fitToData().
    void setHighlight(double start, double end);
    void clearHighlight();
    const PlotHighlight &highlight() const { return m_highlight; }

    // Recomputes aspect and scales for a device of this size and clamps the
    // offsets.
    void resize(const QSize &newSize);
    QSize size() const { return m_size; }
    // Pixels per data unit at zoom 1, equal on both axes.
    double pixelsPerUnit() const;
    double zoom() const { return m_zoom; }
    double offsetX() const { return m_offsetX; }
    // Zooms below plotview::kSmallestZoom are ignored; the offsets are kept within what the new
    // zoom allows.
    void setZoom(double zoom);
    // Taken as it is, until the next zoom, drag or resize.
    void setOffsetX(double offset) { m_offsetX = offset; }
    // Wheel step: positive delta zooms in, otherwise out (plotview::kTrajectory), never below 1.
    void wheel(int delta);
    // Wheel step with the pointer at pixel pos: the data point under the
    // pointer stays under it.
    void wheelAt(int delta, const QPointF &pos);
    // The data point at a pixel.
    QPointF dataAt(const QPointF &pos) const;
    // Right-button drag by (dx, dy) pixels.
    void pan(int dx, int dy);

    // View position (0..1, y up) of a data value on either axis.
    double viewX(double v) const;
    double viewY(double v) const;

    // The contiguous run of rows drawn, or false when there are none.
    bool drawnRows(int &first, int &last) const;

    struct GridLine
    {
        double position; // view position, 0..1
        bool major;
        double value; // data value of the line
    };
    struct Grid
    {
        double minorStep = 0, majorStep = 0; // data distances, as AxisTicker makes them
        double unit = 0;                     // view distance of one data unit
        double origin = 0;                   // view position of data value 0
        QVector<GridLine> lines;
    };
    // Lines of the vertical (x) or horizontal (y) grid over the current size.
    Grid grid(bool xAxis) const;

    // Result of the fit over the drawn rows (sum 0 and Unknown when off or
    // failed); the direction is the one the cycles export reports.
    struct Fit
    {
        bool ok = false;
        EllipseParams ellipse;
        double rotationSum = 0;
        RotationDirection direction = RotationDirection::Unknown;
    };
    Fit fit(int first, int last) const;
    const QImage &directionIcon(RotationDirection direction) const;
    const QImage &cwIcon() const { return m_cwIcon; }
    const QImage &ccwIcon() const { return m_ccwIcon; }
    const QImage &unknownIcon() const { return m_unknownIcon; }

    // Paints the whole picture over the painter's window of size() pixels.
    void paint(QPainter &p, Style style) const;
    // Paints the saved-picture look over the whole device, at the device's
    // size; this painter's own size stays as it is.
    void paintPicture(QPaintDevice *device) const;

private:
    // Pixel sizes of the label strips; 40 is also the smallest major grid spacing.
    static constexpr int yLabelWidth = 60;
    static constexpr int yLabelHeight = 40;
    static constexpr int xLabelWidth = 40;
    static constexpr int xLabelHeight = 30;

    // The drawn rows first..last: their data and pixel positions, and the
    // area whose contents can be seen.
    struct Trace
    {
        int first = 0, last = -1;
        QVector<QPointF> data;
        QVector<QPointF> pixels;
        QRectF view;
    };

    void clampOffsets();
    // The colours of the screen look, chosen for contrast with the background.
    struct Palette
    {
        QColor minorGrid, majorGrid, axes, ellipse, axis1, axis2;
    };
    Palette screenPalette() const;
    // The colours on a background of this colour.
    static Palette paletteOn(const QColor &background);
    double pointFactor() const;
    double cellDouble(int row, int column) const;
    double key(int row) const;
    Fit fit(const QVector<QPointF> &points) const;
    Trace traceOf(int first, int last) const;

    // The steps of paint(), in order.
    void paintBackground(QPainter &p, Style style) const;
    void paintMessage(QPainter &p, Style style) const;
    void paintGrid(QPainter &p, Style style) const;
    void paintPath(QPainter &p, Style style, const Trace &t) const;
    void paintDots(QPainter &p, Style style, const Trace &t) const;
    void paintFit(QPainter &p, Style style, const EllipseParams &e) const;
    void paintLabels(QPainter &p) const;

    Settings m_settings;
    const QAbstractItemModel *m_rows = nullptr;
    QRectF m_box; // data box fitted to (x right, y up: top() is the lowest y)
    bool m_hasPoint = false;
    PlotHighlight m_highlight;
    std::function<double(const QVariant &)> m_keyConverter;

    QSize m_size{1, 1}; // the device size the view factors were computed for
    double m_aspect = 1.0;
    double m_zoom = 1.0;
    double m_offsetX = 0;
    double m_offsetY = 0;

    QColor m_windowColor = QColor(239, 239, 239);
    QFont m_font;
    QImage m_ccwIcon, m_cwIcon, m_unknownIcon;
};
