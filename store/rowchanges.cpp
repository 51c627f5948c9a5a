/*
 * Turns blocks of row changes into SQL and runs them, and answers questions about the tables'
 * declared names and columns. info maps each Table to its name and column declarations from
 * projectschema.h; statementFor builds one statement per block, which applyBlock prepares once and
 * runs for each row, binding values stored row after row. inverted and invertedChanges build the
 * changes that take a change set back, which applyChanges then runs the same way.
 */
#include "store/rowchanges.h"

#include "store/projectschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

namespace {

struct TableInfo
{
    const char *name;
    const ColumnDecl *columns;
    int count;
};

template <std::size_t N> TableInfo infoOf(const char *name, const std::array<ColumnDecl, N> &columns)
{
    return {name, columns.data(), int(N)};
}

TableInfo info(Table table)
{
    // Zooms is handled by the return after the switch, which also gives a result for any Table
    // value the switch does not name.
    switch (table) {
    case Table::Samples:
        return infoOf("samples", SampleCol::kColumns);
    case Table::Plants:
        return infoOf("plants", PlantCol::kColumns);
    case Table::Cycles:
        return infoOf("cycles", CycleCol::kColumns);
    case Table::Settings:
        return infoOf("settings", SettingCol::kColumns);
    case Table::FrameTimes:
        return infoOf("frametimes", FrameTimeCol::kColumns);
    case Table::Calibration:
        return infoOf("calibration", CalibrationCol::kColumns);
    case Table::Zooms:
        break;
    }
    return infoOf("zooms", ZoomCol::kColumns);
}

QString columnList(Table table, const QList<int> &columns)
{
    QStringList names;
    for (int c : columns)
        names.append(QLatin1String(columnName(table, c)));
    return names.join(QLatin1Char(','));
}

// Placeholders follow the order applyBlock binds: for an update the listed columns and then the
// key, so "update T set a=?,b=? where key=?" is bound with a, b and then the row's id.
QString statementFor(Table table, RowChanges::Kind kind, const QList<int> &columns)
{
    const QString name = QLatin1String(tableName(table));
    switch (kind) {
    case RowChanges::Insert: {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        return QStringLiteral("insert into %1 (%2) values (%3)")
            .arg(name, columnList(table, columns), marks.join(QLatin1Char(',')));
    }
    case RowChanges::Delete:
        return QStringLiteral("delete from %1 where %2=?").arg(name, QLatin1String(keyName(table)));
    case RowChanges::Update:
        break;
    }
    QStringList sets;
    for (int c : columns)
        sets.append(QLatin1String(columnName(table, c)) + QStringLiteral("=?"));
    return QStringLiteral("update %1 set %2 where %3=?")
        .arg(name, sets.join(QLatin1Char(',')), QLatin1String(keyName(table)));
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return true;
}

bool applyBlock(QSqlDatabase db, const RowChanges &block, QString *error)
{
    // An empty block prepares and runs nothing.
    if (block.ids.isEmpty())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(statementFor(block.table, block.kind, block.columns)))
        return fail(error, query.lastError().text());
    const int width = int(block.columns.size());
    for (int i = 0; i < block.rowCount(); ++i) {
        if (block.kind == RowChanges::Delete) {
            query.bindValue(0, block.ids.at(i));
        } else {
            for (int c = 0; c < width; ++c)
                query.bindValue(c, block.after.at(i * width + c));
            if (block.kind == RowChanges::Update)
                query.bindValue(width, block.ids.at(i));
        }
        if (!query.exec())
            return fail(error, query.lastError().text());
        // A delete or update that touches no row means the row was changed or removed outside
        // these changes; this is how a failing undo is noticed.
        if (block.kind != RowChanges::Insert && query.numRowsAffected() != 1)
            return fail(error, QStringLiteral("Row %1 of table %2 is no longer in the project file.")
                                   .arg(block.ids.at(i))
                                   .arg(QLatin1String(tableName(block.table))));
    }
    return false;
}

} // namespace

const char *tableName(Table table)
{
    return info(table).name;
}

const char *keyName(Table table)
{
    // The key is the first declared column.
    return info(table).columns[0].name;
}

QString createStatement(Table table)
{
    const TableInfo t = info(table);
    QStringList parts;
    for (int c = 0; c < t.count; ++c)
        parts.append(QLatin1String(t.columns[c].name) + QLatin1Char(' ') + QLatin1String(t.columns[c].type));
    return QStringLiteral("create table %1 (%2)")
        .arg(QLatin1String(t.name), parts.join(QStringLiteral(", ")));
}

int columnCount(Table table)
{
    return info(table).count;
}

const char *columnName(Table table, int column)
{
    const TableInfo t = info(table);
    // An index outside the table gives an empty name rather than reading past the array.
    return column >= 0 && column < t.count ? t.columns[column].name : "";
}

const QVariant &RowChanges::value(int i, int c) const
{
    // A delete keeps its values in before, the other kinds in after; either way row-major, one
    // value per listed column.
    const QList<QVariant> &values = kind == Delete ? before : after;
    return values.at(i * columns.size() + c);
}

int RowChanges::columnIndex(int column) const
{
    // -1 when the column is not among the block's columns.
    return int(columns.indexOf(column));
}

RowChanges RowChanges::inverted() const
{
    // An update stays an update with before and after swapped; an insert and a delete turn into
    // each other, and the swap puts the values on the side that applyBlock and value read for the
    // new kind.
    RowChanges back = *this;
    if (kind == Insert)
        back.kind = Delete;
    else if (kind == Delete)
        back.kind = Insert;
    std::swap(back.before, back.after);
    return back;
}

ChangeSet invertedChanges(const ChangeSet &changes)
{
    ChangeSet back;
    back.reserve(changes.size());
    // Blocks go in reverse order, so the last change is taken back first and rows written after
    // others are removed before them.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it)
        back.append(it->inverted());
    return back;
}

bool applyChanges(QSqlDatabase db, const ChangeSet &changes, QString *error)
{
    // Stops at the first failing block; the blocks before it stay written unless the caller's
    // transaction is rolled back.
    for (const RowChanges &block : changes)
        if (applyBlock(db, block, error))
            return true;
    return false;
}
