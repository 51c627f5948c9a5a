/*
 * Keeps one plant's samples in a vector sorted by frame, then id. select() fills it, and after
 * that the store's changed signal keeps it current without reading the table again. Edits made
 * through setData and setDate go to the store, and they reach the rows only when the store reports
 * them to applyChanges. applyChanges patches single rows with insertSorted, removeAt or an
 * in-place update, and falls back to select() for large changes or for samples that may have come
 * in from another plant. No edit succeeds until setStore has given the model a store.
 */
#include "store/samplesmodel.h"

#include "store/projectschema.h"
#include "store/projectstore.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Used both to show dates and to parse the text the editors hand back to setData.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Changes of more rows than this are shown by reading the plant again.
constexpr int kRowByRowMax = 64;

} // namespace

SamplesModel::SamplesModel(QObject *parent, QSqlDatabase db) : QAbstractTableModel(parent), m_db(db) {}

void SamplesModel::setStore(ProjectStore *store)
{
    // Drops every connection from the old store to this model, so changes of a store no longer set
    // are not applied.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store)
        connect(store, &ProjectStore::changed, this, &SamplesModel::applyChanges);
}

bool SamplesModel::select()
{
    // Rows are collected here first and swapped in between beginResetModel and endResetModel, so
    // views never see a half-filled vector.
    std::vector<Row> rows;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // A file that could not be given the tracked column reads as clicked.
    const bool tracked = m_db.record(QStringLiteral("samples")).contains(QStringLiteral("tracked"));
    // The order matches before(), which insertSorted relies on to keep later inserts at their
    // right place.
    query.prepare(
        QStringLiteral("select id, x, y, frame, date, plantid, xc, yc, %1 from samples where plantid=? "
                       "order by frame, id")
            .arg(tracked ? QStringLiteral("tracked") : QStringLiteral("0")));
    query.bindValue(0, m_plant);
    bool ok = query.exec();
    while (ok && query.next()) {
        Row row;
        row.id = query.value(0).toLongLong();
        row.x = query.value(1).toDouble();
        row.y = query.value(2).toDouble();
        row.frame = query.value(3).toInt();
        row.date = query.value(4).toLongLong();
        row.plantId = query.value(5).toLongLong();
        row.xc = query.value(6);
        row.yc = query.value(7);
        row.tracked = query.value(8).toBool();
        rows.push_back(row);
    }
    // A query that ran but failed while stepping leaves an error here, which also makes the result
    // false; the rows read up to then still replace the old ones.
    m_error = query.lastError();
    ok = ok && !m_error.isValid();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return ok;
}

int SamplesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SamplesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : SampleCol::Count;
}

QVariant SamplesModel::data(const QModelIndex &index, int role) const
{
    // Only display and edit roles carry values; any other role, or a row past the end, reads as an
    // invalid QVariant.
    if (!index.isValid() || index.row() >= int(m_rows.size()) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Row &row = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case SampleCol::Id:
        return row.id;
    case SampleCol::X:
        return row.x;
    case SampleCol::Y:
        return row.y;
    case SampleCol::Frame:
        // Stored frames below zero read as 0.
        return std::max(row.frame, 0);
    case SampleCol::Date:
        // Seconds are 64-bit: dates past 2038 must not wrap.
        if (role == Qt::EditRole)
            return row.date;
        // The text is in the machine's local time zone.
        return QDateTime::fromSecsSinceEpoch(row.date).toString(kDateFormat);
    case SampleCol::PlantId:
        return row.plantId;
    case SampleCol::Xc:
        return row.xc;
    case SampleCol::Yc:
        return row.yc;
    case SampleCol::Tracked:
        if (role == Qt::EditRole)
            return int(row.tracked);
        // The display shows the translated word for tracked rows and nothing for the others; the
        // edit role gives 0 or 1.
        return row.tracked ? tr("tracked") : QString();
    default:
        return QVariant();
    }
}

bool SamplesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Without a store the model does not write, so every edit is refused.
    if (!m_store || !index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::EditRole)
        return false;
    // The id is taken before the call, since the store's change may move or remove this row.
    const qint64 id = m_rows[std::size_t(index.row())].id;
    switch (index.column()) {
    case SampleCol::Date: {
        const QDateTime parsed = QDateTime::fromString(value.toString(), kDateFormat);
        if (!parsed.isValid())
            return false;
        // Text that does not match kDateFormat exactly is refused; the store call counts as
        // failing when it returns true, so success here is its false.
        return !m_store->setSampleValue(id, SampleCol::Date, parsed.toSecsSinceEpoch());
    }
    case SampleCol::Frame: {
        bool ok = false;
        const int frame = value.toInt(&ok);
        // Negative or non-numeric frames are refused, matching the non-negative reading in data().
        if (!ok || frame < 0)
            return false;
        return !m_store->setSampleValue(id, SampleCol::Frame, frame);
    }
    case SampleCol::X:
    case SampleCol::Y:
    case SampleCol::Xc:
    case SampleCol::Yc: {
        // An empty value stores a null of type double, so the column is cleared rather than set to
        // 0.
        if (value.isNull())
            return !m_store->setSampleValue(id, index.column(), QVariant(QMetaType(QMetaType::Double)));
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!ok)
            return false;
        return !m_store->setSampleValue(id, index.column(), v);
    }
    // Id, PlantId, Tracked and any other column cannot be set here, matching flags().
    default:
        return false;
    }
}

