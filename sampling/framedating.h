#pragma once

#include "session/timestamps.h"
#include "store/rowchanges.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

class ProjectSession;
class TimestampPopup;
class QWidget;

// The Samples tab's part in dating frames (the rule itself is the session's:
// the capture times of a folder of photos when the project holds one for
// every frame, otherwise the stored first frame's time stamp and frame
// step). Learns a folder's photos when the video player has read them: on the
// first opening it stores their names and capture times (and re-dates the
// samples by them), later it tells what changed in the folder since, and a
// name order that differs from the order the photos were taken in.
class FrameDating : public QObject
{
    Q_OBJECT

public:
    FrameDating(ProjectSession *session, TimestampPopup *popup, QWidget *window, QObject *parent = nullptr);

    // A project was opened (true) or is closing (false); photos read
    // meanwhile wait for it.
    void setProjectOpen(bool open);
    // The user chose another video or folder for the project: the photos
    // read next replace what the project recorded of the one before, and
    // a video file drops it.
    void sourceChosen(const QString &path);

    bool usesCaptureTimes() const;

    // Fills the pop-up as it opens: the rule in force and its values.
    void preparePopup();
    // The pop-up closed: with capture times, a new time of the first photo
    // moves them all and re-dates the samples, as one undo step. Returns
    // false when the pop-up is not about capture times (the caller handles
    // the first-frame time stamp and step).
    bool popupClosed();

    // Fix timestamp of the selected samples under the rule in force; false
    // when the rule is the first frame and step (the caller's).
    bool fixTimestamps(const QList<qint64> &ids);

    void photosRead(const QStringList &files, const QList<QDateTime> &times);
    void projectChanged(const ChangeSet &changes);

Q_SIGNALS:
    void statusMessage(const QString &text);

private:
    void reload();
    void takePhotos(const QStringList &files, const QList<QDateTime> &times);

    ProjectSession *m_session;
    TimestampPopup *m_popup;
    QWidget *m_window;
    int m_photos = 0;      // stored frames of a folder
    int m_withoutTime = 0; // of them, without a capture time
    QDateTime m_firstCapture;
    bool m_open = false;
    bool m_replace = false;
    bool m_pending = false;
    QStringList m_pendingFiles;
    QList<QDateTime> m_pendingTimes;
};
