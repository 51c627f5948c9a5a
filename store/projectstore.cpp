/*
 * Keeps a project's SQLite file and an undo history in step, with every edit taken as one undoable
 * step. Helpers read rows into RowChanges blocks: Delete blocks hold every column's old values,
 * Update blocks hold before and after values of chosen columns, and Insert blocks hold the new
 * values. Each public edit hands a builder lambda to perform, which runs it in a transaction,
 * writes the ChangeSet with applyChanges, commits, and only then records the step and emits
 * changed. undo replays the inverse of step m_done-1, redo replays step m_done, and
 * beginGroup/endGroup merge several edits into one step. Throughout, true means failure and false
 * means success.
 */
#include "store/projectstore.h"

#include "store/projectschema.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Above this many listed rows, the rows are read with one pass over the
// table instead of one query each.
constexpr int kScanAbove = 256;

// All column indices of the table, from 0 up to columnCount-1. The readers take result column 0 as
// the row id, so the order matters.
QList<int> allColumns(Table table)
{
    QList<int> columns;
    for (int c = 0; c < columnCount(table); ++c)
        columns.append(c);
    return columns;
}

// Joins the names with commas in the order given, so in the select that uses it, result value c
// belongs to columns[c].
QString columnsText(Table table, const QList<int> &columns)
{
    QStringList names;
    for (int c : columns)
        names.append(QLatin1String(columnName(table, c)));
    return names.join(QLatin1Char(','));
}

// Stores the query's error text and always returns true, so callers can write return
// sqlFailed(...) under the true-means-failure rule.
bool sqlFailed(const QSqlQuery &query, QString *error)
{
    *error = query.lastError().text();
    return true;
}

// Appends to `rows` (a Delete block of every column) the rows of `table`
// that `where` selects, in id order.
bool readRows(QSqlDatabase &db, Table table, const QString &where, const QVariantList &binds,
              RowChanges &rows, QString *error)
{
    // Table, kind and columns are overwritten on every call, while ids and before are appended to.
    // This lets removePlants gather the rows of many plants into one block by calling this
    // repeatedly.
    rows.table = table;
    rows.kind = RowChanges::Delete;
    rows.columns = allColumns(table);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // `where` is pasted in as SQL text, and binds fill its ? marks by position. setFrameTimes
    // passes "1" to select every row.
    query.prepare(QStringLiteral("select %1 from %2 where %3 order by %4")
                      .arg(columnsText(table, rows.columns), QLatin1String(tableName(table)), where,
                           QLatin1String(keyName(table))));
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    if (!query.exec())
        return sqlFailed(query, error);
    const int width = int(rows.columns.size());
    // before is row-major: row r, column c sits at r*width+c. With 3 columns, for example, the
    // second row fills indices 3 to 5.
    while (query.next()) {
        rows.ids.append(query.value(0).toLongLong());
        for (int c = 0; c < width; ++c)
            rows.before.append(query.value(c));
    }
    // next() returns false both at the end and on an error, so the error state is checked after
    // the loop.
    if (query.lastError().isValid())
        return sqlFailed(query, error);
    return false;
}

// The rows of `table` with the listed ids, every column.
bool readRowsById(QSqlDatabase &db, Table table, const QList<qint64> &ids, RowChanges &rows, QString *error)
{
    rows.table = table;
    rows.kind = RowChanges::Delete;
    rows.columns = allColumns(table);
    // Each id gets its own query. An id with no row adds nothing, so missing rows are skipped
    // without error and the block may hold fewer rows than ids.
    for (const qint64 id : ids) {
        RowChanges one;
        // The first failing lookup ends the read with rows partly filled; callers then fail the
        // whole build.
        if (readRows(db, table, QLatin1String(keyName(table)) + QStringLiteral("=?"), {id}, one, error))
            return true;
        rows.ids.append(one.ids);
        rows.before.append(one.before);
    }
    return false;
}

