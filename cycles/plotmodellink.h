#pragma once

#include <QObject>

#include <memory>

class QAbstractItemModel;
class QSortFilterProxyModel;

// The samples model a plot widget draws, seen through a pass-through proxy:
// its rows are the model's rows, in the model's order until it is sorted.
// Reports edited rows, so the plot can widen its scale, and the model's
// destruction, so the plot lets go of it. Both plot widgets use one.
class PlotModelLink : public QObject
{
    Q_OBJECT

public:
    explicit PlotModelLink(QObject *parent = nullptr);
    ~PlotModelLink() override;

    // Follows `model`, or nothing when it is null, through a new proxy.
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_model; }
    // The proxy for the painter to read; null without a model.
    QSortFilterProxyModel *rows() const { return m_rows.get(); }

Q_SIGNALS:
    // Cells of the model's rows top..bottom changed.
    void rowsEdited(int top, int bottom);
    // The model was destroyed; the link follows nothing any more.
    void modelDestroyed();

private:
    QAbstractItemModel *m_model = nullptr;
    std::unique_ptr<QSortFilterProxyModel> m_rows;
};
