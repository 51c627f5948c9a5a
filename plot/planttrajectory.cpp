/*
 * Loads one plant's samples and cycles through the default database connection into two models,
 * and points the XYPlotPainter at the samples, keyed by frame and plotted against the position
 * columns that positionColumns reports. load must succeed before highlightCycle is called, since
 * highlightCycle reads both models.
 */
#include "plot/planttrajectory.h"

#include "store/plants.h"
#include "store/projectschema.h"

#include <QSqlDatabase>

namespace {

// Selects the rows of `table` that pass `filter`, in the order of sortColumn,
// and fetches them all. Returns true when it failed.
bool selectAll(QSqlTableModel &model, const QString &table, const QString &filter, int sortColumn)
{
    model.setTable(table);
    model.setFilter(filter);
    model.setSort(sortColumn, Qt::AscendingOrder);
    // Every row is fetched up front, so later readers see the whole filtered table and not only
    // the first batch.
    if (!model.select())
        return true;
    while (model.canFetchMore())
        model.fetchMore();
    return false;
}

} // namespace

PlantTrajectory::PlantTrajectory()
    : m_samples(nullptr, QSqlDatabase::database()), m_cycles(nullptr, QSqlDatabase::database())
{
}

bool PlantTrajectory::load(const QString &idOrName, QString &error)
{
    if (findPlant(idOrName, m_plantId, error))
        return true;
    const QString filter = QStringLiteral("plantid=%1 ").arg(m_plantId);
    m_samples.setPlant(m_plantId);
    if (!m_samples.select()) {
        error = QStringLiteral("cannot read the samples of the project");
        return true;
    }
    // The cycles are sorted by their frame column, which keeps the frame order that cycles()
    // promises.
    if (selectAll(m_cycles, QStringLiteral("cycles"), filter, CycleCol::Frame)) {
        error = QStringLiteral("cannot read the cycles of the project");
        return true;
    }
    // positionColumns is given the selected samples model, and its x and y become the plotted
    // columns, with the frame as key.
    const PositionColumns position = positionColumns(&m_samples);
    XYPlotPainter::Settings settings = m_painter.settings();
    settings.keyColumn = SampleCol::Frame;
    settings.xColumn = position.x;
    settings.yColumn = position.y;
    m_painter.setSettings(settings);
    m_painter.setRows(&m_samples);
    return false;
}

CycleSpan PlantTrajectory::highlightCycle(int row)
{
    const CycleSpan span = cycleSpan(&m_samples, &m_cycles, row, SampleCol::Frame);
    // Whether the span is valid decides between highlighting and clearing, and the view is
    // refitted in both cases.
    if (span.valid)
        m_painter.setHighlight(span.startKey, span.endKey);
    else
        m_painter.clearHighlight();
    // As the Cycles tab zooms onto a selected cycle.
    m_painter.fitToData();
    return span;
}
