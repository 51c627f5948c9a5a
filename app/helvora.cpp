/*
 * Runs the application's main window: a stacked widget switches between a start page and the tabs,
 * and the enabled state of the tabs' central widget is the "a project is open" flag read by
 * showPage, saveProjectState and the new-project wizard's opener. openProject closes the current
 * project, opens the session, opens both tabs, records the path in the recent list and restores
 * the per-project view state that QSettings keeps under a group named after the percent-encoded
 * absolute path. The demo project is written on its own thread and opened when a queued call
 * reports back. refusedWhileBusy guards every project action while the demo is written, tracking
 * runs or a BusyWork is active. An application-wide event filter sends Undo and Redo keys to the
 * project history.
 */
#include "app/helvora.h"

#include "app/newprojectwizard.h"
#include "app/startpage.h"
#include "app/startup.h"
#include "app/usersettings.h"
#include "cycles/cyclestab.h"
#include "export/cyclesexportdialog.h"
#include "export/samplesexportdialog.h"
#include "export/summarydialog.h"
#include "sampling/samplespanel.h"
#include "sampling/samplestab.h"
#include "session/demoproject.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/busywork.h"
#include "ui/prompt.h"
#include "ui_helvora.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "ui/videoplayer.h"

namespace {

// Undo and Redo reach the project's history from every widget of the window.
// A spin box (the frame box, frames per click, a date) would otherwise take
// their keys for its own few typed characters and nothing would be undone.
// A text field being edited for real keeps them: a cell editor of a table
// (a plant's name, a sample's position).
class EditKeys : public QObject
{
public:
    // Parented to the window, so the filter is deleted with it.
    EditKeys(QWidget *window, QAction *undo, QAction *redo)
        : QObject(window), m_window(window), m_undo(undo), m_redo(redo)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both event types must be handled. ShortcutOverride decides whether the focused widget
        // may keep the key, and KeyPress catches a key that reaches the spin box anyway.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        // The key matches when it equals any of the action's shortcuts, not only its first one.
        QAction *action = m_undo->shortcuts().contains(pressed)   ? m_undo
                          : m_redo->shortcuts().contains(pressed) ? m_redo
                                                                  : nullptr;
        if (!action || !isWindowSpinBox(qobject_cast<QWidget *>(watched)))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Not the spin box's: the window's shortcut takes the key.
            event->ignore();
            return true;
        }
        // The key reached the spin box all the same: it is the window's.
        if (action->isEnabled())
            action->trigger();
        return true;
    }

private:
    // A spin box of this window (or the line edit inside one) that is not
    // the editor of a table's cell.
    bool isWindowSpinBox(QWidget *widget) const
    {
        if (!widget)
            return false;
        auto *box = qobject_cast<QAbstractSpinBox *>(widget);
        // The line edit inside a spin box has the box as its parent, so focus in that editor
        // counts too.
        if (!box)
            box = qobject_cast<QAbstractSpinBox *>(widget->parentWidget());
        if (!box)
            return false;
        bool inWindow = false;
        // Walks every ancestor. Any item view on the way marks a cell editor, which keeps its
        // keys. Otherwise m_window must appear somewhere in the chain.
        for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
            if (qobject_cast<QAbstractItemView *>(w))
                return false;
            inWindow = inWindow || w == m_window;
        }
        return inWindow;
    }

    QWidget *m_window;
    QAction *m_undo;
    QAction *m_redo;
};

} // namespace

