/*
 * Reads a plant's samples from the open project into a track, turns the track's X and Y into
 * periodograms, counts the plant's stored cycles and hands proposed cycles to the store. Every
 * function returns true on failure and puts the message in *error; read() builds on readTrack().
 * storeCycles() writes through the given ProjectStore rather than the default connection.
 */
#include "session/plantperiods.h"

#include "store/projectstore.h"
#include "store/readerror.h"

#include <QSqlQuery>
#include <QVariant>

namespace plantperiods {

bool readTrack(int plantId, proposals::Track &track, PositionUnit &unit, QString *error)
{
    // The outputs are reset first, so a failed read leaves an empty track measured in pixels.
    track = proposals::Track{};
    unit = PositionUnit::Pixels;
    const QString what = QStringLiteral("the samples of plant %1").arg(plantId);
    QSqlQuery query;
    // The rows are read once, in order, so the query need not keep them for scrolling back.
    query.setForwardOnly(true);
    // A failed prepare (a missing table) holds the driver's message; exec
    // would replace it with a parameter count mismatch.
    if (!query.prepare(QStringLiteral(
            "select frame, date, x, y, xc, yc from samples where plantid = :pid order by frame, id")))
        return store::readFailed(query, what, error);
    // The named placeholder :pid is bound by its position, 0.
    query.bindValue(0, plantId);
    if (!query.exec())
        return store::readFailed(query, what, error);
    // The corrected columns are gathered apart from x and y and replace them only once every row
    // is known to have both.
    QVector<double> xc, yc;
    bool corrected = true;
    while (query.next()) {
        track.frames.append(query.value(0).toInt());
        // Dates are seconds from 1970, so a date of 3600 gives 60.0 minutes.
        track.minutes.append(double(query.value(1).toLongLong()) / 60.0);
        track.x.append(query.value(2).toDouble());
        track.y.append(query.value(3).toDouble());
        const QVariant cx = query.value(4), cy = query.value(5);
        // A null in either corrected column of any single row turns millimetres off for the whole
        // plant.
        corrected = corrected && !cx.isNull() && !cy.isNull();
        xc.append(cx.toDouble());
        yc.append(cy.toDouble());
    }
    // This catches an error raised while stepping through the rows; the partial track is dropped,
    // so a failure never returns some of the samples.
    if (store::readFailed(query, what, error)) {
        track = proposals::Track{};
        return true;
    }
    // The plots' rule: millimetres only when every sample is corrected.
    if (corrected && !track.frames.isEmpty()) {
        unit = PositionUnit::Millimetres;
        track.x = xc;
        track.y = yc;
    }
    return false;
}

bool read(int plantId, const periods::Options &options, PlantPeriods &result, QString *error)
{
    // The result is reset, so it stays empty when readTrack fails.
    result = PlantPeriods{};
    if (readTrack(plantId, result.track, result.unit, error))
        return true;
    // Both periodograms share the track's minutes, and their positions are in the track's unit.
    result.x = periods::periodogram(result.track.minutes, result.track.x, options);
    result.y = periods::periodogram(result.track.minutes, result.track.y, options);
    return false;
}

bool cycleCount(int plantId, int &count, QString *error)
{
    count = 0;
    const QString what = QStringLiteral("the cycles of plant %1").arg(plantId);
    QSqlQuery query;
    if (!query.prepare(QStringLiteral("select count(*) from cycles where plantid = :pid")))
        return store::readFailed(query, what, error);
    query.bindValue(0, plantId);
    // found is false both when exec fails and when no row comes back; readFailed tells an error
    // apart from an empty answer.
    const bool found = query.exec() && query.next();
    if (store::readFailed(query, what, error))
        return true;
    if (found)
        count = query.value(0).toInt();
    return false;
}

bool storeCycles(ProjectStore *store, int plantId, const QVector<proposals::Cycle> &cycles, QString *error)
{
    // Only each proposal's start frame is stored; the store makes the cycles from these frames.
    QList<int> frames;
    frames.reserve(cycles.size());
    for (const proposals::Cycle &c : cycles)
        frames.append(c.startFrame);
    // addCycles returns true on failure, and its message is taken from the store's errorString().
    if (store->addCycles(plantId, frames, true)) {
        if (error)
            *error = store->errorString();
        return true;
    }
    return false;
}

} // namespace plantperiods
