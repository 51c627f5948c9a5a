#include "timestamps.h"

#include "projectschema.h"
#include "projectstore.h"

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

bool fixTimestamps(ProjectStore &store, const QList<qint64> &ids, const QDateTime &firstFrame,
                   const QTime &step)
{
    if (ids.isEmpty())
        return false;
    const qint64 first = firstFrame.toSecsSinceEpoch();
    const qint64 stepSecs = stepSeconds(step);

    QSqlQuery select(store.database());
    select.prepare(QStringLiteral("select frame from samples where id=:id"));
    const auto frameOf = [&select](qint64 id, qint64 *frame) {
        select.bindValue(0, id);
        if (!select.exec() || !select.next())
            return false;
        *frame = select.value(0).toLongLong();
        return true;
    };
    qint64 reference = 0;
    if (!frameOf(ids.first(), &reference))
        return false;
    QList<qint64> found;
    QList<QVariant> dates;
    for (const qint64 id : ids) {
        qint64 frame = 0;
        if (!frameOf(id, &frame))
            continue;
        found.append(id);
        dates.append(refixedDate(first, frame, reference, stepSecs));
    }
    select.finish();
    return store.updateSamples(QObject::tr("fix timestamp of %n samples", nullptr, int(found.size())),
                               {SampleCol::Date}, found, dates);
}

} // namespace timestamps
