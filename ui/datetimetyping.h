#pragma once

#include <QObject>

class QDateTimeEdit;

// Makes a date-time (or time) editor take a date typed as a whole: after
// Ctrl+A (or with every character selected) the digits go into the first
// field on, and a separator typed where the editor has already moved on by
// itself (after a full field) is not taken as a second move. So Ctrl+A then
// "2025-03-10 06:30:00" or "20250310063000" gives exactly that date-time.
class DateTimeTyping : public QObject
{
    Q_OBJECT

public:
    // Installs itself on editor, as the editor's child.
    static void install(QDateTimeEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DateTimeTyping(QDateTimeEdit *editor);
    QDateTimeEdit *m_editor;
};
