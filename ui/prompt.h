#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every modal question the program asks a person goes through here: message
// boxes, file and directory dialogs, the colour dialog. In normal use these
// are the toolkit's static dialogs. Tests install a responder that answers
// instead of a person and sees exactly what would have been shown.
namespace Prompt {

enum class Kind { Critical, Question, Warning, Information, OpenFile, SaveFile, Directory, Color };

struct Request
{
    Kind kind;
    QWidget *parent = nullptr;
    QString title;  // box title or dialog caption
    QString text;   // box text, or the dialog's start path
    QString filter; // file dialogs only
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QColor initialColor;
};

struct Answer
{
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString path; // file dialogs: empty means cancelled
    QColor color; // colour dialog: invalid means cancelled
};

using Responder = std::function<Answer(const Request &)>;

// Installs a responder (tests); an empty function restores the real dialogs.
void setResponder(Responder responder);

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton);
QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter);
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir);
QColor color(QWidget *parent, const QColor &initial, const QString &title = QString());

// The filter of every dialog that opens a video: each kind the program
// reads (MP4, MOV, MKV, WebM, AVI, MPEG-TS), the photos a folder of photos
// is made of (choosing one takes its folder), then all files.
QString videoFilter();

} // namespace Prompt
