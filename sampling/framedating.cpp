/*
 * Keeps the Samples tab's view of dating frames by photo capture times: how many frames have a
 * stored time, how many lack one, and the first photo's time, which preparePopup shows. Photos the
 * player read are stored and the samples re-dated inside one beginGroup/endGroup of the store.
 * Each such write is followed by reload, so the counts and the session's dates follow the store.
 * Photos read before setProjectOpen(true) wait in m_pending, and the m_replace mark that
 * sourceChosen sets is used up by the next takePhotos. Store calls here return true on failure.
 */
#include "sampling/framedating.h"

#include "sampling/timestamppopup.h"
#include "session/projectsession.h"
#include "store/frametimes.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/prompt.h"

#include <QFileInfo>

namespace {

// Every method reaches the project through this one store.
ProjectStore *store()
{
    return ProjectDBHelper::instance()->store();
}

} // namespace

FrameDating::FrameDating(ProjectSession *session, TimestampPopup *popup, QWidget *window, QObject *parent)
    : QObject(parent), m_session(session), m_popup(popup), m_window(window)
{
}

bool FrameDating::usesCaptureTimes() const
{
    return m_session->frameDates().rule == timestamps::DateRule::CaptureTimes;
}

void FrameDating::setProjectOpen(bool open)
{
    // Opening or closing drops a pending replace; closing also clears the counts and discards
    // waiting photos.
    m_open = open;
    m_replace = false;
    if (!open) {
        m_photos = 0;
        m_withoutTime = 0;
        m_firstCapture = {};
        m_pending = false;
        return;
    }
    // The counts are read first, then the waiting photos are taken; m_pending is cleared before
    // takePhotos so they are taken once.
    reload();
    if (m_pending) {
        m_pending = false;
        takePhotos(m_pendingFiles, m_pendingTimes);
    }
}

void FrameDating::sourceChosen(const QString &path)
{
    // A folder only marks that its photos, arriving later through photosRead, replace the stored
    // ones.
    if (QFileInfo(path).isDir()) {
        m_replace = true;
        return;
    }
    m_replace = false;
    if (m_photos == 0)
        return;
    // A video has no capture times: the frames are dated by the time stamps
    // again, and so are the samples.
    store()->beginGroup(tr("forget the photos' capture times"));
    QString error;
    if (!store()->setFrameTimes(tr("forget the photos' capture times"), {}, {})) {
        // Reloading first makes the session's rule reflect the forgotten times before
        // redateSamples applies it.
        reload();
        timestamps::redateSamples(*store(), -1, m_session->frameDates(), nullptr, nullptr, &error);
    }
    store()->endGroup();
    reload();
}

void FrameDating::reload()
{
    m_photos = 0;
    m_withoutTime = 0;
    m_firstCapture = {};
    m_session->reloadDates();
    const QSqlDatabase db = store()->database();
    QStringList files;
    QList<QVariant> times;
    // A project that cannot be read keeps the time stamps' rule; the
    // failure shows where the project is read for the samples.
    if (frametimes::read(db, &files, &times))
        return;
    m_photos = int(files.size());
    // Null entries are photos without a capture time: times {t0, null, t2} give 3 photos, 1
    // without, and first capture t0.
    m_withoutTime = int(times.count(QVariant()));
    if (!times.isEmpty() && !times.first().isNull())
        m_firstCapture = QDateTime::fromMSecsSinceEpoch(times.first().toLongLong());
}

void FrameDating::preparePopup()
{
    if (usesCaptureTimes())
        m_popup->showCaptureRule(m_firstCapture);
    else
        m_popup->showStepRule(m_photos, m_withoutTime);
}

