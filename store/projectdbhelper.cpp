#include "store/projectdbhelper.h"

#include "store/projectfiles.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/projectvalidation.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// SQLITE_BUSY or SQLITE_LOCKED: another program holds the file.
bool isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// The file as an SQLite URI that opens it for reading only, without writing
// the write-ahead log's index when there is one: every byte of the path that
// is not plain is written as %XX, so that any name reaches the file it names.
QString readOnlyUri(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QByteArray uri("file:");
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '.' || c == '-' || c == '_' || c == '~') {
            uri.append(char(c));
        } else {
            uri.append('%');
            uri.append(hex[c >> 4]);
            uri.append(hex[c & 15]);
        }
    }
    // A log in use has its index beside it (NAME-shm): the index is then
    // only read. Without one no program uses the log, and SQLite may make
    // the index for itself.
    if (QFileInfo::exists(projectfiles::sqliteName(path) + QStringLiteral("-shm")))
        uri.append("?readonly_shm=1");
    return QString::fromLatin1(uri);
}

template <std::size_t N> QString createStatement(const char *table, const std::array<ColumnDecl, N> &columns)
{
    QStringList parts;
    for (const ColumnDecl &c : columns)
        parts.append(QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.type));
    return QStringLiteral("create table %1 (%2)").arg(QLatin1String(table), parts.join(QStringLiteral(", ")));
}

} // namespace

ProjectDBHelper *ProjectDBHelper::instance()
{
    // Deliberately leaked: the connection stays open until the process exits.
    static ProjectDBHelper *helper = new ProjectDBHelper;
    return helper;
}

ProjectDBHelper::ProjectDBHelper() : m_store(new ProjectStore(this)) {}

ProjectDBHelper::~ProjectDBHelper()
{
    if (m_db && m_db->isOpen()) {
        foldLog();
        m_db->close();
    }
}

void ProjectDBHelper::makeDurable()
{
    // Each commit waits for the disk; the rollback journal keeps every
    // committed edit in the file itself and is removed after each commit. A
    // file that another program left with a write-ahead log is turned back.
    QSqlQuery query(*m_db);
    query.exec(QStringLiteral("pragma journal_mode=delete"));
    query.exec(QStringLiteral("pragma synchronous=full"));
}

bool ProjectDBHelper::useWriteAheadLog()
{
    if (!m_db || !m_db->isOpen() || !m_accepted)
        return true;
    QSqlQuery query(*m_db);
    m_wal = query.exec(QStringLiteral("pragma journal_mode=wal")) && query.next() &&
            query.value(0).toString() == QLatin1String("wal");
    // Should anything else in this process open and close the project file,
    // its locks go with it (they belong to the process), and another
    // program could take itself for the file's last user: the log stays.
    if (m_wal)
        keepLog(true);
    return !m_wal;
}

void ProjectDBHelper::keepLog(bool keep)
{
    sqlite3 *handle = m_db ? sqliteHandle(*m_db) : nullptr;
    int value = keep ? 1 : 0;
    if (handle)
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
}

void ProjectDBHelper::foldLog()
{
    if (!m_wal)
        return;
    keepLog(false);
    // Back to the rollback journal: the log is copied into the file and
    // removed, and a closed project is one file again.
    QSqlQuery query(*m_db);
    query.exec(QStringLiteral("pragma journal_mode=delete"));
    m_wal = false;
}

bool ProjectDBHelper::checkpoint()
{
    if (!m_db || !m_db->isOpen())
        return false;
    QSqlQuery query(*m_db);
    if (!query.exec(QStringLiteral("pragma wal_checkpoint(truncate)"))) {
        m_lastError = query.lastError().text();
        return true;
    }
    return false;
}

