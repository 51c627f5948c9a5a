#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Row-level changes of the project tables: what an edit did, kept so that it
// can be undone and redone exactly, and told to the models that show the rows.

enum class Table { Samples, Plants, Cycles, Settings, Zooms, FrameTimes, Calibration };

// The table's name and columns as the schema declares them. Rows are named
// by the first column, the key (the id; the frame for frame times).
const char *tableName(Table table);
const char *keyName(Table table);
// The "create table" statement of the table.
QString createStatement(Table table);
int columnCount(Table table);
const char *columnName(Table table, int column);

// Rows of one table changed in one way. Values are stored row after row:
// row i's value of columns[c] is at i * columns.size() + c. Inserted and
// deleted rows carry every column, the id first; updated rows only the
// columns that changed.
struct RowChanges
{
    enum Kind { Insert, Delete, Update };

    Table table = Table::Samples;
    Kind kind = Update;
    QList<int> columns;
    QList<qint64> ids;
    QList<QVariant> before; // empty for Insert
    QList<QVariant> after;  // empty for Delete

    int rowCount() const { return int(ids.size()); }
    // The value of columns[c] in row i after the change (before it for Delete).
    const QVariant &value(int i, int c) const;
    // Index into columns of a table column, or -1.
    int columnIndex(int column) const;
    // The change that takes the rows back: Insert and Delete swap, before and
    // after swap.
    RowChanges inverted() const;
};

// The changes of one user action, in the order they were made.
using ChangeSet = QList<RowChanges>;

// The changes that undo `changes`: each block inverted, in reverse order.
ChangeSet invertedChanges(const ChangeSet &changes);

// Writes `changes` on db, which must be inside a transaction. Stops at the
// first failing statement; returns true on failure with the driver's message
// in `error`. An update or delete that finds no row is a failure too: the
// file no longer holds what the change was made on.
bool applyChanges(QSqlDatabase db, const ChangeSet &changes, QString *error);
