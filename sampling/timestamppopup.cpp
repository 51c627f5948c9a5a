#include "timestamppopup.h"

#include "projectdbhelper.h"
#include "projectstore.h"
#include "timestamps.h"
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
