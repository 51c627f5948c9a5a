/*
 * Implements the pop-up that edits the first frame's date-time and the time between frames, read
 * from and written to the project settings "begints" and "stepts". loadSettings fills the editors
 * under m_loading, so those changes are not counted as user edits. showStepRule or showCaptureRule
 * then sets the texts and decides whether the step editor is shown. While the pop-up is visible,
 * an application-wide event filter closes it on a click outside or on Escape. takeValues combines
 * m_accepted and m_dropped, which each showing resets, with m_edited, which only loadSettings
 * clears.
 */
#include "sampling/timestamppopup.h"

#include "session/timestamps.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/datetimetyping.h"
#include "ui_timestamppopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>

TimestampPopup::TimestampPopup(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::TimestampPopup>())
{
    ui->setupUi(this);
    // What is typed over a selected field is taken as typed.
    DateTimeTyping::install(ui->firstFrame);
    DateTimeTyping::install(ui->frameStep);
    // m_accepted is set before hide(), so receivers of visibilityChanged(false) emitted from
    // hideEvent already see takeValues() as true.
    connect(ui->submit, &QPushButton::released, this, [this] {
        m_accepted = true;
        hide();
    });
    // A change counts as an edit only while m_loading is false. Once set, m_edited stays true
    // until the next loadSettings.
    connect(ui->firstFrame, &QDateTimeEdit::dateTimeChanged, this,
            [this] { m_edited = m_edited || !m_loading; });
    connect(ui->frameStep, &QTimeEdit::timeChanged, this, [this] { m_edited = m_edited || !m_loading; });
}

// The destructor is defined here because Ui::TimestampPopup is complete only in this file, and
// unique_ptr needs the complete type where it deletes.
TimestampPopup::~TimestampPopup() = default;

QDateTime TimestampPopup::firstFrame() const
{
    return ui->firstFrame->dateTime();
}

QTime TimestampPopup::frameStep() const
{
    return ui->frameStep->time();
}

void TimestampPopup::setFirstFrame(const QDateTime &firstFrame)
{
    // An invalid value is ignored, so the editor keeps what it held.
    if (firstFrame.isValid())
        ui->firstFrame->setDateTime(firstFrame);
}

void TimestampPopup::setFrameStep(const QTime &step)
{
    if (step.isValid())
        ui->frameStep->setTime(step);
}

void TimestampPopup::loadSettings()
{
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    // A missing or malformed setting parses to an invalid QDateTime or QTime.
    const QDateTime first = timestamps::parseFirstFrame(db->getSetting(QStringLiteral("begints")));
    const QTime step = timestamps::parseStep(db->getSetting(QStringLiteral("stepts")));
    // Both values must parse. For example, a valid begints with an unparsable stepts gives false,
    // and showStepRule then prefixes the "no time stamps yet" sentence.
    m_stored = first.isValid() && step.isValid();
    m_loading = true;
    ui->firstFrame->setDateTime(first.isValid() ? first : QDateTime(QDate::currentDate(), QTime(0, 0)));
    ui->frameStep->setTime(step.isValid() ? step : QTime(0, 1, 0));
    m_loading = false;
    m_edited = false;
}

void TimestampPopup::showStepRule(int photos, int withoutTime)
{
    // Clearing m_captureFirst makes showsCaptureRule() false, so clockShift() returns 0 under the
    // step rule.
    m_captureFirst = QDateTime();
    m_captureShown = QDateTime();
    ui->label->setText(tr("First frame timestamp"));
    ui->label_2->show();
    ui->frameStep->show();
    // With photos <= 0 the count is left out. Otherwise %n takes withoutTime, so photos 12 and
    // withoutTime 3 ends the text with "3 of the photos carry no capture time".
    QString rule = photos <= 0 ? tr("A frame's date is the first frame's date plus its number times the time "
                                    "between frames.")
                               : tr("A frame's date is the first frame's date plus its number times the time "
                                    "between frames: %n of the photos carry no capture time.",
                                    nullptr, withoutTime);
    if (!m_stored)
        rule =
            tr("This project has no time stamps yet: set the date and time of the first frame and the time "
               "between frames, then press Ok.") +
            QLatin1Char(' ') + rule;
    ui->ruleLabel->setText(rule);
    // The rule text wraps, so the size is recomputed after each change of text.
    fitToContents();
}