Helvora::Helvora(QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Helvora>()),
      settings(QLatin1String(usersettings::kOrganization), QLatin1String(usersettings::kApplication))
{
    // Runs before any setting is read, so the values read below include what it imports.
    usersettings::importWorkingFolderIni(settings);
    ui->setupUi(this);
    // Both tabs receive the same session; the destructor deletes the tabs while it still exists.
    session = std::make_unique<ProjectSession>();
    ui->samplesTab->setSession(session.get());
    ui->cyclesTab->setSession(session.get());
    // Disabled means no project is open, so showPage at the end of the constructor shows the start
    // page.
    ui->centralWidget->setEnabled(false);
    // tabSwitched reads this as the previous tab, so it must hold the starting tab before the
    // first switch.
    currentTab = ui->tabsWidget->currentIndex();

    // Without a project the middle of the window offers the ways in.
    startPage = new StartPage(this);
    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The tabs leave the window and go into the stack as its second page, behind the start page.
    QWidget *tabs = takeCentralWidget();
    pages->addWidget(startPage);
    pages->addWidget(tabs);
    setCentralWidget(pages);
    connect(startPage, &StartPage::demoRequested, this, &Helvora::openDemo);
    connect(startPage, &StartPage::newProjectRequested, this, &Helvora::newProject);
    connect(startPage, &StartPage::openProjectRequested, this, &Helvora::openProjectFileDialog);
    connect(startPage, &StartPage::recentRequested, this, &Helvora::openChosenProject);
    connect(startPage, &StartPage::missingRecentChosen, this, [this](const QString &path) {
        setStatusMessage(
            tr("%1 no longer exists: it was moved, renamed or deleted.").arg(QDir::toNativeSeparators(path)),
            8000);
    });

    SamplesTab *samplesTab = ui->samplesTab;
    CyclesTab *cyclesTab = ui->cyclesTab;
    SamplesPanel *panel = ui->samplesPanel;
    // Looked up by object name and may be null, so each use below is guarded.
    auto *panelToggle = samplesTab->findChild<QAbstractButton *>(QStringLiteral("cbSamplesPanel"));
    auto *addPlant = panel->findChild<QAbstractButton *>(QStringLiteral("tbAddPlant"));
    auto *plantsTable = panel->findChild<QTableView *>(QStringLiteral("plantsTable"));
    auto *movie = samplesTab->findChild<VideoPlayer *>(QStringLiteral("movieWidget"));

    // Memory for decoded frames around the one shown ("videoCacheMiB").
    if (movie) {
        bool ok = false;
        const qint64 mib = settings.value(QStringLiteral("videoCacheMiB"), 1024).toLongLong(&ok);
        // The setting is in MiB. A value that does not parse, or is negative, falls back to 1024,
        // which gives 1024 * 1024 * 1024 = 1073741824 bytes.
        movie->server().setCacheBudget((ok && mib >= 0 ? mib : 1024) * 1024 * 1024);
    }

    ui->actionNewProject->setShortcut(QKeySequence::New);
    ui->actionOpenProject->setShortcut(QKeySequence::Open);
    ui->actionQuit->setShortcut(QKeySequence::Quit);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionUserGuide, &QAction::triggered, this, &Helvora::showUserGuide);
    connect(ui->actionAbout, &QAction::triggered, this, &Helvora::showAbout);

    auto *languages = new QActionGroup(this);
    const QString language = settings.value(QStringLiteral("language")).toString();
    // An empty code stands for the system language. Only the action whose code equals the saved
    // setting starts checked.
    for (const auto &[action, code] : {std::pair{ui->actionLanguageSystem, QString()},
                                       std::pair{ui->actionLanguageEnglish, QStringLiteral("en")},
                                       std::pair{ui->actionLanguagePolish, QStringLiteral("pl")}}) {
        action->setData(code);
        action->setChecked(code == language);
        languages->addAction(action);
    }
    connect(languages, &QActionGroup::triggered, this, &Helvora::chooseLanguage);
    connect(ui->actionNewProject, &QAction::triggered, this, &Helvora::newProject);
    connect(ui->actionOpenProject, &QAction::triggered, this, &Helvora::openProjectFileDialog);
    ui->actionCloseProject->setShortcut(QKeySequence::Close);
    connect(ui->actionCloseProject, &QAction::triggered, this, &Helvora::closeProject);
    connect(ui->actionOpenDemo, &QAction::triggered, this, &Helvora::openDemo);

    ProjectStore *store = ProjectDBHelper::instance()->store();
    connect(ui->actionUndo, &QAction::triggered, this, &Helvora::undo);
    connect(ui->actionRedo, &QAction::triggered, this, &Helvora::redo);
    connect(store, &ProjectStore::historyChanged, this, &Helvora::updateUndoActions);
    connect(store, &ProjectStore::failed, this,
            [this](const QString &message) { Prompt::critical(this, tr("Database error"), message); });
    // Sets the texts and enabled states before the first historyChanged arrives.
    updateUndoActions();
    // Installed on the application so the filter sees key events of every widget.
    qApp->installEventFilter(new EditKeys(this, ui->actionUndo, ui->actionRedo));

    connect(ui->tabsWidget, &QTabWidget::currentChanged, this, &Helvora::tabSwitched);
    if (panelToggle) {
        connect(panelToggle, &QAbstractButton::toggled, this, &Helvora::showSamplesPanel);
        // Keeps the toggle in step when the dock is closed by its own button. The toggled signal
        // this causes reaches showSamplesPanel, which returns at once because the visibility
        // already matches.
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
    connect(samplesTab, &SamplesTab::plantSelected, panel, &SamplesPanel::selectPlantRow);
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
    connect(cyclesTab, &CyclesTab::exportCyclesRequested, this, &Helvora::exportCycles);
    connect(cyclesTab, &CyclesTab::exportSamplesRequested, this, &Helvora::exportSamples);
    connect(cyclesTab, &CyclesTab::summaryRequested, this, &Helvora::showSummary);

    panel->hide();

    // A tracking run stores samples as it goes: the other edits wait for it.
    // Its progress is on the status bar; the Track button that started it
    // reads Stop.
    connect(samplesTab, &SamplesTab::trackingMessage, this,
            [this](const QString &msg) { setStatusMessage(msg, 0); });
    connect(samplesTab, &SamplesTab::trackingChanged, this, [this, panel](bool running) {
        panel->setEnabled(!running);
        // These four cover what the running track would collide with; the other project actions go
        // through refusedWhileBusy, which refuses while tracking.
        ui->tabsWidget->setTabEnabled(ui->tabsWidget->indexOf(ui->cyclesTab), !running);
        ui->actionNewProject->setEnabled(!running);
        ui->actionOpenProject->setEnabled(!running);
    });

    // The start page's recent list is filled before showPage picks the page to show.
    updateLastOpenMenu();
    showPage();
    placeWindow();
}

