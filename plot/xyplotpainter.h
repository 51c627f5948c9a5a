#pragma once

#include "geometry/ellipsefit.h"
#include "plot/densetrace.h"
#include "plot/plothighlight.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVector>

#include <QHash>
#include <QPair>

#include <memory>

class PlotSamples;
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
// The samples are kept in arrays that follow the model (PlotSamples), in
// ascending keys; what a repaint needs is kept until what it depends on
// changes: the fit until the rows drawn change, the path in pixels and, when
// the samples far outnumber the pixels, the path and dots drawn pixel by
// pixel (DenseTrace) until the view changes.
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
        // The axes' numbers: C's for helvora-cli, the window's language's
        // in the window.
        QLocale locale = QLocale::c();
        QColor bgColor = Qt::black;
    };

    XYPlotPainter();
    ~XYPlotPainter();
    // A copy draws the same picture from the same samples (renderTo draws a
    // copy); it follows the model along with the original.
    XYPlotPainter(const XYPlotPainter &other);
    XYPlotPainter &operator=(const XYPlotPainter &) = delete;

    const Settings &settings() const { return m_settings; }
    // New key or coordinate columns read the rows again; they take effect
    // on the extent with recomputeExtent().
    void setSettings(const Settings &settings);
    // Under the corner of the label strips; the widget passes its palette's.
    void setWindowColor(const QColor &colour) { m_windowColor = colour; }

    // The model of the samples, or null for none: its rows are read once and
    // followed from then on. The view is fitted to the rows drawn. As the
    // samples change the data box grows with the rows drawn, never shrinks.
    void setRows(const QAbstractItemModel *rows);
    // The samples as drawn (entries in ascending keys); null without setRows.
    const PlotSamples *samples() const { return m_samples.get(); }
    // Fits the view to the rows drawn again, as after setRows().
    void recomputeExtent();
    // Fit to data: the box of the rows drawn (the highlighted ones, or
    // all) fills the picture less the label strips and a margin, at zoom 1
    // and without pan, for whatever size the picture is painted at.
    void fitToData();
    // The data box the view is fitted to; false when no row is drawn.
    bool hasDataBox() const { return m_hasPoint; }
    QRectF dataBox() const { return m_box; }
    // The pixels the data box fills at zoom 1.
    QRectF dataArea() const;

    // Cycles proposed but not stored, drawn in the screen look only: a
    // dashed ring in their own colour on the sample each begins at, with
    // its label, and the end of the last. Saved pictures never show them.
    void setProposedCycles(const QVector<ProposedCycle> &cycles) { m_proposed = cycles; }
    const QVector<ProposedCycle> &proposedCycles() const { return m_proposed; }
    // The pixel centres of the proposals' rings drawn by the last screen
    // paint, for checks: one per start, and the last one's end.
    const QVector<QPointF> &proposalMarks() const { return m_proposalMarks; }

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

    // The contiguous run of entries drawn (samples()->rowOf gives their
    // model rows), or false when there are none.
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

    // Result of the fit over entries first..last (sum 0 and Unknown when off
    // or failed); the direction is the one the cycles export reports.
    using Fit = EllipseFit;
    Fit fit(int first, int last) const;
    // The fit of the rows drawn, as the picture shows it: made once when
    // they change (or the fit is switched on), not per repaint.
    Fit drawnFit() const;
    // How many fits the picture has made, for checks.
    int fitsMade() const { return m_fitsMade; }
    const QImage &directionIcon(RotationDirection direction) const;
    const QImage &cwIcon() const { return m_cwIcon; }
    const QImage &ccwIcon() const { return m_ccwIcon; }
    const QImage &unknownIcon() const { return m_unknownIcon; }

    // Paints the whole picture over the painter's window of size() pixels.
    void paint(QPainter &p, Style style) const;
    // Paints the saved-picture look over the whole device, at the device's
    // size; this painter's own size stays as it is.
    void paintPicture(QPaintDevice *device) const;

    // Every sample drawn segment by segment whatever their number: the
    // picture the pixel-by-pixel drawing is checked against.
    void setDrawEverySample(bool every) { m_drawEverySample = every; }
    // Whether the last repaint drew the path pixel by pixel.
    bool lastPaintDense() const { return m_lastPaintDense; }

