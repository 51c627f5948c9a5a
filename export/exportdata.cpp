/*
 * Reads samples, cycle frames, plants and plant summaries from the project through Qt's default
 * SQL connection, ordered by frame. Each reader clears its output first and returns true when
 * prepare, exec or fetching fails, leaving the output empty. CycleSamples reads the whole frame
 * span of a set of cycles in one query, then cuts each cycle out by binary search; that search
 * depends on the frame order of the query. The summary functions chain these reads: stored cycle
 * frames become pairs, pairs become metrics, and metrics are summed up. The periodograms are then
 * computed without touching the database.
 */
#include "export/exportdata.h"

#include "session/plantperiods.h"
#include "store/readerror.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace exportdata {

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
        return store::readFailed(query, what, error);
    // Bound by position in the order the placeholders appear: plant, first frame, last frame.
    query.bindValue(0, plantId);
    query.bindValue(1, firstFrame);
    query.bindValue(2, lastFrame);
    if (!query.exec())
        return store::readFailed(query, what, error);
    while (query.next()) {
        ExportSampleRow r;
        r.x = query.value(0).toDouble();
        r.y = query.value(1).toDouble();
        r.frame = query.value(2).toInt();
        r.date = query.value(3).toLongLong();
        const QVariant xc = query.value(4);
        const QVariant yc = query.value(5);
        // The NULL flags are kept apart from the values because 0 is a real position; the writer
        // shows NULL as an empty cell, and CycleSamples counts it as uncorrected.
        r.xcNull = xc.isNull();
        r.ycNull = yc.isNull();
        r.xc = r.xcNull ? 0.0 : xc.toDouble();
        r.yc = r.ycNull ? 0.0 : yc.toDouble();
        rows.append(r);
    }
    // Asked again after the loop so that an error raised while fetching stops the read instead of
    // passing as fewer rows; the partial rows are dropped.
    if (store::readFailed(query, what, error)) {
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
        return store::readFailed(query, what, error);
    query.bindValue(0, plantId);
    if (!query.exec())
        return store::readFailed(query, what, error);
    while (query.next())
        frames.append(query.value(0).toInt());
    if (store::readFailed(query, what, error)) {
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
        return store::readFailed(query, what, error);
    query.bindValue(0, plantId);
    // Not forward-only: there is one row at most. A failed exec leaves found false and is reported
    // by readFailed just below.
    const bool found = query.exec() && query.next();
    if (store::readFailed(query, what, error))
        return true;
    // An aggregate over no rows still yields one row holding NULL, so a plant without samples
    // leaves frame at -1 instead of failing.
    if (found && !query.value(0).isNull())
        frame = query.value(0).toInt();
    return false;
}

bool CycleSamples::read(int plantId, const QList<FramePair> &cycles, QString *error)
{
    m_rows.clear();
    m_unit = PositionUnit::Millimetres;
    // lo and hi become the lowest first frame and the highest last frame of all pairs, in any
    // order. For (10,20), (20,35), (5,8) one query reads frames 5 to 35, including frames between
    // the pairs that no cycle uses.
    int lo = 0, hi = -1;
    for (qsizetype i = 0; i < cycles.size(); ++i) {
        if (i == 0 || cycles[i].first < lo)
            lo = cycles[i].first;
        if (i == 0 || cycles[i].second > hi)
            hi = cycles[i].second;
    }
    // With no cycles nothing is read, and the unit stays millimetres.
    if (!cycles.isEmpty() && readSamples(plantId, lo, hi, m_rows, error))
        return true;
    // Only samples inside some cycle's range decide the unit, so uncorrected samples in the gaps
    // between selected cycles do not switch the export to pixels.
    for (const FramePair &pair : cycles)
        for (const CycleSampleRow &r : rows(pair))
            if (!r.hasCorrected)
                m_unit = PositionUnit::Pixels;
    return false;
}

QVector<CycleSampleRow> CycleSamples::rows(const FramePair &pair) const
{
    QVector<CycleSampleRow> out;
    // A reversed pair gives no rows rather than an invalid iterator range.
    if (pair.first > pair.second)
        return out;
    const auto byFrame = [](const ExportSampleRow &r, int f) { return r.frame < f; };
    const auto frameBelow = [](int f, const ExportSampleRow &r) { return f < r.frame; };
    // Both searches need m_rows sorted by frame, as readSamples orders it. For frames 3, 5, 5, 8
    // and the pair (5, 8), begin is the first 5 and end is past the 8: three rows. The second
    // search starts at begin, so end never falls before it.
    auto begin = std::lower_bound(m_rows.cbegin(), m_rows.cend(), pair.first, byFrame);
    auto end = std::upper_bound(begin, m_rows.cend(), pair.second, frameBelow);
    out.reserve(end - begin);
    for (auto it = begin; it != end; ++it) {
        CycleSampleRow c;
        c.x = it->x;
        c.y = it->y;
        c.date = it->date;
        // A sample counts as corrected only when both coordinates are present; the zeros read for
        // a NULL are copied but mean nothing then.
        c.hasCorrected = !it->xcNull && !it->ycNull;
        c.xc = it->xc;
        c.yc = it->yc;
        out.append(c);
    }
    return out;
}

bool readCycleMetrics(int plantId, const QList<FramePair> &cycles, QVector<CycleMetrics> &metrics,
                      PositionUnit &unit, QString *error)
{
    metrics.clear();
    CycleSamples samples;
    if (samples.read(plantId, cycles, error))
        return true;
    // One unit for every cycle, the one the whole set of samples calls for, as writeCycles uses.
    unit = samples.unit();
    for (qsizetype i = 0; i < cycles.size(); ++i)
        metrics.append(cycleMetrics(samples.rows(cycles[i]), int(i + 1), unit));
    return false;
}

bool readPlantList(QVector<QPair<int, QString>> &plants, QString *error)
{
    plants.clear();
    const QString what = QStringLiteral("the plants");
    QSqlQuery query;
    query.setForwardOnly(true);
    // No parameters, so exec runs the text directly.
    if (!query.exec(QStringLiteral("select id, name from plants order by id")))
        return store::readFailed(query, what, error);
    while (query.next())
        plants.append({query.value(0).toInt(), query.value(1).toString()});
    if (store::readFailed(query, what, error)) {
        plants.clear();
        return true;
    }
    return false;
}

bool readSummaryInput(int plantId, const QString &name, SummaryInput &input, QString *error)
{
    input = SummaryInput{};
    input.plant = plantId;
    input.name = name;
    QVector<int> frames;
    int lastFrame = -1;
    // The second read runs only if the first succeeded.
    if (readCycleFrames(plantId, frames, error) || lastSampledFrame(plantId, lastFrame, error))
        return true;
    QVector<CycleMetrics> metrics;
    PositionUnit unit = PositionUnit::Pixels;
    // The stored first frames are paired as the cycles export pairs them, the last closing at
    // lastFrame; their metrics are then summed up.
    if (readCycleMetrics(plantId, cyclePairs(frames, lastFrame), metrics, unit, error))
        return true;
    input.cycles = summarizeCycles(metrics);
    // Without cycles the unit stays empty, so the summary writes no unit for that plant.
    if (!metrics.isEmpty())
        input.unit = unit;
    PositionUnit trackUnit = PositionUnit::Pixels;
    // The track's own unit is discarded; this read's result is the result of the whole function.
    return plantperiods::readTrack(plantId, input.track, trackUnit, error);
}

SummaryRow summaryRow(const SummaryInput &input, const periods::Options &options)
{
    SummaryRow row;
    row.plant = input.plant;
    row.name = input.name;
    row.cycles = input.cycles;
    row.unit = input.unit;
    // Both coordinates are analysed on the same time axis with the same options; a period is kept
    // only when claimsPeriod accepts the peak, and otherwise stays empty.
    const periods::Result x = periods::periodogram(input.track.minutes, input.track.x, options);
    const periods::Result y = periods::periodogram(input.track.minutes, input.track.y, options);
    if (periods::claimsPeriod(x))
        row.periodX = x.peakPeriod;
    if (periods::claimsPeriod(y))
        row.periodY = y.peakPeriod;
    return row;
}

bool readSummaryRow(int plantId, const QString &name, const periods::Options &options, SummaryRow &row,
                    QString *error)
{
    // Reset first, so a failed read leaves a default row.
    row = SummaryRow{};
    SummaryInput input;
    if (readSummaryInput(plantId, name, input, error))
        return true;
    row = summaryRow(input, options);
    return false;
}

} // namespace exportdata
