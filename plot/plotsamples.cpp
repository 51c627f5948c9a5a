/*
 * Mirrors a flat item model's key column and value columns into vectors sorted by key, with ties
 * kept in model-row order, and keeps them in step through the slots connected in follow. Each
 * handler patches the vectors and calls record with the lowest entry it touched. record raises the
 * revision, appends to a bounded change log and emits changed, and changedSince lets a reader redo
 * only the entries from that index on. m_rows maps each entry back to its model row, and
 * m_inModelOrder lets indexOfRow skip its linear search while entry i is row i.
 */
#include "plot/plotsamples.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <numeric>

namespace {

// Recent changes remembered; a reader further behind reads everything again.
constexpr size_t kChangesKept = 256;

} // namespace

PlotSamples::PlotSamples(QObject *parent) : QObject(parent) {}

void PlotSamples::follow(const QAbstractItemModel *model, int keyColumn, const std::vector<int> &valueColumns)
{
    // Drops every connection from the previous model to this object, so its signals no longer
    // reach these handlers.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_keyColumn = keyColumn;
    m_valueColumns = valueColumns;
    if (model) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &PlotSamples::inserted);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &PlotSamples::removed);
        connect(model, &QAbstractItemModel::dataChanged, this, &PlotSamples::edited);
        connect(model, &QAbstractItemModel::rowsMoved, this, &PlotSamples::reload);
        connect(model, &QAbstractItemModel::modelReset, this, &PlotSamples::reload);
        connect(model, &QAbstractItemModel::layoutChanged, this, &PlotSamples::reload);
        connect(model, &QObject::destroyed, this, [this] {
            // Clearing m_model before reload makes reload read no rows, so no slot reads a
            // destroyed model.
            m_model = nullptr;
            reload();
        });
    }
    reload();
}

int PlotSamples::indexOfRow(int row) const
{
    // Each top-level model row has exactly one entry, so a row at or beyond size() has none.
    if (row < 0 || row >= size())
        return -1;
    if (m_inModelOrder)
        return row;
    const auto it = std::find(m_rows.cbegin(), m_rows.cend(), row);
    return it == m_rows.cend() ? -1 : int(it - m_rows.cbegin());
}

int PlotSamples::changedSince(quint64 revision) const
{
    // A reader already at the current revision has nothing to redo.
    if (revision >= m_revision)
        return size();
    // Revisions in the log are consecutive. If the oldest kept change is above revision + 1, some
    // changes were dropped and the reader redoes everything. For example, a reader at 10 with the
    // log starting at 12 has missed change 11.
    if (m_changes.empty() || m_changes.front().revision > revision + 1)
        return 0;
    int lowest = size();
    for (const Change &c : m_changes)
        if (c.revision > revision)
            lowest = std::min(lowest, c.lowest);
    return lowest;
}

double PlotSamples::keyAt(int row) const
{
    return m_model->data(m_model->index(row, m_keyColumn), Qt::EditRole).toDouble();
}

double PlotSamples::valueAt(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toDouble();
}

