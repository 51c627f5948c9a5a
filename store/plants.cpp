/*
 * Reads the plants of the open project and looks one up by id or name, both through queries on the
 * default database connection.
 */
#include "store/plants.h"

#include <QList>
#include <QSqlQuery>
#include <QVariant>

QVector<PlantSummary> readPlants()
{
    QVector<PlantSummary> plants;
    QSqlQuery query;
    query.setForwardOnly(true);
    // A failed query gives an empty list, the same as a project without plants.
    if (!query.exec(QStringLiteral("select p.id, p.name, "
                                   "(select count(*) from samples s where s.plantid = p.id), "
                                   "(select count(*) from cycles c where c.plantid = p.id) "
                                   "from plants p order by p.id")))
        return plants;
    while (query.next()) {
        PlantSummary p;
        p.id = query.value(0).toInt();
        p.name = query.value(1).toString();
        p.samples = query.value(2).toInt();
        p.cycles = query.value(3).toInt();
        plants.append(p);
    }
    return plants;
}

bool findPlant(const QString &idOrName, int &plantId, QString &error)
{
    QSqlQuery q;
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select id, name from plants order by id"))) {
        error = QStringLiteral("cannot read the plants of the project");
        return true;
    }
    bool isNumber = false;
    // An id match returns at once, before later rows are looked at, so "12" picks plant 12 even
    // when another plant is named "12".
    const int wantedId = idOrName.toInt(&isNumber);
    QList<int> byName;
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (isNumber && id == wantedId) {
            plantId = id;
            return false;
        }
        // Names are compared exactly, case included; every match is collected so a name shared by
        // several plants can be reported.
        if (q.value(1).toString() == idOrName)
            byName.append(id);
    }
    if (byName.size() == 1) {
        plantId = byName.first();
        return false;
    }
    error = byName.isEmpty() ? QStringLiteral("no plant with id or name \"%1\"").arg(idOrName)
                             : QStringLiteral("%1 plants are named \"%2\"; give the plant id instead")
                                   .arg(byName.size())
                                   .arg(idOrName);
    return true;
}