void Helvora::showPage()
{
    const bool open = ui->centralWidget->isEnabled();
    // Without a project the dock would show empty beside the start page.
    if (!open)
        ui->samplesPanel->hide();
    pages->setCurrentWidget(open ? ui->centralWidget : static_cast<QWidget *>(startPage));
}

QString Helvora::demoFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("demo"));
}

void Helvora::openDemo()
{
    if (refusedWhileBusy())
        return;
    // An earlier demo found in the folder is opened as it is, not written again.
    const QString folder = demoFolder();
    const QString project = QDir(folder).filePath(QLatin1String(demoproject::kProjectName));
    if (QFileInfo(project).isFile()) {
        openChosenProject(project);
        return;
    }
    // The demo is written by the same code as helvora-cli demo, on a thread
    // of its own; the project connection is free meanwhile (no project is
    // open and the window opens none until it is done).
    closeOpenProject();
    const QString note = tr("Writing the demo project into %1...").arg(QDir::toNativeSeparators(folder));
    startPage->setBusy(true, note);
    setStatusMessage(note, 0);
    // The thread only writes files. Its result comes back through a queued call on this, so
    // demoWritten runs on the window's thread.
    demoWriter = QThread::create([this, folder] {
        demoproject::Written written;
        const QString error = demoproject::write(folder, &written);
        const QString path = written.projectPath;
        QMetaObject::invokeMethod(
            this, [this, path, error] { demoWritten(path, error); }, Qt::QueuedConnection);
    });
    demoWriter->setObjectName(QStringLiteral("demoWriter"));
    demoWriter->start();
}

