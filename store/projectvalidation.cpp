/*
 * Refuses a project file whose tables, columns or cells the program could not read as it does, and
 * checks the schema for views or virtual tables standing where a table should be. validateProject
 * checks the tables first (optional ones before required ones), then the cells of samples, plants
 * and cycles and of each optional table present, then the calibration's row count; the first fault
 * found ends the check. Cell checks are driven by kCellRules: faultSql turns each rule into an SQL
 * condition, checkCells joins them into one query per table, and faultText words the fault from
 * the type SQLite reports for the cell. Every helper returns true when the file is refused or
 * cannot be read, with the message in *error when error is given.
 */
#include "store/projectvalidation.h"

#include "store/projectschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace {

// What a cell must hold for the program to read it as it does.
enum class Rule {
    Frame,          // a whole number from 0 to 2^31 - 1 (frames are read as int)
    Number,         // an integer or a real
    OptionalNumber, // an integer, a real or empty
    Date,           // seconds since 1970 that a date of the years 1 to 9999 shows
    Positive,       // a number above 0
    Count,          // a whole number from 1 to 2^31 - 1
};

// One row of kCellRules: the rule a column must keep; column indexes the table's declaration in
// projectschema.h, and table must be a name that tableDecl finds.
struct CellRule
{
    const char *table;
    int column;
    Rule rule;
};

// Column by column in file order, so that a row with several faults is
// reported by its first column.
constexpr CellRule kCellRules[] = {
    {"samples", SampleCol::X, Rule::Number},
    {"samples", SampleCol::Y, Rule::Number},
    {"samples", SampleCol::Frame, Rule::Frame},
    {"samples", SampleCol::Date, Rule::Date},
    {"samples", SampleCol::Xc, Rule::OptionalNumber},
    {"samples", SampleCol::Yc, Rule::OptionalNumber},
    {"plants", PlantCol::XOrigin, Rule::Number},
    {"plants", PlantCol::YOrigin, Rule::Number},
    {"cycles", CycleCol::Frame, Rule::Frame},
    {"frametimes", FrameTimeCol::Frame, Rule::Frame},
    {"frametimes", FrameTimeCol::Time, Rule::OptionalNumber},
    {"calibration", CalibrationCol::Fx, Rule::Positive},
    {"calibration", CalibrationCol::Fy, Rule::Positive},
    {"calibration", CalibrationCol::Cx, Rule::Number},
    {"calibration", CalibrationCol::Cy, Rule::Number},
    {"calibration", CalibrationCol::K1, Rule::Number},
    {"calibration", CalibrationCol::K2, Rule::Number},
    {"calibration", CalibrationCol::P1, Rule::Number},
    {"calibration", CalibrationCol::P2, Rule::Number},
    {"calibration", CalibrationCol::K3, Rule::Number},
    {"calibration", CalibrationCol::Width, Rule::Count},
    {"calibration", CalibrationCol::Height, Rule::Count},
    {"calibration", CalibrationCol::Rms, Rule::Number},
    {"calibration", CalibrationCol::Views, Rule::Count},
    {"calibration", CalibrationCol::Made, Rule::Date},
};

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 UTC.
constexpr qint64 kFirstDate = -62135596800;
// Both bounds are inclusive and serve the Date rule in SQL and isStorableDate alike, so any date
// the store accepts also passes the check.
constexpr qint64 kLastDate = 253402300799;

// Looks the declaration up by name, required tables first; every name passed in must be declared
// in one of the two lists, since a miss ends at Q_UNREACHABLE.
const TableDecl &tableDecl(const char *table)
{
    for (const TableDecl &t : kProjectTables) {
        if (qstrcmp(t.name, table) == 0)
            return t;
    }
    for (const TableDecl &t : kOptionalTables) {
        if (qstrcmp(t.name, table) == 0)
            return t;
    }
    Q_UNREACHABLE();
}

// The declared name of the rule's column; the file may spell it in another case, which SQLite
// accepts.
QString columnName(const CellRule &r)
{
    return QLatin1String(tableDecl(r.table).columns[std::size_t(r.column)].name);
}