void ProjectDBHelper::upgradeLayout()
{
    // A click looks up the sample of its plant and frame; without an index
    // that reads the whole table. Older readers ignore indexes, and a file
    // that cannot be written simply goes without.
    QSqlQuery query(*m_db);
    query.exec(QStringLiteral("create index if not exists samples_plant_frame on samples (plantid, frame)"));
    // Files from before tracking get the tracked column, every sample in
    // them clicked. Older readers list the columns they insert, so the
    // default fills it for them.
    if (!m_db->record(QStringLiteral("samples"))
             .contains(QLatin1String(SampleCol::kColumns[SampleCol::Tracked].name))) {
        query.exec(QStringLiteral("alter table samples add column %1 %2")
                       .arg(QLatin1String(SampleCol::kColumns[SampleCol::Tracked].name),
                            QLatin1String(SampleCol::kColumns[SampleCol::Tracked].type)));
    }
}

void ProjectDBHelper::closeConnection()
{
    m_store->clearHistory();
    if (m_db && m_db->isOpen()) {
        if (m_accepted && !m_readOnly) {
            QSqlQuery vacuum(*m_db);
            vacuum.exec(QStringLiteral("vacuum"));
        }
        foldLog();
        m_db->close();
    }
    m_db.reset();
    m_accepted = false;
    m_readOnly = false;
    m_path.clear();
}

bool ProjectDBHelper::open(const QString &dbPath, bool newProject, Access access)
{
    closeConnection();
    m_error.clear();

    // Unregister every connection Qt still knows of, so no handle to the
    // previous file survives the switch.
    QStringList names = QSqlDatabase::connectionNames();
    while (!names.isEmpty()) {
        for (const QString &name : names)
            QSqlDatabase::removeDatabase(name);
        names = QSqlDatabase::connectionNames();
    }

    // A refused file is closed as it is: no vacuum, nothing written.
    const auto refuse = [this](const QString &reason) {
        m_error = reason;
        if (m_db)
            m_db->close();
        m_db.reset();
        m_path.clear();
        m_readOnly = false;
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
        return true;
    };

    // Opening a FIFO or a device would wait for a writer or read a stream;
    // SQLite would create a missing file.
    const QFileInfo info(dbPath);
    if (info.exists() && !info.isFile())
        return refuse(info.isDir() ? tr("a directory, not a project file") : tr("not a regular file"));
    if (!newProject && !info.exists())
        return refuse(tr("no such project file"));
    const bool readOnly = access == Access::ReadOnly && !newProject;
    // What SQLite would take in with the file, or wait on, is refused
    // before it sees it, leaving every file as it is.
    QString sideFault;
    if (info.exists() && projectfiles::checkSideFiles(dbPath, readOnly, &sideFault))
        return refuse(sideFault);

    m_db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")));
    // Another program's lock is reported after a short wait.
    if (readOnly) {
        m_db->setDatabaseName(readOnlyUri(dbPath));
        m_db->setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        m_db->setDatabaseName(dbPath);
        m_db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    }
    if (!m_db->open())
        return refuse(m_db->lastError().databaseText());
    m_path = dbPath;
    m_readOnly = readOnly;
    if (sqlite3 *handle = sqliteHandle(*m_db)) {
        // Closing never copies the log into the file: the window does
        // that when it closes the project.
        if (readOnly)
            sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Nothing the file holds runs code of its own.
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }

    const QString inUse = tr("the project file is in use by another program (%1)");
    // SQLite opens any file lazily; a file that is not a database, or one that
    // another connection holds locked, only shows up on the first statement.
    // The checks below read one state of the file, in one read transaction.
    QSqlError first;
    {
        QSqlQuery probe(*m_db);
        if (!probe.exec(QStringLiteral("begin")) ||
            !probe.exec(QStringLiteral("select count(*) from sqlite_master")))
            first = probe.lastError();
    }
    if (first.isValid()) {
        const int code = first.nativeErrorCode().toInt() & 0xff;
        if (isBusy(first))
            return refuse(inUse.arg(first.databaseText()));
        if (code == SQLITE_CORRUPT) // a damaged or truncated file
            return refuse(tr("the project file is damaged (%1)").arg(first.databaseText()));
        return refuse(tr("not a Helvora project file (%1)").arg(first.databaseText()));
    }
    const auto endRead = [this] {
        QSqlQuery end(*m_db);
        end.exec(QStringLiteral("commit"));
    };
    if (newProject) {
        endRead();
        m_accepted = true;
        makeDurable();
        return false;
    }
    // A view or a virtual table in a table's place would run what the file
    // says (a recursive view reads forever).
    QString notPlain;
    if (checkPlainTables(*m_db, &notPlain))
        return refuse(tr("not a Helvora project file (%1)").arg(notPlain));
    // Damaged pages, and an index whose entries do not match its table
    // (which a quick check passes and which would hide rows from every
    // query that uses it), are found before anything reads or writes.
    QString damage;
    bool busy = false;
    if (checkIntegrity(*m_db, &damage, &busy))
        return refuse(busy ? inUse.arg(damage) : tr("the project file is damaged (%1)").arg(damage));
    if (getSetting(QStringLiteral("populated")) != QLatin1String("true"))
        return refuse(tr("not a Helvora project file (no \"populated\" setting)"));
    QString invalid;
    if (validateProject(*m_db, &invalid))
        return refuse(invalid);
    endRead();
    m_accepted = true;
    if (!readOnly)
        makeDurable();
    return false;
}

