#pragma once

#include "store/rowchanges.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>

#include <vector>

class ProjectStore;

// The samples of one plant, in frame order, held in memory. The columns are
// those of table samples. The date column holds whole seconds since
// 1970-01-01 UTC: it reads as local-time text for display and as seconds for
// editing, and takes text "yyyy-MM-dd HH:mm:ss" from the editors. Frame
// numbers never read negative and cannot be set negative.
//
// With a store, edits go to the store and the rows follow the store's
// changes row by row, so a new sample shows without reading the table again.
// Without one the model only reads.
class SamplesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SamplesModel(QObject *parent = nullptr, QSqlDatabase db = QSqlDatabase());

    void setStore(ProjectStore *store);
    // The plant whose samples select() reads.
    void setPlant(qint64 plantId) { m_plant = plantId; }
    qint64 plant() const { return m_plant; }
    // Reads the plant's samples again; returns false on failure (lastError()).
    bool select();
    QSqlDatabase database() const { return m_db; }
    QSqlError lastError() const { return m_error; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Sets the date of a row from seconds since the epoch. Unlike the text
    // form this is exact also in the hour that repeats when clocks go back.
    bool setDate(int row, qint64 secs);

    // The row of the sample with this id, or -1.
    int rowOfId(qint64 id) const;

private:
    struct Row
    {
        qint64 id = 0;
        double x = 0;
        double y = 0;
        int frame = 0;
        qint64 date = 0;
        qint64 plantId = 0;
        QVariant xc;
        QVariant yc;
        bool tracked = false;
    };
    static Row rowFrom(const RowChanges &block, int i, Row row);
    static bool before(const Row &a, const Row &b);
    void applyChanges(const ChangeSet &changes);
    void insertSorted(const Row &row);
    void removeAt(int row);

    QSqlDatabase m_db;
    QPointer<ProjectStore> m_store;
    qint64 m_plant = 0;
    std::vector<Row> m_rows;
    QHash<int, QVariant> m_headers;
    QSqlError m_error;
};
