#include "export/exportdata.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace exportdata {
namespace {

// A failed statement, or a read that stopped early: true, with the driver's
// message in *error.
bool queryFailed(const QSqlQuery &query, const QString &what, QString *error)
{
    if (!query.lastError().isValid())
        return false;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(what, query.lastError().text());
    return true;
}

} // namespace

bool readSamples(int plantId, int firstFrame, int lastFrame, QVector<ExportSampleRow> &rows, QString *error)
{
    rows.clear();
    const QString what = QStringLiteral("the samples of plant %1").arg(plantId);
    QSqlQuery query;
    query.setForwardOnly(true);
    // A failed prepare (a missing table) holds the driver's message; exec
    // would replace it with a parameter count mismatch.
    if (!query.prepare(QStringLiteral("select x, y, frame, date, xc, yc from samples where plantid = :pid "
                                      "and frame >= :ff and frame <= :lf order by frame, id")))
        return queryFailed(query, what, error);
    query.bindValue(0, plantId);
    query.bindValue(1, firstFrame);
    query.bindValue(2, lastFrame);
    if (!query.exec())
        return queryFailed(query, what, error);
    while (query.next()) {
        ExportSampleRow r;
        r.x = query.value(0).toDouble();
        r.y = query.value(1).toDouble();
        r.frame = query.value(2).toInt();
        r.date = query.value(3).toLongLong();
        const QVariant xc = query.value(4);
        const QVariant yc = query.value(5);
        r.xcNull = xc.isNull();
        r.ycNull = yc.isNull();
        r.xc = r.xcNull ? 0.0 : xc.toDouble();
        r.yc = r.ycNull ? 0.0 : yc.toDouble();
        rows.append(r);
    }
    if (queryFailed(query, what, error)) {
        rows.clear();
        return true;
    }
    return false;
}

bool readCycleFrames(int plantId, QVector<int> &frames, QString *error)
{
    frames.clear();
    const QString what = QStringLiteral("the cycles of plant %1").arg(plantId);
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select frame from cycles where plantid = :pid order by frame, id")))
        return queryFailed(query, what, error);
    query.bindValue(0, plantId);
    if (!query.exec())
        return queryFailed(query, what, error);
    while (query.next())
        frames.append(query.value(0).toInt());
    if (queryFailed(query, what, error)) {
        frames.clear();
        return true;
    }
    return false;
}

bool lastSampledFrame(int plantId, int &frame, QString *error)
{
    frame = -1;
    const QString what = QStringLiteral("the samples of plant %1").arg(plantId);
    QSqlQuery query;
    if (!query.prepare(QStringLiteral("select max(frame) from samples where plantid = :pid")))
        return queryFailed(query, what, error);
    query.bindValue(0, plantId);
    const bool found = query.exec() && query.next();
    if (queryFailed(query, what, error))
        return true;
    if (found && !query.value(0).isNull())
        frame = query.value(0).toInt();
    return false;
}

} // namespace exportdata
