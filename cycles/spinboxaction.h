#pragma once

#include <QWidgetAction>

class QSpinBox;

// A menu item made of a label and a spin box.
class SpinboxAction : public QWidgetAction
{
    Q_OBJECT

public:
    SpinboxAction(const QString &text, QObject *parent);

    QSpinBox *spinBox() const { return spin; }

private:
    QSpinBox *spin = nullptr; // child of the container, which the action owns
};
