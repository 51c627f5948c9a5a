#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// What the window shows in its middle while no project is open: the ways in.
// "Open the demo project" (btnDemo), "New project..." (btnNewProject),
// "Open project..." (btnOpenProject) and the recently opened projects
// (recentList, one item per project, its path in Qt::UserRole; a file that is
// gone is shown as missing and greyed, and choosing it says so instead of
// opening it). The page asks; the window does.
class StartPage : public QWidget
{
    Q_OBJECT

public:
    explicit StartPage(QWidget *parent = nullptr);

    // The recently opened projects, newest first, by absolute path.
    void setRecent(const QStringList &paths);
    // While the demo is being written: the ways in wait, with a note.
    void setBusy(bool busy, const QString &note = {});

Q_SIGNALS:
    void demoRequested();
    void newProjectRequested();
    void openProjectRequested();
    void recentRequested(const QString &path);
    // A recent project that no longer exists was chosen.
    void missingRecentChosen(const QString &path);

private:
    void chooseRecent(QListWidgetItem *item);

    QPushButton *m_demo;
    QPushButton *m_new;
    QPushButton *m_open;
    QListWidget *m_recent;
    QLabel *m_noRecent;
    QLabel *m_note;
};
