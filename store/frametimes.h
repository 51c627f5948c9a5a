#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The frame times a project keeps for a folder of photos (the frametimes
// table): per frame the photo's file name and its capture time.
namespace frametimes {

// The stored rows by frame: entry n holds frame n's file name and time
// (milliseconds since 1970 UTC, or null); a frame without a row gets an
// empty name and a null time.
// A project without the table has none. Returns true when the table cannot
// be read, or numbers frames far past its rows, with the reason in *error.
bool read(const QSqlDatabase &db, QStringList *files, QList<QVariant> *times, QString *error = nullptr);

// One file that is no longer where the project saw it.
struct FileChange
{
    enum Kind { Added, Removed, Renamed };
    Kind kind = Added;
    QString file;    // the stored name (the new name for Added)
    QString newName; // Renamed: the name it has now
    int oldFrame = -1;
    int newFrame = -1;
};

// Stored frames oldFirst..oldLast, kept under their names, that are now
// frame + delta (a renamed file says its new frame itself).
struct FrameShift
{
    int oldFirst = 0;
    int oldLast = 0;
    int delta = 0;
};

struct FolderChanges
{
    QList<FileChange> files;
    QList<FrameShift> shifts;
    bool unchanged() const { return files.isEmpty(); }
    // One line per change, e.g. "IMG_7.jpg removed (was frame 6)" and
    // "frames 7-99 are now 6-98".
    QStringList describe() const;
};

// Compares the names the project stored with the folder's names now, both in
// frame order. A removed and an added file are a rename when their capture
// times are equal (times may be empty lists when unknown) or, failing that,
// when the added file has the removed one's frame number.
FolderChanges compare(const QStringList &stored, const QList<QVariant> &storedTimes, const QStringList &now,
                      const QList<QVariant> &nowTimes);

// The first frame whose capture time is earlier than a frame before it (name
// order and capture-time order differ there), or -1. Frames without a time
// are passed over.
int firstOutOfTimeOrder(const QList<QVariant> &times);

} // namespace frametimes
