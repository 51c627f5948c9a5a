/*
 * Turns a query's last error, if any, into a message naming what was read; false when there is
 * none.
 */
#include "store/readerror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace store {

bool readFailed(const QSqlQuery &query, const QString &what, QString *error)
{
    if (!query.lastError().isValid())
        return false;
    if (error)
        *error = QStringLiteral("cannot read %1: %2").arg(what, query.lastError().text());
    return true;
}

} // namespace store
