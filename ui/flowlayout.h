#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in a row, left to right, and goes on in a new row when
// the next one does not fit: a bar of controls that stays whole on a narrow
// window instead of widening it. Its minimum width is that of its widest
// item; its height follows the width (heightForWidth).
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = -1);
    ~FlowLayout() override;

    // Lays out holder (which has no layout yet) as a flow of the groups:
    // the widgets of a group stay together in one row of their own (a child
    // widget of holder, which they move into).
    static FlowLayout *ofGroups(QWidget *holder, const QList<QList<QWidget *>> &groups);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (or only measures, when apply is false);
    // returns the height used.
    int arrange(const QRect &rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};
