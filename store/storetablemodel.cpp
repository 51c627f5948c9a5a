/*
 * Shows one project table through QSqlTableModel, sends each cell edit to the store, and reads the
 * whole table again whenever the store reports a change to it.
 */
#include "store/storetablemodel.h"

#include "store/projectstore.h"

#include <QColor>
#include <QSqlRecord>

// The store must not be null, since its database is taken in the initializer.
StoreTableModel::StoreTableModel(QObject *parent, ProjectStore *store, Table table)
    : QSqlTableModel(parent, store->database()), m_store(store), m_table(table)
{
    // Manual submit keeps QSqlTableModel from writing on its own; writes go only through the store
    // in setData.
    setEditStrategy(QSqlTableModel::OnManualSubmit);
    setTable(QLatin1String(::tableName(table)));
    connect(store, &ProjectStore::changed, this, &StoreTableModel::applyChanges);
}

bool StoreTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Column 0 holds the row's key and is never edited; a true result from the store means
    // failure.
    if (role != Qt::EditRole || !index.isValid() || !m_store || index.column() == 0)
        return false;
    const qint64 id = QSqlTableModel::data(this->index(index.row(), 0), Qt::EditRole).toLongLong();
    return !m_store->setValue(m_table, id, index.column(), value);
}

QVariant StoreTableModel::data(const QModelIndex &index, int role) const
{
    if (m_check && (role == Qt::ToolTipRole || role == Qt::ForegroundRole) && index.isValid()) {
        const QString problem = m_check(record(index.row()));
        if (!problem.isEmpty())
            return role == Qt::ToolTipRole ? QVariant(problem) : QVariant(QColor(Qt::red));
    }
    return QSqlTableModel::data(index, role);
}

bool StoreTableModel::select()
{
    if (!QSqlTableModel::select())
        return false;
    // QSqlTableModel fetches rows lazily in batches; this loop reads them all.
    while (canFetchMore())
        fetchMore();
    return true;
}

void StoreTableModel::applyChanges(const ChangeSet &changes)
{
    for (const RowChanges &block : changes) {
        // One read covers every block, so the loop stops at the first block of this table that
        // names rows.
        if (block.table == m_table && !block.ids.isEmpty()) {
            select();
            return;
        }
    }
}
