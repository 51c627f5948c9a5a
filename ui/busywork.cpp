/*
 * Shows an application-modal progress window for as long as each BusyWork lives, and keeps a
 * shared stack of the labels of the work in progress. The constructor pushes its label, builds a
 * BusyDialog and paints it once. setValue and setLabel update it between the caller's steps. The
 * destructor hides and deletes the dialog, then pops the label. Stoppable work learns of Stop only
 * through stopRequested(), which reads the flag that the dialog's Stop button sets.
 */
#include "ui/busywork.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

// The progress window: a label, a bar and, for stoppable work, Stop. It
// closes only when the work ends.
class BusyDialog : public QDialog
{
public:
    BusyDialog(QWidget *parent, bool stoppable) : QDialog(parent)
    {
        setObjectName(QStringLiteral("busyProgress"));
        setWindowTitle(QCoreApplication::translate("BusyWork", "Please wait"));
        setWindowModality(Qt::ApplicationModal);
        setMinimumWidth(360);
        auto *layout = new QVBoxLayout(this);
        label = new QLabel(this);
        label->setObjectName(QStringLiteral("busyLabel"));
        label->setWordWrap(true);
        layout->addWidget(label);
        bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("busyBar"));
        layout->addWidget(bar);
        if (stoppable) {
            // The only way out of the work before it ends: say so.
            note =
                new QLabel(QCoreApplication::translate(
                               "BusyWork", "Stop (or Escape) ends this work; until then the window waits."),
                           this);
            note->setObjectName(QStringLiteral("busyNote"));
            note->setWordWrap(true);
            layout->addWidget(note);
            stop = new QPushButton(QCoreApplication::translate("BusyWork", "Stop"), this);
            stop->setObjectName(QStringLiteral("btnStop"));
            // Not auto-default, so pressing Enter does not count as Stop.
            stop->setAutoDefault(false);
            layout->addWidget(stop, 0, Qt::AlignRight);
            // Sets the flag that stopRequested() reports and disables the button, so a second
            // click or Escape does nothing more; reject() checks isEnabled().
            connect(stop, &QPushButton::clicked, this, [this] {
                stopped = true;
                stop->setEnabled(false);
                stop->setText(QCoreApplication::translate("BusyWork", "Stopping..."));
            });
        }
    }

    // Escape: Stop, if there is one.
    void reject() override
    {
        // QDialog::reject is never called, so Escape cannot hide the dialog; without a Stop button
        // it does nothing at all.
        if (stop && stop->isEnabled())
            stop->click();
    }

    QLabel *label = nullptr;
    QLabel *note = nullptr; // stoppable work: how to end it
    QProgressBar *bar = nullptr;
    QPushButton *stop = nullptr;
    bool stopped = false;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The close button is refused and routed to reject(), that is, to Stop.
        event->ignore();
        reject();
    }
};

namespace {

// The labels of the work running now, innermost last.
std::vector<QString> &running()
{
    // A function-local static, built on first use and shared by every BusyWork.
    static std::vector<QString> labels;
    return labels;
}

} // namespace

BusyWork::BusyWork(QWidget *parent, const QString &label, int maximum, Stop stop)
    : m_dialog(std::make_unique<BusyDialog>(parent, stop == Stop::Allowed)),
      m_stoppable(stop == Stop::Allowed)
{
    running().push_back(label);
    m_dialog->label->setText(label);
    m_dialog->bar->setRange(0, maximum);
    m_dialog->bar->setValue(0);
    // Only work without Stop gets the wait cursor; the destructor restores it under the same test,
    // so the override stays balanced.
    if (!m_stoppable)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_dialog->show();
    // The progress is painted before the work starts; input waits for the
    // first step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyWork::~BusyWork()
{
    if (!m_stoppable)
        QGuiApplication::restoreOverrideCursor();
    m_dialog->hide();
    m_dialog.reset();
    // Pops the innermost label, which belongs to this work only when works end in the reverse
    // order of their creation.
    running().pop_back();
}

void BusyWork::setLabel(const QString &text)
{
    // Replaces the innermost label, which is this work's while nothing nested under it is running.
    running().back() = text;
    m_dialog->label->setText(text);
}

void BusyWork::setValue(int value)
{
    m_dialog->bar->setValue(value);
    // Stoppable work lets every event through, so a click on Stop or Escape arrives here; other
    // work only repaints.
    QCoreApplication::processEvents(m_stoppable ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool BusyWork::stopRequested() const
{
    return m_dialog->stopped;
}

bool BusyWork::active()
{
    return !running().empty();
}

QString BusyWork::activeLabel()
{
    // Empty string when no work is running.
    return running().empty() ? QString() : running().back();
}
