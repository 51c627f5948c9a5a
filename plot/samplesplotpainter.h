#pragma once

#include "geometry/turningpoints.h"
#include "plot/minmaxpyramid.h"
#include "plot/plothighlight.h"
#include "store/projectschema.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

class PlotSamples;
class QAbstractItemModel;
class QPainter;

// What of the moving-average smoothing a time-series plot draws.
enum ExtremaOption {
    ShowExtrema = 1, // compute and draw the smoothed series and its turning points
    ShowMinima = 2,  // show and pick minima
    ShowMaxima = 4,  // show and pick maxima
};
using ExtremaOptions = int;

// A turning point of the smoothed series, also the record of the point under
// the pointer.
struct Extremum
{
    double x = 0; // view x
    double y = 0; // view y
    double key = 0;
    int row = -1; // model row
    bool isMaximum = false;
};

// One coordinate of a plant's samples against a key (frame number or
// date-time): grid and labels, the series, the moving-average smoothing with
// its turning points, markers where cycles begin, a highlighted key interval
// and the point under the pointer. Display-free; the time-series widget and
// the benchmarks paint through it.
//
// View coordinates run from 0 to 1 on both axes, y upwards. The samples are
// kept in arrays that follow the model (PlotSamples), with a MinMaxPyramid
// over the values; the smoothing and its turning points are worked out over
// the whole series when the samples, the radius or the scale change. A
// repaint reads no model: the rows in view (plus two on each side) are drawn
// as they are while they number at most two per pixel column, and beyond
// that as one envelope per pixel column, from first to last sample, the
// lowest to the highest, single spikes included.
class SamplesPlotPainter
{
public:
    // What the user chooses to see.
    struct Settings
    {
        int keyColumn = 0;  // samples column of the keys
        int plotColumn = 0; // samples column of the values drawn
        ExtremaOptions extremaOptions = 0;
        int mafRadius = 1; // half width of the moving average, in rows
        bool cyclesMarkerEnabled = true;
        // The axes' numbers: C's for helvora-cli, the window's language's
        // in the window.
        QLocale locale = QLocale::c();
    };

    SamplesPlotPainter();
    ~SamplesPlotPainter();
    SamplesPlotPainter(const SamplesPlotPainter &) = delete;
    SamplesPlotPainter &operator=(const SamplesPlotPainter &) = delete;

    const Settings &settings() const { return m_settings; }
    // New key or plot columns read the rows again; a new plot column takes
    // effect on the value scale with recomputeScale().
    void setSettings(const Settings &settings);
    // Date-time keys (variant type code 16) or frame numbers (any other code).
    void setKeyType(int type);
    // Under the label strips; the widget passes its palette's.
    void setWindowColor(const QColor &colour) { m_windowColor = colour; }

    // The model of the samples (rows ascending by key, as the samples model
    // keeps them), or null for no model: its rows are read once and followed
    // from then on. The value scale is fitted to all of them; as the samples
    // change it grows with them, and shrinks only with recomputeScale().
    void setRows(const QAbstractItemModel *rows);
    // The samples as drawn; null without setRows.
    const PlotSamples *samples() const { return m_samples.get(); }
    // The plant's cycles in frame order, the first frame of each in
    // frameColumn; null for no cycle markers.
    void setCycles(const QAbstractItemModel *cycles, int frameColumn);
    // The value scale fitted to every row again, as after setRows().
    void recomputeScale();
    // The values the scale spans at zoom 1 (lowest and highest sample).
    double valueMin() const;
    double valueMax() const;
    // Fit to data: the scale fitted to every row, zoom 1, no pan; every
    // sample in the picture, none under the labels.
    void fitToData();

    // Cycles proposed but not stored: a dashed line in their own colour
    // through the sample each begins at (and the end of the last), with its
    // label, apart from the stored cycles' markers.
    void setProposedCycles(const QVector<ProposedCycle> &cycles) { m_proposed = cycles; }
    const QVector<ProposedCycle> &proposedCycles() const { return m_proposed; }
    // The pixel x of the proposals' lines drawn by the last repaint (those
    // in view), for checks.
    const QVector<double> &proposalLines() const { return m_proposalLines; }

    void setHighlight(double start, double end);
    void clearHighlight();
    const PlotHighlight &highlight() const { return m_highlight; }

