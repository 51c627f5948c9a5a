/*
 * Converts between frames and dates and writes those dates into the samples table. Dates are whole
 * seconds since the epoch, given either by the step rule (first-frame seconds plus frame times
 * step) or by per-frame capture times from the frametimes table. FrameDates holds whichever rule
 * stepDates or readFrameDates built, and its date() is the one lookup used by redateSamples, the
 * FrameDates fixTimestamps and the tracker. readFrameDates, redateSamples, shiftCaptureTimes and
 * takeFolderPhotos return true on failure or refusal.
 */
#include "session/timestamps.h"

#include "store/projectvalidation.h"

#include "store/frametimes.h"
#include "store/projectschema.h"
#include "store/projectstore.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QVariant>

#include <algorithm>

namespace timestamps {

qint64 stepSeconds(const QTime &step)
{
    if (!step.isValid())
        return 0;
    // Reads the time of day as a duration, e.g. 00:01:30 gives 0 + 60 + 30 = 90 seconds; the
    // qint64 casts keep the sum in 64 bits.
    return 3600 * qint64(step.hour()) + 60 * qint64(step.minute()) + qint64(step.second());
}

qint64 frameDate(qint64 firstFrameSecs, qint64 frame, qint64 stepSecs)
{
    // Example: first 1000, step 60, frame 3 gives 1180; the range is judged by callers, as
    // FrameDates::date does with isStorableDate.
    return firstFrameSecs + frame * stepSecs;
}

qint64 frameDate(const QDateTime &firstFrame, qint64 frame, const QTime &step)
{
    // An invalid step counts as 0 seconds, so every frame then gets the first frame's date.
    return frameDate(firstFrame.toSecsSinceEpoch(), frame, stepSeconds(step));
}

qint64 refixedDate(qint64 firstFrameSecs, qint64 frame, qint64 referenceFrame, qint64 stepSecs)
{
    // Example: first 1000, step 60, reference frame 5: frame 8 gets 1000 + 3 * 60 = 1180 and frame
    // 3 gets 880, so frames before the reference go back in time.
    return firstFrameSecs + (frame - referenceFrame) * stepSecs;
}

QString dateText(qint64 secs)
{
    // Converts in local time, so the same seconds give different text in different time zones.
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
    // An empty list writes nothing and returns false, which callers read as success.
    if (ids.isEmpty())
        return false;
    const qint64 first = firstFrame.toSecsSinceEpoch();
    const qint64 stepSecs = stepSeconds(step);

    QSqlQuery select(store.database());
    select.prepare(QStringLiteral("select frame from samples where id=:id"));
    // One prepared query serves the reference lookup and the loop; a failed exec or a missing row
    // makes frameOf return false.
    const auto frameOf = [&select](qint64 id, qint64 *frame) {
        select.bindValue(0, id);
        if (!select.exec() || !select.next())
            return false;
        *frame = select.value(0).toLongLong();
        return true;
    };
    qint64 reference = 0;
    // The first id's frame is the reference that receives the first-frame date; without that row
    // nothing is written.
    if (!frameOf(ids.first(), &reference))
        return false;
    QList<qint64> found;
    QList<QVariant> dates;
    // The first id is looked up again here, so it joins `found` with exactly the first-frame date
    // (its frame minus itself is 0).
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

bool redateSamples(ProjectStore &store, qint64 plantId, const QDateTime &firstFrame, const QTime &step,
                   int *changed, QString *error)
{
    // Wraps the step rule in a FrameDates; undated samples are not counted for this caller.
    return redateSamples(store, plantId, stepDates(firstFrame, step), changed, nullptr, error);
}

qint64 roundToSecond(qint64 ms)
{
    // Floor division, so that times before 1970 round the same way.
    const qint64 shifted = ms + 500;
    // Example: 1500 ms shifts to 2000 and gives 2; -1500 shifts to -1000 and gives -1; -1501
    // shifts to -1001 and gives -2, so halves go upwards on both sides of zero.
    return shifted >= 0 ? shifted / 1000 : -((-shifted + 999) / 1000);
}

bool FrameDates::date(qint64 frame, qint64 *secs) const
{
    // Capture-time rule: a negative frame or one past the end of `captured` has no date, and a
    // stored time outside the storable years counts as none too.
    if (rule == DateRule::CaptureTimes) {
        if (frame < 0 || frame >= qint64(captured.size()))
            return true;
        *secs = captured[size_t(frame)];
        return !isStorableDate(*secs);
    }
    // Step rule without both settings: no frame has a date.
    if (!haveStep)
        return true;
    // Past the years 1 to 9999 a frame has no date a project can hold.
    *secs = frameDate(firstSecs, frame, stepSecs);
    return !isStorableDate(*secs);
}

FrameDates stepDates(const QDateTime &firstFrame, const QTime &step)
{
    FrameDates d;
    // haveStep needs both parts valid; the seconds are still filled from invalid inputs, but
    // date() ignores them then.
    d.haveStep = firstFrame.isValid() && step.isValid();
    d.firstSecs = firstFrame.toSecsSinceEpoch();
    d.stepSecs = stepSeconds(step);
    return d;
}

bool readFrameDates(const QSqlDatabase &db, FrameDates *dates, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select val from settings where name=? order by id limit 1"));
    const auto setting = [&query](const char *name) {
        query.bindValue(0, QLatin1String(name));
        // A missing setting or failed query gives an empty text, which parses to an invalid value
        // and leaves haveStep false.
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    };
    *dates = stepDates(parseFirstFrame(setting("begints")), parseStep(setting("stepts")));
    query.finish();
    QStringList files;
    QList<QVariant> times;
    // A read failure returns true with *dates already holding the step rule.
    if (frametimes::read(db, &files, &times, error))
        return true;
    // No stored times, or one frame without a capture time, keeps the step rule: capture times
    // apply only when every frame has one.
    if (times.isEmpty() || times.contains(QVariant()))
        return false;
    dates->rule = DateRule::CaptureTimes;
    dates->captured.reserve(size_t(times.size()));
    for (const QVariant &t : std::as_const(times))
        dates->captured.push_back(roundToSecond(t.toLongLong()));
    return false;
}

bool usableCaptureTime(const QDateTime &time)
{
    // Rounds before the range test, so a time a few hundred milliseconds short of the limit is
    // judged by the second it will be stored as.
    return time.isValid() && isStorableDate(roundToSecond(time.toMSecsSinceEpoch()));
}

FrameDates withCaptureTimes(const FrameDates &dates, const QList<QDateTime> &times)
{
    // As readFrameDates reads what storeCaptureTimes stores.
    if (times.isEmpty() || !std::all_of(times.cbegin(), times.cend(), usableCaptureTime))
        return dates;
    // Past that test every time is usable; an unusable one would be stored as null, which makes
    // readFrameDates keep the step rule, hence the unchanged return above.
    FrameDates d = dates;
    d.rule = DateRule::CaptureTimes;
    d.captured.clear();
    d.captured.reserve(size_t(times.size()));
    for (const QDateTime &t : times)
        d.captured.push_back(roundToSecond(t.toMSecsSinceEpoch()));
    return d;
}

bool storeCaptureTimes(ProjectStore &store, const QStringList &files, const QList<QDateTime> &times)
{
    QList<QVariant> ms;
    ms.reserve(times.size());
    for (const QDateTime &t : times)
        ms.append(usableCaptureTime(t) ? QVariant(t.toMSecsSinceEpoch()) : QVariant());
    return store.setFrameTimes(QObject::tr("store capture times of %n photos", nullptr, int(files.size())),
                               files, ms);
}

bool shiftCaptureTimes(ProjectStore &store, qint64 ms, QString *error)
{
    QSqlQuery range(store.database());
    // Every time moves by the same amount, so only the minimum and maximum need testing; an empty
    // table gives a null minimum and a failed query skips the test.
    if (range.exec(QStringLiteral("select min(time), max(time) from frametimes")) && range.next() &&
        !range.value(0).isNull() &&
        (!isStorableDate(roundToSecond(range.value(0).toLongLong() + ms)) ||
         !isStorableDate(roundToSecond(range.value(1).toLongLong() + ms)))) {
        if (error)
            *error =
                QObject::tr("the capture times would move outside the years 1 to 9999; nothing was changed");
        return true;
    }
    if (store.shiftFrameTimes(ms)) {
        if (error)
            *error = store.errorString();
        return true;
    }
    return false;
}

bool redateSamples(ProjectStore &store, qint64 plantId, const FrameDates &dates, int *changed, int *undated,
                   QString *error)
{
    // Counters are zeroed first so they read 0 on every early return.
    if (changed)
        *changed = 0;
    if (undated)
        *undated = 0;
    QSqlQuery select(store.database());
    select.setForwardOnly(true);
    // A negative plantId selects the samples of every plant.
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
    QList<QVariant> newDates;
    while (select.next()) {
        qint64 date = 0;
        const qint64 frame = select.value(1).toLongLong();
        // With the step rule and both settings, date() only fails for a date outside the storable
        // years, which is why that case aborts the whole re-dating.
        if (dates.date(frame, &date)) {
            // A date the project could not hold is refused: nothing changes.
            if (dates.rule == DateRule::FirstFrameAndStep && dates.haveStep) {
                if (error)
                    *error = QObject::tr(
                                 "frame %1 would be dated outside the years 1 to 9999; nothing was re-dated")
                                 .arg(frame);
                return true;
            }
            // Under capture times, or without a step, an undated frame is skipped and counted
            // instead of refused.
            if (undated)
                ++*undated;
            continue;
        }
        // A sample already holding this date is skipped, so re-running with the same rule makes no
        // store step.
        if (!select.value(2).isNull() && select.value(2).toLongLong() == date)
            continue;
        ids.append(select.value(0).toLongLong());
        newDates.append(date);
    }
    select.finish();
    // Nothing to change: success, *changed stays 0 and no store step is made.
    if (ids.isEmpty())
        return false;
    if (store.updateSamples(QObject::tr("re-date %n samples", nullptr, int(ids.size())), {SampleCol::Date},
                            ids, newDates)) {
        if (error)
            *error = store.errorString();
        return true;
    }
    if (changed)
        *changed = int(ids.size());
    return false;
}

bool fixTimestamps(ProjectStore &store, const QList<qint64> &ids, const FrameDates &dates)
{
    // Unlike the step overload there is no reference sample: each id gets its own frame's date,
    // and ids with no row or an undated frame are skipped.
    QSqlQuery select(store.database());
    select.prepare(QStringLiteral("select frame from samples where id=:id"));
    QList<qint64> found;
    QList<QVariant> newDates;
    for (const qint64 id : ids) {
        select.bindValue(0, id);
        qint64 date = 0;
        if (!select.exec() || !select.next() || dates.date(select.value(0).toLongLong(), &date))
            continue;
        found.append(id);
        newDates.append(date);
    }
    select.finish();
    if (found.isEmpty())
        return false;
    return store.updateSamples(QObject::tr("fix timestamp of %n samples", nullptr, int(found.size())),
                               {SampleCol::Date}, found, newDates);
}

bool takeFolderPhotos(ProjectStore &store, const QStringList &files, const QList<QDateTime> &times,
                      PhotoCheck *check, QString *error)
{
    *check = PhotoCheck();
    check->photos = int(files.size());
    QList<QVariant> ms;
    ms.reserve(times.size());
    for (const QDateTime &t : times) {
        // withTime counts every valid time, also those too far out to store, which go into ms as
        // null.
        ms.append(usableCaptureTime(t) ? QVariant(t.toMSecsSinceEpoch()) : QVariant());
        if (t.isValid())
            ++check->withTime;
    }
    check->outOfOrder = frametimes::firstOutOfTimeOrder(ms);
    // QList::value gives an empty name when the index is past the file list.
    if (check->outOfOrder >= 0)
        check->outOfOrderFile = files.value(check->outOfOrder);

    QStringList storedFiles;
    QList<QVariant> storedTimes;
    if (frametimes::read(store.database(), &storedFiles, &storedTimes, error))
        return true;
    // A project that already holds names is only compared with the folder; nothing is stored or
    // overwritten.
    if (!storedFiles.isEmpty()) {
        check->changes = frametimes::compare(storedFiles, storedTimes, files, ms);
        return false;
    }
    // An empty folder stores nothing and is not a failure.
    if (files.isEmpty())
        return false;
    if (storeCaptureTimes(store, files, times)) {
        if (error)
            *error = store.errorString();
        return true;
    }
    check->stored = true;
    return false;
}

qint64 sampleCount(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    // -1 keeps a failed query apart from an empty table's 0.
    if (!q.exec(QStringLiteral("select count(*) from samples")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace timestamps
