#pragma once

#include "store/rowchanges.h"

#include <QPointer>
#include <QSqlTableModel>

#include <functional>

class ProjectStore;

// A table model over one of the small project tables (plants, cycles,
// zooms). It reads like any QSqlTableModel; an edit of a cell goes to the
// store as one undoable step, and the model reads its table again after every
// change the store makes to it.
class StoreTableModel : public QSqlTableModel
{
    Q_OBJECT

public:
    StoreTableModel(QObject *parent, ProjectStore *store, Table table);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Reads every row, not just the first batch.
    bool select() override;

    // What is missing in a row for it to be used, or the empty text. Rows
    // with a problem are drawn in red with the text as tool tip.
    using RowCheck = std::function<QString(const QSqlRecord &)>;
    void setRowCheck(RowCheck check) { m_check = std::move(check); }

private:
    void applyChanges(const ChangeSet &changes);

    QPointer<ProjectStore> m_store;
    Table m_table;
    RowCheck m_check;
};
