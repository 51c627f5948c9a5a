/*
 * Shows one plant's samples as time-series plots of x and y, as an x/y trajectory and in a table,
 * with its cycles in a second table. Picking a plant filters all three models by plantid, and
 * clicking a point in a plot stores a new cycle at that frame. Selecting samples or a cycle
 * highlights and zooms the plots. The session must be set before openProject(), which builds the
 * models that closeProject() tears down; the samples and plants models come from the session,
 * while the tab creates and deletes the cycles model itself. Period work runs through PeriodWork,
 * whose finished signal reaches periodsFound.
 */
#include "cycles/cyclestab.h"
#include "ui_cyclestab.h"

#include "cycles/colorpickeraction.h"
#include "cycles/periodwork.h"
#include "cycles/spinboxaction.h"
#include "plot/cycleselection.h"
#include "session/projectsession.h"
#include "store/keysearch.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "ui/flowlayout.h"
#include "ui/prompt.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaType>
#include <QMouseEvent>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>

#include <algorithm>
#include <tuple>

namespace {

// Used as findKeyRow's conversion of cycle frames to numbers.
double asDouble(const QVariant &v)
{
    return v.toDouble();
}

// Returns the selected rows ascending, or an empty list without a selection model. Callers take
// first() and last() as the bounds of the selection.
QList<int> selectedRowNumbers(const QItemSelectionModel *selection)
{
    QList<int> rows;
    if (!selection)
        return rows;
    for (const QModelIndex &i : selection->selectedRows(0))
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

CyclesTab::CyclesTab(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::CyclesTab>())
{
    ui->setupUi(this);
    // The plot choices go on in a second row on a narrow window, rather
    // than widening it past the screen.
    delete ui->checkboxesLayout;
    ui->checkboxesLayout = nullptr;
    FlowLayout::ofGroups(ui->checkboxes, {{ui->cbShowX, ui->cbShowY, ui->cbShowXY, ui->cbShowPeriodogram},
                                          {ui->rbFrameKey, ui->rbTimeKey},
                                          {ui->cbCyclesMarker},
                                          {ui->cbExtrema, ui->cbMinima, ui->cbMaxima, ui->mafRadius}});
    // The proposal's buttons likewise in the narrow column beside the
    // plots: each keeps its whole text, in any language.
    auto *proposalButtons = new QWidget(ui->proposalBox);
    proposalButtons->setObjectName(QStringLiteral("proposalButtons"));
    FlowLayout::ofGroups(
        proposalButtons,
        {{ui->btnProposeCycles}, {ui->btnAcceptProposal, ui->btnDiscardProposal}, {ui->btnSummary}});
    // Puts the buttons in row 0 of the proposal grid, across five columns.
    ui->proposalLayout->addWidget(proposalButtons, 0, 0, 1, 5);
    // The proposal's message is as high as its wrapped lines need.
    ui->proposalLabel->installEventFilter(this);

    for (QCheckBox *cb : {ui->cbShowX, ui->cbShowY, ui->cbShowXY, ui->cbShowPeriodogram})
        connect(cb, &QCheckBox::toggled, this, &CyclesTab::plotWidgetsVisibilityUpdate);
    connect(ui->rbFrameKey, &QRadioButton::toggled, this, &CyclesTab::updatePlots);
    connect(ui->rbTimeKey, &QRadioButton::toggled, this, &CyclesTab::updatePlots);
    connect(ui->xPlot, &SamplesPlot::pointClicked, this, &CyclesTab::pointClicked);
    connect(ui->yPlot, &SamplesPlot::pointClicked, this, &CyclesTab::pointClicked);
    connect(ui->cyclesTable, &QTableView::customContextMenuRequested, this, &CyclesTab::cyclesTableCtxMenu);
    connect(ui->samplesTable, &QTableView::customContextMenuRequested, this, &CyclesTab::samplesTableCtxMenu);
    // Swallows right-button presses on the samples table (see eventFilter), so a right click does
    // not change the selection the context menu exports.
    ui->samplesTable->viewport()->installEventFilter(this);
    for (QCheckBox *cb : {ui->cbExtrema, ui->cbMinima, ui->cbMaxima})
        connect(cb, &QCheckBox::toggled, this, &CyclesTab::plotExtremaParamChanged);
    connect(ui->cbExtrema, &QCheckBox::toggled, ui->mafRadius, &QWidget::setEnabled);
    connect(ui->cbExtrema, &QCheckBox::toggled, ui->cbMinima, &QWidget::setEnabled);
    connect(ui->cbExtrema, &QCheckBox::toggled, ui->cbMaxima, &QWidget::setEnabled);
    // Both time-series plots receive every change of the filter radius.
    connect(ui->mafRadius, &QSpinBox::valueChanged, ui->xPlot, &SamplesPlot::mafRadiusChange);
    connect(ui->mafRadius, &QSpinBox::valueChanged, ui->yPlot, &SamplesPlot::mafRadiusChange);
    connect(ui->cbFitEllipse, &QCheckBox::toggled, ui->xyPlot, &XYPlot::setFitEllipse);
    connect(ui->cbCyclesMarker, &QCheckBox::toggled, ui->xPlot, &SamplesPlot::enableHighlightMarker);
    connect(ui->cbCyclesMarker, &QCheckBox::toggled, ui->yPlot, &SamplesPlot::enableHighlightMarker);
    connect(ui->btnOptions, &QPushButton::clicked, this, &CyclesTab::showOptions);
    // The two time-series plots always share the horizontal zoom and offset.
    connect(ui->xPlot, &SamplesPlot::xOffsetChanged, ui->yPlot, &SamplesPlot::setOffsetX);
    connect(ui->xPlot, &SamplesPlot::xZoomChanged, ui->yPlot, &SamplesPlot::setZoomX);
    connect(ui->yPlot, &SamplesPlot::xOffsetChanged, ui->xPlot, &SamplesPlot::setOffsetX);
    connect(ui->yPlot, &SamplesPlot::xZoomChanged, ui->xPlot, &SamplesPlot::setZoomX);
    connect(ui->btnDumpFrame, &QPushButton::clicked, this, &CyclesTab::dumpFrame);
    // PeriodWork is a child of the tab, so it still exists while the destructor's closeProject()
    // cancels it.
    periodWork = new PeriodWork(this);
    connect(periodWork, &PeriodWork::finished, this, &CyclesTab::periodsFound);
    connect(ui->btnProposeCycles, &QPushButton::clicked, this, &CyclesTab::proposeCycles);
    connect(ui->btnAcceptProposal, &QPushButton::clicked, this, &CyclesTab::acceptProposal);
    connect(ui->btnDiscardProposal, &QPushButton::clicked, this, &CyclesTab::discardProposal);
    connect(ui->btnSavePeriodogram, &QPushButton::clicked, this, &CyclesTab::savePeriodogram);
    connect(ui->btnSummary, &QPushButton::clicked, this, &CyclesTab::summaryRequested);
    auto *fit = new QAction(tr("Fit to data"), this);
    fit->setObjectName(QStringLiteral("actionFitToData"));
    fit->setShortcut(QKeySequence(Qt::Key_F));
    // The F shortcut works only while focus is inside this tab.
    fit->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(fit, &QAction::triggered, this, &CyclesTab::fitPlotsToData);
    addAction(fit);

    // These are set before the two calls below. plotWidgetsVisibilityUpdate() ends in
    // refreshPeriods(), which then sees no plant and no cycles model.
    currentPlantId = -1;
    cyclesModel = nullptr;
    plotWidgetsVisibilityUpdate();
    // Applies the checkboxes' starting state to the plots, because toggled fires only on a change.
    plotExtremaParamChanged();
    exportAsVideo = true;
}

CyclesTab::~CyclesTab()
{
    closeProject();
}

void CyclesTab::setSession(ProjectSession *projectSession)
{
    session = projectSession;
}

bool CyclesTab::openProject()
{
    // Clearing first releases the models of any project opened before.
    closeProject();
    // The tab's own models: the Samples tab's selections never move them.
    samplesModel = session->newSamplesModel();
    // closeProject() left currentPlantId at -1, so the samples model starts empty until a plant is
    // picked.
    samplesModel->setPlant(currentPlantId);
    samplesModel->select();
    // Every change of the plant's samples makes its periods stale.
    connect(samplesModel.get(), &QAbstractItemModel::dataChanged, this, &CyclesTab::samplesChanged);
    connect(samplesModel.get(), &QAbstractItemModel::rowsInserted, this, &CyclesTab::samplesChanged);
    connect(samplesModel.get(), &QAbstractItemModel::rowsRemoved, this, &CyclesTab::samplesChanged);
    connect(samplesModel.get(), &QAbstractItemModel::modelReset, this, &CyclesTab::samplesChanged);
    plantsModel = session->newTableModel(Table::Plants);
    plantsModel->select();
    plantsModel->setHeaderData(PlantCol::Name, Qt::Horizontal, tr("Name"));
    showModels();

    // The tab owns this model and deletes it in closeProject() after detaching every view from it.
    cyclesModel = new StoreTableModel(this, session->store(), Table::Cycles);
    applyPlantFilter(cyclesModel);
    cyclesModel->setSort(CycleCol::Frame, Qt::AscendingOrder);
    cyclesModel->select();
    cyclesModel->setHeaderData(CycleCol::Frame, Qt::Horizontal, tr("First frame of cycle"));

    ui->cyclesTable->setModel(cyclesModel);
    ui->cyclesTable->hideColumn(CycleCol::PlantId);
    ui->cyclesTable->hideColumn(CycleCol::Id);
    ui->cyclesTable->sortByColumn(CycleCol::Frame, Qt::AscendingOrder);
    // setModel() gave the table a new selection model, so this connection is made again for each
    // project.
    connect(ui->cyclesTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CyclesTab::cyclesSelectionChanged);
    // "5 cycles stored." holds only until the cycles change again (an Undo
    // of the Accept, an edit).
    connect(cyclesModel, &QAbstractItemModel::modelReset, this, [this] {
        // The message is cleared only when this flag shows that it is the stored-cycles message,
        // not some other text.
        if (!storedMessageShown)
            return;
        storedMessageShown = false;
        ui->proposalLabel->clear();
    });
    ui->xPlot->setCyclesModel(cyclesModel, CycleCol::Frame);
    ui->yPlot->setCyclesModel(cyclesModel, CycleCol::Frame);
    return false;
}

void CyclesTab::closeProject()
{
    // Pending period work is cancelled and the proposal cleared before the models go, since both
    // belong to the plant being closed.
    periodWork->cancel();
    proposalWanted = false;
    clearProposal();
    ui->proposalLabel->clear();
    ui->btnProposeCycles->setEnabled(true);
    ui->periodogramPlot->showMessage(QString());
    // The views drop the model before it is deleted, so none holds a pointer to a freed model.
    if (cyclesModel) {
        ui->cyclesTable->setModel(nullptr);
        ui->xPlot->setCyclesModel(nullptr, CycleCol::Frame);
        ui->yPlot->setCyclesModel(nullptr, CycleCol::Frame);
        delete cyclesModel;
        cyclesModel = nullptr;
    }
    if (samplesModel || plantsModel) {
        ui->samplesTable->setModel(nullptr);
        ui->plantsTable->setModel(nullptr);
        ui->xPlot->setModel(nullptr, SampleCol::Frame);
        ui->yPlot->setModel(nullptr, SampleCol::Frame);
        ui->xyPlot->setModel(nullptr, SampleCol::Frame);
        samplesModel.reset();
        plantsModel.reset();
    }
    // With -1, no plant is current and the plant filters match nothing.
    currentPlantId = -1;
}

void CyclesTab::showModels()
{
    ui->samplesTable->setModel(samplesModel.get());
    ui->plantsTable->setModel(plantsModel.get());

    // The plots and column setup need both models. The samples and plants tables above take null
    // while either is missing.
    if (samplesModel && plantsModel) {
        ui->xPlot->setModel(samplesModel.get(), SampleCol::Frame);
        ui->yPlot->setModel(samplesModel.get(), SampleCol::Frame);
        ui->xyPlot->setModel(samplesModel.get(), SampleCol::Frame);
        updatePlots();

        QTableView *st = ui->samplesTable;
        st->hideColumn(SampleCol::Id);
        st->hideColumn(SampleCol::PlantId);
        // Headers in the window's language, each column at least as wide
        // as its header.
        const QList<std::tuple<int, QString, int>> columns{
            {SampleCol::X, tr("X (px)"), 70},      {SampleCol::Y, tr("Y (px)"), 70},
            {SampleCol::Frame, tr("Frame"), 50},   {SampleCol::Date, tr("Date and time"), 130},
            {SampleCol::Xc, tr("X (mm)"), 50},     {SampleCol::Yc, tr("Y (mm)"), 50},
            {SampleCol::Tracked, tr("Source"), 50}};
        // Room for the header's text margins on both sides plus 8. With a margin of 4, padding is
        // 16, so a header 60 px wide gives max(70, 76) = 76.
        const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, st) + 8;
        for (const auto &[column, header, least] : columns) {
            samplesModel->setHeaderData(column, Qt::Horizontal, header);
            st->setColumnWidth(
                column,
                std::max(least, st->horizontalHeader()->fontMetrics().horizontalAdvance(header) + padding));
        }
        st->sortByColumn(SampleCol::Frame, Qt::AscendingOrder);

        ui->plantsTable->hideColumn(PlantCol::Id);
        ui->plantsTable->hideColumn(PlantCol::XOrigin);
        ui->plantsTable->hideColumn(PlantCol::YOrigin);
        ui->cyclesTable->setItemDelegateForColumn(CycleCol::Frame, &frameDelegate);

        // UniqueConnection keeps repeated calls to showModels() from connecting the same signal
        // twice, because the plants table itself stays the same.
        connect(ui->plantsTable, &QTableView::clicked, this, &CyclesTab::clearHighlights,
                Qt::UniqueConnection);
        connect(ui->plantsTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &CyclesTab::plantSelectionChanged, Qt::UniqueConnection);
        connect(ui->samplesTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &CyclesTab::samplesSelectionChanged, Qt::UniqueConnection);
    }
    // False refreshes no periods; only gaining focus does.
    updateWidgets(false);
}

void CyclesTab::updateWidgets(bool gainFocus)
{
    // The tab's models follow every edit as it is made: a switch of tabs
    // has nothing to reload, but periods made stale meanwhile are made
    // again.
    if (gainFocus)
        refreshPeriods();
}

void CyclesTab::plantSelectionChanged(const QModelIndex &curr)
{
    if (!plantsModel)
        return;
    // The plant id is read from the Id column of the current row. It is stored before
    // selectPlant(), which filters by it.
    currentPlantId = plantsModel->data(plantsModel->index(curr.row(), PlantCol::Id)).toInt();
    selectPlant(currentPlantId);
}

void CyclesTab::applyPlantFilter(QSqlTableModel *model)
{
    // This is the same filter text that selectPlant() builds.
    model->setFilter(QStringLiteral("plantid=%1 ").arg(currentPlantId));
}

void CyclesTab::selectPlant(int plantId)
{
    // Reloads the cycles as the file holds them before the plant's proposal and periods are
    // dropped.
    submitCyclesModel();
    // Proposals and periods belong to the plant they were made for.
    periodWork->cancel();
    proposalWanted = false;
    clearProposal();
    ui->proposalLabel->clear();
    ui->btnProposeCycles->setEnabled(true);
    // Marks the periods stale, so refreshPeriods() at the end computes them again for the new
    // plant.
    periodsDirty = true;
    const QString filter = QStringLiteral("plantid=%1 ").arg(plantId);
    if (samplesModel) {
        samplesModel->setPlant(plantId);
        if (!samplesModel->select())
            Prompt::critical(this, tr("Database error"), samplesModel->lastError().text());
        updatePlots();
    }
    if (cyclesModel) {
        cyclesModel->setFilter(filter);
        cyclesModel->select();
    }
    ui->xPlot->clearHighlight();
    ui->yPlot->clearHighlight();
    ui->xyPlot->clearHighlight();
    // Each plant starts with the time series unzoomed and unshifted.
    for (SamplesPlot *plot : {ui->xPlot, ui->yPlot}) {
        plot->setZoomX(1.0);
        plot->setZoomY(1.0);
        plot->setOffsetX(0.0);
        plot->setOffsetY(0.0);
    }
    ui->xyPlot->update();
    refreshPeriods();
}

void CyclesTab::updatePlots()
{
    ui->xPlot->clearHighlight();
    ui->yPlot->clearHighlight();
    ui->xyPlot->clearHighlight();
    if (!samplesModel)
        return;
    // positionColumns() chooses the sample columns for x and y, and frame or date is the key of
    // all three plots.
    const auto [xColumn, yColumn] = positionColumns(samplesModel.get());
    const bool frameKey = ui->rbFrameKey->isChecked();
    // The key type tells the series plots whether the key is a frame number or a date and time.
    const int keyType = frameKey ? QMetaType::Int : QMetaType::QDateTime;
    const int keyColumn = frameKey ? SampleCol::Frame : SampleCol::Date;
    ui->xPlot->setKeyType(keyType);
    ui->yPlot->setKeyType(keyType);
    ui->xPlot->changePlotSource(keyColumn, xColumn);
    ui->yPlot->changePlotSource(keyColumn, yColumn);
    ui->xyPlot->changePlotSource(keyColumn, xColumn, yColumn);
}

void CyclesTab::plotWidgetsVisibilityUpdate()
{
    ui->xPlotWidgets->setVisible(ui->cbShowX->isChecked());
    ui->yPlotWidgets->setVisible(ui->cbShowY->isChecked());
    // The controls shared by the two series plots show while either plot is shown.
    ui->xyCommonWidgets->setVisible(ui->cbShowX->isChecked() || ui->cbShowY->isChecked());
    ui->xyPlotWidgets->setVisible(ui->cbShowXY->isChecked());
    ui->periodogramWidgets->setVisible(ui->cbShowPeriodogram->isChecked());
    // The periodogram may have been shown or hidden just now.
    refreshPeriods();
}

void CyclesTab::plotExtremaParamChanged()
{
    // Minima and maxima count only with extrema on. For example, extrema and minima checked gives
    // ShowExtrema | ShowMinima, and extrema off gives 0 whatever the other two are.
    ExtremaOptions flags = 0;
    if (ui->cbExtrema->isChecked()) {
        flags = ShowExtrema;
        if (ui->cbMinima->isChecked())
            flags |= ShowMinima;
        if (ui->cbMaxima->isChecked())
            flags |= ShowMaxima;
    }
    ui->xPlot->setDrawExtrema(flags);
    ui->yPlot->setDrawExtrema(flags);
}

void CyclesTab::clearHighlights()
{
    ui->xPlot->clearHighlight();
    ui->yPlot->clearHighlight();
    ui->xyPlot->clearHighlight();
    ui->xPlot->update();
    ui->yPlot->update();
    ui->xyPlot->update();
}

int CyclesTab::selectionKeyColumn() const
{
    if (ui->rbFrameKey->isChecked())
        return SampleCol::Frame;
    if (ui->rbTimeKey->isChecked())
        return SampleCol::Date;
    // 0 when neither key is checked.
    return 0;
}

void CyclesTab::samplesSelectionChanged()
{
    // An empty plant has no first or last key to highlight.
    if (!samplesModel || samplesModel->rowCount() <= 0)
        return;
    const int keyColumn = selectionKeyColumn();
    const auto keyOf = [this, keyColumn](int row) {
        return samplesModel->data(samplesModel->index(row, keyColumn), Qt::EditRole).toDouble();
    };
    const int n = samplesModel->rowCount();
    // With no selection, the whole plant from its first row to its last is highlighted.
    double start = keyOf(0), end = keyOf(n - 1);
    // The trajectory draws only what is singled out, fitted to it: a single
    // sample is no trajectory, so it shows them all.
    double trajectoryStart = start, trajectoryEnd = end;

    const QList<int> rows = selectedRowNumbers(ui->samplesTable->selectionModel());
    if (!rows.isEmpty()) {
        // Picked downwards or upwards: from the first row to the last.
        const int low = rows.first(), high = rows.last();
        start = keyOf(low);
        end = keyOf(high);
        // Fitted to the selection: its samples fill the time series.
        ui->xPlot->fitToRows(low, high);
        ui->yPlot->fitToRows(low, high);
        // With rows {7} selected, the time series highlight row 7 alone, while the trajectory
        // keeps the whole range, because low equals high.
        if (low != high) {
            trajectoryStart = start;
            trajectoryEnd = end;
        }
    }
    ui->xPlot->setHighlightRange(start, end);
    ui->yPlot->setHighlightRange(start, end);
    ui->xyPlot->setHighlightRange(trajectoryStart, trajectoryEnd);
    ui->xPlot->update();
    ui->yPlot->update();
    ui->xyPlot->update();
}

void CyclesTab::cyclesSelectionChanged(const QModelIndex &curr)
{
    if (!samplesModel || !cyclesModel || !curr.isValid())
        return;
    // cycleSpan() finds the cycle's rows, keys and zoom in the samples, by the current key column;
    // an invalid span leaves the plots unchanged.
    const CycleSpan span = cycleSpan(samplesModel.get(), cyclesModel, curr.row(), selectionKeyColumn());
    if (!span.valid)
        return;
    ui->xPlot->setZoomX(span.zoom);
    ui->yPlot->setZoomX(span.zoom);
    // The x plot's offsets for the cycle's first and last rows are averaged, so both series plots
    // centre on the cycle.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ui->xPlot->rowToOffsets(span.startRow, x1, y1);
    ui->xPlot->rowToOffsets(span.endRow, x2, y2);
    ui->xPlot->setHighlightRange(span.startKey, span.endKey);
    ui->yPlot->setHighlightRange(span.startKey, span.endKey);
    ui->xPlot->setOffsetX((x1 + x2) / 2);
    ui->yPlot->setOffsetX((x1 + x2) / 2);
    ui->xyPlot->setHighlightRange(span.startKey, span.endKey);
    ui->xyPlot->update();
}

void CyclesTab::pointClicked(double, int row)
{
    if (!samplesModel || !cyclesModel)
        return;
    // The new cycle starts at the frame of the clicked sample, whichever plot was clicked.
    const int frame = samplesModel->data(samplesModel->index(row, SampleCol::Frame), Qt::EditRole).toInt();
    int nearest = 0;
    if (findKeyRow(cyclesModel, frame, CycleCol::Frame, &nearest, asDouble) >= 0)
        return; // a cycle already starts at this frame

    qint64 id = 0;
    // A true result from addCycle ends here, without scrolling; otherwise id holds the new cycle's
    // id.
    if (ProjectDBHelper::instance()->store()->addCycle(currentPlantId, frame, &id))
        return;
    int position = -1;
    // The new cycle's row is looked up by its id, because the table is sorted by frame.
    for (int r = 0; r < cyclesModel->rowCount() && position < 0; ++r)
        if (cyclesModel->index(r, CycleCol::Id).data(Qt::EditRole).toLongLong() == id)
            position = r;
    // If the row is not found or is the last one, the table scrolls to the bottom.
    if (position < 0 || position == cyclesModel->rowCount() - 1)
        ui->cyclesTable->scrollToBottom();
    else
        ui->cyclesTable->scrollTo(cyclesModel->index(position, CycleCol::Frame));
    ui->xPlot->update();
    ui->yPlot->update();
}

void CyclesTab::submitCyclesModel()
{
    // Every edit is in the file already; this shows the plant's cycles as
    // the file holds them.
    if (!cyclesModel || !cyclesModel->database().isOpen())
        return;
    applyPlantFilter(cyclesModel);
    cyclesModel->setSort(CycleCol::Frame, Qt::AscendingOrder);
    if (!cyclesModel->select())
        Prompt::critical(this, tr("Database error"), cyclesModel->lastError().text());
}

void CyclesTab::cyclesTableCtxMenu(QPoint)
{
    // Without selected cycles there is no menu.
    if (selectedRowNumbers(ui->cyclesTable->selectionModel()).isEmpty())
        return;
    QMenu menu;
    QAction *exportAction = menu.addAction(tr("Export selected"));
    QAction *removeAction = menu.addAction(tr("Remove selected"));
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == exportAction)
        exportSelectedCycles();
    else if (chosen == removeAction)
        removeSelectedCyclesAsked();
}

