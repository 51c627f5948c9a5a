#pragma once

#include <QString>

class QSqlQuery;

namespace store {

// A failed statement, or a read that stopped early: true, with "cannot read
// <what>: <the driver's message>" in *error when error is given.
bool readFailed(const QSqlQuery &query, const QString &what, QString *error);

} // namespace store
