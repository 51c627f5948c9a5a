/*
 * Dock holding the samples and plants tables: it installs the number and date delegates, sizes the
 * sample columns without reading rows, and turns the user's choices into signals. These signals
 * carry a selected sample's position and frame, and the removals and timestamp fixes that the
 * context menus confirm. changeModels sets the models; until one is set, the handlers that use it
 * return early. The viewport's event filter counts the selected rows at each mouse press, so a
 * click that collapses a multi-row selection does not also report a point.
 */
#include "sampling/samplespanel.h"

#include "store/keysearch.h"
#include "store/projectschema.h"
#include "ui/itemdelegates.h"
#include "ui/prompt.h"
#include "ui_samplespanel.h"

#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Positions (pixels and millimetres) read with this many decimals, from the
// click that stores them on.
constexpr int kPositionDecimals = 2;

QString positionText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return QLocale().toString(v.toDouble(), 'f', kPositionDecimals);
}

// The real-number editor, showing its cells with a fixed number of decimals.
class PositionDelegate : public ItemDoubleDelegate
{
public:
    using ItemDoubleDelegate::ItemDoubleDelegate;

    // Drawn by hand so the text is the two-decimal positionText, right-aligned, instead of the
    // default display text; editing stays with ItemDoubleDelegate.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = setOptions(index, option);
        opt.displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        drawBackground(painter, opt, index);
        drawDisplay(painter, opt, opt.rect, positionText(index.data(Qt::DisplayRole)));
        drawFocus(painter, opt, opt.rect);
    }
};

} // namespace

SamplesPanel::SamplesPanel(QWidget *parent) : QDockWidget(parent), ui(std::make_unique<Ui::SamplesPanel>())
{
    ui->setupUi(this);
    // The delegates are children of the panel and are shared by every model set later.
    doubleDelegate = new PositionDelegate(this);
    datetimeDelegate = new ItemDatetimeDelegate(this);
    noDelegate = new ItemNoDelegate(this);

    // The filter sees each press before the viewport handles it, so rowsSelectedAtPress holds the
    // selection as it was before the click.
    ui->samplesTable->viewport()->installEventFilter(this);

    connect(ui->plantsTable, &QWidget::customContextMenuRequested, this, &SamplesPanel::plantsTableCtxMenu);
    connect(ui->samplesTable, &QWidget::customContextMenuRequested, this, &SamplesPanel::samplesTableCtxMenu);
    connect(ui->samplesTable, &QAbstractItemView::clicked, this, [this](const QModelIndex &idx) {
        // A click that collapses a selection of several rows only selects.
        if (rowsSelectedAtPress > 1)
            return;
        rowChanged(idx);
    });
    connect(ui->cbNEWS, &QAbstractButton::toggled, this, &SamplesPanel::changeHeaders);
}

SamplesPanel::~SamplesPanel() = default;

QTableView *SamplesPanel::samplesTable() const
{
    return ui->samplesTable;
}

QTableView *SamplesPanel::plantsTable() const
{
    return ui->plantsTable;
}

bool SamplesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->samplesTable->viewport() && event->type() == QEvent::MouseButtonPress)
        rowsSelectedAtPress = selectedSampleRows();
    return QDockWidget::eventFilter(watched, event);
}

int SamplesPanel::selectedSampleRows() const
{
    const QItemSelectionModel *selection = ui->samplesTable->selectionModel();
    // 0 until a model gives the table a selection model.
    return selection ? int(selection->selectedRows().size()) : 0;
}

void SamplesPanel::changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel)
{
    samples = sampleModel;
    plants = plantsModel;
    ui->samplesTable->setModel(sampleModel);
    ui->plantsTable->setModel(plantsModel);
    // With either model missing, the tables only take what was given; hidden columns, delegates
    // and the row signal wait for both.
    if (!sampleModel || !plantsModel)
        return;

    QTableView *t = ui->samplesTable;
    t->setColumnHidden(SampleCol::Id, true);
    t->setColumnHidden(SampleCol::PlantId, true);
    t->setItemDelegateForColumn(SampleCol::X, doubleDelegate);
    t->setItemDelegateForColumn(SampleCol::Y, doubleDelegate);
    t->setItemDelegateForColumn(SampleCol::Frame, noDelegate);
    t->setItemDelegateForColumn(SampleCol::Date, datetimeDelegate);
    t->setItemDelegateForColumn(SampleCol::Xc, doubleDelegate);
    t->setItemDelegateForColumn(SampleCol::Yc, doubleDelegate);

    // The model keeps its rows in frame order.
    t->sortByColumn(SampleCol::Frame, Qt::AscendingOrder);

    ui->plantsTable->setColumnHidden(0, true);
    // setModel gives the table a new selection model, so this connection is made again for each
    // pair of models.
    connect(t->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { rowChanged(current); });
    // changeHeaders also sizes the columns, measured on the new headers.
    changeHeaders();
}

void SamplesPanel::changeHeaders()
{
    if (!samples)
        return;
    // The NEWS box only changes the header texts; the stored values stay the same.
    const bool news = ui->cbNEWS->isChecked();
    samples->setHeaderData(SampleCol::X, Qt::Horizontal, news ? tr("X (W-E) [px]") : tr("X (px)"));
    samples->setHeaderData(SampleCol::Y, Qt::Horizontal, news ? tr("Y (N-S) [px]") : tr("Y (px)"));
    samples->setHeaderData(SampleCol::Frame, Qt::Horizontal, tr("Frame"));
    samples->setHeaderData(SampleCol::Date, Qt::Horizontal, tr("Date&Time"));
    samples->setHeaderData(SampleCol::Xc, Qt::Horizontal,
                           news ? tr("X (W-E) corrected [mm]") : tr("X corrected (mm)"));
    samples->setHeaderData(SampleCol::Yc, Qt::Horizontal,
                           news ? tr("Y (N-S) corrected [mm]") : tr("Y corrected (mm)"));
    // Empty for a clicked sample, "tracked" for one the tracker found.
    samples->setHeaderData(SampleCol::Tracked, Qt::Horizontal, tr("Source"));
    fitColumns();
}

