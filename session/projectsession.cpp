/*
 * Opens and closes the project on ProjectDBHelper's single connection, takes the project's lock
 * for the writing uses, reads the orientation setting and the frame-dating rule, and hands out
 * frame sources and models set up for the open project. open() runs its steps in a fixed order:
 * lock, database, orientation check, table upgrade, then write-ahead log. Any failure after the
 * lock is taken releases the lock and closes what was opened. The session follows the store's
 * change signal, so the cached dates track edits, undo and redo to the settings and capture times.
 */
#include "session/projectsession.h"

#include "session/trackingcontroller.h"
#include "store/projectdbhelper.h"
#include "store/projectfiles.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"
#include "video/frameserver.h"

#include <QDir>
#include <QFileInfo>

ProjectSession::ProjectSession(QObject *parent)
    : QObject(parent), m_tracking(std::make_unique<TrackingController>(this))
{
    // The connection is made once here rather than in open(), because the store belongs to the
    // process-wide helper and stays the same across projects.
    connect(store(), &ProjectStore::changed, this, &ProjectSession::storeChanged);
}

ProjectSession::~ProjectSession()
{
    // A run still going ends before the store it writes to goes away.
    m_tracking.reset();
    // The helper's store outlives the session, so the connection is cut by hand before this object
    // goes away.
    disconnect(store(), nullptr, this, nullptr);
}

bool ProjectSession::open(const QString &path, Use use)
{
    // A tracking run is stopped before the old project closes under it.
    m_tracking->stop();
    close();
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // Both flags are cleared on each call, so they describe only the latest open().
    m_tablesFailed = false;
    m_lockRefused = false;
    // Read takes no lock, so reading a project is not refused while another program holds it for
    // writing.
    if (use != Use::Read) {
        // One writer per project, whatever name it is reached by: a second
        // program is told who holds it.
        auto lock = std::make_unique<projectfiles::ProjectLock>(path);
        using Result = projectfiles::ProjectLock::Result;
        const QString lockFile = QDir::toNativeSeparators(lock->lockPath());
        switch (lock->result()) {
        case Result::Taken:
            break;
        case Result::Held: {
            m_lockRefused = true;
            const auto holder = lock->holder();
            // A positive pid means the lock file named its holder; otherwise only the lock file's
            // path can be given.
            m_error =
                holder.pid > 0
                    ? tr("the project is open in another program (%1, process %2 on %3); close it there "
                         "first")
                          .arg(holder.program.isEmpty() ? tr("unknown program") : holder.program)
                          .arg(holder.pid)
                          .arg(holder.host)
                    : tr("the project is in use by another program (it holds %1); close it there first")
                          .arg(lockFile);
            return true;
        }
        case Result::HardLinks:
            m_error = tr("the project file has %1 names (hard links), and a program writing it by another "
                         "name would not see this one's lock; copy it to a file of its own")
                          .arg(lock->reason());
            return true;
        case Result::NotRegular:
            m_error = tr("the project's lock file %1 is %2, not a regular file; move it away")
                          .arg(lockFile, lock->reason());
            return true;
        case Result::CannotMake:
            m_error =
                tr("the project's lock file %1 cannot be made beside it (%2)").arg(lockFile, lock->reason());
            return true;
        }
        // Only Taken reaches this line, because every other result has already returned; the lock
        // is then kept for as long as the project is open.
        m_lock = std::move(lock);
    }
    // db->open returns true on failure; the lock is released so that a refused file leaves nothing
    // held.
    if (db->open(path, false,
                 use == Use::Read ? ProjectDBHelper::Access::ReadOnly : ProjectDBHelper::Access::ReadWrite)) {
        m_error = db->errorString();
        m_lock.reset();
        return true;
    }
    // Absent in projects made before it: they measure the pictures as stored.
    const QString orientation = db->getSetting(orientationKey());
    // A missing setting reads as null and counts as "stored". Any value other than the two known
    // names falls to the refusal below.
    if (orientation.isNull() || orientation == orientationValue(Orientation::Stored)) {
        m_orientation = Orientation::Stored;
    } else if (orientation == orientationValue(Orientation::Shown)) {
        m_orientation = Orientation::Shown;
    } else {
        // In the words of the other checks of the file on opening.
        m_error = QStringLiteral("Table \"settings\", setting \"%1\": \"%2\" is neither \"%3\" nor \"%4\"")
                      .arg(orientationKey(), orientation, orientationValue(Orientation::Shown),
                           orientationValue(Orientation::Stored));
        // The database is closed and the lock released, so a refused project is left neither open
        // nor locked.
        db->close();
        m_lock.reset();
        return true;
    }
    // Only Window adds the tables of later versions. createTables returns true on failure, and
    // m_tablesFailed lets callers tell this case apart from a refused file.
    if (use == Use::Window && db->createTables()) {
        m_error = db->lastError();
        m_tablesFailed = true;
        db->close();
        m_lock.reset();
        return true;
    }
    // The write-ahead log is used only for the window, where every commit is a flush of it.
    if (use == Use::Window)
        db->useWriteAheadLog();
    m_path = path;
    m_error.clear();
    // The dates are read for the new project, and datesChanged is emitted.
    reloadDates();
    return false;
}

