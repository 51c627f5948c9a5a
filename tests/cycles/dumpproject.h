#pragma once

// A small project for frame dump tests, written through the program's own
// project helper (which leaves it open as the current project):
// - plant 1 "Sunflower": 40 samples, one per frame 0..39, circling once every
//   10 frames while drifting to the right; cycles start at frames 0, 10, 20, 30;
// - plants 2 and 3, both named "Bean": 12 samples each, no cycles.

#include "store/projectdbhelper.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <cmath>

namespace dumpproject {

constexpr int kSunflower = 1;
constexpr int kCycles = 4;
constexpr int kFramesPerCycle = 10;

inline bool addSamples(QSqlQuery &q, int plantId, int count)
{
    if (!q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                                  "values (NULL, ?, ?, ?, ?, ?, NULL, NULL)")))
        return false;
    for (int f = 0; f < count; ++f) {
        const double t = 2 * 3.141592653589793 * f / kFramesPerCycle;
        q.addBindValue(30 * std::cos(t) + f);
        q.addBindValue(20 * std::sin(t));
        q.addBindValue(f);
        q.addBindValue(qint64(1700000000) + 600 * f);
        q.addBindValue(plantId);
        if (!q.exec())
            return false;
    }
    return true;
}

// Returns true on failure, like the helper it uses.
inline bool write(const QString &path)
{
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    if (helper->open(path, true))
        return true;
    helper->createTables();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values "
                                    "(1, 'Sunflower', 100, 20), (2, 'Bean', 50, 10), "
                                    "(3, 'Bean', 60, 10)"));
    ok = ok && addSamples(q, kSunflower, kCycles * kFramesPerCycle);
    ok = ok && addSamples(q, 2, 12) && addSamples(q, 3, 12);
    ok = ok && q.prepare(QStringLiteral("insert into cycles (id, plantid, frame) values (NULL, ?, ?)"));
    for (int k = 0; ok && k < kCycles; ++k) {
        q.addBindValue(kSunflower);
        q.addBindValue(k * kFramesPerCycle);
        ok = q.exec();
    }
    if (!ok) {
        db.rollback();
        return true;
    }
    return !db.commit();
}

} // namespace dumpproject