// An SQL expression that is true when the cell breaks the rule. Reading the
// columns is most of the cost, so a comparison does what it can: a value is
// a number when it lies between minus and plus infinity (NULL < numbers <
// text < blobs in SQLite's order), and the unary plus keeps the column's
// declared type from converting anything.
QString faultSql(const CellRule &r)
{
    // Double quotes make SQLite read the name as an identifier.
    const QString c = QLatin1Char('"') + columnName(r) + QLatin1Char('"');
    // The largest finite doubles: infinities are no positions.
    const QString numbers = QStringLiteral("-1.7976931348623157e308 and 1.7976931348623157e308");
    switch (r.rule) {
    case Rule::Frame:
        // typeof refuses reals such as 3.0 that the range test alone would let through; the range
        // then keeps the value within an int.
        return QStringLiteral("typeof(%1) <> 'integer' or (+%1 between 0 and 2147483647) is not 1").arg(c);
    case Rule::Number:
        // "is not 1" also catches NULL, because between with NULL gives NULL, so an empty cell is
        // a fault here; text sorts above every number and an infinity lies beyond the largest
        // double, so both give 0.
        return QStringLiteral("(+%1 between %2) is not 1").arg(c, numbers);
    case Rule::OptionalNumber:
        // "is 0" lets NULL pass (NULL is 0 is false), while text or an infinity, for which between
        // gives 0, is refused.
        return QStringLiteral("(+%1 between %2) is 0").arg(c, numbers);
    case Rule::Date:
        // Reals are accepted as dates; kFirstDate itself passes and kFirstDate - 1 is refused.
        return QStringLiteral("(+%1 between %2 and %3) is not 1").arg(c).arg(kFirstDate).arg(kLastDate);
    case Rule::Positive:
        // Between 0 and the largest double, excluding 0 itself, so any finite value above 0,
        // however small, passes.
        return QStringLiteral("(+%1 between 0 and 1.7976931348623157e308 and +%1 <> 0) is not 1").arg(c);
    case Rule::Count:
        // Same shape as Frame but starting at 1, so 0 is refused along with negatives and reals.
        return QStringLiteral("typeof(%1) <> 'integer' or (+%1 between 1 and 2147483647) is not 1").arg(c);
    }
    return QString();
}

// What is wrong with a cell that breaks the rule, given SQLite's type of it.
QString faultText(Rule rule, const QString &type, bool infinite)
{
    // Infinity is checked before the type, because SQLite reports an infinity as real and the
    // range wording would then mislead.
    if (infinite)
        return QStringLiteral("not a finite number");
    const bool numeric = type == QLatin1String("integer") || type == QLatin1String("real");
    // A NULL reaches here only for rules whose SQL flags it (all but OptionalNumber).
    if (type == QLatin1String("null"))
        return QStringLiteral("empty");
    switch (rule) {
    case Rule::Frame:
        // An integer can only have failed on range, anything else on type: 3.5 reads as not a
        // whole number, -1 as not between 0 and 2147483647.
        return type == QLatin1String("integer") ? QStringLiteral("not between 0 and 2147483647")
                                                : QStringLiteral("not a whole number");
    case Rule::Count:
        return type == QLatin1String("integer") ? QStringLiteral("not between 1 and 2147483647")
                                                : QStringLiteral("not a whole number");
    case Rule::Positive:
        // A numeric Positive cell that is finite failed only by being 0 or below.
        return numeric ? QStringLiteral("not above 0") : QStringLiteral("not a number");
    case Rule::Date:
        return numeric ? QStringLiteral("not a date between the years 1 and 9999")
                       : QStringLiteral("not a number");
    case Rule::Number:
    case Rule::OptionalNumber:
        break;
    }
    // Past the null and infinity cases, Number and OptionalNumber fail only on text or a blob.
    return QStringLiteral("not a number");
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Always true, so a caller can return its result directly as "refused"; the message is dropped
// when error is null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return true;
}

