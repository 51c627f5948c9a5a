#include "store/projectdbhelper.h"

#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/projectvalidation.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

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
    return !m_wal;
}

void ProjectDBHelper::foldLog()
{
    if (!m_wal)
        return;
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
        if (m_accepted) {
            QSqlQuery vacuum(*m_db);
            vacuum.exec(QStringLiteral("vacuum"));
        }
        foldLog();
        m_db->close();
    }
    m_db.reset();
    m_accepted = false;
}

bool ProjectDBHelper::open(const QString &dbPath, bool newProject)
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

    m_db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")));
    m_db->setDatabaseName(dbPath);
    // Another program's lock is reported after a short wait.
    m_db->setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    if (!m_db->open())
        return refuse(m_db->lastError().databaseText());

    // SQLite opens any file lazily; a file that is not a database, or one that
    // another connection holds locked, only shows up on the first statement.
    QSqlError first;
    {
        QSqlQuery probe(*m_db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")))
            first = probe.lastError();
    }
    if (first.isValid()) {
        const int code = first.nativeErrorCode().toInt() & 0xff;
        if (code == 5 || code == 6) // SQLITE_BUSY, SQLITE_LOCKED
            return refuse(tr("The project is locked by another program (%1)").arg(first.databaseText()));
        if (code == 11) // SQLITE_CORRUPT: a damaged or truncated file
            return refuse(tr("the project file is damaged (%1)").arg(first.databaseText()));
        return refuse(tr("not a Helvora project file (%1)").arg(first.databaseText()));
    }
    if (newProject) {
        m_accepted = true;
        makeDurable();
        return false;
    }
    // Damaged pages, and an index whose entries do not match its table
    // (which a quick check passes and which would hide rows from every
    // query that uses it), are found before anything reads or writes.
    QString damage;
    if (checkIntegrity(*m_db, &damage))
        return refuse(tr("the project file is damaged (%1)").arg(damage));
    if (getSetting(QStringLiteral("populated")) != QLatin1String("true"))
        return refuse(tr("not a Helvora project file (no \"populated\" setting)"));
    QString invalid;
    if (validateProject(*m_db, &invalid))
        return refuse(invalid);
    m_accepted = true;
    makeDurable();
    return false;
}

bool checkIntegrity(const QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("pragma integrity_check(5)"))) {
        *error = query.lastError().databaseText();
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
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names)
        QSqlDatabase::removeDatabase(name);
}

QString ProjectDBHelper::databasePath() const
{
    return m_db ? m_db->databaseName() : QString();
}