void Helvora::demoWritten(const QString &projectPath, const QString &error)
{
    if (demoWriter) {
        // The queued call can arrive while the thread is still returning from its function, so it
        // is joined before being deleted.
        demoWriter->wait();
        delete demoWriter;
        // Must be null before openChosenProject runs, or refusedWhileBusy would refuse the demo it
        // just wrote.
        demoWriter = nullptr;
    }
    startPage->setBusy(false);
    ui->statusBar->clearMessage();
    if (!error.isEmpty()) {
        Prompt::critical(this, tr("Demo project"),
                         tr("The demo project could not be written: %1").arg(error));
        return;
    }
    openChosenProject(projectPath);
}

void Helvora::closeProject()
{
    if (refusedWhileBusy())
        return;
    if (!ProjectDBHelper::instance()->isProjectOpen()) {
        setStatusMessage(tr("No project is open."), 4000);
        return;
    }
    closeOpenProject();
}

void Helvora::closeOpenProject()
{
    // Has to run while the central widget is still enabled, because saveProjectState does nothing
    // once it is disabled.
    saveProjectState();
    ui->centralWidget->setEnabled(false);
    // Switching to the first tab goes through tabSwitched, so the panel visibility is remembered
    // as on any switch.
    ui->tabsWidget->setCurrentIndex(0);
    ui->samplesTab->closeProject();
    ui->cyclesTab->closeProject();
    if (ProjectDBHelper::instance()->isProjectOpen()) {
        // Closing compacts the file first.
        BusyWork busy(this, tr("Closing the project..."), 0, BusyWork::Stop::NotPossible);
        session->close();
    }
    setWindowTitle(QStringLiteral("Helvora"));
    updateLastOpenMenu();
    showPage();
}

void Helvora::placeWindow()
{
    // With no saved geometry the byte array is empty and restoreGeometry returns false.
    if (restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray())) {
        // Kept on another screen, perhaps a larger one.
        keepOnScreen();
        return;
    }
    // The video shows well: most of the screen the window is on.
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    // For example, an available area of 1920x1040 gives a window of 1536x832, centred in that
    // area.
    const QSize size = available.size() * 0.8;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

void Helvora::keepOnScreen()
{
    // A maximised or full-screen window already fits, and moving it would end that state.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Uses the screen under the window's centre, then the window's own screen.
    const QScreen *shown = QGuiApplication::screenAt(geometry().center());
    if (!shown)
        shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    // The frame the window system adds; before the window is shown, room
    // for a title bar.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame.setTop(style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    // The size shrinks to the room left after the frame, but never below minimumSizeHint.
    QRect inside(geometry().topLeft(), geometry().size().boundedTo(room).expandedTo(minimumSizeHint()));
    const QRect outer = inside.marginsAdded(frame);
    // Moves the outer frame back inside the available area. With an area from x 0 to 1919 and an
    // outer width of 1000 at x 1500, the left edge is clamped to 920, a shift of -580. When the
    // frame is wider than the area, std::max pins it to the area's left edge.
    inside.translate(std::clamp(outer.left(), available.left(),
                                std::max(available.left(), available.right() - outer.width() + 1)) -
                         outer.left(),
                     std::clamp(outer.top(), available.top(),
                                std::max(available.top(), available.bottom() - outer.height() + 1)) -
                         outer.top());
    if (inside != geometry())
        setGeometry(inside);
}

void Helvora::showSamplesPanel(bool shown)
{
    SamplesPanel *panel = ui->samplesPanel;
    // Breaks the loop between the toggle's toggled signal and the dock's visibilityChanged.
    if (shown == panel->isVisible())
        return;
    panel->setVisible(shown);
    if (!shown || panel->isFloating())
        return;
    // A share of the window's width; its tables scroll to what it cannot show.
    resizeDocks({panel}, {std::max(panel->minimumWidth(), width() * 3 / 10)}, Qt::Horizontal);
    keepOnScreen();
}

Helvora::~Helvora()
{
    // The demo being written finishes first: it holds the project connection.
    if (demoWriter)
        demoWriter->wait();
    // Deleting a null pointer does nothing, so no check is needed here.
    delete demoWriter;
    // The store outlives the window; what the tabs write while they are torn
    // down must not reach the menus that are already gone.
    disconnect(ProjectDBHelper::instance()->store(), nullptr, this, nullptr);
    // The tabs show the session: they go before it does.
    delete ui->tabsWidget;
}

