#pragma once

#include "session/timestamps.h"
#include "store/projectschema.h"
#include "store/rowchanges.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class ProjectStore;
class QLockFile;
class SamplesModel;
class StoreTableModel;
class TrackingController;

// The open project, and its one owner below the widgets. It opens and closes
// the project file, holds the store that writes every edit with its undo
// history, the rule that dates the frames (as stored in the project, the same
// one helvora-cli reads), and the tracking controller. Every view asks it for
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
    // file is refused before anything reads it. Edit and Window hold the
    // project's lock file beside it ("NAME.lock", stale when its program is
    // gone), so that one program at a time writes a project; Window adds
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

    ProjectStore *store() const;
    QSqlDatabase database() const;
    QString videoPath() const;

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
    QString m_path;
    timestamps::FrameDates m_dates;
    std::unique_ptr<TrackingController> m_tracking;
    std::unique_ptr<QLockFile> m_lock; // held while the project is open for writing
};
