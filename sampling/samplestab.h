#pragma once

#include <QModelIndex>
#include <QWidget>

#include "samplesmodel.h"

#include <QSqlTableModel>

// The Samples tab: the video with its transport bar and the capture tools.
class SamplesTab : public QWidget
{
    Q_OBJECT

public:
    explicit SamplesTab(QWidget *parent = nullptr);
    ~SamplesTab() override;

    // Loads the video and the project's models; returns true on failure.
    bool openProject(const QString &videoPath);
    void closeProject();

public Q_SLOTS:
    void removeSelectedSamples(QModelIndexList list);
    void fixTimestampForSelectedSamples(QModelIndexList list);
    void removeSelectedPlants(QModelIndexList list);
    void submitSampleModel();
    void updateWidgets(bool gainFocus);
    void updateWidgets();
    void highlightSample(float x, float y, int frame);
    void plantAdd();
    void plantSelectionChanged(QModelIndex mi);

Q_SIGNALS:
    void changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel);
    void scrollSamplesTableTop();
    void scrollSamplesTableBottom();
    void scrollSamplesTableTo(QModelIndex idx);
};