// Reads the present values of `columns` of the listed rows into an Update
// block; rows that no longer exist are left out.
bool readForUpdate(QSqlDatabase &db, Table table, const QList<int> &columns, const QList<qint64> &ids,
                   RowChanges &rows, QList<int> *kept, QString *error)
{
    rows.table = table;
    rows.kind = RowChanges::Update;
    rows.columns = columns;
    const int width = int(columns.size());
    const QString key = QLatin1String(keyName(table));
    // The key comes first, then the requested columns, so value 0 is the id and value c+1 belongs
    // to columns[c].
    const QString select = QStringLiteral("select %3,%1 from %2")
                               .arg(columnsText(table, columns), QLatin1String(tableName(table)), key);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Example: 300 ids exceed the limit of 256, so one select over the whole table fills a hash
    // and each id is looked up there, instead of running 300 queries.
    if (ids.size() > kScanAbove) {
        if (!query.exec(select))
            return sqlFailed(query, error);
        QHash<qint64, QList<QVariant>> present;
        present.reserve(ids.size());
        while (query.next()) {
            QList<QVariant> values;
            for (int c = 0; c < width; ++c)
                values.append(query.value(c + 1));
            present.insert(query.value(0).toLongLong(), values);
        }
        if (query.lastError().isValid())
            return sqlFailed(query, error);
        // Walks ids in the caller's order, not table order, and kept records the position of each
        // id still present. With ids {5, 9, 12} and row 9 gone, kept becomes {0, 2}.
        for (int i = 0; i < ids.size(); ++i) {
            const auto it = present.constFind(ids.at(i));
            if (it == present.constEnd())
                continue;
            rows.ids.append(ids.at(i));
            rows.before.append(*it);
            kept->append(i);
        }
        return false;
    }
    // Below the limit, one prepared statement is rebound and run again for each id.
    if (!query.prepare(select + QStringLiteral(" where %1=?").arg(key)))
        return sqlFailed(query, error);
    for (int i = 0; i < ids.size(); ++i) {
        query.bindValue(0, ids.at(i));
        if (!query.exec())
            return sqlFailed(query, error);
        // No row means the id is gone: it is skipped and its position is left out of kept.
        if (!query.next())
            continue;
        rows.ids.append(ids.at(i));
        for (int c = 0; c < width; ++c)
            rows.before.append(query.value(c + 1));
        kept->append(i);
    }
    return false;
}

// The id SQLite would give the next row: one above the largest.
bool nextId(QSqlDatabase &db, Table table, qint64 *id, QString *error)
{
    QSqlQuery query(db);
    // Counts only rows already in the table; rows waiting in an unapplied ChangeSet are not seen,
    // so a builder adding several rows must count upward itself. An empty table gives 0 + 1 = 1.
    if (!query.exec(
            QStringLiteral("select coalesce(max(id), 0) + 1 from %1").arg(QLatin1String(tableName(table)))) ||
        !query.next())
        return sqlFailed(query, error);
    *id = query.value(0).toLongLong();
    return false;
}

// A one-row Insert block. values must hold every column in column order, the id included.
RowChanges insertBlock(Table table, qint64 id, const QList<QVariant> &values)
{
    RowChanges rows;
    rows.table = table;
    rows.kind = RowChanges::Insert;
    rows.columns = allColumns(table);
    rows.ids = {id};
    rows.after = values;
    return rows;
}

// Every column of the calibration row, id first.
QList<QVariant> calibrationValues(qint64 id, const LensCalibration &c)
{
    // Sized to every column so that each slot can be filled by its index.
    QList<QVariant> values(CalibrationCol::Count);
    values[CalibrationCol::Id] = id;
    values[CalibrationCol::Fx] = c.fx;
    values[CalibrationCol::Fy] = c.fy;
    values[CalibrationCol::Cx] = c.cx;
    values[CalibrationCol::Cy] = c.cy;
    values[CalibrationCol::K1] = c.k1;
    values[CalibrationCol::K2] = c.k2;
    values[CalibrationCol::P1] = c.p1;
    values[CalibrationCol::P2] = c.p2;
    values[CalibrationCol::K3] = c.k3;
    values[CalibrationCol::Width] = c.width;
    values[CalibrationCol::Height] = c.height;
    values[CalibrationCol::Rms] = c.rms;
    values[CalibrationCol::Views] = c.views;
    values[CalibrationCol::Board] = c.board;
    values[CalibrationCol::Made] = c.made;
    return values;
}

// Name used in step texts. If the query fails or no plant has this id, the id itself is given as
// text.
QString plantName(QSqlDatabase &db, qint64 plantId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select name from plants where id=?"));
    query.bindValue(0, plantId);
    if (query.exec() && query.next())
        return query.value(0).toString();
    return QString::number(plantId);
}

// The frame column of a row (startframe for zoom changes), or -1.
int frameOf(QSqlDatabase &db, Table table, qint64 id)
{
    // A missing row or a failed query gives -1, and that number then appears as it is in the step
    // text.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select %1 from %2 where id=?")
                      .arg(QLatin1String(table == Table::Zooms ? "startframe" : "frame"),
                           QLatin1String(tableName(table))));
    query.bindValue(0, id);
    if (query.exec() && query.next())
        return query.value(0).toInt();
    return -1;
}

} // namespace

// Only the connection name is kept; the database is looked up again on each use.
ProjectStore::ProjectStore(QObject *parent, const QString &connection)
    : QObject(parent), m_connection(connection)
{
}

QSqlDatabase ProjectStore::database() const
{
    // The false argument keeps Qt from opening a closed connection, so callers test isOpen
    // themselves.
    return QSqlDatabase::database(m_connection, false);
}

// Every failure ends here. The message is kept in m_error, which undo inspects, and sent with
// failed; true is returned so callers can write return fail(...).
bool ProjectStore::fail(const QString &what, const QString &reason)
{
    m_error = tr("Could not %1: %2").arg(what, reason);
    Q_EMIT failed(m_error);
    return true;
}

