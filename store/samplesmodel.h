#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlTableModel>

// Table model over the samples of a project. The date column holds whole
// seconds since 1970-01-01 UTC: it reads as local-time text for display and
// as seconds for editing, and is written as text "yyyy-MM-dd HH:mm:ss".
// Frame numbers never read negative and cannot be set negative.
class SamplesModel : public QSqlTableModel
{
    Q_OBJECT

public:
    explicit SamplesModel(QObject *parent, QSqlDatabase db);
    explicit SamplesModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Sets the date of a row from seconds since the epoch. Unlike the text
    // form this is exact also in the hour that repeats when clocks go back.
    bool setDate(int row, qint64 secs);

private:
    QDateTime epoch;
};
