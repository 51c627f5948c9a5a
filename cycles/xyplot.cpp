#include "xyplot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

XYPlot::XYPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    setMouseTracking(true);
    core.resize(size());
}

void XYPlot::setModel(QAbstractItemModel *newModel, int keyColumn)
{
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    delete proxy;
    proxy = nullptr;
    XYPlotPainter::Settings s = core.settings();
    s.keyColumn = keyColumn;
    core.setSettings(s);
    if (model) {
        proxy = new QSortFilterProxyModel(this);
        proxy->setSourceModel(model);
        connect(model, &QAbstractItemModel::dataChanged, this, &XYPlot::modelChanged);
        connect(model, &QObject::destroyed, this, [this] { setModel(nullptr, core.settings().keyColumn); });
    }
    core.setRows(proxy);
    update();
}

void XYPlot::renderTo(QPaintDevice *device) const
{
    // A copy draws, so the picture on screen keeps its size and state.
    XYPlotPainter picture(core);
    picture.setWindowColor(palette().color(QPalette::Window));
    picture.paintPicture(device);
}

void XYPlot::setHighlightRange(double start, double end)
{
    core.setHighlight(start, end);
}

void XYPlot::clearHighlight()
{
    core.clearHighlight();
}

void XYPlot::changePlotSource(int keyColumn, int xColumn, int yColumn)
{
    if (model) {
        XYPlotPainter::Settings s = core.settings();
        s.keyColumn = keyColumn;
        s.xColumn = xColumn;
        s.yColumn = yColumn;
        core.setSettings(s);
        proxy->sort(keyColumn, Qt::AscendingOrder);
        core.recomputeExtent();
    }
    update();
}

void XYPlot::setFitEllipse(bool fit)
{
    changeSettings([fit](XYPlotPainter::Settings &s) { s.fitEnabled = fit; });
}

void XYPlot::setMinorGridVisible(bool visibility)
{
    changeSettings([visibility](XYPlotPainter::Settings &s) { s.minorGridVisible = visibility; });
}

void XYPlot::setMajorGridVisible(bool visibility)
{
    changeSettings([visibility](XYPlotPainter::Settings &s) { s.majorGridVisible = visibility; });
}

void XYPlot::setAxesVisible(bool visibility)
{
    changeSettings([visibility](XYPlotPainter::Settings &s) { s.axesVisible = visibility; });
}

void XYPlot::setLabelsVisible(bool visibility)
{
    changeSettings([visibility](XYPlotPainter::Settings &s) { s.labelsVisible = visibility; });
}

void XYPlot::setSamplesDiamondsVisible(bool visibility)
{
    changeSettings([visibility](XYPlotPainter::Settings &s) { s.samplesDiamondsVisible = visibility; });
}

void XYPlot::setLineWidth(int lineWidth)
{
    changeSettings([lineWidth](XYPlotPainter::Settings &s) { s.lineWidth = lineWidth; });
}

void XYPlot::setPlotLineWidth(int lineWidth)
{
    changeSettings([lineWidth](XYPlotPainter::Settings &s) { s.plotLineWidth = lineWidth; });
}

void XYPlot::setDiamondSize(int size)
{
    changeSettings([size](XYPlotPainter::Settings &s) { s.diamondSize = size; });
}

void XYPlot::setBgColor(QColor color)
{
    // A cancelled colour dialog gives the invalid colour: keep the background.
    if (color.isValid())
        changeSettings([color](XYPlotPainter::Settings &s) { s.bgColor = color; });
}

void XYPlot::changeSettings(const std::function<void(XYPlotPainter::Settings &)> &change)
{
    XYPlotPainter::Settings s = core.settings();
    change(s);
    core.setSettings(s);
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
    if (core.size() != size())
        core.resize(size());
    core.setWindowColor(palette().color(QPalette::Window));
    QPainter p(this);
    core.paint(p, XYPlotPainter::Style::Screen);
}

void XYPlot::resizeGL(int, int)
{
    core.resize(size());
}