// Runs one edit. The builder reads the present rows and fills a ChangeSet inside a transaction,
// applyChanges writes it, and the step is recorded only after the commit succeeds. Any failure
// rolls back, leaving the file and the history as they were.
bool ProjectStore::perform(const QString &text, const Builder &build)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return fail(text, tr("no project is open"));
    if (!db.transaction())
        return fail(text, db.lastError().text());
    ChangeSet changes;
    QString error;
    // Because of ||, applyChanges is not reached when the builder fails.
    if (build(db, changes, &error) || applyChanges(db, changes, &error)) {
        db.rollback();
        return fail(text, error);
    }
    if (!db.commit()) {
        error = db.lastError().text();
        db.rollback();
        return fail(text, error);
    }
    // A build that found nothing to change, such as an unchanged value or no corrections to clear,
    // still commits but adds no step and emits nothing.
    bool any = false;
    for (const RowChanges &block : std::as_const(changes))
        any = any || !block.ids.isEmpty();
    if (!any)
        return false;
    record(text, changes);
    Q_EMIT changed(changes);
    return false;
}

// m_steps[0, m_done) are the done steps; any steps after them can be redone.
void ProjectStore::record(const QString &text, const ChangeSet &changes)
{
    // Merges only inside a group that has already recorded a step, and only while that step is
    // still the last done one. For example, two performs between beginGroup and endGroup become
    // one step, undone at once.
    if (m_groupDepth > 0 && m_groupStarted && m_done == int(m_steps.size()) && m_done > 0) {
        m_steps.back().changes.append(changes);
    } else {
        // A new step throws away every step that could have been redone.
        m_steps.resize(m_done);
        // Inside a group the step is named by the group's text, not by this call's text.
        m_steps.push_back({m_groupDepth > 0 ? m_groupText : text, changes});
        m_done = int(m_steps.size());
        m_groupStarted = m_groupDepth > 0;
    }
    Q_EMIT historyChanged();
}

void ProjectStore::beginGroup(const QString &text)
{
    // Nested groups only count depth. Only the outermost begin sets the text and clears the
    // started flag.
    if (m_groupDepth++ == 0) {
        m_groupText = text;
        m_groupStarted = false;
    }
}

void ProjectStore::endGroup(const QString &text)
{
    // An end with no open group is ignored, and only the outermost end closes the group.
    if (m_groupDepth <= 0 || --m_groupDepth > 0)
        return;
    // The step recorded since beginGroup, if any, takes the final name.
    if (m_groupStarted && !text.isEmpty() && m_done == int(m_steps.size()) && m_done > 0) {
        m_steps.back().text = text;
        Q_EMIT historyChanged();
    }
    m_groupStarted = false;
}

QString ProjectStore::undoText() const
{
    // Empty when there is nothing to undo.
    return canUndo() ? m_steps.at(m_done - 1).text : QString();
}

QString ProjectStore::redoText() const
{
    return canRedo() ? m_steps.at(m_done).text : QString();
}

// Like perform, but with a ready ChangeSet and no recording. undo and redo move m_done themselves,
// and only when this succeeds.
bool ProjectStore::replay(const ChangeSet &changes, const QString &what)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return fail(what, tr("no project is open"));
    if (!db.transaction())
        return fail(what, db.lastError().text());
    QString error;
    if (applyChanges(db, changes, &error)) {
        db.rollback();
        return fail(what, error);
    }
    if (!db.commit()) {
        error = db.lastError().text();
        db.rollback();
        return fail(what, error);
    }
    Q_EMIT changed(changes);
    return false;
}

bool ProjectStore::undo()
{
    if (!canUndo())
        return false;
    const Step &step = m_steps.at(m_done - 1);
    // m_done is lowered only after the inverse commits, so a failed undo leaves the step in place.
    if (replay(invertedChanges(step.changes), tr("undo %1").arg(step.text))) {
        // Rows changed behind the store's back can never be taken back; a
        // passing failure (a full disk, a lock) keeps the step for a retry.
        if (m_error.contains(QLatin1String("is no longer in the project file")))
            dropFailedStep();
        return true;
    }
    --m_done;
    // Without this reset, a redo followed by an edit in a group that is still open would merge
    // that edit into the redone step.
    m_groupStarted = false;
    Q_EMIT historyChanged();
    return false;
}

bool ProjectStore::redo()
{
    if (!canRedo())
        return false;
    const Step &step = m_steps.at(m_done);
    // m_done rises only after the replay commits.
    if (replay(step.changes, tr("redo %1").arg(step.text)))
        return true;
    ++m_done;
    Q_EMIT historyChanged();
    return false;
}

