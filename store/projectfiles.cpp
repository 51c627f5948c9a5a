#include "store/projectfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace projectfiles {

namespace {

QByteArray nativeName(const QString &path)
{
    return QFile::encodeName(path);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

quint32 be32(const unsigned char *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool readAt(int fd, qint64 offset, void *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char *>(buffer) + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Closes a descriptor when it goes.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

QString kindOf(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFLNK:
        return QStringLiteral("a symbolic link");
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("a device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("not a regular file");
    }
}

bool refuse(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return true;
}

// SQLite's page size from the file header (1 stands for 65536).
quint32 headerPageSize(const unsigned char *header)
{
    const quint32 size = (quint32(header[16]) << 8) | quint32(header[17]);
    return size == 1 ? 65536 : size;
}

bool validPageSize(quint32 size)
{
    return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// True when a program holds SQLite's RESERVED lock on the file: it is
// writing, and its journal is live, not left behind.
bool writerHoldsFile(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000001; // SQLite's RESERVED byte
    lock.l_len = 1;
    if (::fcntl(fd, F_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Whether the rollback journal at `journal` (a regular file of `size`
// bytes) could be this project's: its first page is the project's first
// page as it was before one change.
bool journalFits(int journalFd, qint64 size, int dbFd, qint64 dbSize, const unsigned char *dbHeader,
                 QString *why)
{
    unsigned char header[28];
    if (size < qint64(sizeof header) || !readAt(journalFd, 0, header, sizeof header) ||
        std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
        *why = QStringLiteral("is not an SQLite rollback journal");
        return false;
    }
    quint32 records = be32(header + 8);
    const quint32 pagesBefore = be32(header + 16);
    const quint32 sector = be32(header + 20);
    const quint32 pageSize = be32(header + 24);
    if (!validPageSize(sector) || !validPageSize(pageSize)) {
        *why = QStringLiteral("is not an SQLite rollback journal");
        return false;
    }
    if (pageSize != headerPageSize(dbHeader)) {
        *why = QStringLiteral("is a journal of pages of %1 bytes, the project's are %2 bytes")
                   .arg(pageSize)
                   .arg(headerPageSize(dbHeader));
        return false;
    }
    const qint64 recordSize = qint64(pageSize) + 8;
    const qint64 room = (size - qint64(sector)) / recordSize;
    if (records == 0xffffffffU)
        records = quint32(qMax<qint64>(room, 0));
    if (records == 0) {
        // Played back, it only sets the file's length.
        if (dbSize == qint64(pagesBefore) * pageSize)
            return true;
        *why = QStringLiteral("is a journal of a file of %1 pages, the project has %2")
                   .arg(pagesBefore)
                   .arg(dbSize / pageSize);
        return false;
    }
    QByteArray first;
    for (quint32 i = 0; i < records && i < room; ++i) {
        const qint64 at = qint64(sector) + qint64(i) * recordSize;
        unsigned char number[4];
        if (!readAt(journalFd, at, number, 4))
            break;
        if (be32(number) != 1)
            continue;
        first.resize(100);
        if (!readAt(journalFd, at + 4, first.data(), 100))
            first.clear();
        break;
    }
    if (first.isEmpty()) {
        // Every change of a project rewrites its first page.
        *why = QStringLiteral("holds no first page of the project");
        return false;
    }
    const auto *before = reinterpret_cast<const unsigned char *>(first.constData());
    // The same kind of file: header text, page size, reserved bytes,
    // schema format and text encoding.
    const bool sameKind =
        std::memcmp(before, dbHeader, 18) == 0 && std::memcmp(before + 20, dbHeader + 20, 4) == 0 &&
        std::memcmp(before + 44, dbHeader + 44, 4) == 0 && std::memcmp(before + 56, dbHeader + 56, 4) == 0;
    // A change counts once: the project is the journal's first page, or one
    // change on.
    const quint32 counter = be32(dbHeader + 24) - be32(before + 24);
    if (!sameKind || counter > 1) {
        *why = QStringLiteral("is the journal of another file (its first page is not the project's)");
        return false;
    }
    Q_UNUSED(dbFd);
    return true;
}

ProjectLock::Holder readHolder(int fd)
{
    ProjectLock::Holder holder;
    char text[1024];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    const QList<QByteArray> lines = QByteArray(text, int(qMax<ssize_t>(n, 0))).split('\n');
    bool ok = false;
    holder.pid = lines.at(0).trimmed().toLongLong(&ok);
    if (!ok || holder.pid <= 0)
        return {};
    if (lines.size() > 1)
        holder.program = QString::fromUtf8(lines.at(1));
    if (lines.size() > 2)
        holder.host = QString::fromUtf8(lines.at(2));
    return holder;
}

bool isRunning(const ProjectLock::Holder &holder)
{
    if (holder.pid <= 0 || holder.pid == qint64(::getpid()) || holder.host != QSysInfo::machineHostName())
        return false;
    if (::kill(pid_t(holder.pid), 0) != 0 && errno != EPERM)
        return false;
    // A process id taken again by another program is not the holder.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(holder.pid));
    return holder.program.isEmpty() || exe.isEmpty() || QFileInfo(exe).fileName() == holder.program;
}

} // namespace

QString sqliteName(const QString &projectPath)
{
    const QFileInfo info(projectPath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

bool checkSideFiles(const QString &projectPath, bool readOnly, QString *error)
{
    const QString name = sqliteName(projectPath);
    struct SideFile
    {
        const char *suffix;
        struct stat info;
        bool present = false;
    };
    SideFile journal{"-journal", {}};
    SideFile wal{"-wal", {}};
    SideFile shm{"-shm", {}};
    for (SideFile *side : {&journal, &wal, &shm}) {
        const QString path = name + QLatin1String(side->suffix);
        if (::lstat(nativeName(path).constData(), &side->info) != 0)
            continue;
        side->present = true;
        if (!S_ISREG(side->info.st_mode))
            return refuse(error, QStringLiteral("%1 is %2, not a side file SQLite can use; move it away")
                                     .arg(shown(path), kindOf(side->info.st_mode)));
    }
    const bool liveWal = wal.present && wal.info.st_size > 0;
    const bool liveJournal = journal.present && journal.info.st_size > 0;
    if (!liveWal && !liveJournal)
        return false;

    // What the project file says of itself. Opened only when a side file
    // may hold pages, before SQLite has the file open in this process.
    const Descriptor db(::open(nativeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (db.fd < 0)
        return false;
    struct stat dbInfo;
    unsigned char header[100];
    if (::fstat(db.fd, &dbInfo) != 0 || !S_ISREG(dbInfo.st_mode) ||
        !readAt(db.fd, 0, header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return false; // not a database: SQLite refuses it before any side file
    const quint32 pageSize = headerPageSize(header);

    if (liveWal) {
        const QString path = name + QLatin1String(wal.suffix);
        // Bytes 18 and 19 are 2 in a file kept with a write-ahead log.
        if (header[18] != 2 || header[19] != 2)
            return refuse(error, QStringLiteral("%1 is a write-ahead log, but the project keeps a rollback "
                                                "journal: the log is another file's; move it away")
                                     .arg(shown(path)));
        const Descriptor log(
            ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        unsigned char walHeader[32];
        if (log.fd >= 0 && wal.info.st_size >= qint64(sizeof walHeader) &&
            readAt(log.fd, 0, walHeader, sizeof walHeader)) {
            const quint32 magic = be32(walHeader);
            if ((magic == 0x377f0682 || magic == 0x377f0683) && be32(walHeader + 8) != pageSize)
                return refuse(error, QStringLiteral("%1 is a write-ahead log of pages of %2 bytes, the "
                                                    "project's are %3 bytes: the log is another file's; "
                                                    "move it away")
                                         .arg(shown(path))
                                         .arg(be32(walHeader + 8))
                                         .arg(pageSize));
        }
    }

    if (liveJournal) {
        const QString path = name + QLatin1String(journal.suffix);
        const Descriptor log(
            ::open(nativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        unsigned char firstByte = 0;
        // A journal starting with a zero is finished; one that a writer
        // holds is in use, not left behind.
        if (log.fd < 0 || !readAt(log.fd, 0, &firstByte, 1) || firstByte == 0 || writerHoldsFile(db.fd))
            return false;
        QString why;
        if (!journalFits(log.fd, journal.info.st_size, db.fd, dbInfo.st_size, header, &why))
            return refuse(error, QStringLiteral("%1 %2; SQLite would play it into the project: move it away")
                                     .arg(shown(path), why));
        if (readOnly)
            return refuse(error, QStringLiteral("the project holds a change that was not finished (%1); a "
                                                "command that edits the project, or the window, takes it "
                                                "back first")
                                     .arg(shown(path)));
    }
    return false;
}

ProjectLock::ProjectLock(const QString &projectPath)
{
    const QString name = sqliteName(projectPath);
    m_lockPath = name + QStringLiteral(".lock");
    struct stat project;
    if (::stat(nativeName(name).constData(), &project) == 0 && S_ISREG(project.st_mode) &&
        project.st_nlink > 1) {
        m_result = Result::HardLinks;
        m_reason = QString::number(qulonglong(project.st_nlink));
        return;
    }
    const QByteArray lock = nativeName(m_lockPath);
    // A holder that is done removes the file; one that opened it before
    // then tries again on the new one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd =
            ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            if (errno == ELOOP || errno == EISDIR) {
                m_result = Result::NotRegular;
                m_reason = errno == ELOOP ? QStringLiteral("a symbolic link") : QStringLiteral("a folder");
            } else {
                m_result = Result::CannotMake;
                m_reason = QString::fromLocal8Bit(std::strerror(errno));
            }
            return;
        }
        Descriptor file(fd);
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            m_result = Result::NotRegular;
            m_reason = kindOf(opened.st_mode);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                m_result = Result::CannotMake;
                m_reason = QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            m_result = Result::Held;
            m_holder = readHolder(fd);
            return;
        }
        struct stat now;
        if (::stat(lock.constData(), &now) != 0 || now.st_ino != opened.st_ino || now.st_dev != opened.st_dev)
            continue;
        // A file without the system's lock is left behind, unless it names
        // a program that runs here now under that name (a lock file written
        // as QLockFile writes one, by a program that keeps no system lock).
        if (const Holder named = readHolder(fd); isRunning(named)) {
            m_result = Result::Held;
            m_holder = named;
            return;
        }
        // Who holds it, in the lines QLockFile writes.
        const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' +
                                  QCoreApplication::applicationName().toUtf8() + '\n' +
                                  QSysInfo::machineHostName().toUtf8() + '\n';
        if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) < 0) {
            // The lock holds without the note.
        }
        m_fd = file.fd;
        file.fd = -1;
        m_result = Result::Taken;
        return;
    }
    m_result = Result::CannotMake;
    m_reason = QStringLiteral("it keeps changing");
}

ProjectLock::~ProjectLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, and only when it is still this file.
    struct stat held;
    struct stat now;
    const QByteArray lock = nativeName(m_lockPath);
    if (::fstat(m_fd, &held) == 0 && ::stat(lock.constData(), &now) == 0 && held.st_ino == now.st_ino &&
        held.st_dev == now.st_dev)
        ::unlink(lock.constData());
    ::close(m_fd);
}

} // namespace projectfiles
