#pragma once

#include <QString>

#include <memory>

// The files SQLite keeps beside a project (NAME-journal, NAME-wal,
// NAME-shm) and the project's lock file (NAME.lock), looked at before
// SQLite or a writer touches them.
namespace projectfiles {

// The name SQLite gives the project's side files: the project's path with
// every symbolic link resolved, so that each name of one file reaches the
// same side files. The path as given when it does not exist.
QString sqliteName(const QString &projectPath);

// What SQLite would do with the side files of the project at projectPath,
// checked without changing anything (the project's own file is read, never
// kept open: call it before SQLite opens the project in this process).
// Refused, with the side file named in *error:
// - a side file that is not a regular file (a FIFO, a device, a folder, a
//   symbolic link), which SQLite would wait on or read as a stream;
// - a write-ahead log (NAME-wal, not empty) beside a project that keeps a
//   rollback journal, or one of another page size: SQLite would take in the
//   pages of another file;
// - a rollback journal that SQLite would play back into the project (not
//   empty, not held by a program that writes the project now) but that
//   does not fit it: not a journal, another page size, or a first page that
//   is not this file's before a change.
// `readOnly`: a fitting unfinished change (a journal to play back) is
// refused too, as a reading connection cannot take it back.
// Returns true when refused.
bool checkSideFiles(const QString &projectPath, bool readOnly, QString *error);

// The one writer of a project. The lock is held on the file beside the
// project's resolved path (NAME.lock, as sqliteName gives NAME), with an
// operating-system lock that ends with the process holding it, so that a
// symbolic link reaches the same lock and a lock file left behind is taken
// over. A project with more than one name (hard links) cannot be locked
// against another name and is refused. The lock file carries the holder's
// process id, program and host, for the message to the next one.
class ProjectLock
{
public:
    enum class Result {
        Taken,
        Held,       // another program holds it (holder() says which)
        HardLinks,  // the project file has more than one name
        NotRegular, // NAME.lock is not a regular file (a FIFO, a link)
        CannotMake, // NAME.lock cannot be made (reason())
    };
    struct Holder
    {
        qint64 pid = 0;
        QString program;
        QString host;
    };

    // Tries once, without waiting.
    explicit ProjectLock(const QString &projectPath);
    ~ProjectLock();
    ProjectLock(const ProjectLock &) = delete;
    ProjectLock &operator=(const ProjectLock &) = delete;

    Result result() const { return m_result; }
    bool isLocked() const { return m_result == Result::Taken; }
    // The lock file's path.
    QString lockPath() const { return m_lockPath; }
    // Who holds it, when result() is Held and the file says (pid 0 if not).
    Holder holder() const { return m_holder; }
    // The system's words for CannotMake; the number of names for HardLinks.
    QString reason() const { return m_reason; }

private:
    Result m_result = Result::CannotMake;
    QString m_lockPath;
    Holder m_holder;
    QString m_reason;
    int m_fd = -1;
};

} // namespace projectfiles
