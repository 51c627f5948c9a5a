#pragma once

#include "xyplotpainter.h"

#include <QColor>
#include <QModelIndex>
#include <QOpenGLWidget>
#include <QPoint>

class QAbstractItemModel;
class QPaintDevice;
class QSortFilterProxyModel;

// The X-Y trajectory of one plant's shoot tip. Zoom with the wheel, pan by
// dragging with the right button. renderTo() draws the same picture for
// saving (white background, black path).
class XYPlot : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit XYPlot(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model, int keyColumn);
    // Draws the current picture into the device, taking the device's size for
    // the time of drawing.
    void renderTo(QPaintDevice *device);

    // The drawing state (settings for the options menu, checks).
    const XYPlotPainter &view() const { return core; }

private:
    XYPlotPainter core;

public:
    // Written directly by the Cycles tab; no repaint by themselves.
    bool &highlightOn = core.highlightOn;
    double &highlightStart = core.highlightStart;
    double &highlightEnd = core.highlightEnd;
    const int &plotLineWidth = core.plotLineWidth;
    const int &diamondSize = core.diamondSize;

public Q_SLOTS:
    void setOffsetX(double offset);
    void setOffsetY(double offset);
    void setZoom(double zoom);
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

private Q_SLOTS:
    void modelChanged(const QModelIndex &top, const QModelIndex &bottom);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintGL() override;
    void initializeGL() override {}
    void resizeGL(int w, int h) override;

private:
    QAbstractItemModel *model = nullptr;
    QSortFilterProxyModel *proxy = nullptr;
    QPoint lastMousePos;
};
