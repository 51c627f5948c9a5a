#include "timestamps.h"

#include <QSqlQuery>
#include <QVariant>

namespace timestamps {

qint64 stepSeconds(const QTime &step)
{
    if (!step.isValid())
        return 0;
    return 3600 * qint64(step.hour()) + 60 * qint64(step.minute()) + qint64(step.second());
}

qint64 frameDate(qint64 firstFrameSecs, qint64 frame, qint64 stepSecs)
{
    return firstFrameSecs + frame * stepSecs;
}

qint64 frameDate(const QDateTime &firstFrame, qint64 frame, const QTime &step)
{
    return frameDate(firstFrame.toSecsSinceEpoch(), frame, stepSeconds(step));
}

qint64 refixedDate(qint64 firstFrameSecs, qint64 frame, qint64 referenceFrame, qint64 stepSecs)
{
    return firstFrameSecs + (frame - referenceFrame) * stepSecs;
}

QString dateText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs).toString(DateTimeFormat);
}

QDateTime parseFirstFrame(const QString &text)
{
    return QDateTime::fromString(text, DateTimeFormat);
}

QTime parseStep(const QString &text)
{
    return QTime::fromString(text, StepFormat);
}

namespace {

bool frameOf(QSqlQuery &select, qint64 id, qint64 *frame)
{
    select.bindValue(0, id);
    if (!select.exec() || !select.next())
        return false;
    *frame = select.value(0).toLongLong();
    return true;
}

} // namespace

bool fixTimestamps(QSqlDatabase db, const QList<qint64> &ids, const QDateTime &firstFrame, const QTime &step)
{
    if (ids.isEmpty())
        return false;
    const qint64 first = firstFrame.toSecsSinceEpoch();
    const qint64 stepSecs = stepSeconds(step);

    db.transaction();
    {
        QSqlQuery select(db);
        select.prepare(QStringLiteral("select frame from samples where id=:id"));
        QSqlQuery update(db);
        update.prepare(QStringLiteral("update samples set date=:date where id=:id"));

        qint64 reference = 0;
        if (frameOf(select, ids.first(), &reference)) {
            for (const qint64 id : ids) {
                qint64 frame = 0;
                if (!frameOf(select, id, &frame))
                    continue;
                update.bindValue(0, refixedDate(first, frame, reference, stepSecs));
                update.bindValue(1, id);
                update.exec();
            }
        }
    }
    return !db.commit();
}

} // namespace timestamps