void CyclesTab::exportSelectedCycles()
{
    if (!cyclesModel || !samplesModel)
        return;
    const QList<int> rows = selectedRowNumbers(ui->cyclesTable->selectionModel());
    if (rows.isEmpty())
        return;
    // The frame of the last sample row goes to cyclePairs() together with every cycle's frame in
    // table order.
    const int lastSampled =
        samplesModel->data(samplesModel->index(samplesModel->rowCount() - 1, SampleCol::Frame), Qt::EditRole)
            .toInt();
    QVector<int> frames(cyclesModel->rowCount());
    for (int r = 0; r < frames.size(); ++r)
        frames[r] = cyclesModel->data(cyclesModel->index(r, CycleCol::Frame), Qt::EditRole).toInt();
    // As many cycles as rows are selected, from the first selected one on.
    QVector<int> positions;
    // Selected rows 2 and 5, for example, give positions 2 and 3.
    for (int i = 0; i < int(rows.size()); ++i)
        positions.append(rows.first() + i);
    Q_EMIT exportCyclesRequested(currentPlantId, cyclePairs(frames, lastSampled, positions));
}

void CyclesTab::removeSelectedCyclesAsked()
{
    if (!cyclesModel)
        return;
    const QList<int> rows = selectedRowNumbers(ui->cyclesTable->selectionModel());
    if (rows.isEmpty())
        return;
    const auto answer =
        Prompt::question(this, tr("Confirm deletion"), tr("Are you sure you want to delete selected cycles?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    QList<qint64> ids;
    // Rows past the model's end are skipped, and the ids go to the store in one call.
    for (int r : rows)
        if (r < cyclesModel->rowCount())
            ids.append(cyclesModel->data(cyclesModel->index(r, CycleCol::Id)).toLongLong());
    ProjectDBHelper::instance()->store()->removeCycles(ids);
}

bool CyclesTab::eventFilter(QObject *watched, QEvent *event)
{
    // On a new width, or a new text (which is painted next).
    if (watched == ui->proposalLabel && (event->type() == QEvent::Resize || event->type() == QEvent::Paint)) {
        // The label's minimum height follows the height its text needs at its current width, and
        // is set only when it differs.
        const int height = ui->proposalLabel->heightForWidth(ui->proposalLabel->width());
        if (height > 0 && height != ui->proposalLabel->minimumHeight())
            ui->proposalLabel->setMinimumHeight(height);
    }
    // The mouse event is swallowed, so the view never sees the right button; the context menu
    // still arrives through customContextMenuRequested.
    if (watched == ui->samplesTable->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return true;
    return QWidget::eventFilter(watched, event);
}

void CyclesTab::samplesTableCtxMenu(QPoint)
{
    if (!samplesModel)
        return;
    const QList<int> rows = selectedRowNumbers(ui->samplesTable->selectionModel());
    if (rows.isEmpty())
        return;
    QMenu menu;
    QAction *exportAction = menu.addAction(tr("Export selected"));
    if (menu.exec(QCursor::pos()) != exportAction)
        return;
    const int firstFrame =
        samplesModel->data(samplesModel->index(rows.first(), SampleCol::Frame), Qt::EditRole).toInt();
    // The selection is counted as one run from its first row: rows {3, 4, 5} give rows 3 to 5,
    // that is, from row 3's frame to row 5's frame.
    const int lastRow = rows.first() + int(rows.size()) - 1;
    const int lastFrame =
        samplesModel->data(samplesModel->index(lastRow, SampleCol::Frame), Qt::EditRole).toInt();
    Q_EMIT exportSamplesRequested(currentPlantId, firstFrame, lastFrame);
}

void CyclesTab::fitPlotsToData()
{
    ui->xPlot->fitToData();
    ui->yPlot->fitToData();
    ui->xyPlot->fitToData();
}

void CyclesTab::showOptions()
{
    XYPlot *plot = ui->xyPlot;
    // v refers to the plot's live settings. Each toggle below flips the value it held when the
    // menu was built.
    const XYPlotPainter::Settings &v = plot->view().settings();
    QMenu menu;
    QAction *fit = menu.addAction(tr("Fit to data"));
    // The shortcut only shows the tab's F key in the menu; the tab's own action handles it.
    fit->setShortcut(QKeySequence(Qt::Key_F));
    menu.addSeparator();
    auto checkable = [&menu](const QString &text, bool checked) {
        QAction *a = menu.addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        return a;
    };
    QAction *minorGrid = checkable(tr("Show minor grid"), v.minorGridVisible);
    QAction *majorGrid = checkable(tr("Show major grid"), v.majorGridVisible);
    QAction *axes = checkable(tr("Show axes"), v.axesVisible);
    QAction *labels = checkable(tr("Show labels"), v.labelsVisible);
    QAction *samples = checkable(tr("Show samples"), v.samplesDiamondsVisible);

    // Each spin box gets its value before it is connected, so opening the
    // menu changes nothing; later changes apply at once.
    auto spin = [&menu, plot](const QString &text, int value, void (XYPlot::*slot)(int)) {
        auto *a = new SpinboxAction(text, &menu);
        a->spinBox()->setMinimum(1);
        a->spinBox()->setValue(value);
        connect(a->spinBox(), &QSpinBox::valueChanged, plot, slot);
        menu.addAction(a);
    };
    spin(tr("Line width"), v.lineWidth, &XYPlot::setLineWidth);
    spin(tr("Plot line width"), v.plotLineWidth, &XYPlot::setPlotLineWidth);
    spin(tr("Sample symbol size"), v.diamondSize, &XYPlot::setDiamondSize);

    auto *background = new ColorPickerAction(tr("Background color"), &menu);
    background->setColor(v.bgColor);
    menu.addAction(background);
    QAction *asVideo = checkable(tr("Export as video"), exportAsVideo);

    QAction *chosen = menu.exec(QCursor::pos());
    // A menu closed without a choice changes nothing more; spin box changes have already been
    // applied.
    if (!chosen)
        return;
    if (chosen == fit)
        fitPlotsToData();
    else if (chosen == majorGrid)
        plot->setMajorGridVisible(!v.majorGridVisible);
    else if (chosen == minorGrid)
        plot->setMinorGridVisible(!v.minorGridVisible);
    else if (chosen == axes)
        plot->setAxesVisible(!v.axesVisible);
    else if (chosen == labels)
        plot->setLabelsVisible(!v.labelsVisible);
    else if (chosen == samples)
        plot->setSamplesDiamondsVisible(!v.samplesDiamondsVisible);
    else if (chosen == background)
        plot->setBgColor(Prompt::color(nullptr, background->color()));
    else if (chosen == asVideo)
        exportAsVideo = !exportAsVideo;
}
