/*
 * Writes a file all or nothing. SafeFile is a write-only, unbuffered, seekable QIODevice over a
 * QSaveFile. begin() checks the target and opens the temporary; writeData() and seek() go straight
 * to its descriptor and record the first failure. commit() syncs and renames, while cancel() or
 * the destructor drops the temporary. TempPath does the same sync and rename for a temporary that
 * a writer fills by name. Both report failures as "cannot write PATH: reason".
 */
#include "fileio/safefile.h"

#include "fileio/filecheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fileio {
namespace {

QString cannotWrite(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("fileio", "cannot write %1: %2").arg(path, reason);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// fsync() of a file descriptor; errno on failure, 0 on success.
int syncDescriptor(int fd)
{
    if (fd < 0)
        return EBADF;
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace

SafeFile::SafeFile(const QString &path, QObject *parent) : QIODevice(parent), m_path(path), m_file(path) {}

SafeFile::~SafeFile()
{
    if (!m_done)
        cancel();
}

bool SafeFile::begin(QString *error)
{
    // QSaveFile would write straight into a FIFO or a device.
    QString refused;
    // There are no inputs to compare and projects may not go, so an existing SQLite database is
    // refused. The message already reads "cannot write PATH: ..." and is kept as it stands rather
    // than wrapped by fail().
    if (checkOutputPath(m_path, {}, &refused)) {
        m_failed = true;
        m_failure = refused;
        setErrorString(m_failure);
        setError(error, m_failure);
        return true;
    }
    if (!m_file.open(QIODevice::WriteOnly))
        return failWith(m_file.errorString(), error);
    // Unbuffered, so each write reaches writeData() at once and a failure is seen on the call that
    // caused it.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return false;
}

bool SafeFile::failWith(const QString &reason, QString *error)
{
    fail(reason);
    setError(error, m_failure);
    return true;
}

bool SafeFile::fail(const QString &reason)
{
    if (!m_failed) {
        m_failed = true;
        m_failure = cannotWrite(m_path, reason);
        setErrorString(m_failure);
    }
    return true;
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    // After the first failure every write fails too, so the failure commit() reports is the first
    // one.
    if (m_failed || m_done)
        return -1;
    // Straight to the temporary's descriptor, so that a failure is seen at
    // once and with the system's own reason (QFileDevice's buffer would turn
    // a short write into "Unknown error").
    const int fd = m_file.handle();
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes has no errno of its own and is reported as EIO.
        if (n <= 0) {
            fail(systemErrorText(n < 0 ? errno : EIO));
            return -1;
        }
        written += n;
    }
    return written;
}

qint64 SafeFile::readData(char *, qint64)
{
    return -1;
}

bool SafeFile::seek(qint64 pos)
{
    if (m_failed || m_done)
        return false;
    if (::lseek(m_file.handle(), off_t(pos), SEEK_SET) < 0) {
        fail(systemErrorText(errno));
        return false;
    }
    return QIODevice::seek(pos);
}

qint64 SafeFile::size() const
{
    struct stat info;
    // The size is that of the temporary on disk, and 0 once committed or cancelled.
    if (m_done || ::fstat(m_file.handle(), &info) != 0)
        return 0;
    return qint64(info.st_size);
}

bool SafeFile::commit(QString *error)
{
    if (m_done) {
        setError(error, m_failed
                            ? m_failure
                            : cannotWrite(m_path, QCoreApplication::translate("fileio", "already closed")));
        return true;
    }
    if (!m_failed && !m_file.isOpen())
        fail(QCoreApplication::translate("fileio", "not open"));
    // Some file systems report a full disk only when the data reaches it:
    // sync before the temporary may replace the target.
    if (!m_failed) {
        if (const int rc = syncDescriptor(m_file.handle()))
            fail(systemErrorText(rc));
    }
    if (m_failed) {
        cancel();
        setError(error, m_failure);
        return true;
    }
    // m_done is set before QSaveFile::commit(), so neither a second commit() nor the destructor
    // cancels the file afterwards.
    QIODevice::close();
    m_done = true;
    if (!m_file.commit()) {
        fail(m_file.errorString());
        setError(error, m_failure);
        return true;
    }
    return false;
}

void SafeFile::cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // with writing cancelled: removes the temporary
    }
    if (isOpen())
        QIODevice::close();
    m_done = true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeFile file(path);
    if (file.begin(error))
        return true;
    // The result of write() is not needed: a failed write is recorded and commit() reports it.
    file.write(bytes);
    return file.commit(error);
}

TempPath::TempPath(const QString &target) : m_target(target) {}

TempPath::~TempPath()
{
    remove();
}

bool TempPath::create(QString *error)
{
    remove();
    // The temporary sits beside the target under its name plus six random characters, so the
    // rename stays within one folder.
    QTemporaryFile file(m_target + QStringLiteral(".XXXXXX"));
    // The file is kept after the QTemporaryFile closes; only remove() disposes of it.
    file.setAutoRemove(false);
    if (!file.open()) {
        setError(error, cannotWrite(m_target, file.errorString()));
        return true;
    }
    m_temp = file.fileName();
    return false;
}

bool TempPath::commit(QString *error)
{
    if (m_temp.isEmpty()) {
        setError(error, cannotWrite(m_target, QCoreApplication::translate("fileio", "no temporary file")));
        return true;
    }
    const QByteArray temp = QFile::encodeName(m_temp);
    int rc = 0;
    // The file is reopened only to fsync() it, so its data is on disk before the rename makes it
    // the target.
    const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        rc = errno;
    } else {
        rc = syncDescriptor(fd);
        ::close(fd);
    }
    if (rc == 0 && std::rename(temp.constData(), QFile::encodeName(m_target).constData()) != 0)
        rc = errno;
    if (rc != 0) {
        setError(error, cannotWrite(m_target, systemErrorText(rc)));
        remove();
        return true;
    }
    // Cleared so that remove() and the destructor have nothing left to delete.
    m_temp.clear();
    return false;
}

void TempPath::remove()
{
    if (!m_temp.isEmpty())
        QFile::remove(m_temp);
    m_temp.clear();
}

} // namespace fileio