bool FrameDating::popupClosed()
{
    if (!m_popup->showsCaptureRule())
        return false;
    // When takeValues is false the shift is 0 and nothing is written.
    const qint64 shift = m_popup->takeValues() ? m_popup->clockShift() : 0;
    if (shift == 0 || !usesCaptureTimes())
        return true;
    store()->beginGroup(tr("set the time of the first photo"));
    QString error;
    if (!timestamps::shiftCaptureTimes(*store(), shift, &error)) {
        reload();
        int changed = 0;
        // The shift is shown in seconds: 1500 ms reads as 1.5 s.
        if (!timestamps::redateSamples(*store(), -1, m_session->frameDates(), &changed, nullptr, &error))
            Q_EMIT statusMessage(tr("Capture times moved by %1 s; %n samples re-dated.", nullptr, changed)
                                     .arg(double(shift) / 1000.0));
    }
    store()->endGroup();
    reload();
    // As in takePhotos, an error equal to the store's own error string is not shown a second time.
    if (!error.isEmpty() && error != store()->errorString())
        Prompt::critical(m_window, tr("Database error"), error);
    return true;
}

bool FrameDating::fixTimestamps(const QList<qint64> &ids)
{
    if (!usesCaptureTimes())
        return false;
    timestamps::fixTimestamps(*store(), ids, m_session->frameDates());
    return true;
}

void FrameDating::photosRead(const QStringList &files, const QList<QDateTime> &times)
{
    // Only the latest photos wait: each call before opening replaces the ones before.
    if (!m_open) {
        m_pending = true;
        m_pendingFiles = files;
        m_pendingTimes = times;
        return;
    }
    takePhotos(files, times);
}

void FrameDating::takePhotos(const QStringList &files, const QList<QDateTime> &times)
{
    const bool replace = m_replace;
    m_replace = false;
    timestamps::PhotoCheck check;
    QString error;
    int changed = 0;
    store()->beginGroup(tr("store capture times of %n photos", nullptr, int(files.size())));
    // A failed forget (true) skips storing the new photos.
    bool failed = replace && store()->setFrameTimes(tr("forget the photos' capture times"), {}, {});
    if (!failed)
        failed = timestamps::takeFolderPhotos(*store(), files, times, &check, &error);
    // Samples are re-dated only when photos were stored, after reload has given the session their
    // rule.
    if (!failed && check.stored) {
        reload();
        failed = timestamps::redateSamples(*store(), -1, m_session->frameDates(), &changed, nullptr, &error);
    }
    store()->endGroup();
    reload();
    if (failed) {
        // A write the store refused is shown by the window already.
        if (!error.isEmpty() && error != store()->errorString())
            Prompt::critical(m_window, tr("Database error"), error);
        return;
    }

    if (check.stored) {
        // With 40 photos of which 38 carry a time, without is 2 and the message names 2 of 40.
        const int without = check.photos - check.withTime;
        Q_EMIT statusMessage(
            without == 0
                ? tr("Frames are dated by the capture times of the photos; %n samples re-dated.", nullptr,
                     changed)
                : tr("%1 of %2 photos carry no capture time: frames are dated by the first frame's time "
                     "stamp and the frame step.")
                      .arg(without)
                      .arg(check.photos));
    }
    QStringList findings;
    if (!check.changes.unchanged()) {
        findings << tr("The folder changed since the project recorded its photos. Samples keep their frame "
                       "numbers, so samples on shifted frames now lie on other photos:");
        findings << check.changes.describe();
    }
    // A negative outOfOrder means the name order matched the capture order.
    if (check.outOfOrder >= 0)
        findings << tr("%1 (frame %2) was taken before a photo that comes earlier by name: the order of the "
                       "names is not the order in which the photos were taken.")
                        .arg(check.outOfOrderFile)
                        .arg(check.outOfOrder);
    if (!findings.isEmpty())
        Prompt::warning(m_window, tr("Photos of the project"), findings.join(QLatin1Char('\n')));
}

void FrameDating::projectChanged(const ChangeSet &changes)
{
    if (!m_open)
        return;
    for (const RowChanges &block : changes) {
        // Only frame times and settings bear on dating; one reload covers the whole change set.
        if (block.table == Table::FrameTimes || block.table == Table::Settings) {
            reload();
            return;
        }
    }
}
