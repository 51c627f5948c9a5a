#include "newprojectwizard.h"
#include "promptscript.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

class TestNewProjectWizard : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    static QLineEdit *field(QWizardPage *page) { return page->findChild<QLineEdit *>("pathField"); }

private Q_SLOTS:
    void pagesAreIncompleteUntilAFileIsChosen()
    {
        NewProjectWizard wizard;
        wizard.restart();
        auto *video = qobject_cast<SelectVideoPage *>(wizard.page(wizard.pageIds().at(0)));
        QVERIFY(video);
        QCOMPARE(field(video)->text(), QStringLiteral("(no file)"));
        QVERIFY(!video->isComplete());

        PromptScript prompts;
        video->selectFile(); // the dialog is cancelled
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).filter, QStringLiteral("Video (*.avi);;All files (*.*)"));
        QCOMPARE(prompts.requests.at(1).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(1).title, QStringLiteral("Error"));
        QCOMPARE(prompts.requests.at(1).text, QStringLiteral("No file selected or it could not be read"));
        QVERIFY(!video->isComplete());

        const QString clip = dir.filePath("clip.avi");
        QFile f(clip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        prompts.answerPath(clip);
        video->selectFile();
        QCOMPARE(field(video)->text(), clip);
        QVERIFY(video->isComplete());
        QCOMPARE(wizard.field("video").toString(), clip);
    }

    void databaseNameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a bare name gets .db") << "project"
                                              << "project.db";
        QTest::newRow("an upper-case extension is not ours") << "project.DB"
                                                             << "project.DB.db";
        QTest::newRow("a .db name stays") << "other.db"
                                          << "other.db";
    }

    void databaseNameRules()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        NewProjectWizard wizard;
        wizard.restart();
        auto *page = qobject_cast<SelectDbPage *>(wizard.page(wizard.pageIds().at(1)));
        QVERIFY(page);
        QVERIFY(!page->isComplete());

        PromptScript prompts;
        prompts.answerPath(dir.filePath(typed));
        page->selectFile();
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.at(0).filter, QStringLiteral("Project file (*.db)"));
        QCOMPARE(wizard.field("db").toString(), dir.filePath(expected));
        QVERIFY(page->isComplete());
        // The project is created later, in a fresh file.
        QVERIFY(!QFile::exists(dir.filePath(expected)));
    }

    void noFileIsLostToTheAppendedExtension()
    {
        // The save dialog confirmed "data", not "data.db", which holds someone's work.
        const QString precious = dir.filePath("data.db");
        QFile f(precious);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious");
        f.close();

        NewProjectWizard wizard;
        wizard.restart();
        auto *page = qobject_cast<SelectDbPage *>(wizard.page(wizard.pageIds().at(1)));
        PromptScript prompts;
        prompts.answerPath(dir.filePath("data"));
        page->selectFile();
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).title, QStringLiteral("Error"));
        QCOMPARE(prompts.requests.at(1).text, QStringLiteral("File not selected or it could not be written"));
        QVERIFY(!page->isComplete());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
    }

    void aConfirmedReplacementStartsFresh()
    {
        const QString old = dir.filePath("old.db");
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old project");
        f.close();

        NewProjectWizard wizard;
        wizard.restart();
        auto *page = qobject_cast<SelectDbPage *>(wizard.page(wizard.pageIds().at(1)));
        PromptScript prompts;
        prompts.answerPath(old); // the dialog asked about exactly this name
        page->selectFile();
        QVERIFY(page->isComplete());
        QVERIFY(!QFile::exists(old));
    }

    void anUnwritableLocationIsRefused()
    {
        NewProjectWizard wizard;
        wizard.restart();
        auto *page = qobject_cast<SelectDbPage *>(wizard.page(wizard.pageIds().at(1)));
        PromptScript prompts;
        prompts.answerPath(dir.filePath("no/such/folder/p.db"));
        page->selectFile();
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).text, QStringLiteral("File not selected or it could not be written"));
        QCOMPARE(wizard.field("db").toString(), QStringLiteral("(no file)"));
    }
};

QTEST_MAIN(TestNewProjectWizard)
#include "tst_newprojectwizard.moc"
