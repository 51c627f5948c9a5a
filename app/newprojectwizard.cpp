#include "newprojectwizard.h"

#include "prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewProjectWizard::NewProjectWizard(QWidget *parent) : QWizard(parent)
{
    setWindowTitle(tr("New project"));
    addPage(new SelectVideoPage(this));
    addPage(new SelectDbPage(this));
}

FilePathPage::FilePathPage(const QString &title, const QString &fieldName, QWidget *parent)
    : QWizardPage(parent), pathField(new QLineEdit(tr("(no file)"), this)),
      selectButton(new QPushButton(tr("Select a file location"), this))
{
    setTitle(title);
    pathField->setObjectName(QStringLiteral("pathField"));
    pathField->setEnabled(false);
    selectButton->setObjectName(QStringLiteral("selectButton"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathField);
    layout->addWidget(selectButton);
    registerField(fieldName, pathField);
}

SelectVideoPage::SelectVideoPage(QWidget *parent)
    : FilePathPage(tr("Select a video file"), QStringLiteral("video*"), parent)
{
    connect(selectButton, &QPushButton::released, this, &SelectVideoPage::selectFile);
}

void SelectVideoPage::selectFile()
{
    const QString path = Prompt::openFileName(this, tr("Select a file"), QStringLiteral("."),
                                              tr("Video (*.avi);;All files (*.*)"));
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        file.close();
        pathField->setText(path);
        return;
    }
    Prompt::critical(this, tr("Error"), tr("No file selected or it could not be read"));
}

SelectDbPage::SelectDbPage(QWidget *parent)
    : FilePathPage(tr("Select a database file, this file will be also a project file."),
                   QStringLiteral("db*"), parent)
{
    connect(selectButton, &QPushButton::released, this, &SelectDbPage::selectFile);
}

void SelectDbPage::selectFile()
{
    QString path =
        Prompt::saveFileName(this, tr("Select a file"), QStringLiteral("."), tr("Project file (*.db)"));
    bool ok = false;
    if (!path.isEmpty()) {
        // The save dialog asked about replacing the name it returned, and only
        // that one: a name that appending ".db" leads to an existing file is
        // refused, so no file is removed without the user's consent.
        bool confirmed = true;
        if (!path.endsWith(QLatin1String(".db"))) {
            path += QLatin1String(".db");
            confirmed = !QFileInfo::exists(path);
        }
        QFile file(path);
        if (confirmed && !QFileInfo(path).isDir() && file.open(QIODevice::ReadWrite)) {
            file.close();
            // The project is created later in a fresh database at this path.
            ok = file.remove();
        }
    }
    if (ok) {
        pathField->setText(path);
        return;
    }
    Prompt::critical(this, tr("Error"), tr("File not selected or it could not be written"));
}
