#include "cycles/xyplot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

XYPlot::XYPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    setMouseTracking(true);
    core.resize(size());
    connect(&link, &PlotModelLink::rowsEdited, this,
            [this](int top, int bottom) { core.growExtent(link.model(), top, bottom); });
    connect(&link, &PlotModelLink::modelDestroyed, this,
            [this] { setModel(nullptr, core.settings().keyColumn); });
}

void XYPlot::setModel(QAbstractItemModel *model, int keyColumn)
{
    link.setModel(model);
    changeSettings([keyColumn](XYPlotPainter::Settings &s) { s.keyColumn = keyColumn; });
    core.setRows(link.rows());
    core.fitToData();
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
    core.fitToData();
}

void XYPlot::clearHighlight()
{
    core.clearHighlight();
    core.fitToData();
}

void XYPlot::changePlotSource(int keyColumn, int xColumn, int yColumn)
{
    if (link.model()) {
        changeSettings([&](XYPlotPainter::Settings &s) {
            s.keyColumn = keyColumn;
            s.xColumn = xColumn;
            s.yColumn = yColumn;
        });
        link.rows()->sort(keyColumn, Qt::AscendingOrder);
        core.fitToData();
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

void XYPlot::fitToData()
{
    core.fitToData();
    update();
}

void XYPlot::changeSettings(const std::function<void(XYPlotPainter::Settings &)> &change)
{
    XYPlotPainter::Settings s = core.settings();
    change(s);
    core.setSettings(s);
    update();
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
    core.wheelAt(event->angleDelta().y(), event->position());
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

void XYPlot::setProposedCycles(const QVector<ProposedCycle> &cycles)
{
    core.setProposedCycles(cycles);
    update();
}
