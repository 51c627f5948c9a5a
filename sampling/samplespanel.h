#pragma once

#include <QDockWidget>
#include <QModelIndex>
#include <QPointer>

#include "store/samplesmodel.h"

#include <QSqlTableModel>

#include <memory>

class QAbstractItemDelegate;
class QTableView;

namespace Ui {
class SamplesPanel;
}

// Dock listing the current plant's samples and all plants. It keeps the
// samples table on the sample of the shown frame and turns the user's row
// actions into signals; the Samples tab does the changes.
class SamplesPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit SamplesPanel(QWidget *parent = nullptr);
    ~SamplesPanel() override;

    QTableView *samplesTable() const;
    QTableView *plantsTable() const;

public Q_SLOTS:
    void changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel);
    void selectSamplesTableRowFromFrame(int frame);
    void scrollSamplesTableTop();
    void scrollSamplesTableBottom();
    void scrollSamplesTableTo(QModelIndex idx);
    void changeHeaders();
    // Shows which plant clicks go to.
    void selectPlantRow(int row);

Q_SIGNALS:
    void removeSelectedSamples(QModelIndexList list);
    void fixTimestampForSelectedSamples(QModelIndexList list);
    void removeSelectedPlants(QModelIndexList list);
    void samplesTablePointSelected(float x, float y, int frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void samplesTableCtxMenu(QPoint pos);
    void plantsTableCtxMenu(QPoint pos);
    void rowChanged(QModelIndex idx);

private:
    int selectedSampleRows() const;
    // Every column of the samples table wide enough for its header and values.
    void fitColumns();

    std::unique_ptr<Ui::SamplesPanel> ui;
    // Models belong to the Samples tab; they may go away at any time.
    QPointer<SamplesModel> samples;
    QPointer<QSqlTableModel> plants;
    // Cell editors of the samples table (children of the panel).
    QAbstractItemDelegate *doubleDelegate = nullptr;
    QAbstractItemDelegate *datetimeDelegate = nullptr;
    QAbstractItemDelegate *noDelegate = nullptr;
    // Rows selected when the mouse went down on the samples table: a click
    // that ends a multi-row selection must not pick a sample on release.
    int rowsSelectedAtPress = 0;
};
