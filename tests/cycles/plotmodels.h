/*
 * Serves a fixed list of samples as an eight-column table laid out like the samples table, with
 * each cell worked out from the stored struct when asked. Every display or edit read is logged in
 * readRows, repeats included, so a test can tell which rows a plot read. samplesFrom turns a path
 * of points into such samples.
 */
#pragma once

#include <QAbstractTableModel>
#include <QPointF>
#include <QVector>

#include <functional>

// A samples-shaped table (id, x, y, frame, date, plantid, xc, yc) whose cells
// are computed on demand, counting the rows the plots read.
class GeneratedSamples : public QAbstractTableModel
{
public:
    struct Sample
    {
        double x = 0, y = 0;
        int frame = 0;
        qint64 date = 0;
    };

    explicit GeneratedSamples(QVector<Sample> samples, QObject *parent = nullptr)
        : QAbstractTableModel(parent), rows(std::move(samples))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent means a child index; the table is flat, so it has no child rows.
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 8; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const Sample &s = rows[index.row()];
        // Logged before the column switch, so reads of the unfilled columns 6 and 7 count as well.
        readRows.append(index.row());
        switch (index.column()) {
        case 0:
            // Ids run from 1, so row 0 shows id 1.
            return index.row() + 1;
        case 1:
            return s.x;
        case 2:
            return s.y;
        case 3:
            return s.frame;
        case 4:
            return s.date;
        case 5:
            return 1;
        default:
            return {};
        }
    }

    QVector<Sample> rows;
    // Mutable because data() is const.
    mutable QVector<int> readRows;
};

// Samples on a path with frames 0, 1, 2, ...
inline QVector<GeneratedSamples::Sample> samplesFrom(const QVector<QPointF> &points, int frameStep = 1,
                                                     qint64 firstDate = 1600000000, qint64 dateStep = 60)
{
    QVector<GeneratedSamples::Sample> out;
    for (int i = 0; i < int(points.size()); ++i)
        out.append({points[i].x(), points[i].y(), i * frameStep, firstDate + i * dateStep});
    return out;
}
