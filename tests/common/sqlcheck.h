#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTest>

// Statements on the default connection for tests: exec() fails the test
// with the statement and the driver's message; scalar() reads one number,
// -1 when there is none.
inline void exec(const QString &sql)
{
    QSqlQuery q;
    QVERIFY2(q.exec(sql), qPrintable(sql + QLatin1Char(' ') + q.lastError().text()));
}

inline qint64 scalar(const QString &sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
}