void ProjectSession::close()
{
    m_tracking->stop();
    m_path.clear();
    // The orientation goes back to its default, so nothing of the previous project carries over to
    // the next open().
    m_orientation = Orientation::Stored;
    m_dates = {};
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // The database is closed only when one is open, so close() can be called with nothing open, as
    // open() does first.
    if (db->isProjectOpen())
        db->close();
    m_lock.reset();
}

bool ProjectSession::isOpen() const
{
    return ProjectDBHelper::instance()->isProjectOpen();
}

QString ProjectSession::path() const
{
    return isOpen() ? ProjectDBHelper::instance()->databasePath() : QString();
}

ProjectStore *ProjectSession::store() const
{
    return ProjectDBHelper::instance()->store();
}

QSqlDatabase ProjectSession::database() const
{
    return store()->database();
}

QString ProjectSession::videoPath() const
{
    return ProjectDBHelper::instance()->getSetting(QStringLiteral("videoPath"));
}

QString ProjectSession::orientationValue(Orientation orientation)
{
    return orientation == Orientation::Shown ? QStringLiteral("shown") : QStringLiteral("stored");
}

bool ProjectSession::recordNewOrientation()
{
    // setSetting's failure flag is returned as is. The function is static because it writes to
    // whatever project the helper has open.
    return ProjectDBHelper::instance()->setSetting(orientationKey(), orientationValue(Orientation::Shown));
}

std::unique_ptr<FrameSource> ProjectSession::openFrames(QString *error) const
{
    const QString video = videoPath();
    // A missing or empty "videoPath" setting is refused before any file is tried.
    if (video.isEmpty()) {
        if (error)
            *error = tr("the project names no video (no \"videoPath\")");
        return nullptr;
    }
    return openFrames(video, error);
}

std::unique_ptr<FrameSource> ProjectSession::openFrames(const QString &path, QString *error) const
{
    // Every source is given the same orientation, so all of them measure the pictures alike.
    return openFrameSource(path, error, m_orientation);
}

void ProjectSession::setUpFrames(FrameServer *server) const
{
    // The server turns the pictures only for Shown; Stored hands them out as the file stores them.
    server->setApplyRotation(m_orientation == Orientation::Shown);
}

bool ProjectSession::dateOf(qint64 frame, qint64 *secs) const
{
    return m_dates.date(frame, secs);
}

bool ProjectSession::hasDateRule() const
{
    // A project can date its frames either by capture times or by a step between frames
    // (haveStep).
    return m_dates.rule == timestamps::DateRule::CaptureTimes || m_dates.haveStep;
}

void ProjectSession::reloadDates()
{
    timestamps::FrameDates dates;
    // A project that cannot be read dates nothing; the failure shows where
    // the project is read for the samples.
    if (!isOpen() || timestamps::readFrameDates(database(), &dates))
        dates = {};
    m_dates = dates;
    // The signal is emitted even when the dates read are the same as before.
    Q_EMIT datesChanged();
}

void ProjectSession::storeChanged(const ChangeSet &changes)
{
    for (const RowChanges &block : changes) {
        // One matching block is enough, and returning at once avoids reading the dates twice for
        // one change set.
        if (block.table == Table::Settings || block.table == Table::FrameTimes) {
            reloadDates();
            return;
        }
    }
}

std::unique_ptr<SamplesModel> ProjectSession::newSamplesModel() const
{
    // The model has no parent and belongs to the caller. It gets both the connection and the
    // store, so it can follow the store's row changes.
    auto model = std::make_unique<SamplesModel>(nullptr, database());
    model->setStore(store());
    return model;
}

std::unique_ptr<StoreTableModel> ProjectSession::newTableModel(Table table) const
{
    return std::make_unique<StoreTableModel>(nullptr, store(), table);
}