private:
    // Pixel sizes of the label strips; 40 is also the smallest major grid spacing.
    static constexpr int yLabelWidth = 60;
    static constexpr int yLabelHeight = 40;
    static constexpr int xLabelWidth = 40;
    static constexpr int xLabelHeight = 30;

    // What the path in pixels depends on.
    struct TraceKey
    {
        quint64 revision = 0;
        int first = 0, last = -1;
        QSize size;
        double zoom = 0, offsetX = 0, offsetY = 0;
        QRectF box;
        int diamondSize = 0, plotLineWidth = 0;
        bool operator==(const TraceKey &o) const;
        // The same but perhaps for the offsets: a pan.
        bool samePlace(const TraceKey &o) const;
    };
    // The drawn entries first..last in pixels, the area whose contents can
    // be seen, and the runs of vertices whose segments reach into it.
    struct Trace
    {
        TraceKey key;
        int first = 0, last = -1;
        QVector<QPointF> pixels;
        QRectF view;
        // Vertices (indices into pixels, first and last) that can reach the
        // view or a layer's margin; pixels holds only theirs.
        QVector<QPair<int, int>> ranges;
        int visibleCount = 0; // vertices in the view
        // Made when first needed: the runs of vertices whose segments reach
        // into the view (first and last, indices into pixels), for drawing
        // segment by segment, and the colours of the screen look, for
        // drawing pixel by pixel.
        mutable bool hasVisible = false, hasColours = false;
        mutable QVector<QPair<int, int>> visible;
        mutable ColourRuns colours;
    };
    // The pixel-by-pixel picture of a trace, and what else it depends on.
    // It reaches `margin` pixels beyond each edge, so that a pan that far
    // shows it moved instead of drawn again.
    struct Layer
    {
        TraceKey key;
        Style style = Style::Screen;
        bool dots = true;
        double dotAlpha = 1;
        QPoint margin;
        QImage image;
    };
    // The data box of each block of vertices, and of the one before it.
    struct Blocks
    {
        quint64 revision = 0;
        struct Box
        {
            double left, right, low, high;
        };
        std::vector<Box> boxes;
    };
    struct FitCache
    {
        bool valid = false;
        int first = 0, last = -1;
        quint64 revision = 0;
        Fit fit;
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
    // Grows the data box with the rows drawn once the samples changed.
    void sync() const;
    void growBox(int first, int last) const;
    void follow(const QAbstractItemModel *rows);
    QVector<QPointF> points(int first, int last) const;
    TraceKey traceKey(int first, int last) const;
    const Trace &traceOf(int first, int last) const;
    const QVector<QPair<int, int>> &visibleRuns(const Trace &t) const;
    const ColourRuns &coloursOf(const Trace &t) const;
    const Blocks &blocks() const;
    bool dense(const Trace &t) const;
    // The layer kept, if it serves the view now: where its top left goes.
    bool keptLayer(int first, int last, Style style, QPointF &at) const;
    void makeLayer(const Trace &t, Style style) const;
    double dotAlpha(Style style) const;
    const QImage &dotImage(QRgb colour, double alpha, double diameter) const;

    // The steps of paint(), in order.
    void paintBackground(QPainter &p, Style style) const;
    void paintMessage(QPainter &p, Style style) const;
    void paintGrid(QPainter &p, Style style) const;
    void paintPath(QPainter &p, Style style, const Trace &t) const;
    void paintDots(QPainter &p, Style style, const Trace &t) const;
    void paintLayer(QPainter &p, const QPointF &at) const;
    void paintFit(QPainter &p, Style style, const EllipseParams &e) const;
    // The proposed cycles' rings over drawn entries first..last.
    void paintProposals(QPainter &p, int first, int last) const;
    void paintLabels(QPainter &p) const;

    Settings m_settings;
    std::shared_ptr<PlotSamples> m_samples;
    mutable quint64 m_seenRevision = 0; // the box grown up to
    mutable QRectF m_box;               // data box fitted to (x right, y up: top() is the lowest y)
    mutable bool m_hasPoint = false;
    PlotHighlight m_highlight;
    QVector<ProposedCycle> m_proposed;
    mutable QVector<QPointF> m_proposalMarks;

    QSize m_size{1, 1}; // the device size the view factors were computed for
    double m_aspect = 1.0;
    double m_zoom = 1.0;
    double m_offsetX = 0;
    double m_offsetY = 0;

    QColor m_windowColor = QColor(239, 239, 239);
    QFont m_font;
    QImage m_ccwIcon, m_cwIcon, m_unknownIcon;

    bool m_drawEverySample = false;
    mutable bool m_lastPaintDense = false;
    mutable int m_fitsMade = 0;
    // Kept between repaints; shared with copies until either changes it.
    mutable std::shared_ptr<const FitCache> m_fit;
    mutable std::shared_ptr<const Trace> m_trace;
    mutable std::shared_ptr<const Layer> m_layer;
    mutable std::shared_ptr<const Blocks> m_blocks;
    mutable std::shared_ptr<DenseTrace> m_dense; // its memory kept from one layer to the next
    // Dot pictures by colour (with alpha) and diameter.
    using DotImages = QHash<QPair<quint64, quint64>, QImage>;
    mutable std::shared_ptr<DotImages> m_dots;
};
