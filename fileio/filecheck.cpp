/*
 * Refuses paths before anything opens them. checkOutputPath and checkInputFile stat the path with
 * links followed. They turn a missing, unreadable or non-regular path into one translated line and
 * return true when the path is refused. checkOutputPath also compares device and inode with every
 * input and, unless allowed, reads the first bytes through isSqliteDatabase. The error pointer may
 * be null; the reason is then dropped.
 */
#include "fileio/filecheck.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace fileio {
namespace {

// Names the kind of a non-regular file for the refusal messages; anything the tests do not match
// is "a special file".
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("fileio", "a directory");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("fileio", "a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("fileio", "a device");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("fileio", "a socket");
    return QCoreApplication::translate("fileio", "a special file");
}

// stat() of the file a path names, links followed; errno on failure.
int statOf(const QString &path, struct stat &info)
{
    // An empty path is reported as missing rather than handed to stat().
    if (path.isEmpty())
        return ENOENT;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString systemErrorText(int errnum)
{
    return QString::fromLocal8Bit(std::strerror(errnum));
}

bool checkOutputPath(const QString &path, const QStringList &inputs, QString *error, bool projectMayGo)
{
    struct stat out;
    const int rc = statOf(path, out);
    // Only a missing target, including an empty path, passes without the further checks; any other
    // stat error refuses.
    if (rc == ENOENT)
        return false; // a new file (or a dangling link): nothing to protect
    if (rc != 0) {
        setError(error,
                 QCoreApplication::translate("fileio", "cannot write %1: %2").arg(path, systemErrorText(rc)));
        return true;
    }
    if (!S_ISREG(out.st_mode)) {
        setError(error, QCoreApplication::translate("fileio", "cannot write %1: not a regular file (%2)")
                            .arg(path, kindOf(out.st_mode)));
        return true;
    }
    for (const QString &input : inputs) {
        struct stat in;
        // An input that cannot be stat'ed is skipped. Two spellings of one file, or a hard link to
        // it, share device and inode and are caught here.
        if (statOf(input, in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            setError(error, QCoreApplication::translate("fileio", "cannot write %1: it is the input file %2")
                                .arg(path, input));
            return true;
        }
    }
    // A project (or any SQLite database) is never replaced by an output.
    if (!projectMayGo && isSqliteDatabase(path)) {
        setError(error, QCoreApplication::translate(
                            "fileio", "cannot write %1: it is a project or another SQLite database")
                            .arg(path));
        return true;
    }
    return false;
}

bool isSqliteDatabase(const QString &path)
{
    QFile file(path);
    // A regular file is read at once; a FIFO never gets here.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // sizeof counts the terminating zero, so all 16 bytes read are compared: the 15 letters and
    // the zero byte. A file shorter than 16 bytes never matches.
    static const char magic[] = "SQLite format 3";
    return file.read(16) == QByteArray(magic, sizeof magic);
}

bool checkInputFile(const QString &path, QString *error)
{
    struct stat info;
    const int rc = statOf(path, info);
    if (rc != 0) {
        setError(error,
                 QCoreApplication::translate("fileio", "cannot read %1: %2").arg(path, systemErrorText(rc)));
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error, QCoreApplication::translate("fileio", "cannot read %1: not a regular file (%2)")
                            .arg(path, kindOf(info.st_mode)));
        return true;
    }
    return false;
}

} // namespace fileio