void ProjectStore::dropFailedStep()
{
    // The step cannot be taken back: it goes, and so does every step after
    // it that touches any of its rows, so that the older steps stay reachable.
    const auto rowsOf = [](const ChangeSet &changes) {
        QSet<QPair<int, qint64>> rows;
        for (const RowChanges &block : changes)
            for (qint64 id : block.ids)
                rows.insert({int(block.table), id});
        return rows;
    };
    // Index of the step whose undo failed; the steps before it stay as they are.
    const int failed = m_done - 1;
    const QSet<QPair<int, qint64>> rows = rowsOf(m_steps.at(size_t(failed)).changes);
    std::vector<Step> kept(m_steps.begin(), m_steps.begin() + failed);
    // Only later steps that share a (table, id) pair with the failed step are dropped. Example: if
    // the failed step touched sample 7, a later step editing sample 7 and plant 2 goes, while one
    // editing only plant 2 stays.
    for (size_t i = size_t(failed) + 1; i < m_steps.size(); ++i)
        if (!rowsOf(m_steps[i].changes).intersects(rows))
            kept.push_back(m_steps[i]);
    m_steps = std::move(kept);
    // The slot of the failed step now holds the first surviving later step, so setting m_done to
    // failed makes that step the next redo.
    m_done = failed;
    m_groupStarted = false;
    Q_EMIT historyChanged();
}

// Also resets an open group's depth, so a later endGroup is ignored.
void ProjectStore::clearHistory()
{
    m_steps.clear();
    m_done = 0;
    m_groupDepth = 0;
    m_groupStarted = false;
    m_error.clear();
    Q_EMIT historyChanged();
}

namespace {

// Adds the sample, or moves the plant's sample already on that frame, in
// `changes`. *free is the next free id (0: not known yet), so that several
// samples of one action get ids of their own.
bool buildSample(QSqlDatabase &db, const ProjectStore::NewSample &sample, qint64 *free, ChangeSet &changes,
                 qint64 *stored, QString *error)
{
    // The tracked flag is stored as 1 or 0.
    const int tracked = sample.source == ProjectStore::SampleSource::Tracked ? 1 : 0;
    QSqlQuery query(db);
    // Looks for the plant's earliest sample on that frame. If there is one, it is moved instead of
    // a second sample being added.
    query.prepare(QStringLiteral("select id from samples where plantid=? and frame=? order by id limit 1"));
    query.bindValue(0, sample.plantId);
    query.bindValue(1, sample.frame);
    if (!query.exec())
        return sqlFailed(query, error);
    if (query.next()) {
        *stored = query.value(0).toLongLong();
        RowChanges rows;
        QList<int> kept;
        // Only x, y, date and the tracked flag are rewritten; frame, plant and corrections keep
        // their values.
        if (readForUpdate(db, Table::Samples,
                          {SampleCol::X, SampleCol::Y, SampleCol::Date, SampleCol::Tracked}, {*stored}, rows,
                          &kept, error))
            return true;
        rows.after = {sample.x, sample.y, sample.date, tracked};
        changes.append(rows);
        return false;
    }
    // The next id is read from the table once per build and counted up after that, because samples
    // inserted earlier in the same build are not yet in the table. If the largest id is 40, the
    // first new sample gets 41 and the next one 42.
    if (*free <= 0 && nextId(db, Table::Samples, free, error))
        return true;
    *stored = (*free)++;
    QList<QVariant> values(SampleCol::Count);
    values[SampleCol::Id] = *stored;
    values[SampleCol::X] = sample.x;
    values[SampleCol::Y] = sample.y;
    values[SampleCol::Frame] = sample.frame;
    values[SampleCol::Date] = sample.date;
    values[SampleCol::PlantId] = sample.plantId;
    // Corrections start as typed null doubles.
    values[SampleCol::Xc] = QVariant(QMetaType(QMetaType::Double));
    values[SampleCol::Yc] = QVariant(QMetaType(QMetaType::Double));
    values[SampleCol::Tracked] = tracked;
    changes.append(insertBlock(Table::Samples, *stored, values));
    return false;
}

} // namespace

// All the samples become one step. On success only, ids gets each sample's id, whether inserted or
// moved, in the order of samples.
bool ProjectStore::addSamples(const QString &text, const QList<NewSample> &samples, QList<qint64> *ids)
{
    QList<qint64> stored(samples.size());
    const auto build = [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        // free starts at 0, so the first insert reads the next id from the table.
        qint64 free = 0;
        for (qsizetype i = 0; i < samples.size(); ++i)
            if (buildSample(db, samples.at(i), &free, changes, &stored[i], error))
                return true;
        return false;
    };
    if (perform(text, build))
        return true;
    if (ids)
        *ids = stored;
    return false;
}

bool ProjectStore::addSample(qint64 plantId, int frame, double x, double y, qint64 date, qint64 *id,
                             SampleSource source)
{
    const NewSample sample{plantId, frame, x, y, date, source};
    qint64 stored = 0;
    const auto build = [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        qint64 free = 0;
        return buildSample(db, sample, &free, changes, &stored, error);
    };
    bool moved = false;
    // The text names what happened, which is known only inside; it is
    // settled before the step is recorded.
    QSqlDatabase db = database();
    {
        // Runs outside the transaction with the same plant-and-frame test that buildSample uses.
        // With the database closed the probe fails, so the text says add, and perform then reports
        // that no project is open.
        QSqlQuery probe(db);
        probe.prepare(QStringLiteral("select 1 from samples where plantid=? and frame=? limit 1"));
        probe.bindValue(0, plantId);
        probe.bindValue(1, frame);
        moved = probe.exec() && probe.next();
    }
    const QString text =
        moved ? tr("move sample at frame %1").arg(frame) : tr("add sample at frame %1").arg(frame);
    if (perform(text, build))
        return true;
    if (id)
        *id = stored;
    return false;
}

