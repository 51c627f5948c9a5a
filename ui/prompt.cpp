/*
 * Routes each modal prompt either to an installed test responder or to the toolkit's static
 * dialog. Every function checks for a responder first. If one is set, it packs its arguments into
 * a Request whose kind names the dialog, and returns the one field of the Answer that the dialog
 * would have produced: the button, the path or the colour.
 */
#include "ui/prompt.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>

namespace Prompt {
namespace {

Responder &responder()
{
    // A function-local static, empty until setResponder gives it a function; an empty
    // std::function tests false, which selects the real dialogs.
    static Responder r;
    return r;
}

} // namespace

void setResponder(Responder r)
{
    responder() = std::move(r);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text)
{
    if (responder())
        return responder()(
                   {Kind::Critical, parent, title, text, {}, QMessageBox::Ok, QMessageBox::NoButton, {}})
            .button;
    // Only Ok is offered, matching the buttons sent to a responder.
    return QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text)
{
    if (responder())
        return responder()(
                   {Kind::Warning, parent, title, text, {}, QMessageBox::Ok, QMessageBox::NoButton, {}})
            .button;
    // No buttons are passed, so the toolkit's default for a warning, Ok, is used; a responder is
    // told Ok as well.
    return QMessageBox::warning(parent, title, text);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    if (responder())
        return responder()({Kind::Question, parent, title, text, {}, buttons, defaultButton, {}}).button;
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (responder())
        return responder()({Kind::OpenFile, parent, caption, dir, filter, {}, QMessageBox::NoButton, {}})
            .path;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (responder())
        return responder()({Kind::SaveFile, parent, caption, dir, filter, {}, QMessageBox::NoButton, {}})
            .path;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (responder())
        return responder()({Kind::Directory, parent, caption, dir, {}, {}, QMessageBox::NoButton, {}}).path;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QColor color(QWidget *parent, const QColor &initial, const QString &title)
{
    if (responder())
        return responder()({Kind::Color, parent, title, {}, {}, {}, QMessageBox::NoButton, initial}).color;
    return QColorDialog::getColor(initial, parent, title);
}

QString videoFilter()
{
    // The patterns are inserted after translation, so translators see only %1 and %2 and cannot
    // alter them; photo extensions are listed in both lower and upper case.
    return QCoreApplication::translate("Prompt", "Videos (%1);;Photos of a folder (%2);;All files (*)")
        .arg(QStringLiteral("*.mp4 *.m4v *.mov *.mkv *.webm *.avi *.ts *.mts *.m2ts"),
             QStringLiteral("*.jpg *.jpeg *.png *.tif *.tiff *.JPG *.JPEG *.PNG *.TIF *.TIFF"));
}

} // namespace Prompt