bool checkIntegrity(const QSqlDatabase &db, QString *error, bool *busy)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("pragma integrity_check(5)"))) {
        *error = query.lastError().databaseText();
        if (busy)
            *busy = isBusy(query.lastError());
        return true;
    }
    QStringList problems;
    while (query.next())
        problems.append(query.value(0).toString());
    if (problems == QStringList{QStringLiteral("ok")})
        return false;
    *error = problems.isEmpty() ? QStringLiteral("the integrity check gave no answer")
                                : problems.join(QStringLiteral("; "));
    return true;
}

bool ProjectDBHelper::createTables()
{
    const QString statements[] = {
        createStatement("samples", SampleCol::kColumns),
        createStatement("plants", PlantCol::kColumns),
        createStatement("cycles", CycleCol::kColumns),
        createStatement("settings", SettingCol::kColumns),
        createStatement("zooms", ZoomCol::kColumns),
        createStatement("frametimes", FrameTimeCol::kColumns),
    };
    if (!m_db || !m_db->isOpen()) {
        m_lastError = QStringLiteral("No project is open.");
        return true;
    }
    QSqlQuery existing(*m_db);
    if (!existing.exec(QStringLiteral("select name from sqlite_master where type='table'"))) {
        m_lastError = existing.lastError().text();
        return true;
    }
    QStringList tables;
    while (existing.next())
        tables.append(existing.value(0).toString().toLower());
    existing.finish();
    QSqlQuery query(*m_db);
    for (const QString &statement : statements) {
        // "create table NAME (...)"
        const QString name = statement.section(QLatin1Char(' '), 2, 2);
        if (tables.contains(name))
            continue;
        if (!query.exec(statement)) {
            m_lastError = query.lastError().text();
            return true;
        }
    }
    upgradeLayout();
    if (getSetting(QStringLiteral("populated")) == QLatin1String("true"))
        return false;
    return setSetting(QStringLiteral("populated"), QStringLiteral("true"));
}

QString ProjectDBHelper::getSetting(const QString &name) const
{
    if (!m_db || !m_db->isOpen())
        return QString();
    QSqlQuery query(*m_db);
    query.prepare(QStringLiteral("select val from settings where name=:name"));
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

bool ProjectDBHelper::setSetting(const QString &name, const QString &value)
{
    if (!m_db || !m_db->isOpen()) {
        m_lastError = QStringLiteral("No project is open.");
        return true;
    }
    QSqlQuery query(*m_db);
    query.prepare(QStringLiteral("replace into settings (id, name, val) values "
                                 "((select id from settings where name=:name), :name2, :value)"));
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":name2"), name);
    query.bindValue(QStringLiteral(":value"), value);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        return true;
    }
    return false;
}

void ProjectDBHelper::close()
{
    m_store->clearHistory();
    if (m_db && m_db->isOpen()) {
        foldLog();
        m_db->close();
    }
    m_db.reset();
    m_accepted = false;
    m_readOnly = false;
    m_path.clear();
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names)
        QSqlDatabase::removeDatabase(name);
}

QString ProjectDBHelper::databasePath() const
{
    return m_db ? m_path : QString();
}
