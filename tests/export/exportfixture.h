#pragma once

// A small project for the export tests, written through the program's own
// connection. Plant 1 has three cycles:
//  A: frames 0..40, corrected positions exactly on an ellipse (centre
//     (30, -10), semi-axes 20 and 10, long axis at 30 degrees), counter-
//     clockwise; raw positions are ten times larger so that using them
//     would show;
//  B: frames 40..80, raw positions only (xc, yc NULL) on an ellipse with
//     semi-axes 40 and 20, long axis at 60 degrees, clockwise, starting at
//     A's last raw position (frame 40 is corrected, as the rest of A);
//  C: frames 80..83, too few samples for a fit; one raw x above a thousand,
//     one tiny one, and a sample with only yc set.
// Samples are inserted in descending frame order and the cycles out of
// order, so anything that relies on the database's own row order shows.
// Plant 2 ("Other") has samples on the same frames that must never appear.

#include "store/projectdbhelper.h"

#include <QFile>
#include <QPointF>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <cmath>

namespace fixture {

constexpr double kPi = 3.141592653589793;
// 2024-03-30 22:00:00 UTC, 23:00:00 in Warsaw; one frame a minute.
constexpr qint64 kBase = 1711836000;

inline QPointF onEllipse(QPointF centre, double r1, double r2, double axisDegrees, double t)
{
    const double th = axisDegrees * kPi / 180.0;
    const double u = r1 * std::cos(t), v = r2 * std::sin(t);
    return {centre.x() + u * std::cos(th) - v * std::sin(th),
            centre.y() + u * std::sin(th) + v * std::cos(th)};
}

struct Sample
{
    int frame;
    double x, y;
    QVariant xc, yc;
};

inline QVector<Sample> plantSamples()
{
    QVector<Sample> s;
    const QPointF c1(30, -10);
    for (int f = 0; f <= 40; ++f) {
        const QPointF p = onEllipse(c1, 20, 10, 30, 2 * kPi * f / 40);
        s.append({f, p.x() * 10, p.y() * 10, p.x(), p.y()});
    }
    const QPointF start = onEllipse(c1, 20, 10, 30, 0) * 10;
    const QPointF c2 = start - QPointF(40 * std::cos(kPi / 3), 40 * std::sin(kPi / 3));
    for (int f = 41; f <= 80; ++f) {
        const QPointF p = onEllipse(c2, 40, 20, 60, -2 * kPi * (f - 40) / 40);
        s.append({f, p.x(), p.y(), QVariant(), QVariant()});
    }
    s.append({81, 1234.5, 12.5, QVariant(), QVariant()});
    s.append({82, 0.000012345678, -3.25, QVariant(), QVariant()});
    s.append({83, 40.0, 2.0, QVariant(), QVariant(7.5)});
    return s;
}

// Creates the project at path and leaves it open as the program's connection.
inline bool createProject(const QString &path)
{
    QFile::remove(path);
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->open(path, true))
        return false;
    db->createTables();
    QSqlQuery q;
    q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (1, 'Plant 1', 0, 0)"));
    q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (2, 'Other', 5, 5)"));
    QSqlDatabase::database().transaction();
    q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                             "values (NULL, :x, :y, :frame, :date, :pid, :xc, :yc)"));
    const QVector<Sample> samples = plantSamples();
    for (auto it = samples.crbegin(); it != samples.crend(); ++it) {
        q.bindValue(0, it->x);
        q.bindValue(1, it->y);
        q.bindValue(2, it->frame);
        q.bindValue(3, kBase + 60 * it->frame);
        q.bindValue(4, 1);
        q.bindValue(5, it->xc.isValid() ? it->xc : QVariant(QMetaType::fromType<double>()));
        q.bindValue(6, it->yc.isValid() ? it->yc : QVariant(QMetaType::fromType<double>()));
        if (!q.exec())
            return false;
    }
    for (int f = 0; f <= 83; f += 4) {
        q.bindValue(0, 1.0);
        q.bindValue(1, 1.0);
        q.bindValue(2, f);
        q.bindValue(3, kBase + 60 * f);
        q.bindValue(4, 2);
        q.bindValue(5, 1.0);
        q.bindValue(6, 1.0);
        if (!q.exec())
            return false;
    }
    QSqlQuery c;
    c.exec(QStringLiteral("insert into cycles (plantid, frame) values (1, 80)"));
    c.exec(QStringLiteral("insert into cycles (plantid, frame) values (1, 0)"));
    c.exec(QStringLiteral("insert into cycles (plantid, frame) values (2, 8)"));
    c.exec(QStringLiteral("insert into cycles (plantid, frame) values (1, 40)"));
    QSqlDatabase::database().commit();
    return true;
}

// The cycles of plant 1 as the Cycles tab pairs them.
inline QList<QPair<int, int>> plantCycles()
{
    return {{0, 40}, {40, 80}, {80, 83}};
}

} // namespace fixture
