/*
 * Editors for table cells. Each delegate makes a spin box or a date-time editor, loads the cell's
 * edit-role value into it and writes the edited value back with setData. The editing delegates
 * derive from CellEditorDelegate, which sizes the editor to the cell; ItemNoDelegate offers no
 * editor at all.
 */
#include "ui/itemdelegates.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>

namespace {

// Used both as the editor's display format and as the text written back, so what the editor shows
// is exactly what the model receives.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Bound for both the real and the integer editors, applied as minus and plus this value.
constexpr int kLimit = 100000;

} // namespace

void CellEditorDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    // The exact cell rectangle, with nothing added for a frame or a decoration.
    editor->setGeometry(option.rect);
}

// --- real numbers ---------------------------------------------------------

ItemDoubleDelegate::ItemDoubleDelegate(QObject *parent) : CellEditorDelegate(parent) {}

QWidget *ItemDoubleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *editor = new QDoubleSpinBox(parent);
    editor->setDecimals(5);
    editor->setMinimum(-kLimit);
    editor->setMaximum(kLimit);
    return editor;
}

void ItemDoubleDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A NULL cell (not yet corrected) opens as 0.
    static_cast<QDoubleSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toDouble());
}

void ItemDoubleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    auto *box = static_cast<QDoubleSpinBox *>(editor);
    // interpretText() parses text still being typed, so a value typed without pressing Enter is
    // the one written.
    box->interpretText();
    model->setData(index, box->value(), Qt::EditRole);
}

// --- date-times -----------------------------------------------------------

ItemDatetimeDelegate::ItemDatetimeDelegate(QObject *parent) : CellEditorDelegate(parent) {}

QWidget *ItemDatetimeDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &) const
{
    auto *editor = new QDateTimeEdit(parent);
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(kDateFormat);
    return editor;
}

void ItemDatetimeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A value that does not convert to a number gives 0, which opens as the epoch in local time.
    const qint64 secs = index.data(Qt::EditRole).toLongLong();
    static_cast<QDateTimeEdit *>(editor)->setDateTime(QDateTime::fromSecsSinceEpoch(secs));
}

void ItemDatetimeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *edit = static_cast<QDateTimeEdit *>(editor);
    edit->interpretText();
    // Writes text rather than the seconds that setEditorData read, so the model receives a string
    // in kDateFormat.
    model->setData(index, edit->dateTime().toString(kDateFormat), Qt::EditRole);
}

// --- integers -------------------------------------------------------------

ItemIntegerDelegate::ItemIntegerDelegate(QObject *parent) : CellEditorDelegate(parent) {}

QWidget *ItemIntegerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *editor = new QSpinBox(parent);
    editor->setMinimum(-kLimit);
    editor->setMaximum(kLimit);
    return editor;
}

void ItemIntegerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A cell whose value does not convert to an integer opens as 0.
    static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toInt());
}

void ItemIntegerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    auto *box = static_cast<QSpinBox *>(editor);
    // Typed text is committed here before the value is read, as in the other editors.
    box->interpretText();
    model->setData(index, box->value(), Qt::EditRole);
}

// --- read-only ------------------------------------------------------------

ItemNoDelegate::ItemNoDelegate(QObject *parent) : QItemDelegate(parent) {}

QWidget *ItemNoDelegate::createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // With a null editor the view opens none, so the column cannot be edited through this
    // delegate.
    return nullptr;
}
