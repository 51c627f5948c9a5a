#pragma once

#include "plot/samplesplotpainter.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>

#include <functional>

class QAbstractItemModel;

// Time-series plot of one coordinate of a plant's samples against frame
// number or date-time. Zoom with the wheel at the pointer (with a modifier:
// vertical zoom), pan by dragging with the right button; a left click on the marked point
// under the pointer reports its key and model row.
class SamplesPlot : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit SamplesPlot(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model, int keyColumn);
    void setCyclesModel(QAbstractItemModel *model, int frameColumn);
    // Variant type code of the keys: 16 date-time, otherwise frame numbers.
    void setKeyType(int type);
    void setHighlightRange(double start, double end);
    void clearHighlight();
    // Cycles proposed but not stored, drawn apart from the stored ones until
    // the list is emptied; repaints.
    void setProposedCycles(const QVector<ProposedCycle> &cycles);
    // Offsets that centre the view on a model row; false when the row has no
    // valid key or value.
    bool rowToOffsets(int row, double &xOffset, double &yOffset) const;
    // Fit to the samples of model rows first to last (see
    // SamplesPlotPainter::fitToRows); repaints.
    bool fitToRows(int firstRow, int lastRow);

    // The drawing state, for the tab and for checks.
    const SamplesPlotPainter &view() const { return core; }

public Q_SLOTS:
    void setOffsetX(double offset);
    void setOffsetY(double offset);
    void setZoomX(double zoom);
    void setZoomY(double zoom);
    void changePlotSource(int keyColumn, int plotColumn);
    void setDrawExtrema(ExtremaOptions options);
    void enableHighlightMarker(bool enabled);
    void mafRadiusChange(int radius);
    // Fit to data: every sample in view, the value scale fitted to them.
    void fitToData();

Q_SIGNALS:
    void pointClicked(double key, int row);
    void xOffsetChanged(double offset);
    void xZoomChanged(double zoom);

protected:
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // Applies one change to the painter's settings and repaints.
    void changeSettings(const std::function<void(SamplesPlotPainter::Settings &)> &change);
    // Repaints as the samples the painter follows change.
    void watchSamples();

    SamplesPlotPainter core;
    QImage frame; // the picture painted, before it is shown
    QPoint lastMousePos;
};
