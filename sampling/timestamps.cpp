/*
 * Converts the stored first-frame date-time and step into sample dates in seconds since the epoch,
 * and writes those dates to the samples table through ProjectStore. frameDate dates frames counted
 * from frame 0. refixedDate counts from a chosen reference frame, which fixTimestamps uses to
 * re-date selected samples from the first one's frame. redateSamples rewrites only the dates that
 * differ, for one plant or for all.
 */
#include "timestamps.h"

#include "projectschema.h"
#include "projectstore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace timestamps {

qint64 stepSeconds(const QTime &step)
{
    // An invalid step gives 0 seconds, so every frame gets the first frame's date. A valid 0:01:30
    // gives 90.
    if (!step.isValid())
        return 0;
    return 3600 * qint64(step.hour()) + 60 * qint64(step.minute()) + qint64(step.second());
}

qint64 frameDate(qint64 firstFrameSecs, qint64 frame, qint64 stepSecs)
{
    // For example, first 1000, frame 4 and step 90 give 1360.
    return firstFrameSecs + frame * stepSecs;
}

qint64 frameDate(const QDateTime &firstFrame, qint64 frame, const QTime &step)
{
    return frameDate(firstFrame.toSecsSinceEpoch(), frame, stepSeconds(step));
}

qint64 refixedDate(qint64 firstFrameSecs, qint64 frame, qint64 referenceFrame, qint64 stepSecs)
{
    // The reference frame itself gets firstFrameSecs. With reference 10, frame 13 and step 60, the
    // date is first + 180.
    return firstFrameSecs + (frame - referenceFrame) * stepSecs;
}

QString dateText(qint64 secs)
{
    // fromSecsSinceEpoch gives local time here, so the text is in local time.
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

// firstFrame is the date given to the frame of the first id in ids, not to frame 0.
bool fixTimestamps(ProjectStore &store, const QList<qint64> &ids, const QDateTime &firstFrame,
                   const QTime &step)
{
    if (ids.isEmpty())
        return false;
    const qint64 first = firstFrame.toSecsSinceEpoch();
    const qint64 stepSecs = stepSeconds(step);

    QSqlQuery select(store.database());
    select.prepare(QStringLiteral("select frame from samples where id=:id"));
    // Reuses the one prepared query, binding the :id placeholder by position 0. Returns false when
    // the id has no row or the query fails.
    const auto frameOf = [&select](qint64 id, qint64 *frame) {
        select.bindValue(0, id);
        if (!select.exec() || !select.next())
            return false;
        *frame = select.value(0).toLongLong();
        return true;
    };
    qint64 reference = 0;
    // A missing first id returns false before anything is written.
    if (!frameOf(ids.first(), &reference))
        return false;
    QList<qint64> found;
    QList<QVariant> dates;
    for (const qint64 id : ids) {
        qint64 frame = 0;
        // An id without a row is skipped, so found and dates stay the same length and in the same
        // order.
        if (!frameOf(id, &frame))
            continue;
        found.append(id);
        dates.append(refixedDate(first, frame, reference, stepSecs));
    }
    // The select is released before updateSamples writes to the same database.
    select.finish();
    return store.updateSamples(QObject::tr("fix timestamp of %n samples", nullptr, int(found.size())),
                               {SampleCol::Date}, found, dates);
}

// A negative plantId selects every sample. The return is true on failure, with the reason in
// error.
bool redateSamples(ProjectStore &store, qint64 plantId, const QDateTime &firstFrame, const QTime &step,
                   int *changed, QString *error)
{
    if (changed)
        *changed = 0;
    const qint64 first = firstFrame.toSecsSinceEpoch();
    const qint64 stepSecs = stepSeconds(step);
    QSqlQuery select(store.database());
    select.setForwardOnly(true);
    const bool onePlant = plantId >= 0;
    select.prepare(onePlant
                       ? QStringLiteral("select id, frame, date from samples where plantid=? order by id")
                       : QStringLiteral("select id, frame, date from samples order by id"));
    if (onePlant)
        select.addBindValue(plantId);
    if (!select.exec()) {
        if (error)
            *error = select.lastError().text();
        return true;
    }
    QList<qint64> ids;
    QList<QVariant> dates;
    while (select.next()) {
        const qint64 date = frameDate(first, select.value(1).toLongLong(), stepSecs);
        // A sample whose stored date already equals the computed date is left out. A null date is
        // always rewritten.
        if (!select.value(2).isNull() && select.value(2).toLongLong() == date)
            continue;
        ids.append(select.value(0).toLongLong());
        dates.append(date);
    }
    select.finish();
    // Nothing to change returns false, with changed left at 0.
    if (ids.isEmpty())
        return false;
    if (store.updateSamples(QObject::tr("re-date %n samples", nullptr, int(ids.size())), {SampleCol::Date},
                            ids, dates)) {
        if (error)
            *error = store.errorString();
        return true;
    }
    if (changed)
        *changed = int(ids.size());
    return false;
}

qint64 sampleCount(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // -1 marks a failed query, so it is not confused with the 0 of an empty table.
    if (!q.exec(QStringLiteral("select count(*) from samples")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace timestamps
