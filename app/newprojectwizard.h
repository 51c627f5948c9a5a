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

class SelectVideoPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit SelectVideoPage(QWidget *parent = nullptr);

public Q_SLOTS:
    void selectFile();

private:
    QLineEdit *pathField;
    QPushButton *selectButton;
};

class SelectDbPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit SelectDbPage(QWidget *parent = nullptr);

public Q_SLOTS:
    void selectFile();

private:
    QLineEdit *pathField;
    QPushButton *selectButton;
};