    void resize(const QSize &newSize);
    QSize size() const { return m_size; }
    double offsetX() const { return m_offsetX; }
    double offsetY() const { return m_offsetY; }
    double zoomX() const { return m_zoomX; }
    double zoomY() const { return m_zoomY; }
    // Zooms below plotview::kSmallestZoom are ignored; the offset on the zoomed axis is kept
    // within what the new zoom allows.
    void setZoomX(double zoom);
    void setZoomY(double zoom);
    // Offsets are taken as they are, until the next zoom or drag.
    void setOffsetX(double offset) { m_offsetX = offset; }
    void setOffsetY(double offset) { m_offsetY = offset; }
    // Wheel step: returns true when zoom X changed (or was asked to change).
    bool wheel(int delta, bool modifier);
    // Wheel step with the pointer at pixel pos: the key (or, with the
    // modifier, the value) under the pointer stays under it.
    bool wheelAt(int delta, bool modifier, const QPointF &pos);
    // Right-button drag by (dx, dy) pixels.
    void pan(int dx, int dy);

    // The key range of the rows; false without rows. A zero range is widened
    // to one key unit around the single key so that scales stay finite.
    bool keyRange(double &keyMin, double &range) const;
    double viewX(double key, double keyMin, double range) const;
    double viewY(double value) const;
    // The key and the value at a pixel of the picture.
    double keyAt(double px, double keyMin, double range) const;
    double valueAt(double py) const;
    // The pixels samples are drawn in at zoom 1: the picture less the label
    // strips and a margin, so that no sample hides under a label.
    QRectF dataArea() const;

    // Offsets that centre the view on a model row; false for an invalid row.
    bool rowToOffsets(int row, double &xOffset, double &yOffset) const;
    // Fit to the samples of model rows first to last (either order): their
    // keys fill the width of the data area and their values its height. A
    // single sample is centred at the zoom there is. False when a row is not
    // drawn.
    bool fitToRows(int firstRow, int lastRow);

    // Every sample drawn as it is whatever their number: the picture the
    // envelopes are checked against.
    void setDrawEverySample(bool every) { m_drawEverySample = every; }
    // How many times the smoothing and its turning points were worked out,
    // for checks.
    int smoothingsMade() const { return m_smoothingsMade; }

    // Point under the pointer at pixel pos, or false.
    bool pick(const QPoint &pos, Extremum &found) const;
    // Marks the point under the pointer at pixel pos (or none); true when the
    // mark changed and the picture is due for a repaint. Each repaint marks
    // the point under the pointer again, as the view shows it then.
    bool hoverAt(const QPoint &pos);
    // The pointer left the picture: no point is marked.
    void clearHover();
    bool hoverActive() const { return m_hoverActive; }
    const Extremum &hovered() const { return m_hovered; }

    // Turning points in view at the last repaint, in ascending view x (the
    // list's opening and closing records among them when in view).
    const QVector<Extremum> &extrema() const { return m_extrema; }
    // A point of the smoothed series in view coordinates, drawn with alpha.
    struct SmoothPoint
    {
        double x, y;
        double alpha;
    };
    // The smoothed series drawn by the last repaint, in ascending view x;
    // empty when it was drawn as envelopes.
    const QVector<SmoothPoint> &smoothed() const { return m_smoothed; }
    // Entries [first, end) in view at the last repaint, for checks.
    int lastFirstRow() const { return m_lastFirstRow; }
    int lastEndRow() const { return m_lastEndRow; }

    void paint(QPainter &p);

private:
    static constexpr int valueLabelHeight = 15;
    static constexpr int margin = 8;
    static constexpr int valueLabelWidth = 60;

    void clampOffsetX();
    void clampOffsetY();
    // Visible key interval.
    void visibleKeys(double keyMin, double range, double &from, double &to) const;
    // Brings what follows from the samples up to date with them: the
    // pyramid, the scale.
    void sync() const;
    void follow(const QAbstractItemModel *rows);
    int count() const;
    const std::vector<double> &keys() const;
    const std::vector<double> &values() const;
    const std::vector<double> &frames() const;
    double key(int i) const { return keys()[size_t(i)]; }
    double value(int i) const { return values()[size_t(i)]; }
    // The model row of entry i.
    int rowOf(int i) const;
    // The smoothing over the whole series and its turning points, as the
    // samples, the radius and the scale are now.
    struct Smoothing
    {
        quint64 revision = 0;
        int radius = 0;
        double low = 0, high = 0;
        MovingAverage average;
        MinMaxPyramid pyramid; // over average.values
        quint64 stamp = 0;     // tells one smoothing from another
        std::vector<TurningPoint> turns;
    };
    const Smoothing &smoothing() const;
    // Turning points of entries [first, end] in view coordinates.
    void collectExtrema(int first, int end, double keyMin, double range);
    bool insideHighlight(double k) const;
    // Grid lines in view: data positions of the major and minor lines
    // and the labels of the major ones.
    struct Ticks
    {
        QVector<double> major, minor;
        QStringList labels, dates;
    };
    Ticks keyTicks(double keyMin, double range) const;
    Ticks valueTicks() const;
    double seriesAlpha() const;
    double dotRadiusX() const;
    double dotRadiusY() const;

