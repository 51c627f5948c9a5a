/*
 * Ties a plot to a samples model. setModel swaps in a new pass-through proxy over the model and
 * forwards the model's cell edits and its destruction as signals.
 */
#include "cycles/plotmodellink.h"

#include <QSortFilterProxyModel>

PlotModelLink::PlotModelLink(QObject *parent) : QObject(parent) {}

PlotModelLink::~PlotModelLink() = default;

void PlotModelLink::setModel(QAbstractItemModel *model)
{
    // Only this link's own connections to the old model are removed.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    m_rows.reset();
    if (!m_model)
        return;
    m_rows = std::make_unique<QSortFilterProxyModel>();
    m_rows->setSourceModel(m_model);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) {
                Q_EMIT rowsEdited(top.row(), bottom.row());
            });
    connect(m_model, &QObject::destroyed, this, [this] {
        setModel(nullptr);
        Q_EMIT modelDestroyed();
    });
}
