#include "exportdata.h"

#include <QSqlQuery>
#include <QVariant>

namespace exportdata {

QVector<ExportSampleRow> readSamples(int plantId, int firstFrame, int lastFrame)
{
    QVector<ExportSampleRow> rows;
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select x, y, frame, date, xc, yc from samples where plantid = :pid "
                                 "and frame >= :ff and frame <= :lf order by frame, id"));
    query.bindValue(0, plantId);
    query.bindValue(1, firstFrame);
    query.bindValue(2, lastFrame);
    if (!query.exec())
        return rows;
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
    return rows;
}

QVector<int> readCycleFrames(int plantId)
{
    QVector<int> frames;
    QSqlQuery query;
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select frame from cycles where plantid = :pid order by frame, id"));
    query.bindValue(0, plantId);
    if (!query.exec())
        return frames;
    while (query.next())
        frames.append(query.value(0).toInt());
    return frames;
}

int lastSampledFrame(int plantId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select max(frame) from samples where plantid = :pid"));
    query.bindValue(0, plantId);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return -1;
    return query.value(0).toInt();
}

} // namespace exportdata