    // What a repaint looks at: the key range and the rows [first, end) in view.
    struct ViewRows
    {
        double keyMin = 0, range = 1;
        int first = 0, end = 0;
    };
    // The samples of the rows in view in pixels, and whether each lies in
    // the highlight.
    struct Series
    {
        QVector<QPointF> points;
        QVector<bool> lit;
    };
    ViewRows rowsInView() const;
    Series seriesOf(const ViewRows &v) const;
    // Entries [first, end) drawn one by one, or as envelopes.
    bool drawnAsTheyAre(int first, int end) const;
    // The polyline through (keys[i], values[i]), i from a to b, as one
    // envelope per pixel column, filled in `colour`.
    // `stamp` tells one state of the keys and values from another.
    void paintEnvelope(QPainter &p, const std::vector<double> &keys, const std::vector<double> &values,
                       const MinMaxPyramid &pyramid, quint64 stamp, int a, int b, const QColor &colour,
                       double keyMin, double range) const;
    // An envelope drawn as pixels, and what it was drawn from.
    struct Envelope
    {
        const double *keys = nullptr;
        quint64 stamp = 0;
        int a = 0, b = 0;
        QRgb colour = 0;
        QSize size;
        double keyMin = 0, x0 = 0, xScale = 0, y0 = 0, yScale = 0;
        QVector<QPair<QPoint, QImage>> tiles;
        bool sameAs(const Envelope &o) const;
    };
    void paintDenseSeries(QPainter &p, const ViewRows &v) const;
    // Dots of one colour, leaving out one within half a pixel of the last drawn.
    void paintDotSet(QPainter &p, const QVector<QPointF> &centres, const QColor &colour) const;

    // The steps of paint(), in order.
    void paintBackground(QPainter &p) const;
    void paintMessage(QPainter &p) const;
    void paintGrid(QPainter &p, double keyMin, double range) const;
    void paintSeries(QPainter &p, const Series &s) const;
    void paintSampleDots(QPainter &p, const Series &s, const ViewRows &v) const;
    void paintExtrema(QPainter &p, const ViewRows &v);
    void paintSmoothed(QPainter &p, const QVector<SmoothPoint> &line) const;
    void paintDenseSmoothed(QPainter &p, const Smoothing &s, int a, int b, double keyMin, double range) const;
    void paintTurningPoints(QPainter &p) const;
    void paintCycleMarkers(QPainter &p, const ViewRows &v) const;
    void paintProposals(QPainter &p, const ViewRows &v);
    // The entry of the sample on frame f, or -1.
    int entryOfFrame(double f) const;
    void paintHover(QPainter &p) const;
    void paintLabels(QPainter &p, double keyMin, double range) const;

    Settings m_settings;
    std::shared_ptr<PlotSamples> m_samples;
    const QAbstractItemModel *m_cycles = nullptr;
    int m_cyclesFrameColumn = CycleCol::Frame;
    PlotHighlight m_highlight;
    QVector<ProposedCycle> m_proposed;
    QVector<double> m_proposalLines;

    bool m_dateKeys = false;
    int m_keyLabelWidth = 40;  // 60 for date-time keys
    int m_keyLabelHeight = 15; // two lines for date-time keys
    QFont m_font;
    QColor m_windowColor = QColor(239, 239, 239);

    QSize m_size{1, 1};
    double m_aspect = 1.0;
    double m_pointRadius = 1.0;
    double m_offsetX = 0, m_offsetY = 0;
    double m_zoomX = 1.0, m_zoomY = 1.0;
    // The scale; it grows as the samples change (sync()).
    mutable double m_valueMin = 0, m_valueMax = 0;
    mutable bool m_hasValues = false;
    mutable quint64 m_seenRevision = 0;
    mutable MinMaxPyramid m_pyramid; // over the values
    mutable std::unique_ptr<Smoothing> m_smoothing;
    mutable int m_smoothingsMade = 0;
    bool m_drawEverySample = false;

    QVector<Extremum> m_extrema;
    QVector<SmoothPoint> m_smoothed;
    bool m_hoverActive = false;
    Extremum m_hovered;
    bool m_pointerIn = false; // the pointer is over the picture, at m_pointer
    QPoint m_pointer;
    int m_lastFirstRow = 0;
    int m_lastEndRow = 0;
    // The envelopes of the last view.
    mutable std::vector<Envelope> m_envelopes;
};
