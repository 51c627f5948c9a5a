#include "helvora.h"

#include "busywork.h"
#include "cyclesexportdialog.h"
#include "cyclestab.h"
#include "newprojectwizard.h"
#include "projectdbhelper.h"
#include "projectstore.h"
#include "prompt.h"
#include "samplesexportdiaglog.h"
#include "samplespanel.h"
#include "samplestab.h"
#include "ui_helvora.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "videoplayer.h"

Helvora::Helvora(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Helvora>()),
      settings(QStringLiteral("settings.ini"), QSettings::IniFormat)
{
    ui->setupUi(this);
    ui->centralWidget->setEnabled(false);
    currentTab = ui->tabsWidget->currentIndex();

    SamplesTab *samplesTab = ui->samplesTab;
    CyclesTab *cyclesTab = ui->cyclesTab;
    SamplesPanel *panel = ui->samplesPanel;
    auto *panelToggle = samplesTab->findChild<QAbstractButton *>(QStringLiteral("cbSamplesPanel"));
    auto *addPlant = panel->findChild<QAbstractButton *>(QStringLiteral("tbAddPlant"));
    auto *plantsTable = panel->findChild<QTableView *>(QStringLiteral("plantsTable"));
    auto *movie = samplesTab->findChild<VideoPlayer *>(QStringLiteral("movieWidget"));

    // Memory for decoded frames around the one shown ("videoCacheMiB").
    if (movie) {
        bool ok = false;
        const qint64 mib = settings.value(QStringLiteral("videoCacheMiB"), 1024).toLongLong(&ok);
        movie->server().setCacheBudget((ok && mib >= 0 ? mib : 1024) * 1024 * 1024);
    }

    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionNewProject, &QAction::triggered, this, &Helvora::newProject);
    connect(ui->actionOpenProject, &QAction::triggered, this, &Helvora::openProjectFileDialog);

    ProjectStore *store = ProjectDBHelper::instance()->store();
    connect(ui->actionUndo, &QAction::triggered, this, &Helvora::undo);
    connect(ui->actionRedo, &QAction::triggered, this, &Helvora::redo);
    connect(store, &ProjectStore::historyChanged, this, &Helvora::updateUndoActions);
    connect(store, &ProjectStore::failed, this,
            [this](const QString &message) { Prompt::critical(this, tr("Database error"), message); });
    updateUndoActions();

    // Both tabs show the plant's samples as the file holds them.
    connect(ui->tabsWidget, &QTabWidget::currentChanged, samplesTab, &SamplesTab::submitSampleModel);
    connect(ui->tabsWidget, &QTabWidget::currentChanged, this, &Helvora::tabSwitched);
    if (panelToggle) {
        connect(panelToggle, &QAbstractButton::toggled, panel, &QWidget::setVisible);
        connect(panel, &QDockWidget::visibilityChanged, panelToggle, &QAbstractButton::setChecked);
    }
    if (addPlant)
        connect(addPlant, &QAbstractButton::released, samplesTab, &SamplesTab::plantAdd);
    if (plantsTable)
        connect(plantsTable, &QAbstractItemView::clicked, samplesTab, &SamplesTab::plantSelectionChanged);
    connect(panel, &SamplesPanel::removeSelectedPlants, samplesTab, &SamplesTab::removeSelectedPlants);
    connect(panel, &SamplesPanel::removeSelectedSamples, samplesTab, &SamplesTab::removeSelectedSamples);
    connect(panel, &SamplesPanel::fixTimestampForSelectedSamples, samplesTab,
            &SamplesTab::fixTimestampForSelectedSamples);
    connect(samplesTab, &SamplesTab::changeModels, panel, &SamplesPanel::changeModels);
    connect(samplesTab, &SamplesTab::changeModels, cyclesTab, &CyclesTab::changeModels);
    connect(panel, &SamplesPanel::samplesTablePointSelected, samplesTab, &SamplesTab::highlightSample);
    if (movie)
        connect(movie, &VideoPlayer::frameChanged, panel, &SamplesPanel::selectSamplesTableRowFromFrame);
    connect(samplesTab, &SamplesTab::scrollSamplesTableBottom, panel,
            &SamplesPanel::scrollSamplesTableBottom);
    connect(samplesTab, &SamplesTab::scrollSamplesTableTo, panel, &SamplesPanel::scrollSamplesTableTo);
    connect(samplesTab, &SamplesTab::statusMessage, this,
            [this](const QString &msg) { setStatusMessage(msg, 4000); });
    connect(cyclesTab, &CyclesTab::statusMessage, this,
            [this](const QString &msg) { setStatusMessage(msg); });
    connect(cyclesTab, &CyclesTab::setStopBtnVisibility, this, &Helvora::setStopBtnVisibility);
    connect(cyclesTab, &CyclesTab::exportCyclesRequested, this, &Helvora::exportCycles);
    connect(cyclesTab, &CyclesTab::exportSamplesRequested, this, &Helvora::exportSamples);

    panel->hide();

    stopButton = new QToolButton(this);
    stopButton->setObjectName(QStringLiteral("stopButton"));
    stopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    stopButton->setAutoRaise(true);
    stopButton->hide();
    connect(stopButton, &QToolButton::clicked, cyclesTab, &CyclesTab::cancelCurrentAction);
    connect(stopButton, &QToolButton::clicked, samplesTab, &SamplesTab::stopTracking);
    ui->statusBar->addPermanentWidget(stopButton, 0);

    // A tracking run stores samples as it goes: the other edits wait for it,
    // and its progress and Stop are on the status bar.
    connect(samplesTab, &SamplesTab::trackingMessage, this,
            [this](const QString &msg) { setStatusMessage(msg, 0); });
    connect(samplesTab, &SamplesTab::trackingChanged, this, [this, panel](bool running) {
        panel->setEnabled(!running);
        ui->tabsWidget->setTabEnabled(ui->tabsWidget->indexOf(ui->cyclesTab), !running);
        ui->actionNewProject->setEnabled(!running);
        ui->actionOpenProject->setEnabled(!running);
        setStopBtnVisibility(running);
    });

    updateLastOpenMenu();
}

