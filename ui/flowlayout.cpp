/*
 * Arranges widgets in wrapping rows. arrange() walks the items left to right and starts a new row
 * when the next item would cross the right edge. It either places each row's items, centred
 * vertically, or only measures the height. setGeometry calls it to place the items, heightForWidth
 * calls it to measure, so a parent can give the layout exactly the height that a width needs. The
 * same gap separates items within a row and rows from each other.
 */
#include "ui/flowlayout.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

FlowLayout *FlowLayout::ofGroups(QWidget *holder, const QList<QList<QWidget *>> &groups)
{
    // Built with holder as its parent, so it becomes holder's layout.
    auto *flow = new FlowLayout(holder);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QList<QWidget *> &group : groups) {
        auto *box = new QWidget(holder);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget *widget : group) {
            // A widget still held by another layout is taken out of it first, so it is not managed
            // by two layouts once it moves into the row.
            if (QLayout *old = widget->parentWidget() ? widget->parentWidget()->layout() : nullptr)
                old->removeWidget(widget);
            row->addWidget(widget);
        }
        flow->addWidget(box);
    }
    return flow;
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and each one is deleted here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // Ownership passes to the caller; an index out of range returns null without invalidating.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expanding direction: the layout asks for what its items' hints need, not for extra room.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest and the tallest single item, taken separately, plus margins; any narrower and
    // some item cannot fit even on a row of its own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything in one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Gaps fall only between shown items, so three items give two gaps.
    width += std::max(0, shown - 1) * gap();
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::gap() const
{
    // A negative spacing means the style's horizontal spacing; without a parent widget a gap of 6
    // is used.
    if (m_spacing >= 0)
        return m_spacing;
    const QWidget *parent = parentWidget();
    if (!parent)
        return 6;
    return parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Clamped at 0, so a negative style metric cannot make items overlap.
    const int spacing = std::max(gap(), 0);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // The items of the row being filled, placed once its height is known
    // (each is centred in its row).
    QList<std::pair<QLayoutItem *, QPoint>> row;
    auto placeRow = [&] {
        if (apply)
            for (const auto &[item, at] : row) {
                const QSize hint = item->sizeHint();
                // (rowHeight - height) / 2 centres the item; integer division rounds down, so an
                // odd difference leaves the extra pixel below.
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (rowHeight - hint.height()) / 2), hint));
            }
        row.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // right() is inclusive, so right() + 1 is the edge. A row that already holds an item is
        // the only kind that wraps, so an item wider than the area still gets a row of its own.
        // With area x 0, width 100, gap 6 and items 40, 40, 30: the first two go at 0 and 46, x
        // reaches 92, and 92 + 30 > 100 moves the third to the next row.
        if (!row.isEmpty() && x + hint.width() > area.right() + 1) {
            placeRow();
            x = area.x();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        row.append({item, QPoint(x, y)});
        x += hint.width() + spacing;
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    const QMargins m = contentsMargins();
    // y already includes the top margin; the result runs from the top of rect to the bottom of the
    // last row, plus the bottom margin.
    return y + rowHeight - rect.y() + m.bottom();
}
