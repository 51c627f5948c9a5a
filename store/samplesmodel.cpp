#include "samplesmodel.h"

#include "projectschema.h"

#include <algorithm>

namespace {
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
}

SamplesModel::SamplesModel(QObject *parent, QSqlDatabase db)
    : QSqlTableModel(parent, db), epoch(QDateTime::fromSecsSinceEpoch(0))
{
}

SamplesModel::SamplesModel(QObject *parent) : SamplesModel(parent, QSqlDatabase()) {}

QVariant SamplesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QSqlTableModel::data(index, role);
    if (index.column() == SampleCol::Date) {
        // Seconds are 64-bit: dates past 2038 must not wrap.
        const qint64 v = QSqlTableModel::data(index, role).toLongLong();
        if (role == Qt::EditRole)
            return v;
        return QDateTime::fromSecsSinceEpoch(v).toString(kDateFormat);
    }
    if (index.column() == SampleCol::Frame)
        return std::max(QSqlTableModel::data(index, role).toInt(), 0);
    return QSqlTableModel::data(index, role);
}

bool SamplesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return QSqlTableModel::setData(index, value, role);
    if (index.column() == SampleCol::Date) {
        const QDateTime parsed = QDateTime::fromString(value.toString(), kDateFormat);
        if (!parsed.isValid())
            return false;
        return QSqlTableModel::setData(index, epoch.secsTo(parsed), Qt::EditRole);
    }
    if (index.column() == SampleCol::Frame && value.toInt() < 0)
        return false;
    return QSqlTableModel::setData(index, value, role);
}

bool SamplesModel::setDate(int row, qint64 secs)
{
    return QSqlTableModel::setData(index(row, SampleCol::Date), secs, Qt::EditRole);
}
