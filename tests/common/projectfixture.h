#pragma once

#include "store/projectdbhelper.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Project files with the plants, samples and cycles a test gives.
namespace projectfixture {

struct Plant
{
    qint64 id = 0;
    QString name;
    double xorigin = 0;
    double yorigin = 0;
};

struct Sample
{
    qint64 plant = 0;
    int frame = 0;
    double x = 0;
    double y = 0;
    qint64 date = 0; // seconds since 1970
};

struct Cycle
{
    qint64 plant = 0;
    int frame = 0; // the cycle's first frame
};

// Inserts the plants, the samples and the cycles, in the order given, on
// db's connection (in the caller's transaction). Returns true when every row
// was written.
inline bool insertRows(const QSqlDatabase &db, const QList<Plant> &plants, const QList<Sample> &samples,
                       const QList<Cycle> &cycles)
{
    QSqlQuery q(db);
    bool ok =
        q.prepare(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (?, ?, ?, ?)"));
    for (qsizetype i = 0; ok && i < plants.size(); ++i) {
        q.addBindValue(plants[i].id);
        q.addBindValue(plants[i].name);
        q.addBindValue(plants[i].xorigin);
        q.addBindValue(plants[i].yorigin);
        ok = q.exec();
    }
    ok = ok &&
         q.prepare(QStringLiteral("insert into samples (x, y, frame, date, plantid) values (?, ?, ?, ?, ?)"));
    for (qsizetype i = 0; ok && i < samples.size(); ++i) {
        q.addBindValue(samples[i].x);
        q.addBindValue(samples[i].y);
        q.addBindValue(samples[i].frame);
        q.addBindValue(samples[i].date);
        q.addBindValue(samples[i].plant);
        ok = q.exec();
    }
    ok = ok && q.prepare(QStringLiteral("insert into cycles (plantid, frame) values (?, ?)"));
    for (qsizetype i = 0; ok && i < cycles.size(); ++i) {
        q.addBindValue(cycles[i].plant);
        q.addBindValue(cycles[i].frame);
        ok = q.exec();
    }
    return ok;
}

// Creates the project at path (in one transaction) through the program's own
// helper, which leaves it open as the current connection. Returns true when
// it was written.
inline bool writeProject(const QString &path, const QList<Plant> &plants, const QList<Sample> &samples,
                         const QList<Cycle> &cycles = {})
{
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    if (helper->open(path, true) || helper->createTables())
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
    if (!insertRows(db, plants, samples, cycles)) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// The tables of a project file as an earlier program wrote them.
enum class Layout {
    BeforeTracking, // samples have no "tracked" column
    WithTracked     // samples have it (0 for every sample written here)
};

// Writes the project at path with plain SQL on a connection of its own, in
// the given layout, with the settings (name, value) in the order given; the
// program reads it as any file it finds. Any file at path is replaced.
// Returns true when it was written.
inline bool writeRawProject(const QString &path, Layout layout, const QList<Plant> &plants,
                            const QList<Sample> &samples, const QList<QPair<QString, QString>> &settings,
                            const QList<Cycle> &cycles = {})
{
    QFile::remove(path);
    const QString name = QStringLiteral("projectfixture");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open() && db.transaction();
        QSqlQuery q(db);
        const QString samplesTable =
            QStringLiteral("create table samples (id integer primary key, x real, y real, frame integer, "
                           "date integer, plantid integer, xc real, yc real%1)")
                .arg(layout == Layout::WithTracked ? QStringLiteral(", tracked integer not null default 0")
                                                   : QString());
        for (const QString &sql :
             {samplesTable,
              QStringLiteral(
                  "create table plants (id integer primary key, name text, xorigin real, yorigin real)"),
              QStringLiteral("create table cycles (id integer primary key, plantid integer, frame integer)"),
              QStringLiteral("create table settings (id integer primary key, name text, val text)"),
              QStringLiteral("create table zooms (id integer primary key, startframe int, width real, starth "
                             "real, endh real)")})
            ok = ok && q.exec(sql);
        ok = ok && q.prepare(QStringLiteral("insert into settings (name, val) values (?, ?)"));
        for (qsizetype i = 0; ok && i < settings.size(); ++i) {
            q.addBindValue(settings[i].first);
            q.addBindValue(settings[i].second);
            ok = q.exec();
        }
        ok = ok && insertRows(db, plants, samples, cycles) && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The SHA-256 of the file's bytes, empty when it cannot be read: what a test
// compares to tell a file left byte for byte.
inline QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on the file at path through a connection of its own. Returns true
// when every statement ran.
inline bool execOn(const QString &path, const QStringList &statements)
{
    const QString name = QStringLiteral("projectfixture-exec");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        for (const QString &sql : statements)
            ok = ok && q.exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// How a project file is damaged, as a disk or a copy that broke off leaves
// it.
enum class Damage {
    WrongIndex,  // an index sound as a tree that holds a third of its rows
    DamagedPage, // bytes of the last page (a page of table samples) overwritten
    Truncated    // the second half of the file gone
};

// Gives the project at path plant 1 "P" (when it has no plant 1) with 301
// samples on frames 0..300, so that table samples spans several pages, and
// then damages the file. Returns true when it was done.
inline bool damageProject(const QString &path, Damage damage)
{
    QStringList fill{
        QStringLiteral("insert or ignore into plants (id, name, xorigin, yorigin) values (1, 'P', 0, 0)")};
    for (int f = 0; f < 301; ++f)
        fill << QStringLiteral("insert into samples (x, y, frame, date, plantid) values (%1, %1, %2, 0, 1)")
                    .arg(f * 0.5)
                    .arg(f);
    if (!execOn(path, fill))
        return false;
    if (damage == Damage::WrongIndex) {
        // Made for a third of the rows, then declared whole: quick_check
        // finds nothing wrong with it.
        return execOn(path,
                      {QStringLiteral("create index partial_frames on samples(frame) where frame < 100"),
                       QStringLiteral("pragma writable_schema=on"),
                       QStringLiteral("update sqlite_master set sql='CREATE INDEX partial_frames ON "
                                      "samples(frame)' where name='partial_frames'")});
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = f.size();
    if (damage == Damage::DamagedPage)
        return size > 4096 && f.seek(size - 4096 + 100) && f.write(QByteArray(600, '\xa5')) == 600;
    return f.resize(size / 2);
}

} // namespace projectfixture

Q_DECLARE_METATYPE(projectfixture::Damage)
