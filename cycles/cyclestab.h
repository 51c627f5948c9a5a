#pragma once

#include <QWidget>

#include "samplesmodel.h"

#include <QSqlTableModel>

// The Cycles tab: a plant's samples, cycles and plots.
class CyclesTab : public QWidget
{
    Q_OBJECT

public:
    explicit CyclesTab(QWidget *parent = nullptr);
    ~CyclesTab() override;

public Q_SLOTS:
    void closeProject();
    // Returns true when loading failed.
    bool openProject();
    void updateWidgets(bool gainFocus);
    void changeModels(SamplesModel *sampleModel, QSqlTableModel *plantsModel);
    void cancelCurrentAction();

Q_SIGNALS:
    void statusMessage(QString msg);
    void setStopBtnVisibility(bool visibility);
};