bool Helvora::refusedWhileBusy()
{
    // Checks run in order: the demo writer, a tracking run, then any active BusyWork. Only the
    // first that applies is reported.
    if (demoWriter) {
        setStatusMessage(tr("The demo project is being written: wait until it opens."), 5000);
        return true;
    }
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
    if (ui->samplesTab->isTracking()) {
        // What the run stored so far is in the project already.
        if (Prompt::question(this, tr("Quit Helvora"),
                             tr("A tracking run is going. Stop it and quit? The samples it stored are kept "
                                "(one step of Undo)."),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            // Answering No keeps the window open and the run going.
            event->ignore();
            return;
        }
        ui->samplesTab->endTracking();
    }
    // Checked after tracking ends, so only the demo writer or a BusyWork can still refuse.
    if (refusedWhileBusy()) {
        event->ignore();
        return;
    }
    saveProjectState();
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    QMainWindow::closeEvent(event);
}

QString Helvora::projectStateGroup() const
{
    const QString path = QFileInfo(ProjectDBHelper::instance()->databasePath()).absoluteFilePath();
    // Percent-encoding keeps slashes out of the group name, so one path is one group. For example
    // /data/p.db becomes projects/%2Fdata%2Fp.db.
    return QStringLiteral("projects/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

void Helvora::saveProjectState()
{
    // Only a window showing an open project has a state to save.
    if (!ui->centralWidget->isEnabled() || !ProjectDBHelper::instance()->isProjectOpen())
        return;
    const SamplesTab::ViewState state = ui->samplesTab->viewState();
    auto *toggle = ui->samplesTab->findChild<QAbstractButton *>(QStringLiteral("cbSamplesPanel"));
    // Off the first tab the panel is hidden, so the visibility tabSwitched remembered is saved
    // instead.
    const bool panel = currentTab == 0 ? toggle && toggle->isChecked() : panelWasVisible;
    settings.beginGroup(projectStateGroup());
    // A negative frame is not written, so the frame saved before stays.
    if (state.frame >= 0)
        settings.setValue(QStringLiteral("frame"), state.frame);
    settings.setValue(QStringLiteral("framesPerClick"), state.framesPerClick);
    settings.setValue(QStringLiteral("plant"), state.plantId);
    settings.setValue(QStringLiteral("tool"), int(state.tool));
    settings.setValue(QStringLiteral("panel"), panel);
    settings.endGroup();
    settings.sync();
}

void Helvora::restoreProjectState()
{
    settings.beginGroup(projectStateGroup());
    // saveProjectState always writes "tool", so its presence marks a project saved before.
    const bool known = settings.contains(QStringLiteral("tool"));
    SamplesTab::ViewState state;
    state.frame = settings.value(QStringLiteral("frame"), -1).toInt();
    state.framesPerClick = settings.value(QStringLiteral("framesPerClick"), 1).toInt();
    state.plantId = settings.value(QStringLiteral("plant"), -1).toInt();
    const int tool = settings.value(QStringLiteral("tool"), 0).toInt();
    // Any stored number other than Point or Origin reads as None.
    state.tool = tool == int(SamplesTab::Tool::Point)    ? SamplesTab::Tool::Point
                 : tool == int(SamplesTab::Tool::Origin) ? SamplesTab::Tool::Origin
                                                         : SamplesTab::Tool::None;
    const bool panel = settings.value(QStringLiteral("panel"), false).toBool();
    settings.endGroup();
    // A project seen for the first time starts as a new one does.
    ui->samplesTab->restoreViewState(known ? state : SamplesTab::ViewState{-1});
    if (!known)
        return;
    // A project seen for the first time leaves the toggle as it is.
    if (auto *toggle = ui->samplesTab->findChild<QAbstractButton *>(QStringLiteral("cbSamplesPanel")))
        toggle->setChecked(panel);
}

void Helvora::chooseLanguage(QAction *action)
{
    const QString code = action->data().toString();
    if (code == settings.value(QStringLiteral("language")).toString()) {
        // The '&' removed is the menu's mnemonic marker.
        setStatusMessage(
            tr("%1 is the language chosen already.").arg(action->text().remove(QLatin1Char('&'))), 5000);
        return;
    }
    settings.setValue(QStringLiteral("language"), code);
    settings.sync();
    setStatusMessage(tr("The language changes when Helvora is started again."), 8000);
}

void Helvora::showUserGuide()
{
    // Built once and kept, so later calls only show and raise the same dialog.
    if (!guide) {
        guide = new QDialog(this);
        guide->setObjectName(QStringLiteral("userGuide"));
        guide->setWindowTitle(tr("Helvora user guide"));
        auto *layout = new QVBoxLayout(guide);
        auto *browser = new QTextBrowser(guide);
        browser->setObjectName(QStringLiteral("guideBrowser"));
        browser->setOpenExternalLinks(true);
        // In Polish when the window is.
        const QString polish = QStringLiteral(":/docs/guide.pl.md");
        // Falls back to the English guide when the window is not in Polish or the Polish resource
        // is missing. If the file cannot be opened, the browser stays empty.
        QFile file(uiLanguage().startsWith(QLatin1String("pl")) && QFile::exists(polish)
                       ? polish
                       : QStringLiteral(":/docs/guide.md"));
        if (file.open(QIODevice::ReadOnly))
            browser->setMarkdown(QString::fromUtf8(file.readAll()));
        layout->addWidget(browser);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, guide);
        connect(buttons, &QDialogButtonBox::rejected, guide, &QDialog::close);
        layout->addWidget(buttons);
        // Two thirds of the window's width and four fifths of its height, but at least 640x480.
        guide->resize(std::max(640, width() * 2 / 3), std::max(480, height() * 4 / 5));
    }
    guide->show();
    guide->raise();
    guide->activateWindow();
}

void Helvora::showAbout()
{
    // Built once on first use, like the guide.
    if (!about) {
        about = new QDialog(this);
        about->setObjectName(QStringLiteral("aboutDialog"));
        about->setWindowTitle(tr("About Helvora"));
        auto *layout = new QVBoxLayout(about);
        auto *text = new QLabel(about);
        text->setObjectName(QStringLiteral("aboutText"));
        text->setTextFormat(Qt::RichText);
        text->setOpenExternalLinks(true);
        text->setWordWrap(true);
        const QString libraries =
            QStringLiteral("<ul>"
                           "<li>Qt %1: LGPL 3.0 (or GPL 2.0)</li>"
                           "<li>FFmpeg (libavformat, libavcodec, libavutil, libswscale): LGPL 2.1 or later; "
                           "%2</li>"
                           "<li>SQLite: public domain</li>"
                           "<li>Armadillo: Apache 2.0</li>"
                           "<li>OpenCV (core, imgproc; calib3d for the lens calibration): Apache 2.0</li>"
                           "<li>FFTW 3 (the periodograms): GPL 2.0 or later</li>"
                           "<li>Exiv2 (photo metadata): GPL 2.0 or later</li>"
                           "</ul>")
                .arg(QString::fromLatin1(qVersion()),
                     tr("the build Debian ships includes GPL parts, which makes it GPL 2.0 or later"));
        text->setText(QStringLiteral("<h3>Helvora %1</h3><p>%2</p><p>%3</p>%4")
                          .arg(QStringLiteral(HELVORA_VERSION),
                               tr("Measures the periodic growth movements of plant shoot tips from "
                                  "time-lapse video."),
                               tr("Built with these libraries, under their licences:"), libraries));
        layout->addWidget(text);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, about);
        connect(buttons, &QDialogButtonBox::rejected, about, &QDialog::close);
        layout->addWidget(buttons);
    }
    about->show();
    about->raise();
    about->activateWindow();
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
    // Read before undoing, because afterwards the undo text describes the step before.
    const QString text = store->undoText();
    // Nothing to undo, or a true result from store->undo(), returns without a status message.
    if (!store->canUndo() || store->undo())
        return;
    setStatusMessage(tr("Undone: %1").arg(text), 3000);
}

void Helvora::redo()
{
    if (refusedWhileBusy())
        return;
    ProjectStore *store = ProjectDBHelper::instance()->store();
    // Read before redoing for the same reason as in undo.
    const QString text = store->redoText();
    if (!store->canRedo() || store->redo())
        return;
    setStatusMessage(tr("Redone: %1").arg(text), 3000);
}

void Helvora::setStatusMessage(QString msg, int timeout)
{
    ui->statusBar->showMessage(msg, timeout);
}

void Helvora::exportCycles(int plantId, const QList<FramePair> &cycles)
{
    // Modal: the dialog lives only until exec() returns.
    CyclesExportDialog dialog(plantId, cycles);
    dialog.exec();
}

void Helvora::exportSamples(int plantId, int firstFrame, int lastFrame)
{
    SamplesExportDialog dialog(plantId, firstFrame, lastFrame);
    dialog.exec();
}

void Helvora::showSummary()
{
    SummaryDialog dialog(this);
    dialog.exec();
}

void Helvora::openProject(QString dbPath)
{
    if (refusedWhileBusy())
        return;
    // Kept and shown by its absolute path: the working folder of a command
    // line means nothing later.
    if (!dbPath.isEmpty())
        dbPath = QDir::cleanPath(QFileInfo(dbPath).absoluteFilePath());
    // Whatever happens, the start page shows when no project is open.
    const auto page = qScopeGuard([this] { showPage(); });
    // The state of the project being left is saved before the tabs are closed.
    saveProjectState();
    ui->centralWidget->setEnabled(false);
    ui->tabsWidget->setCurrentIndex(0);
    ui->samplesTab->closeProject();
    ui->cyclesTab->closeProject();
    setWindowTitle(QStringLiteral("Helvora"));

    ProjectDBHelper *db = ProjectDBHelper::instance();
    bool refused = false;
    bool tablesFailed = false;
    {
        // Closing the open project compacts its file first.
        std::unique_ptr<BusyWork> busy;
        // Only closing a project already open is slow, so the busy note appears only then.
        if (db->isProjectOpen())
            busy = std::make_unique<BusyWork>(this, tr("Closing the project..."), 0,
                                              BusyWork::Stop::NotPossible);
        // Clicks come one after another here: each is one flush of the log.
        refused = session->open(dbPath, ProjectSession::Use::Window);
        tablesFailed = refused && session->tablesFailed();
    }
    if (refused) {
        // Another program holding the project is the whole story.
        QString reason = session->errorString();
        // When the project is locked, the session's text is the whole message, so it starts with a
        // capital letter.
        if (session->lockRefused() && !reason.isEmpty())
            reason[0] = reason[0].toUpper();
        Prompt::critical(
            this, tr("Error"),
            session->lockRefused()
                ? reason
                : (tablesFailed
                       ? tr("The project's tables could not be created.")
                       : tr("The project %1 cannot be opened.").arg(QDir::toNativeSeparators(dbPath))) +
                      QLatin1Char('\n') + reason);
        return;
    }

    const QString videoPath = session->videoPath();
    // A tab that fails to open returns here with the central widget disabled, so the scope guard
    // shows the start page.
    if (ui->samplesTab->openProject(videoPath))
        return;
    if (ui->cyclesTab->openProject())
        return;

    addToLastOpenMenu(dbPath);
    updateLastOpenMenu();
    ui->centralWidget->setEnabled(true);
    setWindowTitle(QStringLiteral("Helvora - ") + dbPath);
    // Runs last, after both tabs have opened the project it restores them into.
    restoreProjectState();
}

void Helvora::openProjectFileDialog()
{
    if (refusedWhileBusy())
        return;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // Where the open project is, or else the newest recent one.
    QString lastPath = db->isProjectOpen() ? db->getSetting(QStringLiteral("lastPath")) : QString();
    if (lastPath.isEmpty())
        lastPath = recentProjects().value(0);
    const QString path =
        Prompt::openFileName(this, tr("Open a project"), lastPath, tr("Project file (*.db)"));
    if (path.isEmpty())
        return;
    openChosenProject(path);
}

void Helvora::openChosenProject(const QString &chosen)
{
    if (refusedWhileBusy())
        return;
    // Made absolute the same way openProject does it, so the comparison below uses one form of the
    // path.
    const QString dbPath = chosen.isEmpty() ? chosen : QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    openProject(dbPath);
    // A file that was refused is not a project: never write into it.
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // A true result from setSetting counts as failure and shows the database error.
    if (db->isProjectOpen() && db->databasePath() == dbPath &&
        db->setSetting(QStringLiteral("lastPath"), dbPath))
        Prompt::critical(this, tr("Database error"), db->lastError());
}

void Helvora::openProjectMenuAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    // The property was set when updateLastOpenMenu built the action.
    openProject(action->property("filePath").toString());
}

