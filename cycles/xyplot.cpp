#include "xyplot.h"

#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

XYPlot::XYPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    setMouseTracking(true);
    core.noModelText = tr("No model");
    core.noSamplesText = tr("Not enough samples");
    core.resize(size());
}

void XYPlot::setModel(QAbstractItemModel *newModel, int keyColumn)
{
    core.extent = 0;
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    core.keyColumn = keyColumn;
    delete proxy;
    proxy = nullptr;
    core.rows = nullptr;
    if (model) {
        proxy = new QSortFilterProxyModel(this);
        proxy->setSourceModel(model);
        core.rows = proxy;
        connect(model, &QAbstractItemModel::dataChanged, this, &XYPlot::modelChanged);
        connect(model, &QObject::destroyed, this, [this] { setModel(nullptr, core.keyColumn); });
        core.growExtent(model, 0, model->rowCount() - 1);
    }
    update();
}

void XYPlot::renderTo(QPaintDevice *device)
{
    const QSize remembered = size();
    const QSize target(device->width(), device->height());
    resize(target);
    core.resize(target);
    {
        QPainter p(device);
        core.windowColor = palette().color(QPalette::Window);
        core.paint(p, XYPlotPainter::Style::Print);
    }
    resize(remembered);
    core.resize(remembered);
}

void XYPlot::setOffsetX(double offset)
{
    core.offsetX = offset;
}
void XYPlot::setOffsetY(double offset)
{
    core.offsetY = offset;
}

void XYPlot::setZoom(double zoom)
{
    if (zoom >= 1e-6)
        core.zoom = zoom;
}

void XYPlot::changePlotSource(int keyColumn, int xColumn, int yColumn)
{
    if (model) {
        core.keyColumn = keyColumn;
        core.xColumn = xColumn;
        core.yColumn = yColumn;
        core.extent = 0;
        proxy->sort(keyColumn, Qt::AscendingOrder);
        core.growExtent(model, 0, model->rowCount() - 1);
    }
    update();
}

void XYPlot::setFitEllipse(bool fit)
{
    core.fitEnabled = fit;
    update();
}
void XYPlot::setMinorGridVisible(bool visibility)
{
    core.minorGridVisible = visibility;
    update();
}
void XYPlot::setMajorGridVisible(bool visibility)
{
    core.majorGridVisible = visibility;
    update();
}
void XYPlot::setAxesVisible(bool visibility)
{
    core.axesVisible = visibility;
    update();
}
void XYPlot::setLabelsVisible(bool visibility)
{
    core.labelsVisible = visibility;
    update();
}
void XYPlot::setSamplesDiamondsVisible(bool visibility)
{
    core.samplesDiamondsVisible = visibility;
    update();
}
void XYPlot::setLineWidth(int lineWidth)
{
    core.lineWidth = lineWidth;
    update();
}
void XYPlot::setPlotLineWidth(int lineWidth)
{
    core.plotLineWidth = lineWidth;
    update();
}

void XYPlot::setDiamondSize(int size)
{
    core.diamondSize = size;
    core.resize(this->size());
    update();
}

void XYPlot::setBgColor(QColor color)
{
    // A cancelled colour dialog gives the invalid colour: keep the background.
    if (color.isValid())
        core.bgColor = color;
    update();
}

void XYPlot::modelChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    core.growExtent(model, top.row(), bottom.row());
}

void XYPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::RightButton) {
        core.pan(pos.x() - lastMousePos.x(), pos.y() - lastMousePos.y());
        update();
    }
    lastMousePos = pos;
}

void XYPlot::wheelEvent(QWheelEvent *event)
{
    core.wheel(event->angleDelta().y());
    update();
}

void XYPlot::paintGL()
{
    if (core.size != size())
        core.resize(size());
    core.windowColor = palette().color(QPalette::Window);
    QPainter p(this);
    core.paint(p, XYPlotPainter::Style::Screen);
}

void XYPlot::resizeGL(int, int)
{
    core.resize(size());
}
