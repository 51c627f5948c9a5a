#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>

#include <deque>
#include <vector>

// The samples a plot draws, in plain arrays that follow the model they come
// from: a key column (read in the edit role) and some value columns (read as
// displayed), as entries ordered by key, rows of equal keys in model order.
// Rows added, removed, moved or edited, a reset and a re-sorted model are
// followed as the model reports them, so a plot never reads the model while
// it paints. Display-free; both plot painters keep one.
class PlotSamples : public QObject
{
    Q_OBJECT

public:
    explicit PlotSamples(QObject *parent = nullptr);

    // Follows `model` (null: no model) and reads every row of it.
    void follow(const QAbstractItemModel *model, int keyColumn, const std::vector<int> &valueColumns);
    // Null without a model, or once the model is destroyed.
    const QAbstractItemModel *model() const { return m_model.data(); }
    int keyColumn() const { return m_keyColumn; }
    const std::vector<int> &valueColumns() const { return m_valueColumns; }

    int size() const { return int(m_keys.size()); }
    const std::vector<double> &keys() const { return m_keys; }
    // The values of the i-th of the value columns, per entry.
    const std::vector<double> &values(int i) const { return m_values[size_t(i)]; }
    // The model row of entry i.
    int rowOf(int i) const { return m_rows[size_t(i)]; }
    // The entry of a model row, or -1.
    int indexOfRow(int row) const;
    // True while entry i is model row i (the keys ascend in model order).
    bool inModelOrder() const { return m_inModelOrder; }

    // Counts every change of the entries.
    quint64 revision() const { return m_revision; }
    // The lowest entry changed (written, added, removed or moved) since
    // `revision`; size() when nothing changed since.
    int changedSince(quint64 revision) const;

Q_SIGNALS:
    // The entries changed.
    void changed();

private:
    void reload();
    void inserted(const QModelIndex &parent, int first, int last);
    void removed(const QModelIndex &parent, int first, int last);
    void edited(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    double keyAt(int row) const;
    double valueAt(int row, int column) const;
    // Where an entry of (key, row) belongs.
    int placeOf(double key, int row) const;
    void insertEntry(int at, double key, int row, const std::vector<double> &values);
    void eraseEntry(int at);
    void checkModelOrder();
    void record(int lowest);

    QPointer<const QAbstractItemModel> m_model;
    int m_keyColumn = 0;
    std::vector<int> m_valueColumns;
    std::vector<double> m_keys;
    std::vector<std::vector<double>> m_values;
    std::vector<int> m_rows;
    bool m_inModelOrder = true;

    // The lowest entry of each recent change, by revision.
    struct Change
    {
        quint64 revision;
        int lowest;
    };
    std::deque<Change> m_changes;
    quint64 m_revision = 0;
};
