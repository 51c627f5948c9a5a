#pragma once

#include <QString>
#include <QStringList>

// Checks made before a file is read or written, so that a wrong path is
// refused at once with one line instead of blocking, or of destroying what it
// points at. Both follow symbolic links.
namespace fileio {

// An output may be missing or a regular file, and must not be the same file
// (device and inode) as any of the inputs, however the two paths are spelled,
// nor a project (an SQLite database) unless `projectMayGo` (a writer of
// projects replacing one of its own). Returns true when the path is refused,
// with the reason in *error.
bool checkOutputPath(const QString &path, const QStringList &inputs, QString *error,
                     bool projectMayGo = false);

// True when the regular file at path starts as an SQLite database does
// ("SQLite format 3" and a zero byte): a project file.
bool isSqliteDatabase(const QString &path);

// An input must be an existing regular file: a directory, a FIFO, a device or
// a socket is refused before anything opens it (opening a FIFO would wait for
// a writer). Returns true when the path is refused, with the reason in *error.
bool checkInputFile(const QString &path, QString *error);

// The system's text for an errno value, such as "No space left on device".
QString systemErrorText(int errnum);

} // namespace fileio
