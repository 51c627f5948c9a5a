#pragma once

#include <QList>
#include <QPointF>
#include <QSqlDatabase>

class QAbstractItemModel;

// Database work behind the Samples tab's bulk actions, free of any widget.
// Errors of these statements are not reported to the user; each runs inside
// one transaction on db.
namespace sampleedits {

// Deleting more samples than this at once compacts the project file.
constexpr int CompactAbove = 1000;

// The origin of a plant in image coordinates; (0, 0) for an unknown plant.
QPointF plantOrigin(QSqlDatabase db, qint64 plantId);

// Moves a plant's origin (no transaction: one statement).
void setPlantOrigin(QSqlDatabase db, qint64 plantId, float x, float y);

// Adds (dx, dy) to the stored position of each listed sample.
void shiftSamples(QSqlDatabase db, const QList<qint64> &sampleIds, float dx, float dy);

// Deletes the listed samples; compacts the file ("vacuum") when more than
// CompactAbove were listed. Returns true when it compacted.
bool removeSamples(QSqlDatabase db, const QList<qint64> &sampleIds);

// Deletes the listed plants with their samples and their cycles. The cycles
// must go too: SQLite hands a deleted highest row id to the next new plant,
// which would otherwise inherit them.
void removePlants(QSqlDatabase db, const QList<qint64> &plantIds);

// Where a sample of `frame` goes in a model kept in ascending frame order
// (frames in column frameColumn): 0 .. rowCount, rowCount meaning append.
// nearest is a row near that place (the search's nearest row; it may lie
// outside the model and is limited here).
int insertionRow(const QAbstractItemModel *model, int frameColumn, int frame, int nearest);

} // namespace sampleedits