void TimestampPopup::showCaptureRule(const QDateTime &first)
{
    m_captureFirst = first;
    ui->ruleLabel->setText(tr("Each frame is dated by the capture time of its photo. If the camera's clock "
                              "was wrong, set the true time of the first photo: every capture time moves "
                              "by the same amount."));
    ui->label->setText(tr("True time of the first photo"));
    ui->label_2->hide();
    ui->frameStep->hide();
    // The step editor is hidden before fitting, so its row no longer takes height.
    fitToContents();
    // The editor shows whole seconds.
    m_loading = true;
    ui->firstFrame->setDateTime(
        QDateTime::fromSecsSinceEpoch(timestamps::roundToSecond(first.toMSecsSinceEpoch())));
    m_loading = false;
    // The rounded value as shown is kept, so clockShift can tell an untouched editor from a moved
    // one. Comparing with m_captureFirst itself would report the dropped milliseconds as a shift.
    m_captureShown = ui->firstFrame->dateTime();
}

qint64 TimestampPopup::clockShift() const
{
    if (!showsCaptureRule() || ui->firstFrame->dateTime() == m_captureShown)
        return 0;
    // The shift is measured from the unrounded capture time. For example, a first photo at
    // 10:00:00.400, shown as 10:00:00 and set to 10:05:00, gives 299600 ms.
    return m_captureFirst.msecsTo(ui->firstFrame->dateTime());
}

void TimestampPopup::storeSettings() const
{
    // Both values are written in one setSettings call, with the same formats that parseFirstFrame
    // and parseStep read.
    ProjectDBHelper::instance()->store()->setSettings(
        tr("set time stamps"),
        {{QStringLiteral("begints"), firstFrame().toString(timestamps::DateTimeFormat)},
         {QStringLiteral("stepts"), frameStep().toString(timestamps::StepFormat)}});
}

bool TimestampPopup::differsFromSettings() const
{
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    // The comparison is on text, so a stored value written in another format counts as different
    // even when it denotes the same time.
    return db->getSetting(QStringLiteral("begints")) != firstFrame().toString(timestamps::DateTimeFormat) ||
           db->getSetting(QStringLiteral("stepts")) != frameStep().toString(timestamps::StepFormat);
}

void TimestampPopup::fitToContents()
{
    // The rule's wrapped lines and every editor whole: as high as the
    // layout needs at the width the pop-up has (or its parent allows).
    QLayout *box = layout();
    // activate() first, so the minimum sizes reflect which editors are currently hidden.
    box->activate();
    // The width is at least the layout's minimum, and is capped by the parent's width unless the
    // minimum is larger. For example, width 300, minimum 200 and parent 250 give 250.
    int w = std::max(width(), box->minimumSize().width());
    if (parentWidget())
        w = std::min(w, std::max(parentWidget()->width(), box->minimumSize().width()));
    // Height-for-width lets the wrapped rule label take as many lines as the chosen width needs.
    const int h = box->hasHeightForWidth() ? box->totalHeightForWidth(w) : box->totalSizeHint().height();
    resize(w, std::max(h, box->totalMinimumSize().height()));
}

void TimestampPopup::showEvent(QShowEvent *event)
{
    fitToContents();
    QFrame::showEvent(event);
    // Both flags are reset for each showing. m_edited is kept until loadSettings clears it.
    m_accepted = false;
    m_dropped = false;
    // The application-wide filter exists only while the pop-up is visible, and hideEvent removes
    // it.
    qApp->installEventFilter(this);
    Q_EMIT visibilityChanged(true);
    ui->firstFrame->setFocus();
}

void TimestampPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    qApp->removeEventFilter(this);
    Q_EMIT visibilityChanged(false);
}

void TimestampPopup::drop()
{
    // m_dropped is set before hide(), so receivers of visibilityChanged(false) see takeValues() as
    // false.
    m_dropped = true;
    hide();
}

void TimestampPopup::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        drop();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool TimestampPopup::eventFilter(QObject *watched, QEvent *event)
{
    // The parent chain is walked from the pressed widget. A press inside the pop-up, in one of its
    // own windows, or on the opener passes through unchanged.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // The calendar of the date editor is a window of its own, but a
        // descendant of the pop-up all the same.
        for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (w == this || w == m_opener)
                return QFrame::eventFilter(watched, event);
        // A press is also filtered for objects that are not widgets, whose parents cannot be
        // walked as widgets, so only a press on a widget outside closes the pop-up. The event is
        // not consumed, so that widget still gets the click.
        if (qobject_cast<QWidget *>(watched))
            drop();
    } else if (event->type() == QEvent::KeyPress && isVisible() &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        for (auto *w = qobject_cast<QWidget *>(watched); w; w = w->parentWidget())
            if (w == this) {
                // A calendar that is open closes first.
                if (QApplication::activePopupWidget())
                    return QFrame::eventFilter(watched, event);
                drop();
                // Returning true stops the Escape key here, so no other handler receives it.
                return true;
            }
    }
    return QFrame::eventFilter(watched, event);
}