bool readFailed(QString *error, const char *table, const QSqlQuery &query)
{
    // databaseText is the driver's own message for the failed statement.
    return fail(error, QStringLiteral("Table %1 cannot be read: %2")
                           .arg(quoted(QLatin1String(table)), query.lastError().databaseText()));
}

// The columns of a table as the file has them; empty when it has no such table.
bool presentColumns(const QSqlDatabase &db, const TableDecl &t, QStringList *present, QString *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // table_info gives one row per column with the name in its second field; for a table the file
    // lacks it gives no rows, which is how absence is told apart from a failed read.
    if (!query.exec(QStringLiteral("pragma table_info(\"%1\")").arg(QLatin1String(t.name))))
        return readFailed(error, t.name, query);
    while (query.next())
        present->append(query.value(1).toString());
    // false means the read worked; present may still be empty.
    return false;
}

bool checkColumns(const TableDecl &t, const QStringList &present, QString *error)
{
    // Only declared columns are required; extra columns in the file are ignored.
    for (const ColumnDecl &c : t.columns) {
        // SQLite's names are case-insensitive.
        if (!present.contains(QLatin1String(c.name), Qt::CaseInsensitive))
            return fail(error, QStringLiteral("Table %1 has no column %2")
                                   .arg(quoted(QLatin1String(t.name)), quoted(QLatin1String(c.name))));
    }
    return false;
}

bool checkTables(const QSqlDatabase &db, QStringList *optionalPresent, QString *error)
{
    // Optional tables come first, so a missing column in one of them is reported before a missing
    // required table.
    for (const TableDecl &t : kOptionalTables) {
        QStringList present;
        if (presentColumns(db, t, &present, error))
            return true;
        if (present.isEmpty())
            continue;
        if (checkColumns(t, present, error))
            return true;
        // Only tables that are present and complete are listed, and only those get their cells
        // checked later.
        optionalPresent->append(QLatin1String(t.name));
    }
    for (const TableDecl &t : kProjectTables) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("pragma table_info(\"%1\")").arg(QLatin1String(t.name))))
            return readFailed(error, t.name, query);
        QStringList present;
        while (query.next())
            present.append(query.value(1).toString());
        // No column rows means the file has no such table.
        if (present.isEmpty())
            return fail(error, QStringLiteral("Table %1 is missing").arg(quoted(QLatin1String(t.name))));
        for (const ColumnDecl &c : t.columns) {
            // SQLite's names are case-insensitive.
            if (!present.contains(QLatin1String(c.name), Qt::CaseInsensitive))
                return fail(error, QStringLiteral("Table %1 has no column %2")
                                       .arg(quoted(QLatin1String(t.name)), quoted(QLatin1String(c.name))));
        }
    }
    return false;
}

// One statement per table finds its faulty row with the lowest id; SQLite
// walks the table in id order and stops there.
bool checkCells(const QSqlDatabase &db, const char *table, QString *error)
{
    // Kept in kCellRules order, which decides which column a row with several faults is reported
    // by.
    std::vector<CellRule> rules;
    for (const CellRule &r : kCellRules) {
        if (qstrcmp(r.table, table) == 0)
            rules.push_back(r);
    }
    // The first declared column is the key that orders the rows and names the faulty one.
    const QString key = QLatin1String(tableDecl(table).columns[0].name);
    QStringList selected{key};
    QStringList faults;
    for (const CellRule &r : rules) {
        const QString fault = faultSql(r);
        // Three result columns per rule, at 1 + 3i, 2 + 3i and 3 + 3i: whether the cell breaks it,
        // its SQLite type, and whether it is an infinity (9e999 reads as infinite in SQLite);
        // samples has six rules, so 19 columns, with the frame rule's flag at 7.
        selected << QStringLiteral("(%1)").arg(fault)
                 << QStringLiteral("typeof(%1)").arg(quoted(columnName(r)))
                 << QStringLiteral("(+%1 in (9e999, -9e999))").arg(quoted(columnName(r)));
        // The where clause is these conditions joined by or, so each table checked here needs at
        // least one rule in kCellRules.
        faults << QStringLiteral("(%1)").arg(fault);
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from \"%2\" where %3 order by %4 limit 1")
                        .arg(selected.join(QStringLiteral(", ")), QLatin1String(table),
                             faults.join(QStringLiteral(" or ")), key)))
        return readFailed(error, table, query);
    // No row means either no fault or a read that stopped on an error; lastError tells the two
    // apart.
    if (!query.next())
        return query.lastError().isValid() ? readFailed(error, table, query) : false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Skips the rules this row keeps, so the first one it breaks is the one reported.
        if (query.value(int(1 + 3 * i)).toInt() == 0)
            continue;
        // The key cell may itself be empty, which the message reports as a row without id.
        const QVariant id = query.value(0);
        return fail(error, QStringLiteral("Table %1, row %2, column %3: %4")
                               .arg(quoted(QLatin1String(table)),
                                    id.isNull() ? QStringLiteral("without id") : id.toString(),
                                    quoted(columnName(rules[i])),
                                    faultText(rules[i].rule, query.value(int(2 + 3 * i)).toString(),
                                              query.value(int(3 + 3 * i)).toInt() == 1)));
    }
    return false;
}

} // namespace

