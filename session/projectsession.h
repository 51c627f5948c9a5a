#pragma once

#include "session/timestamps.h"
#include "store/projectschema.h"
#include "store/rowchanges.h"
#include "video/framesource.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class FrameServer;
class ProjectStore;
class SamplesModel;
class StoreTableModel;
class TrackingController;
namespace projectfiles {
class ProjectLock;
}

// The open project, and its one owner below the widgets. It opens and closes
// the project file, holds the store that writes every edit with its undo
// history, the rule that dates the frames (as stored in the project, the same
// one helvora-cli reads), the orientation its pictures are measured in, and
// the tracking controller. Every view asks it for
// models of its own, which follow the store row by row, so that no view
// reloads or refilters another's.
//
// Ownership: the session owns the tracking controller; models it makes
// belong to the caller. The connection and the store are those of
// ProjectDBHelper, the one connection of the process.
class ProjectSession : public QObject
{
    Q_OBJECT

public:
    explicit ProjectSession(QObject *parent = nullptr);
    ~ProjectSession() override;

    // How the project is used: read by a command, edited by a command (which
    // adds what it needs of later versions' tables itself), or edited in
    // the window (each commit a flush of a write-ahead log).
    enum class Use { Read, Edit, Window };
    // Opens the project at path, closing the one open before. A damaged
    // file is refused before anything reads it; Read opens it read-only.
    // Edit and Window hold the project's lock (projectfiles::ProjectLock:
    // "NAME.lock" beside the file's resolved path, released when its
    // program ends), so that one program at a time writes a project,
    // whatever name it is given; Window adds
    // the tables and columns of later versions. Returns true on failure, with
    // the reason in errorString(); a refused file is left unwritten.
    bool open(const QString &path, Use use);
    void close();
    bool isOpen() const;
    QString path() const;
    QString errorString() const { return m_error; }
    // Whether the last failed open() refused the file, or accepted it but
    // could not add the tables of later versions.
    bool tablesFailed() const { return m_tablesFailed; }
    // Whether the last failed open() was refused because another program
    // holds the project's lock (errorString() names it).
    bool lockRefused() const { return m_lockRefused; }

    ProjectStore *store() const;
    QSqlDatabase database() const;
    QString videoPath() const;

    // The orientation the project measures its pictures in, as its setting
    // "orientation" records it: "shown", turned as players show them (a
    // video's display matrix, the EXIF orientation of a folder's photos),
    // which new projects record; or "stored", as the file stores them,
    // which projects made before the setting (without it) keep, so that
    // their samples keep their meaning. Any other value refuses the project
    // on opening.
    Orientation orientation() const { return m_orientation; }
    static QString orientationKey() { return QStringLiteral("orientation"); }
    static QString orientationValue(Orientation orientation);
    // Records in the project ProjectDBHelper has open that it measures the
    // pictures turned as players show them, as every new project does.
    // Returns true on failure, with the reason in ProjectDBHelper's
    // lastError().
    static bool recordNewOrientation();
    // Every source of the project's pictures is opened here, in the
    // project's orientation: the project's video (openFrames(error)),
    // another file taken with the same camera (a calibration board), the
    // window's frame server and the tracking runs. Returns null with the
    // reason (one line naming the file) in *error.
    std::unique_ptr<FrameSource> openFrames(QString *error) const;
    std::unique_ptr<FrameSource> openFrames(const QString &path, QString *error) const;
    // Sets the server to hand out the pictures of the videos it opens from
    // now on in the project's orientation.
    void setUpFrames(FrameServer *server) const;

    // The rule that dates the frames and its values, read again whenever an
    // edit, undo or redo changes the settings or the capture times.
    const timestamps::FrameDates &frameDates() const { return m_dates; }
    // The date of a frame under the stored rule. Returns true when the
    // frame has none: the project holds neither capture times for every
    // frame nor both time stamps ("begints", "stepts"), or the frame lies
    // past the last photo.
    bool dateOf(qint64 frame, qint64 *secs) const;
    // True when the project can date its frames (see dateOf).
    bool hasDateRule() const;
    // Reads the dating rule again (after a change outside the store).
    void reloadDates();

    // Models of one view each, following the store.
    std::unique_ptr<SamplesModel> newSamplesModel() const;
    std::unique_ptr<StoreTableModel> newTableModel(Table table) const;

    TrackingController *tracking() const { return m_tracking.get(); }

Q_SIGNALS:
    // The dating rule or its values changed.
    void datesChanged();

private:
    void storeChanged(const ChangeSet &changes);

    QString m_error;
    bool m_tablesFailed = false;
    bool m_lockRefused = false;
    QString m_path;
    Orientation m_orientation = Orientation::Stored;
    timestamps::FrameDates m_dates;
    std::unique_ptr<TrackingController> m_tracking;
    std::unique_ptr<projectfiles::ProjectLock> m_lock; // held while the project is open for writing
};
