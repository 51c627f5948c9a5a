/*
 * A widget that shows an XY plot of sample columns by driving the XYPlotPainter held in core. Most
 * setters copy core's settings, change one field through changeSettings, store them back and
 * schedule a repaint. A right-button drag pans, the wheel zooms about the pointer, and each
 * paintGL paints core into an off-screen image in device pixels, then draws that image on the
 * widget. Setting a model or changing columns refits the view and subscribes to the samples'
 * change signal so that edits repaint the plot.
 */
#include "cycles/xyplot.h"

#include "plot/plotsamples.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

XYPlot::XYPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    setMouseTracking(true);
    core.resize(size());
    // Numbers as the window's language writes them.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    // The lambda captures the locale by value, so the settings keep their own copy after the
    // constructor returns.
    changeSettings([numbers](XYPlotPainter::Settings &s) { s.locale = numbers; });
}

void XYPlot::setModel(QAbstractItemModel *model, int keyColumn)
{
    changeSettings([keyColumn](XYPlotPainter::Settings &s) { s.keyColumn = keyColumn; });
    core.setRows(model);
    core.fitToData();
    watchSamples();
}

void XYPlot::watchSamples()
{
    if (const PlotSamples *samples = core.samples())
        connect(samples, &PlotSamples::changed, this, qOverload<>(&XYPlot::update), Qt::UniqueConnection);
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
    // Without samples or a model the columns stay unchanged, but the plot is still repainted
    // below.
    if (core.samples() && core.samples()->model()) {
        changeSettings([&](XYPlotPainter::Settings &s) {
            s.keyColumn = keyColumn;
            s.xColumn = xColumn;
            s.yColumn = yColumn;
        });
        core.fitToData();
        watchSamples();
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
    // The whole Settings is copied, edited and set back, so setSettings receives every change
    // through one path.
    XYPlotPainter::Settings s = core.settings();
    change(s);
    core.setSettings(s);
    update();
}

void XYPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::RightButton) {
        // Pans by the pixel difference from the previous move; lastMousePos is updated on every
        // move, even without a button held, so a drag starts from the pointer's true position
        // instead of jumping.
        core.pan(pos.x() - lastMousePos.x(), pos.y() - lastMousePos.y());
        update();
    }
    lastMousePos = pos;
}

void XYPlot::wheelEvent(QWheelEvent *event)
{
    // Only the vertical wheel angle is used, and the plot is repainted whatever wheelAt returns.
    core.wheelAt(event->angleDelta().y(), event->position());
    update();
}

void XYPlot::paintGL()
{
    // The size is checked on each paint as well as in resizeGL, so core always paints at the
    // widget's current size.
    if (core.size() != size())
        core.resize(size());
    core.setWindowColor(palette().color(QPalette::Window));
    // Painted as a picture of pixels, then shown: the same drawing as saved
    // pictures and checks get, and QPainter's fastest.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The image is reallocated only when its pixel size changes; for example, a 400x300 widget at
    // ratio 2 gets an 800x600 image whose device pixel ratio lets core paint in 400x300 logical
    // units.
    if (frame.size() != pixels) {
        frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
    }
    {
        // The painter sits in its own scope so it ends on the image before the image is drawn onto
        // the widget.
        QPainter ip(&frame);
        core.paint(ip, XYPlotPainter::Style::Screen);
    }
    QPainter p(this);
    p.drawImage(QRectF(rect()), frame);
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