void PlotSamples::reload()
{
    const int n = m_model ? m_model->rowCount() : 0;
    std::vector<double> keys(size_t(std::max(0, n)));
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = keyAt(r);
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorted keys keep the identity order and set the flag that lets indexOfRow answer directly.
    // Otherwise a stable sort keeps rows of equal keys in model order; for example, keys 3,1,1
    // give the order 1,2,0.
    m_inModelOrder = std::is_sorted(keys.cbegin(), keys.cend());
    if (!m_inModelOrder)
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    m_keys.resize(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        m_keys[i] = keys[size_t(order[i])];
    // One vector per value column, each indexed by entry like m_keys.
    m_values.assign(m_valueColumns.size(), std::vector<double>(keys.size()));
    for (size_t c = 0; c < m_valueColumns.size(); ++c)
        for (size_t i = 0; i < order.size(); ++i)
            m_values[c][i] = valueAt(order[i], m_valueColumns[c]);
    m_rows = std::move(order);
    // A full reload marks every entry from 0 as changed.
    record(0);
}

int PlotSamples::placeOf(double key, int row) const
{
    // After every entry of a smaller key, or of the same key and an earlier row.
    int lo = int(std::lower_bound(m_keys.cbegin(), m_keys.cend(), key) - m_keys.cbegin());
    // lower_bound finds the first equal key, and this loop steps past equal keys of earlier rows,
    // taking time linear in the number of ties.
    while (lo < size() && m_keys[size_t(lo)] == key && m_rows[size_t(lo)] < row)
        ++lo;
    return lo;
}

void PlotSamples::insertEntry(int at, double key, int row, const std::vector<double> &values)
{
    // values holds one value per value column; the keys, rows and value arrays stay the same
    // length.
    m_keys.insert(m_keys.begin() + at, key);
    m_rows.insert(m_rows.begin() + at, row);
    for (size_t c = 0; c < m_values.size(); ++c)
        m_values[c].insert(m_values[c].begin() + at, values[c]);
}

void PlotSamples::eraseEntry(int at)
{
    m_keys.erase(m_keys.begin() + at);
    m_rows.erase(m_rows.begin() + at);
    for (std::vector<double> &v : m_values)
        v.erase(v.begin() + at);
}

void PlotSamples::checkModelOrder()
{
    m_inModelOrder = true;
    // Stops at the first entry whose model row differs from its index.
    for (int i = 0; i < size() && m_inModelOrder; ++i)
        m_inModelOrder = m_rows[size_t(i)] == i;
}

void PlotSamples::inserted(const QModelIndex &parent, int first, int last)
{
    // Only top-level rows are mirrored.
    if (parent.isValid() || !m_model)
        return;
    const int count = last - first + 1;
    // Existing rows at or after `first` shift by the inserted count before the new rows are
    // placed, so placeOf compares against current row numbers. For example, inserting rows 2..3
    // turns row 5 into 7.
    for (int &r : m_rows)
        if (r >= first)
            r += count;
    int lowest = size();
    bool inPlace = m_inModelOrder;
    std::vector<double> values(m_valueColumns.size());
    for (int row = first; row <= last; ++row) {
        const double key = keyAt(row);
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = valueAt(row, m_valueColumns[c]);
        const int at = placeOf(key, row);
        insertEntry(at, key, row, values);
        lowest = std::min(lowest, at);
        // If every new row lands at its own row index in a list already in model order, the order
        // still holds without a full check.
        inPlace = inPlace && at == row;
    }
    if (inPlace)
        m_inModelOrder = true;
    else
        checkModelOrder();
    record(lowest);
}

void PlotSamples::removed(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int count = last - first + 1;
    int lowest = size();
    size_t kept = 0;
    // One pass compacts the arrays in place, dropping the removed rows' entries and moving later
    // rows up by count.
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const int row = m_rows[i];
        if (row >= first && row <= last) {
            lowest = std::min(lowest, int(i));
            continue;
        }
        m_keys[kept] = m_keys[i];
        m_rows[kept] = row > last ? row - count : row;
        for (std::vector<double> &v : m_values)
            v[kept] = v[i];
        ++kept;
    }
    m_keys.resize(kept);
    m_rows.resize(kept);
    for (std::vector<double> &v : m_values)
        v.resize(kept);
    // Removing a block of rows keeps the model's order.
    if (!m_inModelOrder)
        checkModelOrder();
    // When no entry was removed, lowest stays the old size and is clamped to size(), which
    // changedSince reads as nothing to redo.
    record(std::min(lowest, size()));
}

void PlotSamples::edited(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_model || topLeft.parent().isValid())
        return;
    // Only edits covering the key column or a followed value column matter.
    bool ours = topLeft.column() <= m_keyColumn && m_keyColumn <= bottomRight.column();
    for (int c : m_valueColumns)
        ours = ours || (topLeft.column() <= c && c <= bottomRight.column());
    if (!ours)
        return;
    int lowest = size();
    std::vector<double> values(m_valueColumns.size());
    for (int row = std::max(0, topLeft.row()); row <= bottomRight.row(); ++row) {
        const int at = indexOfRow(row);
        if (at < 0)
            continue;
        const double key = keyAt(row);
        for (size_t c = 0; c < values.size(); ++c)
            values[c] = valueAt(row, m_valueColumns[c]);
        if (key == m_keys[size_t(at)]) {
            bool same = true;
            for (size_t c = 0; c < values.size(); ++c) {
                double &v = m_values[c][size_t(at)];
                // NaN never equals itself, so two NaNs count as unchanged; otherwise a rewritten
                // NaN would be recorded as a change.
                same = same && (v == values[c] || (v != v && values[c] != values[c]));
                v = values[c];
            }
            if (!same)
                lowest = std::min(lowest, at);
            continue;
        }
        // A new key: the entry moves to its place.
        eraseEntry(at);
        const int to = placeOf(key, row);
        insertEntry(to, key, row, values);
        // Every entry between the old place and the new one shifts by one, so the smaller of the
        // two bounds the change.
        lowest = std::min({lowest, at, to});
        checkModelOrder();
    }
    // Edits that changed nothing raise no revision and emit nothing.
    if (lowest < size())
        record(lowest);
}

void PlotSamples::record(int lowest)
{
    ++m_revision;
    m_changes.push_back(Change{m_revision, lowest});
    // Only the newest kChangesKept changes are kept; a reader older than those redoes everything.
    while (m_changes.size() > kChangesKept)
        m_changes.pop_front();
    Q_EMIT changed();
}
