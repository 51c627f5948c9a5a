#pragma once

// Shared pieces of the samples panel and perspective-correction tests: a
// scratch project file and a way to answer the next context menu.

#include "store/projectdbhelper.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace panelsupport {

// Opens a fresh project in a temporary directory as the program's connection.
class ScratchProject
{
public:
    ScratchProject()
    {
        if (!dir.isValid())
            return;
        path = dir.filePath(QStringLiteral("project.db"));
        ok = !ProjectDBHelper::instance()->open(path, true);
        if (ok)
            ProjectDBHelper::instance()->createTables();
    }
    ~ScratchProject()
    {
        // Leave the file so the directory can be removed.
        QTemporaryDir other;
        ProjectDBHelper::instance()->open(other.filePath(QStringLiteral("x.db")), true);
    }
    ScratchProject(const ScratchProject &) = delete;
    ScratchProject &operator=(const ScratchProject &) = delete;

    QTemporaryDir dir;
    QString path;
    bool ok = false;
};

inline qlonglong exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q;
    if (!q.prepare(sql))
        return -1;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toLongLong();
}

inline qlonglong addPlant(const QString &name, double xo, double yo)
{
    return exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, ?, ?, ?)"),
                {name, xo, yo});
}

inline qlonglong addSample(qlonglong plant, double x, double y, int frame, qlonglong date = 0)
{
    return exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                               "values (NULL, ?, ?, ?, ?, ?, NULL, NULL)"),
                {x, y, frame, date, plant});
}

inline qlonglong addZoom(int start, double width, double hs, double he)
{
    return exec(
        QStringLiteral("insert into zooms (id, startframe, width, starth, endh) values (NULL, ?, ?, ?, ?)"),
        {start, width, hs, he});
}

// What became of the next context menu.
struct MenuOutcome
{
    // The answer has looked for the menu (it was shown by then, or never
    // will be: a menu runs modally from the request that shows it).
    bool looked = false;
    bool shown = false;
    QStringList entries;
};

// Arranges for the next pop-up menu to be answered: the entry `choice` is
// activated, or the menu is closed when `choice` is empty or missing.
inline std::shared_ptr<MenuOutcome> answerNextMenu(const QString &choice)
{
    auto outcome = std::make_shared<MenuOutcome>();
    QTimer::singleShot(0, [outcome, choice] {
        outcome->looked = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        outcome->shown = true;
        QAction *pick = nullptr;
        for (QAction *a : menu->actions()) {
            outcome->entries << a->text();
            if (a->text() == choice)
                pick = a;
        }
        if (pick) {
            menu->setActiveAction(pick);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
        } else {
            menu->close();
        }
    });
    return outcome;
}

} // namespace panelsupport