// Changes one column of one row as one step. The text depends on the table; for samples it also
// names the column and the sample's frame.
bool ProjectStore::setValue(Table table, qint64 id, int column, const QVariant &value)
{
    QString text;
    switch (table) {
    case Table::Samples: {
        QSqlDatabase db = database();
        text = tr("edit %1 of sample at frame %2")
                   .arg(QLatin1String(columnName(table, column)))
                   .arg(frameOf(db, Table::Samples, id));
        break;
    }
    case Table::Plants:
        text = column == PlantCol::Name ? tr("rename plant") : tr("edit plant");
        break;
    case Table::Cycles:
        text = tr("edit cycle");
        break;
    case Table::Zooms:
        text = tr("edit zoom change");
        break;
    case Table::Settings:
        text = tr("edit setting");
        break;
    case Table::FrameTimes:
        text = tr("edit frame time");
        break;
    case Table::Calibration:
        text = tr("edit lens calibration");
        break;
    }
    // Column 0 and any index past the last column are refused. The text is built first so that the
    // failure message names the edit.
    if (column <= 0 || column >= columnCount(table))
        return fail(text, tr("no such column"));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        QList<int> kept;
        if (readForUpdate(db, table, {column}, {id}, rows, &kept, error))
            return true;
        if (rows.ids.isEmpty()) {
            *error = tr("the row is no longer in the project file");
            return true;
        }
        // Storing 2.5 over a stored 2.5 of the same type changes nothing, so perform records no
        // step. An equal value of another type is still written.
        if (rows.before.first() == value && rows.before.first().typeId() == value.typeId())
            return false;
        rows.after = {value};
        changes.append(rows);
        return false;
    });
}

bool ProjectStore::setSampleValue(qint64 id, int column, const QVariant &value)
{
    return setValue(Table::Samples, id, column, value);
}

bool ProjectStore::setPlantValue(qint64 id, int column, const QVariant &value)
{
    return setValue(Table::Plants, id, column, value);
}

bool ProjectStore::setCycleValue(qint64 id, int column, const QVariant &value)
{
    return setValue(Table::Cycles, id, column, value);
}

bool ProjectStore::setZoomValue(qint64 id, int column, const QVariant &value)
{
    return setValue(Table::Zooms, id, column, value);
}

bool ProjectStore::removeSamples(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return false;
    // %n picks the plural form for the count.
    QString text = tr("remove %n samples", nullptr, int(ids.size()));
    if (ids.size() == 1) {
        QSqlDatabase db = database();
        text = tr("remove sample at frame %1").arg(frameOf(db, Table::Samples, ids.first()));
    }
    // Ids with no row are dropped by readRowsById. If none remain, the delete block is empty and
    // no step is recorded.
    const bool failed = perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        if (readRowsById(db, Table::Samples, ids, rows, error))
            return true;
        changes.append(rows);
        return false;
    });
    // After a large removal the file is compacted with vacuum once the transaction has committed.
    // A vacuum failure is reported through fail, but false is still returned because the removal
    // itself went through.
    if (failed || ids.size() <= CompactAbove)
        return failed;
    QSqlQuery vacuum(database());
    if (!vacuum.exec(QStringLiteral("vacuum")))
        fail(tr("compact the project file"), vacuum.lastError().text());
    return false;
}

// values holds one row per id, row-major: the value for ids[i] and columns[c] is values[i*width +
// c].
bool ProjectStore::updateSamples(const QString &text, const QList<int> &columns, const QList<qint64> &ids,
                                 const QList<QVariant> &values)
{
    const int width = int(columns.size());
    if (values.size() != ids.size() * width)
        return fail(text, tr("the values do not match the samples"));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        QList<int> kept;
        if (readForUpdate(db, Table::Samples, columns, ids, rows, &kept, error))
            return true;
        rows.after.reserve(rows.before.size());
        // Only rows still present take values. For example, width 2 with three ids and kept {0, 2}
        // takes values 0, 1, 4 and 5.
        for (int i : std::as_const(kept))
            for (int c = 0; c < width; ++c)
                rows.after.append(values.at(i * width + c));
        changes.append(rows);
        return false;
    });
}

