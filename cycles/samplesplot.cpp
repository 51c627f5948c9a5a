/*
 * The widget side of the time-series plot. It forwards model, view and setting changes to
 * SamplesPlotPainter, paints through it into an image, and turns mouse and wheel input into pans,
 * zooms, hovers and clicks. Changes that move the horizontal view emit xZoomChanged and
 * xOffsetChanged so linked controls can follow; vertical changes emit nothing.
 */
#include "cycles/samplesplot.h"

#include "plot/plotsamples.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

SamplesPlot::SamplesPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    // Mouse tracking delivers move events without a button held, which hovering needs.
    setMouseTracking(true);
    // paintGL covers every pixel with the painted image, so no background fill is needed first.
    setAutoFillBackground(false);
    // Numbers as the window's language writes them.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    changeSettings([numbers](SamplesPlotPainter::Settings &s) { s.locale = numbers; });
}

void SamplesPlot::setModel(QAbstractItemModel *model, int keyColumn)
{
    changeSettings([keyColumn](SamplesPlotPainter::Settings &s) { s.keyColumn = keyColumn; });
    core.setRows(model);
    watchSamples();
}

void SamplesPlot::watchSamples()
{
    if (const PlotSamples *samples = core.samples())
        connect(samples, &PlotSamples::changed, this, qOverload<>(&SamplesPlot::update),
                Qt::UniqueConnection);
}

void SamplesPlot::setCyclesModel(QAbstractItemModel *cyclesModel, int frameColumn)
{
    core.setCycles(cyclesModel, frameColumn);
}

void SamplesPlot::setKeyType(int type)
{
    core.setKeyType(type);
}

void SamplesPlot::setHighlightRange(double start, double end)
{
    core.setHighlight(start, end);
}

void SamplesPlot::clearHighlight()
{
    core.clearHighlight();
}

bool SamplesPlot::rowToOffsets(int row, double &xOffset, double &yOffset) const
{
    return core.rowToOffsets(row, xOffset, yOffset);
}

bool SamplesPlot::fitToRows(int firstRow, int lastRow)
{
    const bool fitted = core.fitToRows(firstRow, lastRow);
    update();
    return fitted;
}

void SamplesPlot::setOffsetX(double offset)
{
    core.setOffsetX(offset);
    update();
}

void SamplesPlot::setOffsetY(double offset)
{
    core.setOffsetY(offset);
    update();
}

void SamplesPlot::setZoomX(double zoom)
{
    core.setZoomX(zoom);
    update();
}

void SamplesPlot::setZoomY(double zoom)
{
    core.setZoomY(zoom);
    update();
}

void SamplesPlot::changePlotSource(int keyColumn, int plotColumn)
{
    // Without a model only a repaint happens; otherwise the new value column needs a new value
    // scale.
    if (core.samples() && core.samples()->model()) {
        changeSettings([&](SamplesPlotPainter::Settings &s) {
            s.keyColumn = keyColumn;
            s.plotColumn = plotColumn;
        });
        core.recomputeScale();
        watchSamples();
    }
    update();
}

void SamplesPlot::setDrawExtrema(ExtremaOptions options)
{
    changeSettings([options](SamplesPlotPainter::Settings &s) { s.extremaOptions = options; });
}

void SamplesPlot::enableHighlightMarker(bool enabled)
{
    changeSettings([enabled](SamplesPlotPainter::Settings &s) { s.cyclesMarkerEnabled = enabled; });
}

void SamplesPlot::mafRadiusChange(int radius)
{
    changeSettings([radius](SamplesPlotPainter::Settings &s) { s.mafRadius = radius; });
}

void SamplesPlot::fitToData()
{
    core.fitToData();
    update();
    Q_EMIT xZoomChanged(core.zoomX());
    Q_EMIT xOffsetChanged(core.offsetX());
}

void SamplesPlot::changeSettings(const std::function<void(SamplesPlotPainter::Settings &)> &change)
{
    // The whole settings value is copied, changed and set back, so each slot changes one field and
    // keeps the rest.
    SamplesPlotPainter::Settings s = core.settings();
    change(s);
    core.setSettings(s);
    update();
}

void SamplesPlot::paintGL()
{
    if (core.size() != size())
        core.resize(size());
    core.setWindowColor(palette().color(QPalette::Window));
    // Painted as a picture of pixels, then shown: the same drawing as saved
    // pictures and checks get, and QPainter's fastest.
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels: a 400 by 300 widget at ratio 1.5 gives 600 by 450.
    // Because the ratio is set on the image, the painter still works in widget units. The image is
    // only made anew when this size changes.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (frame.size() != pixels) {
        frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
    }
    {
        // The image's painter ends with this scope, before the image is drawn onto the widget.
        QPainter ip(&frame);
        core.paint(ip);
    }
    QPainter p(this);
    p.drawImage(QRectF(rect()), frame);
}

void SamplesPlot::resizeGL(int, int)
{
    core.resize(size());
}

void SamplesPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A right drag pans by the move since the last event, and only the x offset is reported.
    // lastMousePos is updated on every move, so a drag starts from the right place.
    if (event->buttons() & Qt::RightButton) {
        core.pan(pos.x() - lastMousePos.x(), pos.y() - lastMousePos.y());
        update();
        Q_EMIT xOffsetChanged(core.offsetX());
    }
    lastMousePos = pos;
    // A repaint happens only when the hovered point appears, changes or goes.
    if (core.hoverAt(pos))
        update();
}

void SamplesPlot::mouseReleaseEvent(QMouseEvent *event)
{
    // Reports the point hovered at the last move, so a click away from any point reports nothing.
    if (event->button() == Qt::LeftButton && core.hoverActive())
        Q_EMIT pointClicked(core.hovered().key, core.hovered().row);
}

void SamplesPlot::leaveEvent(QEvent *event)
{
    // Drops the hover ring when the pointer leaves the widget.
    core.clearHover();
    update();
    QOpenGLWidget::leaveEvent(event);
}

void SamplesPlot::wheelEvent(QWheelEvent *event)
{
    // Any modifier zooms the values and no modifier zooms the keys. Only key zooms move the shared
    // x view, so only they emit.
    const bool zoomedX =
        core.wheelAt(event->angleDelta().y(), event->modifiers() != Qt::NoModifier, event->position());
    if (zoomedX) {
        Q_EMIT xZoomChanged(core.zoomX());
        Q_EMIT xOffsetChanged(core.offsetX());
    }
    update();
}

void SamplesPlot::setProposedCycles(const QVector<ProposedCycle> &cycles)
{
    core.setProposedCycles(cycles);
    update();
}
