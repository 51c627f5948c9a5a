#include "cycles/spinboxaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

SpinboxAction::SpinboxAction(const QString &text, QObject *parent) : QWidgetAction(parent)
{
    setText(text);
    // setDefaultWidget hands the container to the action, which deletes it.
    auto *container = new QWidget;
    auto *layout = new QHBoxLayout(container);
    layout->addWidget(new QLabel(text, container));
    spin = new QSpinBox(container);
    layout->addWidget(spin);
    setDefaultWidget(container);
}
