#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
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
    SamplesPlotPainter();

    static constexpr int keyLabelHeight = 15;
    static constexpr int valueLabelHeight = 15;
    static constexpr int valueLabelWidth = 60;
    int keyLabelWidth = 40; // 80 for date-time keys

    // Rows sorted ascending by key; a pass-through view of the samples model.
    const QAbstractItemModel *rows = nullptr;
    const QAbstractItemModel *cycles = nullptr;
    int cyclesFrameColumn = 2;
    int frameColumn = 3; // samples column holding frame numbers (cycles start at frames)
    int keyColumn = 0;
    int plotColumn = 0;

    std::function<double(const QVariant &)> valueReader;
    std::function<QString(double)> keyLabel;

    bool highlightEnabled = false;
    double highlightStart = 0;
    double highlightEnd = 0;

    QVector<Extremum> extrema;
    double aspect = 1.0;
    double pointRadius = 1.0;
    QSize size{1, 1};

    double offsetX = 0, offsetY = 0;
    double zoomX = 1.0, zoomY = 1.0;
    QFont font;
    double maxAbsValue = 0;
    int mafRadius = 1;
    bool hoverActive = false;
    Extremum hovered;
    ExtremaOptions extremaOptions = 0;
    bool cyclesMarkerEnabled = true;
    QColor windowColor = QColor(239, 239, 239);

    QString noModelText = QStringLiteral("No model");
    QString noSamplesText = QStringLiteral("Not enough samples");

    // Date-time keys (variant type code 16) or frame numbers (any other code).
    void setKeyType(int type);
    void resize(const QSize &newSize);
    void growMaxAbs(const QAbstractItemModel *source, int top, int bottom);
    void clampOffsetX();
    void clampOffsetY();

    // The key range of the rows; false without rows. A zero range is widened
    // to one key unit around the single key so that scales stay finite.
    bool keyRange(double &keyMin, double &range) const;
    double viewX(double key, double keyMin, double range) const;
    double viewY(double value) const;
    // Visible key interval.
    void visibleKeys(double keyMin, double range, double &from, double &to) const;

    // Offsets that centre the view on a model row; false for an invalid row.
    bool rowToOffsets(int row, double &xOffset, double &yOffset) const;

    // Wheel step: returns true when zoom X changed (or was asked to change).
    bool wheel(int delta, bool modifier);
    // Right-button drag by (dx, dy) pixels.
    void pan(int dx, int dy);
    // Point under the pointer at pixel pos, or false.
    bool pick(const QPoint &pos, Extremum &found) const;

    // Smoothing and turning points over rows [first, end): fills `extrema`,
    // returns the smoothed polyline with per-point alpha (for drawing).
    struct SmoothPoint
    {
        double x, y; // view
        double alpha;
    };
    QVector<SmoothPoint> computeExtrema(int first, int end);

    // Rows [first, end) read by the last repaint, for checks.
    int lastFirstRow = 0;
    int lastEndRow = 0;

    void paint(QPainter &p);

private:
    // Cells of the rows in view, read once per repaint.
    int cacheBase = 0;
    QVector<double> cacheKeys, cacheValues;
    void fillCache(int from, int to);
    double key(int row) const;
    double value(int row) const;
    bool insideHighlight(double k) const;
    void paintGrid(QPainter &p, double keyMin, double range);
    void paintLabels(QPainter &p, double keyMin, double range);
    struct Lattice
    {
        double unit;      // view distance per lattice unit
        int minor, major; // lattice multiples
    };
    Lattice keyLattice(double range) const;
    Lattice valueLattice() const;
};
