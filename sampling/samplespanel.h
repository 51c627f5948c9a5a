#pragma once

#include <QDockWidget>
#include <QModelIndex>

#include "samplesmodel.h"

#include <QSqlTableModel>

// Dock listing the current plant's samples and all plants.
class SamplesPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit SamplesPanel(QWidget *parent = nullptr);
    ~SamplesPanel() override;

public Q_SLOTS:
    void changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel);
    void selectSamplesTableRowFromFrame(int frame);
    void scrollSamplesTableTop();
    void scrollSamplesTableBottom();
    void scrollSamplesTableTo(QModelIndex idx);

Q_SIGNALS:
    void removeSelectedSamples(QModelIndexList list);
    void fixTimestampForSelectedSamples(QModelIndexList list);
    void removeSelectedPlants(QModelIndexList list);
    void samplesTablePointSelected(float x, float y, int frame);
};