bool SamplesModel::setDate(int row, qint64 secs)
{
    if (!m_store || row < 0 || row >= int(m_rows.size()))
        return false;
    // Passes the seconds on untouched, without the round trip through local-time text that setData
    // needs.
    return !m_store->setSampleValue(m_rows[std::size_t(row)].id, SampleCol::Date, secs);
}

QVariant SamplesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0 &&
        section < SampleCol::Count) {
        // A header set with setHeaderData wins; otherwise the column's schema name is shown.
        const auto it = m_headers.constFind(section);
        return it != m_headers.constEnd() ? *it : QVariant(QLatin1String(SampleCol::kColumns[section].name));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool SamplesModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= SampleCol::Count)
        return false;
    // One value is stored per section for both roles, so a header set as display text also reads
    // as edit text.
    m_headers.insert(section, value);
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags SamplesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // These three columns get no editable flag, and setData refuses them too.
    if (index.column() != SampleCol::Id && index.column() != SampleCol::PlantId &&
        index.column() != SampleCol::Tracked)
        f |= Qt::ItemIsEditable;
    return f;
}

int SamplesModel::rowOfId(qint64 id) const
{
    // A linear search, so each lookup costs one pass over the plant's samples.
    const auto it = std::find_if(m_rows.cbegin(), m_rows.cend(), [id](const Row &r) { return r.id == id; });
    return it == m_rows.cend() ? -1 : int(it - m_rows.cbegin());
}

bool SamplesModel::before(const Row &a, const Row &b)
{
    // Frame first, with id breaking ties: the same order as select()'s query, and the order
    // lower_bound in insertSorted needs.
    return a.frame != b.frame ? a.frame < b.frame : a.id < b.id;
}

SamplesModel::Row SamplesModel::rowFrom(const RowChanges &block, int i, Row row)
{
    // Only the block's own columns are written over row: an Insert starts from a default Row and
    // carries every column, while an Update keeps the row's other values.
    for (int c = 0; c < block.columns.size(); ++c) {
        const QVariant &v = block.value(i, c);
        switch (block.columns.at(c)) {
        case SampleCol::Id:
            row.id = v.toLongLong();
            break;
        case SampleCol::X:
            row.x = v.toDouble();
            break;
        case SampleCol::Y:
            row.y = v.toDouble();
            break;
        case SampleCol::Frame:
            row.frame = v.toInt();
            break;
        case SampleCol::Date:
            row.date = v.toLongLong();
            break;
        case SampleCol::PlantId:
            row.plantId = v.toLongLong();
            break;
        case SampleCol::Xc:
            row.xc = v;
            break;
        case SampleCol::Yc:
            row.yc = v;
            break;
        case SampleCol::Tracked:
            row.tracked = v.toBool();
            break;
        // Columns the model does not hold are ignored.
        default:
            break;
        }
    }
    return row;
}

void SamplesModel::insertSorted(const Row &row)
{
    // For example, rows (frame 1, id 2), (3, 5), (3, 7) and a new row (3, 6) give index 2, between
    // the two rows of frame 3.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row, before);
    const int at = int(it - m_rows.begin());
    beginInsertRows(QModelIndex(), at, at);
    m_rows.insert(it, row);
    endInsertRows();
}

void SamplesModel::removeAt(int row)
{
    // row must be in range; callers pass indexes found by rowOfId.
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void SamplesModel::applyChanges(const ChangeSet &changes)
{
    // Counts the rows of sample blocks only; changes to other tables leave the model alone.
    int touched = 0;
    for (const RowChanges &block : changes)
        if (block.table == Table::Samples)
            touched += block.rowCount();
    if (touched == 0)
        return;
    // Past the limit, one full read replaces the single-row signals.
    if (touched > kRowByRowMax) {
        select();
        return;
    }
    for (const RowChanges &block : changes) {
        if (block.table != Table::Samples)
            continue;
        for (int i = 0; i < block.rowCount(); ++i) {
            const qint64 id = block.ids.at(i);
            if (block.kind == RowChanges::Insert) {
                // New samples of other plants are dropped.
                const Row row = rowFrom(block, i, Row());
                if (row.plantId == m_plant)
                    insertSorted(row);
                continue;
            }
            // Rows not held here are skipped for a Delete and for an Update that leaves the plant
            // id alone.
            const int at = rowOfId(id);
            if (at < 0) {
                // A sample moved into this plant from another one.
                if (block.kind == RowChanges::Update && block.columnIndex(SampleCol::PlantId) >= 0) {
                    select();
                    return;
                }
                continue;
            }
            if (block.kind == RowChanges::Delete) {
                removeAt(at);
                continue;
            }
            const Row row = rowFrom(block, i, m_rows[std::size_t(at)]);
            // A new plant takes the row out of this model; a new frame may change its place, so
            // the row is removed and inserted again at its sorted position.
            const bool moves = row.plantId != m_plant || row.frame != m_rows[std::size_t(at)].frame;
            if (moves) {
                removeAt(at);
                if (row.plantId == m_plant)
                    insertSorted(row);
                continue;
            }
            m_rows[std::size_t(at)] = row;
            // The row stays in place, and every column is reported changed, whichever ones the
            // block carried.
            Q_EMIT dataChanged(index(at, 0), index(at, SampleCol::Count - 1));
        }
    }
}
