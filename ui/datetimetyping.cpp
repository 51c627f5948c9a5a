#include "ui/datetimetyping.h"

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

void DateTimeTyping::install(QDateTimeEdit *editor)
{
    if (editor)
        editor->installEventFilter(new DateTimeTyping(editor));
}

DateTimeTyping::DateTimeTyping(QDateTimeEdit *editor) : QObject(editor), m_editor(editor) {}

bool DateTimeTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *line = m_editor->findChild<QLineEdit *>();
    const QString typed = key->text();
    if (!line || typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QObject::eventFilter(watched, event);
    const QChar c = typed.at(0);
    if (c.isDigit()) {
        // Everything selected: the typing starts over in the first field.
        if (line->hasSelectedText() && line->selectedText() == line->text()) {
            m_editor->setCurrentSectionIndex(0);
            m_editor->setSelectedSection(m_editor->sectionAt(0));
        }
    } else if (c.isPrint()) {
        // The editor moved to the next field by itself after a full one; the
        // separator typed now stands for that move.
        const int at = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
        if (at > 0 && at <= line->text().size() && line->text().at(at - 1) == c) {
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