void SamplesPanel::fitColumns()
{
    if (!samples)
        return;
    // Widths from the headers and the widest values a column can show, so
    // nothing is cut and no row has to be read.
    QTableView *t = ui->samplesTable;
    const QFontMetrics cells(t->font());
    const QFontMetrics headers(t->horizontalHeader()->font());
    // The widest position text: a large negative value with two decimals.
    const QString position = positionText(-99999.99);
    // The last row's date gives the width of a real value; an empty model measures a sample date
    // of the same format.
    const QString date =
        samples->rowCount() > 0
            ? samples->index(samples->rowCount() - 1, SampleCol::Date).data(Qt::DisplayRole).toString()
            : QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59))
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const std::pair<int, QString> widest[] = {{SampleCol::X, position},
                                              {SampleCol::Y, position},
                                              {SampleCol::Frame, QStringLiteral("9999999")},
                                              {SampleCol::Date, date + QStringLiteral("  ")},
                                              {SampleCol::Xc, position},
                                              {SampleCol::Yc, position},
                                              {SampleCol::Tracked, tr("tracked")}};
    for (const auto &[column, text] : widest) {
        const QString header = samples->headerData(column, Qt::Horizontal).toString();
        // Room for the cell margins and the sort arrow.
        const int width =
            std::max(cells.horizontalAdvance(text) + 12, headers.horizontalAdvance(header) + 24);
        t->setColumnWidth(column, width);
    }
    // The panel takes the width the window gives it: the table scrolls to
    // the columns it cannot show.
}

void SamplesPanel::rowChanged(QModelIndex idx)
{
    // Only a valid index of the current samples model, with exactly one row selected, reports a
    // point; a multi-row selection names no single sample.
    if (!samples || !idx.isValid() || idx.model() != samples || selectedSampleRows() != 1)
        return;
    const int row = idx.row();
    const float x = samples->data(samples->index(row, SampleCol::X)).toFloat();
    const float y = samples->data(samples->index(row, SampleCol::Y)).toFloat();
    const int frame = samples->data(samples->index(row, SampleCol::Frame)).toInt();
    emit samplesTablePointSelected(x, y, frame);
}

void SamplesPanel::selectSamplesTableRowFromFrame(int frame)
{
    if (!samples)
        return;
    // The model keeps its rows in frame order: the first row of this frame.
    int found = findKeyRow(samples, frame, SampleCol::Frame);
    // Walks up from the row found to the first row of that frame, relying on the frame order.
    while (found > 0 && samples->data(samples->index(found - 1, SampleCol::Frame)).toInt() == frame)
        --found;
    if (found < 0) {
        ui->samplesTable->clearSelection();
        // No sample on this frame: the selection clears and the signal carries (0, 0) and frame
        // -1.
        emit samplesTablePointSelected(0, 0, -1);
        return;
    }
    const float x = samples->data(samples->index(found, SampleCol::X)).toFloat();
    const float y = samples->data(samples->index(found, SampleCol::Y)).toFloat();
    ui->samplesTable->selectRow(found);
    emit samplesTablePointSelected(x, y, frame);
}

void SamplesPanel::scrollSamplesTableTop()
{
    ui->samplesTable->scrollToTop();
}

void SamplesPanel::scrollSamplesTableBottom()
{
    ui->samplesTable->scrollToBottom();
}

void SamplesPanel::scrollSamplesTableTo(QModelIndex idx)
{
    ui->samplesTable->scrollTo(idx, QAbstractItemView::EnsureVisible);
}

void SamplesPanel::samplesTableCtxMenu(QPoint)
{
    QItemSelectionModel *selection = ui->samplesTable->selectionModel();
    if (!samples || !selection)
        return;
    // Indexes are taken in the hidden Id column of the selected rows.
    const QModelIndexList rows = selection->selectedRows(SampleCol::Id);
    if (rows.isEmpty())
        return;

    QMenu menu(this);
    QAction *fix = menu.addAction(tr("Fix timestamp"));
    QAction *remove = menu.addAction(tr("Remove selected"));
    QAction *chosen = menu.exec(QCursor::pos());
    // Fix timestamp goes ahead without a question; removal asks first, with No as the default.
    if (chosen == fix) {
        emit fixTimestampForSelectedSamples(rows);
    } else if (chosen == remove) {
        if (Prompt::question(this, tr("Confirm deletion"),
                             tr("Are you sure you want to delete selected samples?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            emit removeSelectedSamples(rows);
    }
}

void SamplesPanel::plantsTableCtxMenu(QPoint)
{
    QItemSelectionModel *selection = ui->plantsTable->selectionModel();
    if (!plants || !selection)
        return;
    // Indexes in the hidden column 0 of the selected plant rows.
    const QModelIndexList rows = selection->selectedRows(0);
    if (rows.isEmpty())
        return;

    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Remove selected"));
    if (menu.exec(QCursor::pos()) != remove)
        return;
    if (Prompt::question(this, tr("Confirm deletion"), tr("Are you sure you want to delete selected plants?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
        emit removeSelectedPlants(rows);
}

void SamplesPanel::selectPlantRow(int row)
{
    // Rows outside the model, or no plants model, leave the selection as it is.
    if (plants && row >= 0 && row < plants->rowCount())
        ui->plantsTable->selectRow(row);
}