Helvora::~Helvora()
{
    // The store outlives the window; what the tabs write while they are torn
    // down must not reach the menus that are already gone.
    disconnect(ProjectDBHelper::instance()->store(), nullptr, this, nullptr);
}

bool Helvora::refusedWhileBusy()
{
    if (ui->samplesTab->isTracking()) {
        setStatusMessage(tr("Tracking is running: stop it (T or the Stop button) first."), 5000);
        return true;
    }
    if (!BusyWork::active())
        return false;
    setStatusMessage(
        tr("The project is busy (%1). Stop the work or wait until it ends.").arg(BusyWork::activeLabel()),
        5000);
    return true;
}

void Helvora::closeEvent(QCloseEvent *event)
{
    if (refusedWhileBusy()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void Helvora::updateUndoActions()
{
    const ProjectStore *store = ProjectDBHelper::instance()->store();
    ui->actionUndo->setEnabled(store->canUndo());
    ui->actionRedo->setEnabled(store->canRedo());
    ui->actionUndo->setText(store->canUndo() ? tr("Undo %1").arg(store->undoText()) : tr("Undo"));
    ui->actionRedo->setText(store->canRedo() ? tr("Redo %1").arg(store->redoText()) : tr("Redo"));
}

void Helvora::undo()
{
    if (refusedWhileBusy())
        return;
    ProjectStore *store = ProjectDBHelper::instance()->store();
    const QString text = store->undoText();
    if (!store->canUndo() || store->undo())
        return;
    setStatusMessage(tr("Undone: %1").arg(text), 3000);
}

void Helvora::redo()
{
    if (refusedWhileBusy())
        return;
    ProjectStore *store = ProjectDBHelper::instance()->store();
    const QString text = store->redoText();
    if (!store->canRedo() || store->redo())
        return;
    setStatusMessage(tr("Redone: %1").arg(text), 3000);
}

void Helvora::setStopBtnVisibility(bool visibility)
{
    stopButton->setVisible(visibility);
}

void Helvora::setStatusMessage(QString msg, int timeout)
{
    ui->statusBar->showMessage(msg, timeout);
}

void Helvora::exportCycles(int plantId, const QList<FramePair> &cycles)
{
    CyclesExportDialog dialog(plantId, cycles);
    dialog.exec();
}

void Helvora::exportSamples(int plantId, int firstFrame, int lastFrame)
{
    SamplesExportDiaglog dialog(plantId, firstFrame, lastFrame);
    dialog.exec();
}

void Helvora::openProject(QString dbPath)
{
    if (refusedWhileBusy())
        return;
    ui->centralWidget->setEnabled(false);
    ui->tabsWidget->setCurrentIndex(0);
    ui->samplesTab->closeProject();
    ui->cyclesTab->closeProject();
    setWindowTitle(QStringLiteral("Helvora"));

    ProjectDBHelper *db = ProjectDBHelper::instance();
    bool refused = false;
    {
        // Closing the open project compacts its file first.
        std::unique_ptr<BusyWork> busy;
        if (db->isProjectOpen())
            busy = std::make_unique<BusyWork>(this, tr("Closing the project..."), 0,
                                              BusyWork::Stop::NotPossible);
        refused = db->open(dbPath, false);
    }
    if (refused) {
        Prompt::critical(this, tr("Error"),
                         tr("An error occurred during opening of projects database. Make sure you are "
                            "opening right file.") +
                             QLatin1Char('\n') + db->errorString());
        return;
    }
    if (db->createTables()) {
        Prompt::critical(this, tr("Error"),
                         tr("The project's tables could not be created.") + QLatin1Char('\n') +
                             db->lastError());
        db->close();
        return;
    }
    // Clicks come one after another here: each is one flush of the log.
    db->useWriteAheadLog();

    const QString videoPath = db->getSetting(QStringLiteral("videoPath"));
    if (ui->samplesTab->openProject(videoPath))
        return;
    if (ui->cyclesTab->openProject())
        return;

    addToLastOpenMenu(dbPath);
    updateLastOpenMenu();
    ui->centralWidget->setEnabled(true);
    setWindowTitle(QStringLiteral("Helvora - ") + dbPath);
}

void Helvora::openProjectFileDialog()
{
    if (refusedWhileBusy())
        return;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString lastPath = db->getSetting(QStringLiteral("lastPath"));
    const QString path = Prompt::openFileName(this, tr("Select projects database file"), lastPath,
                                              QStringLiteral("Project file (*.db)"));
    if (path.isEmpty())
        return;
    openChosenProject(path);
}

void Helvora::openChosenProject(const QString &dbPath)
{
    if (refusedWhileBusy())
        return;
    openProject(dbPath);
    // A file that was refused is not a project: never write into it.
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->isProjectOpen() && db->databasePath() == dbPath &&
        db->setSetting(QStringLiteral("lastPath"), dbPath))
        Prompt::critical(this, tr("Database error"), db->lastError());
}

void Helvora::openProjectMenuAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    openProject(action->property("filePath").toString());
}

