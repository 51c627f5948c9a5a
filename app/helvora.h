#pragma once

#include "geometry/cycleframes.h"

#include <QMainWindow>
#include <QSettings>

#include <memory>

namespace Ui {
class Helvora;
}
class NewProjectWizard;
class ProjectSession;
class QAction;
class QDialog;
class QStackedWidget;
class QThread;
class StartPage;

// The main window: the start page while no project is open (the demo, New,
// Open and the recently opened projects), otherwise two tabs, the samples
// dock; the File menu with the recently opened projects and Close project, the Edit menu with undo and redo
// (from every widget of the window), and the status bar. It runs the export dialogs the Cycles tab asks for.
// While long work holds the project (see BusyWork) it refuses to close, to open or switch projects and to
// undo or redo, and says so in the status bar; while a tracking run goes, closing asks whether to stop it.
// The window stays inside the screen it is on.
class Helvora : public QMainWindow
{
    Q_OBJECT

public:
    explicit Helvora(QWidget *parent = nullptr);
    ~Helvora() override;

public Q_SLOTS:
    void addToLastOpenMenu(QString dbPath);
    void updateLastOpenMenu();
    // The open-project flow; the project is remembered by its absolute path.
    void openProject(QString dbPath);
    // Opens a project the user chose (file dialog or command line) and
    // remembers it as the start path of the next file dialog.
    void openChosenProject(const QString &chosen);
    // Opens the demo project, written first into the user's data folder
    // (demoFolder()) off the window's thread when it is not there.
    void openDemo();
    // Closes the open project and shows the start page.
    void closeProject();

public:
    // Where the window keeps the demo project: "demo" in the user's data
    // folder (QStandardPaths::AppDataLocation).
    static QString demoFolder();

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void newProject();
    void newProjectAccepted();
    void openProjectMenuAction();
    void openProjectFileDialog();
    void tabSwitched(int curr);
    // The start page while no project is open, the tabs otherwise.
    void showPage();
    void demoWritten(const QString &projectPath, const QString &error);
    // The samples panel's toggle: shown, it takes a share of the width.
    void showSamplesPanel(bool shown);
    void setStatusMessage(QString msg, int timeout = 1000);
    // The Edit menu: undo and redo of the open project's edits.
    void undo();
    void redo();
    void updateUndoActions();
    // The Help menu.
    void showUserGuide();
    void showAbout();
    // The Language menu: kept in the user's settings, used from the next start.
    void chooseLanguage(QAction *action);
    // Run the export dialogs modally.
    void exportCycles(int plantId, const QList<FramePair> &cycles);
    void exportSamples(int plantId, int firstFrame, int lastFrame);
    void showSummary();

private:
    // True, with a word in the status bar, while long work holds the project.
    bool refusedWhileBusy();
    // Every recently opened project, newest first, missing ones included.
    QStringList recentProjects();
    // Closes the open project (if any) and shows the start page.
    void closeOpenProject();
    // Where the user was in the open project (frame, frames per click,
    // plant, tool, samples panel), kept in the user's settings under the
    // project's absolute path; a failure to keep it is silent.
    void saveProjectState();
    void restoreProjectState();
    QString projectStateGroup() const;
    // The saved geometry, or most of the available screen.
    void placeWindow();
    // Brings the window (frame included) inside the available part of the
    // screen it is on, smaller when it must be.
    void keepOnScreen();

    // Ownership: the form object is owned here; the wizard, the tabs and
    // the panel are children of the window.
    std::unique_ptr<Ui::Helvora> ui;
    // The open project; the tabs show it. Made before the tabs get it and
    // destroyed after them (members after ui go first).
    std::unique_ptr<ProjectSession> session;
    NewProjectWizard *wizard = nullptr;
    QSettings settings;
    int currentTab = 0;
    bool panelWasVisible = false;
    QDialog *guide = nullptr;        // child, made when first shown
    QDialog *about = nullptr;        // child, made when first shown
    QStackedWidget *pages = nullptr; // the start page and the tabs
    StartPage *startPage = nullptr;
    QThread *demoWriter = nullptr; // while the demo project is written
};
