#pragma once

#include <QModelIndex>
#include <QPoint>
#include <QWidget>

#include "geometry/cycleframes.h"
#include "geometry/cycleproposals.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"
#include "ui/itemdelegates.h"

#include <QSqlTableModel>

#include <memory>

namespace Ui {
class CyclesTab;
}
class PeriodWork;
class ProjectSession;

// The Cycles tab: one plant's samples as a table and as X(t), Y(t) and X-Y
// plots, and the plant's movement cycles. A click on a sample (or a turning
// point) in a time-series plot starts a cycle there; selecting samples or a
// cycle zooms the plots onto them. The tab's models (samples, plants,
// cycles) are its own, made by the session, and follow the store: nothing
// reloads when the user switches tabs. Exports and the plants' summary are
// asked for by signal; the window runs their dialogs.
//
// "Propose cycles" finds the plant's period and proposes its cycles off the
// window's thread (PeriodWork); the plots show them apart from the stored
// ones until "Accept" stores them, in one step of Undo (asking first when
// the plant has cycles, which the same step replaces), or "Discard" drops
// them. The periodogram view shows the periodograms of the plant's X and Y,
// made again off the window's thread whenever its samples change while the
// view is shown.
class CyclesTab : public QWidget
{
    Q_OBJECT

public:
    explicit CyclesTab(QWidget *parent = nullptr);
    ~CyclesTab() override;

    // The session whose project the tab shows; set once, before any project.
    void setSession(ProjectSession *session);

    // The cycles proposed and waiting for Accept or Discard; empty when none.
    const QVector<proposals::Cycle> &proposedCycles() const { return proposal; }

public Q_SLOTS:
    void updateWidgets(bool gainFocus);
    // Returns true when loading failed.
    bool openProject();
    void closeProject();
    void cyclesTableCtxMenu(QPoint pos);
    void samplesTableCtxMenu(QPoint pos);
    void submitCyclesModel();

Q_SIGNALS:
    void statusMessage(QString msg);
    // "Export selected" in the cycles table: the plant and the selected
    // cycles as (first frame, last frame) ranges.
    void exportCyclesRequested(int plantId, const QList<FramePair> &cycles);
    // "Export selected" in the samples table: the plant and the frames of the
    // first and the last selected sample.
    void exportSamplesRequested(int plantId, int firstFrame, int lastFrame);
    // "Summary": the plants' summary, shown and exported by the window.
    void summaryRequested();
    // The periods of the plant shown were found (and the periodogram view,
    // or the proposals when they were asked for, shows them).
    void periodsReady(int plantId);

private Q_SLOTS:
    void plotWidgetsVisibilityUpdate();
    void plotExtremaParamChanged();
    void plantSelectionChanged(const QModelIndex &curr);
    void cyclesSelectionChanged(const QModelIndex &curr);
    void samplesSelectionChanged();
    void updatePlots();
    void pointClicked(double key, int row);
    void clearHighlights();
    void dumpFrame();
    void showOptions();
    // Fit to data (F): every plot shows its samples whole again.
    void fitPlotsToData();
    void proposeCycles();
    void acceptProposal();
    void discardProposal();
    void savePeriodogram();

protected:
    // The right button on the samples table opens its menu for the rows
    // selected: it never selects, and so never moves the plots.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void selectPlant(int plantId);
    int selectionKeyColumn() const;
    void exportSelectedCycles();
    void removeSelectedCyclesAsked();
    void applyPlantFilter(QSqlTableModel *model);
    void showModels();
    // Periods: the plant's track read here, the periods found by the
    // worker. refreshPeriods asks for them when the periodogram view is
    // shown or proposals are wanted and the samples changed since.
    void refreshPeriods();
    void samplesChanged();
    void periodsFound(int serial, int plantId, const proposals::Found &found);
    void showProposal(const proposals::Found &found);
    void clearProposal();
    bool periodogramShown() const;
    QString proposalFailure(const proposals::Found &found) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::CyclesTab> ui;
    ProjectSession *session = nullptr;
    std::unique_ptr<SamplesModel> samplesModel;
    std::unique_ptr<StoreTableModel> plantsModel;
    StoreTableModel *cyclesModel = nullptr; // child
    ItemIntegerDelegate frameDelegate;
    int currentPlantId = -1;
    bool exportAsVideo = true;

    PeriodWork *periodWork = nullptr; // child
    QVector<proposals::Cycle> proposal;
    bool proposalWanted = false;     // "Propose cycles" waits for the periods
    bool storedMessageShown = false; // the label tells of cycles just accepted
    bool periodsDirty = true;        // the samples changed since the last periods
    bool refreshQueued = false;
};