bool ProjectStore::clearCorrections()
{
    return perform(tr("clear all corrections"), [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        rows.table = Table::Samples;
        rows.kind = RowChanges::Update;
        rows.columns = {SampleCol::Xc, SampleCol::Yc};
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Only samples with a correction are listed, so undo restores exactly those. With none,
        // the block is empty and nothing is recorded.
        if (!query.exec(
                QStringLiteral("select id, xc, yc from samples where xc is not null or yc is not null "
                               "order by id")))
            return sqlFailed(query, error);
        const QVariant null(QMetaType(QMetaType::Double));
        while (query.next()) {
            rows.ids.append(query.value(0).toLongLong());
            rows.before.append(query.value(1));
            rows.before.append(query.value(2));
            rows.after.append(null);
            rows.after.append(null);
        }
        if (query.lastError().isValid())
            return sqlFailed(query, error);
        changes.append(rows);
        return false;
    });
}

bool ProjectStore::addPlant(const QString &name, qint64 *id)
{
    qint64 stored = 0;
    if (perform(tr("add plant %1").arg(name), [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
            if (nextId(db, Table::Plants, &stored, error))
                return true;
            // The new row is the id, the name and two 0.0 values, in column order.
            changes.append(insertBlock(Table::Plants, stored, {stored, name, 0.0, 0.0}));
            return false;
        }))
        return true;
    if (id)
        *id = stored;
    return false;
}

bool ProjectStore::moveOrigin(qint64 plantId, double x, double y)
{
    QSqlDatabase db = database();
    // The plant's name is read before the transaction, for the step text.
    const QString text = tr("move origin of %1").arg(plantName(db, plantId));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges plant;
        QList<int> kept;
        if (readForUpdate(db, Table::Plants, {PlantCol::XOrigin, PlantCol::YOrigin}, {plantId}, plant, &kept,
                          error))
            return true;
        if (plant.ids.isEmpty()) {
            *error = tr("the plant is no longer in the project file");
            return true;
        }
        // Positions are single floats, as they were when clicked.
        const float newX = float(x);
        const float newY = float(y);
        // dx is the old origin minus the new one, and every sample of the plant is shifted by it.
        // An origin x going from 100 to 110 gives dx of -10, so a sample at 250 becomes 240.
        const float dx = plant.before.at(0).toFloat() - newX;
        const float dy = plant.before.at(1).toFloat() - newY;
        plant.after = {newX, newY};

        RowChanges samples;
        samples.table = Table::Samples;
        samples.kind = RowChanges::Update;
        samples.columns = {SampleCol::X, SampleCol::Y};
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select id, x, y from samples where plantid=? order by id"));
        query.bindValue(0, plantId);
        if (!query.exec())
            return sqlFailed(query, error);
        while (query.next()) {
            samples.ids.append(query.value(0).toLongLong());
            samples.before.append(query.value(1));
            samples.before.append(query.value(2));
            // The sums are floats, matching the stored single-float positions.
            samples.after.append(query.value(1).toFloat() + dx);
            samples.after.append(query.value(2).toFloat() + dy);
        }
        if (query.lastError().isValid())
            return sqlFailed(query, error);
        changes.append(plant);
        changes.append(samples);
        return false;
    });
}

// Each plant is removed together with all its samples and cycles, in one step.
bool ProjectStore::removePlants(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return false;
    QSqlDatabase db = database();
    const QString text = ids.size() == 1 ? tr("remove plant %1").arg(plantName(db, ids.first()))
                                         : tr("remove %n plants", nullptr, int(ids.size()));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges samples, cycles, plants;
        // readRows appends into the same blocks, so the samples and the cycles of all plants each
        // end up in one Delete block, ordered plant by plant.
        for (const qint64 id : ids) {
            if (readRows(db, Table::Samples, QStringLiteral("plantid=?"), {id}, samples, error) ||
                readRows(db, Table::Cycles, QStringLiteral("plantid=?"), {id}, cycles, error))
                return true;
        }
        if (readRowsById(db, Table::Plants, ids, plants, error))
            return true;
        // The samples and cycles are listed before the plants they belong to.
        changes.append(samples);
        changes.append(cycles);
        changes.append(plants);
        return false;
    });
}

bool ProjectStore::addCycle(qint64 plantId, int frame, qint64 *id)
{
    qint64 stored = 0;
    if (perform(tr("add cycle at frame %1").arg(frame),
                [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
                    if (nextId(db, Table::Cycles, &stored, error))
                        return true;
                    // The new row is the id, the plant and the frame.
                    changes.append(insertBlock(Table::Cycles, stored, {stored, plantId, frame}));
                    return false;
                }))
        return true;
    if (id)
        *id = stored;
    return false;
}

bool ProjectStore::removeCycles(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return false;
    QSqlDatabase db = database();
    const QString text = ids.size() == 1
                             ? tr("remove cycle at frame %1").arg(frameOf(db, Table::Cycles, ids.first()))
                             : tr("remove %n cycles", nullptr, int(ids.size()));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        if (readRowsById(db, Table::Cycles, ids, rows, error))
            return true;
        changes.append(rows);
        return false;
    });
}

