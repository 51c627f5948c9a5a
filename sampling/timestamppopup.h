#pragma once

#include <QDateTime>
#include <QFrame>
#include <QTime>

#include <memory>

namespace Ui {
class TimestampPopup;
}

// Pop-up frame of the Samples tab that shows and edits the stored rule that
// dates the frames: the date-time of the first frame and the time between
// two frames ("begints", "stepts"). Samples are dated by the stored rule
// (the session's), never by the editors. On a folder of photos that all
// carry a capture time each frame has its own time; the editor of the first
// frame then sets the true time of the first photo, which moves every
// capture time by the same amount (a camera clock set wrong).
//
// Ok accepts what the editors hold; Escape or a click outside closes the
// pop-up and drops what was typed; closed without a change it asks nothing.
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

    // Fills the editors from "begints" and "stepts". A project without them
    // (or with a malformed one) shows a proposal, the day's midnight and one
    // minute, and says that the time stamps are not set.
    void loadSettings();
    // True when the project holds both time stamps.
    bool settingsStored() const { return m_stored; }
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
    // How the pop-up was closed: its values are to be taken (Ok, or edited
    // and closed with its button), or dropped (Escape, a click outside, or
    // nothing changed).
    bool takeValues() const { return !m_dropped && (m_accepted || m_edited); }
    // Clicks on this button (the one that opens the pop-up) are not clicks
    // outside.
    void setOpener(QWidget *button) { m_opener = button; }

Q_SIGNALS:
    void visibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drop();
    // Resizes the pop-up to what its texts and editors need.
    void fitToContents();

    std::unique_ptr<Ui::TimestampPopup> ui;
    QDateTime m_captureFirst;
    QDateTime m_captureShown; // what the editor showed for it
    QWidget *m_opener = nullptr;
    bool m_stored = false;
    bool m_loading = false;
    bool m_edited = false;
    bool m_accepted = false;
    bool m_dropped = false;
};
