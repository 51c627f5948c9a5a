#pragma once

#include <QString>

#include <memory>

class BusyDialog;
class QWidget;

// Long work on the window's thread (a frame dump, an export, a bulk
// correction, compacting the project file) holds the project for its whole
// length: while a BusyWork exists an application-modal progress covers every
// window, and the main window refuses to close, open or switch projects
// (see active()). Nothing can then close or refilter a model the work uses.
//
// Stoppable work shows a Stop button (Escape and the window's close button
// act as Stop too) and lets events through in setValue(), between its steps;
// the work looks at stopRequested() there and the progress stays up until it
// ends. Work that is one statement shows the progress without Stop and with
// the wait cursor, and lets through only the painting of the progress.
//
// The progress is the dialog "busyProgress" with the bar "busyBar" and,
// for stoppable work, the button "btnStop" and the note "busyNote" that says
// Stop is the way out.
class BusyWork
{
public:
    enum class Stop { Allowed, NotPossible };

    // maximum: the value of the finished work, or 0 for a busy indicator.
    BusyWork(QWidget *parent, const QString &label, int maximum, Stop stop);
    ~BusyWork();
    BusyWork(const BusyWork &) = delete;
    BusyWork &operator=(const BusyWork &) = delete;

    void setLabel(const QString &text);
    // Shows the value reached and lets the progress paint; stoppable work
    // handles pending events here, so that a click on Stop is seen.
    void setValue(int value);
    bool stopRequested() const;

    // True while any BusyWork exists; what it is doing.
    static bool active();
    static QString activeLabel();

private:
    std::unique_ptr<BusyDialog> m_dialog;
    bool m_stoppable = false;
};