// Compares lower(name) in sqlite_master with every declared name, so an entry that differs only in
// case is caught as well.
bool checkPlainTables(const QSqlDatabase &db, QString *error)
{
    QStringList names;
    for (const TableDecl &t : kProjectTables)
        names.append(QStringLiteral("'%1'").arg(QLatin1String(t.name)));
    for (const TableDecl &t : kOptionalTables)
        names.append(QStringLiteral("'%1'").arg(QLatin1String(t.name)));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select type, name, sql from sqlite_master where lower(name) in (%1)")
                        .arg(names.join(QLatin1Char(',')))))
        return fail(
            error,
            QStringLiteral("its list of tables cannot be read: %1").arg(query.lastError().databaseText()));
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = quoted(query.value(1).toString());
        // Any other entry under one of these names, such as a view, is refused with its type.
        if (type != QLatin1String("table"))
            return fail(error, QStringLiteral("%1 is a %2, not a table").arg(name, type));
        // simplified collapses runs of whitespace, so a newline or several spaces between create
        // and virtual still match.
        if (query.value(2).toString().simplified().startsWith(QLatin1String("create virtual"),
                                                              Qt::CaseInsensitive))
            return fail(error, QStringLiteral("%1 is a virtual table, not a plain table").arg(name));
    }
    return false;
}

// The first fault stops the check, so a file with a missing column is never scanned for cell
// faults, and cells of required tables are reported before those of optional ones.
bool validateProject(const QSqlDatabase &db, QString *error)
{
    QStringList optionalPresent;
    if (checkTables(db, &optionalPresent, error))
        return true;
    for (const char *table : {"samples", "plants", "cycles"}) {
        if (checkCells(db, table, error))
            return true;
    }
    for (const QString &table : std::as_const(optionalPresent)) {
        // The Latin-1 bytes live until the call returns, which is as long as checkCells reads the
        // name.
        if (checkCells(db, table.toLatin1().constData(), error))
            return true;
    }
    // A project has one lens at most.
    if (optionalPresent.contains(QLatin1String("calibration"))) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // A count that fails or yields no row is treated as a read failure.
        if (!query.exec(QStringLiteral("select count(*) from calibration")) || !query.next())
            return readFailed(error, "calibration", query);
        const qint64 rows = query.value(0).toLongLong();
        // Zero rows passes: a present but empty table means no calibration.
        if (rows > 1)
            return fail(error, QStringLiteral("Table \"calibration\" holds %1 rows; a project keeps one "
                                              "calibration at most")
                                   .arg(rows));
    }
    return false;
}

// Inclusive at both ends, the same bounds faultSql uses for the Date rule.
bool isStorableDate(qint64 secs)
{
    return secs >= kFirstDate && secs <= kLastDate;
}
