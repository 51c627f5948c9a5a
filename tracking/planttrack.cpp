/*
 * Turns a plant's stored samples into the start of a tracking run, and stores the tracker's
 * results back as samples. Both directions first read the plant's origin, because samples are kept
 * relative to it. They then convert between sample coordinates and tracker pixels with
 * trackerX/viewX and flipY. prepare() relies on nextSampleFrame() so that a run stops one frame
 * before the plant's next existing sample.
 */
#include "tracking/planttrack.h"

#include "store/projectstore.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace planttrack {

namespace {

bool origin(const QSqlDatabase &db, qint64 plantId, double *x, double *y, QString *error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select xorigin, yorigin from plants where id=?"));
    query.addBindValue(plantId);
    if (!query.exec()) {
        *error = query.lastError().text();
        return true;
    }
    if (!query.next()) {
        *error = QStringLiteral("there is no plant %1").arg(plantId);
        return true;
    }
    *x = query.value(0).toDouble();
    *y = query.value(1).toDouble();
    return false;
}

} // namespace

int nextSampleFrame(const QSqlDatabase &db, qint64 plantId, int frame)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select min(frame) from samples where plantid=? and frame>?"));
    query.addBindValue(plantId);
    query.addBindValue(frame);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return -1;
    return query.value(0).toInt();
}

bool prepare(const QSqlDatabase &db, qint64 plantId, int frame, int to, int lastFrame, int pictureHeight,
             TrackRequest *request, QString *error)
{
    double ox = 0;
    double oy = 0;
    if (origin(db, plantId, &ox, &oy, error))
        return true;
    QSqlQuery query(db);
    // With frame -1 the run starts from the sample on the highest frame, and the lowest id breaks
    // ties on that frame.
    if (frame < 0) {
        query.prepare(
            QStringLiteral("select x, y, frame from samples where plantid=? order by frame desc, id "
                           "limit 1"));
        query.addBindValue(plantId);
    } else {
        query.prepare(QStringLiteral(
            "select x, y, frame from samples where plantid=? and frame=? order by id limit 1"));
        query.addBindValue(plantId);
        query.addBindValue(frame);
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        return true;
    }
    if (!query.next()) {
        *error = frame < 0 ? QStringLiteral("plant %1 has no sample to start from").arg(plantId)
                           : QStringLiteral("plant %1 has no sample on frame %2").arg(plantId).arg(frame);
        return true;
    }
    request->from = query.value(2).toInt();
    request->x = trackerX(query.value(0).toDouble() + ox);
    // Example: in a 240-pixel-high picture, a sample y of 10 with origin y 0 becomes tracker y 240
    // - 10 - 0.5 = 229.5.
    request->y = flipY(query.value(1).toDouble() + oy, pictureHeight);
    int end = to < 0 ? lastFrame : std::min(to, lastFrame);
    const int next = nextSampleFrame(db, plantId, request->from);
    // A next sample on frame 14 caps the run at frame 13.
    if (next >= 0 && next - 1 < end)
        end = next - 1;
    // request->step is read here, so the caller must set it beforehand. from, x and y are already
    // written even when this check fails. Example: starting from frame 10 with step 5 and an end
    // of 13, the run is refused.
    if (end < request->from + std::max(request->step, 1)) {
        *error = next >= 0 && next - 1 <= end
                     ? QStringLiteral("frame %1 has the plant's next sample already").arg(next)
                     : QStringLiteral("there is no frame to track after frame %1").arg(request->from);
        return true;
    }
    request->to = end;
    return false;
}

bool store(ProjectStore &store, qint64 plantId, const TrackPoint &point, int pictureHeight, qint64 date,
           qint64 *id)
{
    double ox = 0;
    double oy = 0;
    QString error;
    if (origin(store.database(), plantId, &ox, &oy, &error))
        return true;
    // flipY is its own inverse, so this same call undoes the flip made in prepare().
    return store.addSample(plantId, point.frame, viewX(point.x) - ox, flipY(point.y, pictureHeight) - oy,
                           date, id, ProjectStore::SampleSource::Tracked);
}

} // namespace planttrack
