#pragma once

#include "cycles/plothighlight.h"
#include "store/projectschema.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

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
// View coordinates run from 0 to 1 on both axes, y upwards. Only the rows in
// view (plus two on each side) are read on a repaint.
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
    };

    SamplesPlotPainter();

    const Settings &settings() const { return m_settings; }
    // A new plot column takes effect on the value scale with recomputeScale().
    void setSettings(const Settings &settings);
    // Date-time keys (variant type code 16) or frame numbers (any other code).
    void setKeyType(int type);
    // Under the label strips; the widget passes its palette's.
    void setWindowColor(const QColor &colour) { m_windowColor = colour; }

    // Rows sorted ascending by key (a pass-through view of the samples model),
    // or null for no model. The value scale is fitted to all of them.
    void setRows(const QAbstractItemModel *rows);
    // The plant's cycles in frame order, the first frame of each in
    // frameColumn; null for no cycle markers.
    void setCycles(const QAbstractItemModel *cycles, int frameColumn);
    // The value scale fitted to every row again, as after setRows().
    void recomputeScale();
    // Widens the value scale with rows [top, bottom] of the source model.
    void growValueRange(const QAbstractItemModel *source, int top, int bottom);
    // The values the scale spans at zoom 1 (lowest and highest sample).
    double valueMin() const { return m_valueMin; }
    double valueMax() const { return m_valueMax; }
    // Fit to data: the scale fitted to every row, zoom 1, no pan; every
    // sample in the picture, none under the labels.
    void fitToData();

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

    // Point under the pointer at pixel pos, or false.
    bool pick(const QPoint &pos, Extremum &found) const;
    // Marks the point under the pointer at pixel pos (or none); true when the
    // mark changed and the picture is due for a repaint.
    bool hoverAt(const QPoint &pos);
    bool hoverActive() const { return m_hoverActive; }
    const Extremum &hovered() const { return m_hovered; }

    // Turning points found by the last repaint, in ascending view x; the
    // first and the last record close the list.
    const QVector<Extremum> &extrema() const { return m_extrema; }
    // A point of the smoothed series in view coordinates, drawn with alpha.
    struct SmoothPoint
    {
        double x, y;
        double alpha;
    };
    // The smoothed series drawn by the last repaint, in ascending view x.
    const QVector<SmoothPoint> &smoothed() const { return m_smoothed; }
    // Rows [first, end) read by the last repaint, for checks.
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
    // Smoothing and turning points over rows [first, end): fills the extrema
    // and the smoothed series.
    void computeExtrema(int first, int end);
    void fillCache(int from, int to);
    double key(int row) const;
    double value(int row) const;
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
    void cacheCells(const ViewRows &v);
    Series seriesOf(const ViewRows &v) const;

    // The steps of paint(), in order.
    void paintBackground(QPainter &p) const;
    void paintMessage(QPainter &p) const;
    void paintGrid(QPainter &p, double keyMin, double range) const;
    void paintSeries(QPainter &p, const Series &s) const;
    void paintSampleDots(QPainter &p, const Series &s, const ViewRows &v) const;
    void paintExtrema(QPainter &p, const ViewRows &v);
    void paintSmoothed(QPainter &p, const QVector<SmoothPoint> &line) const;
    void paintTurningPoints(QPainter &p) const;
    void paintCycleMarkers(QPainter &p, const ViewRows &v) const;
    void paintHover(QPainter &p) const;
    void paintLabels(QPainter &p, double keyMin, double range) const;

    Settings m_settings;
    const QAbstractItemModel *m_rows = nullptr;
    const QAbstractItemModel *m_cycles = nullptr;
    int m_cyclesFrameColumn = CycleCol::Frame;
    PlotHighlight m_highlight;

    std::function<double(const QVariant &)> m_valueReader;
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
    double m_valueMin = 0, m_valueMax = 0;
    bool m_hasValues = false;

    QVector<Extremum> m_extrema;
    QVector<SmoothPoint> m_smoothed;
    bool m_hoverActive = false;
    Extremum m_hovered;
    int m_lastFirstRow = 0;
    int m_lastEndRow = 0;

    // Cells of the rows in view, read once per repaint.
    int m_cacheBase = 0;
    QVector<double> m_cacheKeys, m_cacheValues;
};
