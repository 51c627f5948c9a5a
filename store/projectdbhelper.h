#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class ProjectStore;

// Runs SQLite's integrity check over the whole file: damaged pages, and
// indexes whose entries differ from their tables. Returns true when the file
// is damaged, with SQLite's words in *error.
// *busy tells when another program kept the file from being read.
bool checkIntegrity(const QSqlDatabase &db, QString *error, bool *busy = nullptr);

// Owns the one connection to the open project file. Every other part of the
// program reaches the project through Qt's default connection, which this
// object registers; nothing else opens a connection of its own.
//
// Operations that can fail return true when they failed.
class ProjectDBHelper : public QObject
{
    Q_OBJECT

public:
    // The process-wide helper, created on first use and never destroyed.
    static ProjectDBHelper *instance();

    ~ProjectDBHelper() override;

    // How the connection may use the file. A reading one opens it read-only
    // and never writes any of its files: not the project, not its
    // write-ahead log or the log's index, which it neither copies into the
    // file nor removes, so that it may read while the window writes.
    enum class Access { ReadWrite, ReadOnly };
    // Makes dbPath the project connection. An existing project must carry the
    // "populated" mark and pass validateProject (projectvalidation.h); a new
    // one (newProject) may be any SQLite file, even a missing or empty one.
    // The side files SQLite would use are checked first
    // (projectfiles::checkSideFiles), and the project's tables must be plain
    // tables. Returns true on failure, with the reason in errorString(); a
    // refused file is closed without a write.
    bool open(const QString &dbPath, bool newProject, Access access = Access::ReadWrite);
    // Why the last open() failed, e.g. "the project file is in use by another
    // program (database is locked)" or a cell validateProject refused.
    QString errorString() const { return m_error; }

    // Creates the missing tables (existing ones keep their rows), the index
    // that edits look samples up by and the columns later versions added
    // (a file that cannot be written goes without those two), and marks the
    // file as a project file. Returns true on failure (lastError()).
    bool createTables();

    // The value stored under name, or the empty text (also with no connection).
    QString getSetting(const QString &name) const;
    // Stores value under name, keeping the key's row, outside the undo
    // history (for what is not part of the measurement: the video's path).
    // Returns true on failure (lastError()), also with no connection.
    bool setSetting(const QString &name, const QString &value);

    // The driver's message of the last failed createTables or setSetting.
    QString lastError() const { return m_lastError; }

    // Where every edit of the open project is written, with its undo history.
    ProjectStore *store() const { return m_store; }

    // For the window, where edits come one after another: commits go to a
    // write-ahead log beside the file, one flush each, which close() and
    // opening another project fold back into the file. While the project is
    // open the log is kept even when SQLite believes no other program uses
    // the file. Returns true when the
    // folder does not allow it (the rollback journal stays, as safe).
    bool useWriteAheadLog();
    // Copies the log into the project file, so that the file alone holds
    // every edit (for copying it while it is open). Returns true on failure.
    bool checkpoint();

    // Closes the project connection without compacting the file, so that the
    // file can be moved or replaced (tools that write a project use this).
    void close();

    // True while a project file is open and was accepted by open().
    bool isProjectOpen() const { return m_accepted; }
    QString databasePath() const;

private:
    ProjectDBHelper();
    void closeConnection();
    // Every commit reaches the disk before it returns.
    void makeDurable();
    // Folds a write-ahead log back into the file.
    void foldLog();
    // SQLITE_FCNTL_PERSIST_WAL on the connection's file.
    void keepLog(bool keep);
    // Adds the index and the columns of later versions; silent on failure.
    void upgradeLayout();

    std::unique_ptr<QSqlDatabase> m_db;
    bool m_accepted = false;
    bool m_wal = false;
    bool m_readOnly = false;
    QString m_path;
    QString m_error;                 // why open() failed
    QString m_lastError;             // why createTables() or setSetting() failed
    ProjectStore *m_store = nullptr; // child
};