QStringList Helvora::recentProjects()
{
    QStringList paths;
    const int n = settings.beginReadArray(QStringLiteral("lastOpen"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(QStringLiteral("path")).toString();
        // Empty entries are left out of the list.
        if (!path.isEmpty())
            paths << path;
    }
    settings.endArray();
    return paths;
}

void Helvora::updateLastOpenMenu()
{
    ui->menuRecentlyOpened->clear();
    const QStringList paths = recentProjects();
    for (const QString &path : paths) {
        // The menu lists only files that still exist.
        if (!QFile::exists(path))
            continue;
        const QString generic = QDir::fromNativeSeparators(path);
        // Windows paths keep their backslashes on other systems too.
        QString shown = generic.mid(generic.lastIndexOf(QLatin1Char('/')) + 1);
        // On a system where fromNativeSeparators keeps backslashes, C:\data\a.db is cut after its
        // last backslash and shows as a.db.
        shown = shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1);
        QAction *action = ui->menuRecentlyOpened->addAction(shown);
        action->setProperty("filePath", path);
        connect(action, &QAction::triggered, this, &Helvora::openProjectMenuAction);
    }
    // The start page shows the missing ones too, as missing.
    startPage->setRecent(paths);
}

void Helvora::addToLastOpenMenu(QString dbPath)
{
    QStringList kept;
    const int n = settings.beginReadArray(QStringLiteral("lastOpen"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        const QString path = settings.value(QStringLiteral("path")).toString();
        // Drops every earlier entry equal to this path, so it appears once, first.
        if (path != dbPath)
            kept << path;
    }
    settings.endArray();
    kept.prepend(dbPath);

    settings.beginWriteArray(QStringLiteral("lastOpen"));
    // Read with the "lastOpen" array group open, 10 when absent.
    const int limit = settings.value(QStringLiteral("lastOpenPositions"), 10).toInt();
    // A path already listed leaves n entries, while a new one adds one up to the limit. With 10
    // entries, a new path and a limit of 10, the oldest is dropped.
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
    // A wizard left from an earlier call is replaced.
    delete wizard;
    wizard = new NewProjectWizard(this);
    // Finish makes the project and opens it here; the window is enabled only
    // when the project and its video opened.
    wizard->setOpener([this](const QString &dbPath) {
        openProject(dbPath);
        // Returns true when the project did not open, because the central widget is then still
        // disabled.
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
        // Saved before hiding, so returning to the first tab brings the panel back as it was.
        panelWasVisible = ui->samplesPanel->isVisible();
        ui->samplesPanel->hide();
    } else if (prev == 1) {
        ui->cyclesTab->updateWidgets(false);
    }
    if (curr == 0) {
        ui->samplesTab->updateWidgets(true);
        // On leaving the second tab for the first, a panel remembered as visible is shown again.
        ui->samplesPanel->setVisible(panelWasVisible);
    } else if (curr == 1) {
        ui->cyclesTab->updateWidgets(true);
    }
    // Set last, so the next switch sees this tab as the previous one.
    currentTab = curr;
}
