#pragma once

#include "plot/xyplotpainter.h"

#include <QColor>
#include <QImage>
#include <QOpenGLWidget>
#include <QPoint>

#include <functional>

class QAbstractItemModel;
class QPaintDevice;

// The X-Y trajectory of one plant's shoot tip, fitted to the samples drawn.
// Zoom with the wheel at the pointer, pan by dragging with the right button. renderTo() draws the same
// picture for saving (white background, black path).
class XYPlot : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit XYPlot(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model, int keyColumn);
    // Draws the current picture in the saved-picture look into the device,
    // at the device's size; the widget and its own picture stay as they are.
    void renderTo(QPaintDevice *device) const;
    // Draws only the samples with keys from start to end, fitted to them;
    // no repaint by itself.
    void setHighlightRange(double start, double end);
    // Draws every sample again, fitted to them; no repaint by itself.
    void clearHighlight();
    // Cycles proposed but not stored, drawn apart from the stored ones until
    // the list is emptied; repaints.
    void setProposedCycles(const QVector<ProposedCycle> &cycles);

    // The drawing state (settings for the options menu, checks).
    const XYPlotPainter &view() const { return core; }

public Q_SLOTS:
    void changePlotSource(int keyColumn, int xColumn, int yColumn);
    void setFitEllipse(bool fit);
    void setMinorGridVisible(bool visibility);
    void setMajorGridVisible(bool visibility);
    void setAxesVisible(bool visibility);
    void setLabelsVisible(bool visibility);
    void setSamplesDiamondsVisible(bool visibility);
    void setLineWidth(int lineWidth);
    void setPlotLineWidth(int lineWidth);
    void setDiamondSize(int size);
    void setBgColor(QColor color);
    // Fit to data: the samples drawn fill the picture again.
    void fitToData();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintGL() override;
    void initializeGL() override {}
    void resizeGL(int w, int h) override;

private:
    // Applies one change to the painter's settings and repaints.
    void changeSettings(const std::function<void(XYPlotPainter::Settings &)> &change);
    // Repaints as the samples the painter follows change.
    void watchSamples();

    XYPlotPainter core;
    QImage frame; // the picture painted, before it is shown
    QPoint lastMousePos;
};
