#pragma once

#include <QColor>
#include <QWidgetAction>

// A menu item made of a label and a colour swatch. The colour lives in the
// swatch's palette.
class ColorPickerAction : public QWidgetAction
{
    Q_OBJECT

public:
    ColorPickerAction(const QString &text, QObject *parent);

    void setColor(const QColor &color);
    QColor color() const;

private:
    QWidget *swatch = nullptr; // child of the container, which the action owns
};
