#pragma once

#include <QItemDelegate>

// Cell editors the table views put on particular columns. Each writes with
// the edit role what the model expects for that column.

// The editor fills the cell it edits.
class CellEditorDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
};

// Real numbers: five decimals within +-100000.
class ItemDoubleDelegate : public CellEditorDelegate
{
    Q_OBJECT

public:
    explicit ItemDoubleDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Dates held as seconds since the epoch, edited in local time and written
// back as the text "yyyy-MM-dd HH:mm:ss" that the samples model parses.
class ItemDatetimeDelegate : public CellEditorDelegate
{
    Q_OBJECT

public:
    explicit ItemDatetimeDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Whole numbers within +-100000.
class ItemIntegerDelegate : public CellEditorDelegate
{
    Q_OBJECT

public:
    explicit ItemIntegerDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

// Makes a column read-only: it never opens an editor.
class ItemNoDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ItemNoDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
};