bool ProjectStore::addCycles(qint64 plantId, const QList<int> &frames, bool replace, QList<qint64> *ids)
{
    QSqlDatabase db = database();
    const QString plant = plantName(db, plantId);
    // The text names how many are added, which the rows decide; it is
    // settled before the step is recorded, as the build counts the same.
    QSet<int> present;
    // The probe follows the build's rules so that the count in the text matches: frames already
    // present are skipped unless replace is set, and repeated frames count once. Present {10, 20}
    // with frames {20, 30, 30, 40} gives adding 2.
    if (!replace) {
        QSqlQuery probe(db);
        probe.prepare(QStringLiteral("select frame from cycles where plantid=?"));
        probe.bindValue(0, plantId);
        if (probe.exec())
            while (probe.next())
                present.insert(probe.value(0).toInt());
    }
    QSet<int> counted = present;
    int adding = 0;
    for (const int frame : frames)
        if (!counted.contains(frame)) {
            counted.insert(frame);
            ++adding;
        }
    const QString text = replace ? tr("replace the cycles of %1 by %n cycles", nullptr, adding).arg(plant)
                                 : tr("add %n cycles to %1", nullptr, adding).arg(plant);
    QList<qint64> stored;
    const auto build = [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        // Cleared so that stored holds only this run's ids.
        stored.clear();
        RowChanges removed;
        // The existing cycles are always read: with replace they are deleted, otherwise only their
        // frames are used to skip duplicates.
        if (readRows(db, Table::Cycles, QStringLiteral("plantid=?"), {plantId}, removed, error))
            return true;
        QSet<int> taken;
        if (replace) {
            if (!removed.ids.isEmpty())
                changes.append(removed);
        } else {
            // Position of the frame column within the block just read.
            const int frame = removed.columns.indexOf(CycleCol::Frame);
            for (int r = 0; r < removed.rowCount(); ++r)
                taken.insert(removed.value(r, frame).toInt());
        }
        // New ids count up from one above the largest. With replace, the rows being removed still
        // count, so the new ids never reuse theirs in this step.
        qint64 next = 0;
        if (nextId(db, Table::Cycles, &next, error))
            return true;
        RowChanges added;
        added.table = Table::Cycles;
        added.kind = RowChanges::Insert;
        added.columns = allColumns(Table::Cycles);
        for (const int frame : frames) {
            if (taken.contains(frame))
                continue;
            taken.insert(frame);
            added.ids.append(next);
            added.after << next << plantId << frame;
            stored.append(next);
            ++next;
        }
        if (!added.ids.isEmpty())
            changes.append(added);
        return false;
    };
    if (perform(text, build))
        return true;
    if (ids)
        *ids = stored;
    return false;
}

bool ProjectStore::addZoom(int startFrame, double width, double startHeight, double endHeight, qint64 *id)
{
    qint64 stored = 0;
    // The new row is the id, the start frame, the width and the two heights, in column order.
    if (perform(tr("add zoom change at frame %1").arg(startFrame),
                [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
                    if (nextId(db, Table::Zooms, &stored, error))
                        return true;
                    changes.append(insertBlock(Table::Zooms, stored,
                                               {stored, startFrame, width, startHeight, endHeight}));
                    return false;
                }))
        return true;
    if (id)
        *id = stored;
    return false;
}

bool ProjectStore::removeZooms(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return false;
    QSqlDatabase db = database();
    const QString text =
        ids.size() == 1 ? tr("remove zoom change at frame %1").arg(frameOf(db, Table::Zooms, ids.first()))
                        : tr("remove %n zoom changes", nullptr, int(ids.size()));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        if (readRowsById(db, Table::Zooms, ids, rows, error))
            return true;
        changes.append(rows);
        return false;
    });
}

// Writes each named setting in one step. Missing names are inserted with fresh ids, changed values
// are updated, and unchanged ones are left out.
bool ProjectStore::setSettings(const QString &text, const QList<QPair<QString, QString>> &values)
{
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        qint64 next = 0;
        if (nextId(db, Table::Settings, &next, error))
            return true;
        for (const auto &[name, value] : values) {
            RowChanges rows;
            // Reads every row with this name, ordered by id.
            if (readRows(db, Table::Settings, QStringLiteral("name=?"), {name}, rows, error))
                return true;
            if (rows.ids.isEmpty()) {
                changes.append(insertBlock(Table::Settings, next, {next, name, value}));
                ++next;
                continue;
            }
            // The first row of that name is the one read back.
            const qint64 id = rows.ids.first();
            // before starts with the first row's columns, so this index falls in the first row.
            const QVariant old = rows.before.at(SettingCol::Value);
            // A null old value is rewritten even when the new text is empty.
            if (old.toString() == value && !old.isNull())
                continue;
            RowChanges update;
            update.table = Table::Settings;
            update.kind = RowChanges::Update;
            update.columns = {SettingCol::Value};
            update.ids = {id};
            update.before = {old};
            update.after = {value};
            changes.append(update);
        }
        return false;
    });
}

