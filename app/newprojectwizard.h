#pragma once

#include <QWizard>
#include <QWizardPage>

class QLineEdit;
class QPushButton;

// Asks for the two files of a new project: the video and the database file.
// The main window reads the fields "video" and "db" when it is accepted.
class NewProjectWizard : public QWizard
{
    Q_OBJECT

public:
    explicit NewProjectWizard(QWidget *parent = nullptr);
};

// A wizard page that holds one chosen path: a read-only field, registered as
// a mandatory wizard field, and a button that lets the user choose the file.
class FilePathPage : public QWizardPage
{
    Q_OBJECT

protected:
    FilePathPage(const QString &title, const QString &fieldName, QWidget *parent);

    QLineEdit *pathField;
    QPushButton *selectButton;
};

class SelectVideoPage : public FilePathPage
{
    Q_OBJECT

public:
    explicit SelectVideoPage(QWidget *parent = nullptr);

public Q_SLOTS:
    void selectFile();
};

class SelectDbPage : public FilePathPage
{
    Q_OBJECT

public:
    explicit SelectDbPage(QWidget *parent = nullptr);

public Q_SLOTS:
    void selectFile();
};