void Helvora::updateLastOpenMenu()
{
    ui->menuRecentlyOpened->clear();
    const int n = settings.beginReadArray(QStringLiteral("lastOpen"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(QStringLiteral("path")).toString();
        if (path.isEmpty() || !QFile::exists(path))
            continue;
        const QString generic = QDir::fromNativeSeparators(path);
        // Windows paths keep their backslashes on other systems too.
        QString shown = generic.mid(generic.lastIndexOf(QLatin1Char('/')) + 1);
        shown = shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1);
        QAction *action = ui->menuRecentlyOpened->addAction(shown);
        action->setProperty("filePath", path);
        connect(action, &QAction::triggered, this, &Helvora::openProjectMenuAction);
    }
    settings.endArray();
}

void Helvora::addToLastOpenMenu(QString dbPath)
{
    QStringList kept;
    const int n = settings.beginReadArray(QStringLiteral("lastOpen"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(QStringLiteral("path")).toString();
        if (path != dbPath)
            kept << path;
    }
    settings.endArray();
    kept.prepend(dbPath);

    settings.beginWriteArray(QStringLiteral("lastOpen"));
    const int limit = settings.value(QStringLiteral("lastOpenPositions"), 10).toInt();
    const int count = std::min({n + 1, int(kept.size()), limit});
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), kept.at(i));
    }
    settings.endArray();
    settings.sync();
}

void Helvora::newProject()
{
    if (refusedWhileBusy())
        return;
    delete wizard;
    wizard = new NewProjectWizard(this);
    // Finish makes the project and opens it here; the window is enabled only
    // when the project and its video opened.
    wizard->setOpener([this](const QString &dbPath) {
        openProject(dbPath);
        return !ui->centralWidget->isEnabled();
    });
    wizard->restart();
    wizard->show();
    connect(wizard, &QWizard::accepted, this, &Helvora::newProjectAccepted);
}

void Helvora::newProjectAccepted()
{
    // Finishing the wizard made the project and opened it.
    if (wizard)
        wizard->deleteLater();
    wizard = nullptr;
}

void Helvora::tabSwitched(int curr)
{
    const int prev = currentTab;
    if (prev == 0) {
        ui->samplesTab->updateWidgets(false);
        panelWasVisible = ui->samplesPanel->isVisible();
        ui->samplesPanel->hide();
    } else if (prev == 1) {
        ui->cyclesTab->updateWidgets(false);
    }
    if (curr == 0) {
        ui->samplesTab->updateWidgets(true);
        ui->samplesPanel->setVisible(panelWasVisible);
    } else if (curr == 1) {
        ui->cyclesTab->updateWidgets(true);
    }
    currentTab = curr;
}
