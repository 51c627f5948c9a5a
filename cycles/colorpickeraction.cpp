/*
 * Builds a widget action from a label and a swatch, for use as a menu row. The colour is stored as
 * the Window brush of the swatch's palette, and color() reads it back from there.
 */
#include "cycles/colorpickeraction.h"

#include <QHBoxLayout>
#include <QLabel>

ColorPickerAction::ColorPickerAction(const QString &text, QObject *parent) : QWidgetAction(parent)
{
    setText(text);
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->addWidget(new QLabel(text, container));
    swatch = new QWidget(container);
    // Without auto-fill the swatch would not paint its palette's Window brush, and the colour
    // would not show.
    swatch->setAutoFillBackground(true);
    swatch->setMinimumSize(32, 32);
    layout->addWidget(swatch);
    setDefaultWidget(container);
}

void ColorPickerAction::setColor(const QColor &color)
{
    QPalette palette = swatch->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    swatch->setPalette(palette);
    swatch->update();
}

QColor ColorPickerAction::color() const
{
    return swatch->palette().color(QPalette::Window);
}
