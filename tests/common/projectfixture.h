#pragma once

#include "store/projectdbhelper.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// A project file with the plants, samples and cycles a test gives, written
// through the program's own helper, which leaves it open as the current
// connection.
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

// Creates the project at path (in one transaction). Returns true when it was
// written.
inline bool writeProject(const QString &path, const QList<Plant> &plants, const QList<Sample> &samples,
                         const QList<Cycle> &cycles = {})
{
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    if (helper->open(path, true) || helper->createTables())
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction())
        return false;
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
    ok = ok && q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                                        "values (NULL, ?, ?, ?, ?, ?, NULL, NULL)"));
    for (qsizetype i = 0; ok && i < samples.size(); ++i) {
        q.addBindValue(samples[i].x);
        q.addBindValue(samples[i].y);
        q.addBindValue(samples[i].frame);
        q.addBindValue(samples[i].date);
        q.addBindValue(samples[i].plant);
        ok = q.exec();
    }
    ok = ok && q.prepare(QStringLiteral("insert into cycles (id, plantid, frame) values (NULL, ?, ?)"));
    for (qsizetype i = 0; ok && i < cycles.size(); ++i) {
        q.addBindValue(cycles[i].plant);
        q.addBindValue(cycles[i].frame);
        ok = q.exec();
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace projectfixture
