#pragma once

// Drives an export dialog through its widgets, by object name, as a person
// would: tick boxes, pick radio buttons, choose the file, press Export.

#include "promptscript.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

namespace dialogdriver {

inline QAbstractButton *button(QDialog &d, const QString &name)
{
    auto *b = d.findChild<QAbstractButton *>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b;
}

inline QString filePath(QDialog &d)
{
    return d.findChild<QLineEdit *>(QStringLiteral("filePath"))->text();
}

// Sets the named boxes and buttons: "name" checks, "-name" unchecks.
inline void set(QDialog &d, const QStringList &choices)
{
    for (const QString &c : choices) {
        if (c.startsWith(QLatin1Char('-')))
            button(d, c.mid(1))->setChecked(false);
        else
            button(d, c)->setChecked(true);
    }
}

// Chooses path in the file dialog the select button opens.
inline void chooseFile(QDialog &d, PromptScript &prompts, const QString &selectButton, const QString &path)
{
    prompts.answerPath(path);
    button(d, selectButton)->click();
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing ") + path.toUtf8() + ">";
    return f.readAll();
}

} // namespace dialogdriver
