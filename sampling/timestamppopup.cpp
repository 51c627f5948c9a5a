#include "sampling/timestamppopup.h"

#include "session/timestamps.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui_timestamppopup.h"

#include <QPushButton>

TimestampPopup::TimestampPopup(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::TimestampPopup>())
{
    ui->setupUi(this);
    connect(ui->submit, &QPushButton::released, this, &QWidget::hide);
}

TimestampPopup::~TimestampPopup() = default;

QDateTime TimestampPopup::firstFrame() const
{
    return ui->firstFrame->dateTime();
}

QTime TimestampPopup::frameStep() const
{
    return ui->franeStep->time();
}

void TimestampPopup::setFirstFrame(const QDateTime &firstFrame)
{
    if (firstFrame.isValid())
        ui->firstFrame->setDateTime(firstFrame);
}

void TimestampPopup::setFrameStep(const QTime &step)
{
    if (step.isValid())
        ui->franeStep->setTime(step);
}

qint64 TimestampPopup::frameDate(int frame) const
{
    return timestamps::frameDate(firstFrame(), frame, frameStep());
}

void TimestampPopup::loadSettings()
{
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    setFirstFrame(timestamps::parseFirstFrame(db->getSetting(QStringLiteral("begints"))));
    setFrameStep(timestamps::parseStep(db->getSetting(QStringLiteral("stepts"))));
}

void TimestampPopup::showStepRule(int photos, int withoutTime)
{
    m_captureFirst = QDateTime();
    m_captureShown = QDateTime();
    ui->label->setText(tr("First frame timestamp"));
    ui->label_2->show();
    ui->franeStep->show();
    if (photos <= 0)
        ui->ruleLabel->setText(tr("A frame's date is the first frame's date plus its number times the time "
                                  "between frames."));
    else
        ui->ruleLabel->setText(tr("A frame's date is the first frame's date plus its number times the time "
                                  "between frames: %n of the photos carry no capture time.",
                                  nullptr, withoutTime));
}

void TimestampPopup::showCaptureRule(const QDateTime &first)
{
    m_captureFirst = first;
    ui->ruleLabel->setText(tr("Each frame is dated by the capture time of its photo. If the camera's clock "
                              "was wrong, set the true time of the first photo: every capture time moves "
                              "by the same amount."));
    ui->label->setText(tr("True time of the first photo"));
    ui->label_2->hide();
    ui->franeStep->hide();
    // The editor shows whole seconds.
    ui->firstFrame->setDateTime(
        QDateTime::fromSecsSinceEpoch(timestamps::roundToSecond(first.toMSecsSinceEpoch())));
    m_captureShown = ui->firstFrame->dateTime();
}

qint64 TimestampPopup::clockShift() const
{
    if (!showsCaptureRule() || ui->firstFrame->dateTime() == m_captureShown)
        return 0;
    return m_captureFirst.msecsTo(ui->firstFrame->dateTime());
}

void TimestampPopup::storeSettings() const
{
    ProjectDBHelper::instance()->store()->setSettings(
        tr("set time stamps"),
        {{QStringLiteral("begints"), firstFrame().toString(timestamps::DateTimeFormat)},
         {QStringLiteral("stepts"), frameStep().toString(timestamps::StepFormat)}});
}

bool TimestampPopup::differsFromSettings() const
{
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    return db->getSetting(QStringLiteral("begints")) != firstFrame().toString(timestamps::DateTimeFormat) ||
           db->getSetting(QStringLiteral("stepts")) != frameStep().toString(timestamps::StepFormat);
}

void TimestampPopup::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    Q_EMIT visibilityChanged(true);
}

void TimestampPopup::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT visibilityChanged(false);
}
