#pragma once

#include <QWizard>
#include <QWizardPage>

#include <functional>

class QLineEdit;
class QPushButton;

// Asks for the two files of a new project, the video and the project file
// (fields "video" and "db"), and makes the project when Finish is pressed.
// Choosing the files writes nothing; Finish writes the project beside the
// chosen name, moves it over a file that was there and opens it. When any of
// that fails the user is told, the chosen name holds what it held before,
// nothing new is left behind, and the wizard stays open.
class NewProjectWizard : public QWizard
{
    Q_OBJECT

public:
    // Opens the new project once it is in place (and the one open before,
    // after a failure); returns true on failure. It may tell the user why;
    // the wizard then says that the new project was not kept. The default
    // makes the file the project connection.
    using Opener = std::function<bool(const QString &dbPath)>;

    explicit NewProjectWizard(QWidget *parent = nullptr);

    void setOpener(Opener opener);

protected:
    bool validateCurrentPage() override;

private:
    // Returns true on failure.
    bool createProject();

    Opener opener;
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
    // A video file, or any photo of a folder of photos (the folder is taken).
    void selectFile();
    void selectFolder();

private:
    void take(const QString &path);
    QPushButton *folderButton;
};

class SelectDbPage : public FilePathPage
{
    Q_OBJECT

public:
    explicit SelectDbPage(QWidget *parent = nullptr);

public Q_SLOTS:
    void selectFile();
};
