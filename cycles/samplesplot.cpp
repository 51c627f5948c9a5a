#include "samplesplot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

SamplesPlot::SamplesPlot(QWidget *parent) : QOpenGLWidget(parent)
{
    setMouseTracking(true);
    setAutoFillBackground(false);
    core.noModelText = tr("No model");
    core.noSamplesText = tr("Not enough samples");
}

void SamplesPlot::setModel(QAbstractItemModel *newModel, int keyColumn)
{
    core.maxAbsValue = 0;
    if (model)
        disconnect(model, nullptr, this, nullptr);
    model = newModel;
    core.keyColumn = keyColumn;
    delete proxy;
    proxy = nullptr;
    core.rows = nullptr;
    if (model) {
        // Pass-through: its rows are the model's rows, in the model's order.
        proxy = new QSortFilterProxyModel(this);
        proxy->setSourceModel(model);
        core.rows = proxy;
        connect(model, &QAbstractItemModel::dataChanged, this, &SamplesPlot::modelChanged);
        connect(model, &QObject::destroyed, this, [this] { setModel(nullptr, core.keyColumn); });
        core.growMaxAbs(model, 0, model->rowCount() - 1);
    }
    update();
}

void SamplesPlot::setCyclesModel(QAbstractItemModel *cyclesModel, int frameColumn)
{
    core.cycles = cyclesModel;
    core.cyclesFrameColumn = frameColumn;
}

void SamplesPlot::setKeyType(int type)
{
    core.setKeyType(type);
}

void SamplesPlot::setHighlightRange(double start, double end)
{
    core.highlightStart = start;
    core.highlightEnd = end;
    core.highlightEnabled = true;
}

void SamplesPlot::clearHighlight()
{
    core.highlightEnabled = false;
}

bool SamplesPlot::rowToOffsets(int row, double &xOffset, double &yOffset) const
{
    return core.rowToOffsets(row, xOffset, yOffset);
}

void SamplesPlot::setOffsetX(double offset)
{
    core.offsetX = offset;
    update();
}

void SamplesPlot::setOffsetY(double offset)
{
    core.offsetY = offset;
    update();
}

void SamplesPlot::setZoomX(double zoom)
{
    if (zoom < 1e-6)
        return;
    core.zoomX = zoom;
    core.clampOffsetX();
    update();
}

void SamplesPlot::setZoomY(double zoom)
{
    if (zoom < 1e-6)
        return;
    core.zoomY = zoom;
    update();
}

void SamplesPlot::changePlotSource(int keyColumn, int plotColumn)
{
    if (model) {
        core.keyColumn = keyColumn;
        core.plotColumn = plotColumn;
        core.maxAbsValue = 0;
        core.growMaxAbs(model, 0, model->rowCount() - 1);
    }
    update();
}

void SamplesPlot::setDrawExtrema(ExtremaOptions options)
{
    core.extremaOptions = options;
    update();
}

void SamplesPlot::enableHighlighMarker(bool enabled)
{
    core.cyclesMarkerEnabled = enabled;
    update();
}

void SamplesPlot::mafRadiusChange(int radius)
{
    core.mafRadius = radius;
    update();
}

void SamplesPlot::modelChanged(const QModelIndex &top, const QModelIndex &bottom)
{
    core.growMaxAbs(model, top.row(), bottom.row());
}

void SamplesPlot::paintGL()
{
    if (core.size != size())
        core.resize(size());
    core.windowColor = palette().color(QPalette::Window);
    QPainter p(this);
    core.paint(p);
}

void SamplesPlot::resizeGL(int, int)
{
    core.resize(size());
}

void SamplesPlot::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::RightButton) {
        core.pan(pos.x() - lastMousePos.x(), pos.y() - lastMousePos.y());
        update();
        Q_EMIT xOffsetChanged(core.offsetX);
    }
    lastMousePos = pos;

    Extremum found;
    if (core.pick(pos, found)) {
        const bool changed =
            !core.hoverActive || found.row != core.hovered.row || found.isMaximum != core.hovered.isMaximum;
        core.hovered = found;
        core.hoverActive = true;
        if (changed)
            update();
    } else if (core.hoverActive) {
        core.hoverActive = false;
        update();
    }
}

void SamplesPlot::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && core.hoverActive)
        Q_EMIT pointClicked(core.hovered.key, core.hovered.row);
}

void SamplesPlot::wheelEvent(QWheelEvent *event)
{
    const bool zoomedX = core.wheel(event->angleDelta().y(), event->modifiers() != Qt::NoModifier);
    if (zoomedX)
        Q_EMIT xZoomChanged(core.zoomX);
    update();
}
