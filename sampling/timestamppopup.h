#pragma once

#include <QDateTime>
#include <QFrame>
#include <QTime>

#include <memory>

namespace Ui {
class TimestampPopup;
}

// Pop-up frame of the Samples tab where the user states the date-time of the
// first frame and the time between two frames. Samples are dated from what
// the editors hold now, not from the stored settings.
class TimestampPopup : public QFrame
{
    Q_OBJECT

public:
    explicit TimestampPopup(QWidget *parent = nullptr);
    ~TimestampPopup() override;

    QDateTime firstFrame() const;
    QTime frameStep() const;
    void setFirstFrame(const QDateTime &firstFrame);
    void setFrameStep(const QTime &step);

    // The date of a frame from the editors' values, in seconds since the epoch.
    qint64 frameDate(int frame) const;

    // Fills the editors from "begints" and "stepts"; a missing or malformed
    // setting leaves its editor as it is.
    void loadSettings();
    // Stores the editors' values as "begints" and "stepts".
    void storeSettings() const;
    // True when the editors hold other values than "begints" and "stepts".
    bool differsFromSettings() const;

Q_SIGNALS:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::unique_ptr<Ui::TimestampPopup> ui;
};
