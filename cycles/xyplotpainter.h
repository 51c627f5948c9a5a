#pragma once

#include "ellipsefit.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class QAbstractItemModel;
class QPainter;

// The trajectory picture of one plant: the path of the shoot tip in the plane,
// coloured from red (first drawn sample) to cyan (last), a dot per sample, a
// grid anchored at the coordinate origin with labels, the axes and optionally
// the fitted ellipse with its semi-axes and the rotation-direction icon.
//
// Holds everything the picture depends on and paints it on any QPainter, so
// the on-screen widget, SVG/PNG output and tests share one drawing routine.
// Rows are read from `rows`, a model sorted ascending by the key column.
class XYPlotPainter
{
public:
    // Screen: the widget's look (background colour, coloured path, ellipse).
    // Print: white background, black path and dots, no ellipse outline; the
    // look of saved pictures.
    enum class Style { Screen, Print };

    XYPlotPainter();

    // Pixel sizes of the label strips; 40 is also the smallest major grid spacing.
    static constexpr int yLabelWidth = 60;
    static constexpr int yLabelHeight = 40;
    static constexpr int xLabelWidth = 40;
    static constexpr int xLabelHeight = 30;

    const QAbstractItemModel *rows = nullptr; // sorted by keyColumn; null: no model
    int keyColumn = 0;
    int xColumn = 0;
    int yColumn = 0;
    double extent = 0;
    std::function<double(const QVariant &)> keyConverter;

    double offsetX = 0;
    double offsetY = 0;
    double zoom = 1.0;
    double aspect = 1.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    double pointFactor = 0.0;
    QSize size{1, 1}; // the device size the view factors were computed for

    double gridUnitX = 0.5;
    double gridUnitY = 0.5;
    int minorStepX = 1, majorStepX = 2;
    int minorStepY = 1, majorStepY = 2;

    int lineWidth = 1;
    int plotLineWidth = 1;
    int diamondSize = 1;
    bool majorGridVisible = true;
    bool minorGridVisible = true;
    bool axesVisible = true;
    bool labelsVisible = true;
    bool samplesDiamondsVisible = true;
    bool fitEnabled = false;

    bool highlightOn = false;
    double highlightStart = 0;
    double highlightEnd = 0;

    QColor bgColor = Qt::black;
    QColor windowColor = QColor(239, 239, 239); // corner patch; the widget passes its palette's
    QFont font;
    QImage ccwIcon, cwIcon, unknownIcon;

    QString noModelText = QStringLiteral("No model");
    QString noSamplesText = QStringLiteral("Not enough samples");

    // Recomputes aspect, scales and point factor for a device of this size and
    // clamps the offsets.
    void resize(const QSize &newSize);
    void clampOffsets();
    // Wheel step: positive delta zooms in by 1.1, otherwise out by 0.9, never below 1.
    void wheel(int delta);
    // Right-button drag by (dx, dy) pixels.
    void pan(int dx, int dy);

    // Grows extent with rows [top, bottom] of the source model.
    void growExtent(const QAbstractItemModel *source, int top, int bottom);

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
        int minorStep = 1, majorStep = 2;
        double unit = 0;   // view distance of one grid unit
        double origin = 0; // view position of data value 0
        QVector<GridLine> lines;
    };
    // Lines of the vertical (x) or horizontal (y) grid over `size`.
    Grid grid(bool xAxis) const;

    // Result of the fit over the drawn rows (sum 0 when off or failed).
    struct Fit
    {
        bool ok = false;
        EllipseParams ellipse;
        double rotationSum = 0;
    };
    Fit fit(int first, int last) const;
    Fit fit(const QVector<QPointF> &points) const;
    const QImage &directionIcon(double sum) const;

    // Paints the whole picture over the painter's window of `size` pixels.
    void paint(QPainter &p, Style style) const;

private:
    double cellDouble(int row, int column) const;
    double key(int row) const;
    void paintGrid(QPainter &p, Style style) const;
    void paintLabels(QPainter &p) const;
};
