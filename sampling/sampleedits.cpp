/*
 * Runs the Samples tab's bulk edits as prepared SQL statements on the project database: reading
 * and moving a plant's origin, shifting or deleting samples, deleting plants with what hangs on
 * them, and finding where a frame belongs in a frame-ordered model. The writing functions other
 * than setPlantOrigin wrap their loop in one transaction, and a failing statement is skipped, not
 * reported.
 */
#include "sampleedits.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace sampleedits {

QPointF plantOrigin(QSqlDatabase db, qint64 plantId)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select xorigin, yorigin from plants where id=:id"));
    q.bindValue(0, plantId);
    // An unknown plant or a failed query yields the default point (0, 0).
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toFloat(), q.value(1).toFloat()};
}

void setPlantOrigin(QSqlDatabase db, qint64 plantId, float x, float y)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update plants set xorigin=:xo, yorigin=:yo where id=:id"));
    // Values are bound by position, in the order the placeholders appear.
    q.bindValue(0, x);
    q.bindValue(1, y);
    q.bindValue(2, plantId);
    q.exec();
}

void shiftSamples(QSqlDatabase db, const QList<qint64> &sampleIds, float dx, float dy)
{
    db.transaction();
    {
        QSqlQuery select(db);
        select.prepare(QStringLiteral("select x,y from samples where id=:id"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("update samples set x=:x, y=:y where id=:id"));
        for (const qint64 id : sampleIds) {
            select.bindValue(0, id);
            // Ids with no stored row are skipped.
            if (!select.exec() || !select.next())
                continue;
            // Positions are single floats, as they were when clicked.
            const float x = select.value(0).toFloat() + dx;
            const float y = select.value(1).toFloat() + dy;
            // finish releases the select's result before the update writes the same row.
            select.finish();
            update.bindValue(0, x);
            update.bindValue(1, y);
            update.bindValue(2, id);
            update.exec();
        }
    }
    db.commit();
}

bool removeSamples(QSqlDatabase db, const QList<qint64> &sampleIds)
{
    db.transaction();
    {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("delete from samples where id=:id"));
        for (const qint64 id : sampleIds) {
            del.bindValue(0, id);
            del.exec();
        }
    }
    db.commit();
    // The vacuum comes after commit, since SQLite refuses it inside a transaction; exactly 1000
    // ids still do not compact.
    if (sampleIds.size() <= CompactAbove)
        return false;
    QSqlQuery vacuum(db);
    return vacuum.exec(QStringLiteral("vacuum"));
}

void removePlants(QSqlDatabase db, const QList<qint64> &plantIds)
{
    db.transaction();
    {
        QSqlQuery plant(db);
        plant.prepare(QStringLiteral("delete from plants where id=:id"));
        QSqlQuery samples(db);
        samples.prepare(QStringLiteral("delete from samples where plantid=:id"));
        QSqlQuery cycles(db);
        cycles.prepare(QStringLiteral("delete from cycles where plantid=:id"));
        for (const qint64 id : plantIds) {
            // Each id runs the three deletes in turn, each query rebinding its one placeholder.
            for (QSqlQuery *q : {&plant, &samples, &cycles}) {
                q->bindValue(0, id);
                q->exec();
            }
        }
    }
    db.commit();
}

int insertionRow(const QAbstractItemModel *model, int frameColumn, int frame, int nearest)
{
    const int n = model->rowCount();
    if (n == 0)
        return 0;
    const auto frameAt = [&](int row) {
        return model->data(model->index(row, frameColumn), Qt::EditRole).toInt();
    };
    // Frames before the first row insert at 0; a frame equal to or after the last appends, after
    // any equal rows.
    if (frame < frameAt(0))
        return 0;
    if (frame >= frameAt(n - 1))
        return n;
    // Here frameAt(0) <= frame < frameAt(n - 1), so both walks stop inside.
    int row = std::clamp(nearest, 0, n - 1);
    // Between the ends, ties depend on where the walk starts: for frames 1,3,3,5 and frame 3,
    // nearest 0 gives row 1 (before the 3s) but nearest 3 gives row 3 (after them).
    if (frameAt(row) < frame) {
        while (frameAt(row) < frame)
            ++row;
    } else {
        while (row > 0 && frameAt(row - 1) > frame)
            --row;
    }
    return row;
}

} // namespace sampleedits