// Replaces the whole frame-time table with files and times paired by position, using ids 0 upward.
bool ProjectStore::setFrameTimes(const QString &text, const QStringList &files, const QList<QVariant> &times)
{
    if (files.size() != times.size())
        return fail(text, tr("as many times as files are needed"));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        QSqlQuery query(db);
        // The table is created inside the transaction if it is missing. That creation commits even
        // when nothing else changes, and no step records it.
        if (!query.exec(
                createStatement(Table::FrameTimes)
                    .replace(QStringLiteral("create table "), QStringLiteral("create table if not exists "))))
            return sqlFailed(query, error);
        RowChanges old;
        if (readRows(db, Table::FrameTimes, QStringLiteral("1"), {}, old, error))
            return true;
        RowChanges rows;
        rows.table = Table::FrameTimes;
        rows.kind = RowChanges::Insert;
        rows.columns = allColumns(Table::FrameTimes);
        for (int n = 0; n < files.size(); ++n) {
            rows.ids.append(n);
            rows.after << n << files.at(n) << times.at(n);
        }
        // Both sides are id-ordered, row-major lists of every column, so equality means the table
        // already holds exactly this content and nothing is recorded.
        if (old.ids == rows.ids && old.before == rows.after)
            return false;
        // The old rows are listed before the new ones, which reuse ids from 0.
        changes.append(old);
        changes.append(rows);
        return false;
    });
}

// Adds ms to every capture time that is not null, as one step. An ms of 0 leaves the update block
// empty, so no step is recorded.
bool ProjectStore::shiftFrameTimes(qint64 ms)
{
    return perform(tr("shift capture times"), [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        RowChanges rows;
        if (readRows(db, Table::FrameTimes, QStringLiteral("time is not null"), {}, rows, error))
            return true;
        RowChanges update;
        update.table = Table::FrameTimes;
        update.kind = RowChanges::Update;
        update.columns = {FrameTimeCol::Time};
        const int width = int(rows.columns.size());
        for (int i = 0; i < rows.rowCount() && ms != 0; ++i) {
            // Row i's time sits at i*width + FrameTimeCol::Time in the row-major before list.
            const QVariant before = rows.before.at(i * width + FrameTimeCol::Time);
            update.ids.append(rows.ids.at(i));
            update.before.append(before);
            update.after.append(before.toLongLong() + ms);
        }
        changes.append(update);
        return false;
    });
}

// Stores the single calibration row with id 1, or removes it when calibration is nullopt, and
// rewrites the corrections of the given samples, all in one step. corrected holds an xc, yc pair
// per sample id.
bool ProjectStore::replaceCalibration(const QString &text, const std::optional<LensCalibration> &calibration,
                                      const QList<qint64> &sampleIds, const QList<QVariant> &corrected)
{
    if (corrected.size() != sampleIds.size() * 2)
        return fail(text, tr("the values do not match the samples"));
    return perform(text, [&](QSqlDatabase &db, ChangeSet &changes, QString *error) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral(
                "select count(*) from sqlite_master where type='table' and name='calibration'")) ||
            !query.next())
            return sqlFailed(query, error);
        const bool present = query.value(0).toInt() > 0;
        // finish releases the select's result so the same query can run the create statement.
        query.finish();
        // The table is made when a calibration is first stored, as older
        // files lack it; undoing that leaves it empty.
        if (calibration && !present &&
            !query.exec(
                createStatement(Table::Calibration)
                    .replace(QStringLiteral("create table "), QStringLiteral("create table if not exists "))))
            return sqlFailed(query, error);
        RowChanges old;
        // With no table there is nothing to read, and old stays empty.
        if (present && readRows(db, Table::Calibration, QStringLiteral("1"), {}, old, error))
            return true;
        RowChanges row;
        if (calibration)
            row = insertBlock(Table::Calibration, 1, calibrationValues(1, *calibration));
        // Storing what is stored already changes nothing.
        if (!calibration || old.ids != row.ids || old.before != row.after) {
            // With no calibration given, the old row, if any, is deleted and nothing is inserted.
            if (!old.ids.isEmpty())
                changes.append(old);
            if (!row.ids.isEmpty())
                changes.append(row);
        }
        RowChanges samples;
        QList<int> kept;
        if (readForUpdate(db, Table::Samples, {SampleCol::Xc, SampleCol::Yc}, sampleIds, samples, &kept,
                          error))
            return true;
        // Sample i's corrections are corrected[2i] and corrected[2i+1], taken only for samples
        // still present.
        for (int i : std::as_const(kept)) {
            samples.after.append(corrected.at(2 * i));
            samples.after.append(corrected.at(2 * i + 1));
        }
        changes.append(samples);
        return false;
    });
}

bool ProjectStore::setCalibration(const LensCalibration &calibration, const QList<qint64> &sampleIds,
                                  const QList<QVariant> &corrected)
{
    // Stores calibration and the given corrections as one step.
    return replaceCalibration(tr("store lens calibration"), calibration, sampleIds, corrected);
}

bool ProjectStore::clearCalibration(const QList<qint64> &sampleIds, const QList<QVariant> &corrected)
{
    // Removes the calibration and writes the given corrections as one step.
    return replaceCalibration(tr("remove lens calibration"), std::nullopt, sampleIds, corrected);
}
