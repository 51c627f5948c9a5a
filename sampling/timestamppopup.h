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
// the editors hold now, not from the stored settings. It says which rule
// dates the frames: on a folder of photos that all carry a capture time,
// each frame's own time; the editor of the first frame then sets the true
// time of the first photo, which moves every capture time by the same
// amount (a camera clock set wrong).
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
    // The rule in force. photos: the photos of a folder (0 for a video);
    // withoutTime: how many of them carry no capture time.
    void showStepRule(int photos, int withoutTime);
    // Capture times date the frames; first is the first photo's (to the
    // millisecond).
    void showCaptureRule(const QDateTime &first);
    bool showsCaptureRule() const { return m_captureFirst.isValid(); }
    // With capture times: how far the user moved the first photo's time, in
    // milliseconds; 0 when the editor was left as it was.
    qint64 clockShift() const;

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
    QDateTime m_captureFirst;
    QDateTime m_captureShown; // what the editor showed for it
};
