/*
 * Drives the start page and the ways into a project, the tests share one temporary folder for
 * projects, settings-backed recent lists and, through XDG_DATA_HOME, the demo folder. Before each
 * test, init clears the stored settings and removes the demo folder, so every window starts with
 * no recent entry and no demo written. Each test builds its own Helvora window. The fixtures and
 * the window share the ProjectDBHelper singleton, so makeProject closes its file before a window
 * opens it. Language is changed by storing it and rebuilding the application's translators, and
 * main sets the surface format before QApplication exists.
 */
#include "app/helvora.h"
#include "app/newprojectwizard.h"
#include "app/startpage.h"
#include "app/startup.h"
#include "app/usersettings.h"
#include "promptscript.h"
#include "session/demoproject.h"
#include "store/projectdbhelper.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

// The window without a project: its start page and the four ways in (the demo
// project, written once and then opened; New; Open; a recent entry), in
// English and in Polish.
class TestStartPage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A project with one plant, as the wizard and a click would leave it.
    QString makeProject(const QString &name)
    {
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // open and createTables return a true value on failure, so either failing gives an empty
        // path, which the callers check with isEmpty.
        if (db->open(path, true) || db->createTables())
            return QString();
        // The video named here is never created, so opening this project meets a missing video,
        // which is why callers script a PromptScript for that question.
        db->setSetting("videoPath", dir.filePath("no-video.avi"));
        // The insert goes through the default connection, the one the helper has just opened on
        // this file.
        QSqlQuery(QSqlDatabase::database())
            .exec("insert into plants (id, name, xorigin, yorigin) values (NULL, 'P', 0, 0)");
        // Closed so the singleton holds no project when the window under test opens this one.
        db->close();
        return path;
    }

    static void useLanguage(const QString &language)
    {
        {
            // Scoped so QSettings is destroyed, and the value written, before installTranslators
            // reads the language back.
            QSettings s(usersettings::kOrganization, usersettings::kApplication);
            s.setValue("language", language);
        }
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // Every translator left from an earlier language is removed and deleted first, otherwise
        // the old one could still translate next to the new one.
        for (QTranslator *old : app->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(old);
            delete old;
        }
        installTranslators(*app);
    }

    static QWidget *shownPage(Helvora &w) { return w.findChild<QStackedWidget *>("pages")->currentWidget(); }
    static bool onStartPage(Helvora &w) { return shownPage(w) == w.findChild<StartPage *>("startPage"); }
    static bool projectShown(Helvora &w)
    {
        // A project counts as shown only when the central widget is both the current page and
        // enabled, not just current.
        return shownPage(w) == w.findChild<QWidget *>("centralWidget") &&
               w.findChild<QWidget *>("centralWidget")->isEnabled();
    }

    static void addLanguages()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Polski") << "pl";
    }

    static QString text(const QString &language, const char *english, const char *polish)
    {
        // fromUtf8 is needed because the Polish literals hold non-ASCII letters in UTF-8 source.
        return language == QLatin1String("pl") ? QString::fromUtf8(polish) : QString::fromUtf8(english);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The user's data folder, where the demo is written, is the test's.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    }

    void init()
    {
        // Clearing also empties the stored lastOpen array, which the recent list and its noRecent
        // label are built from.
        QSettings s(usersettings::kOrganization, usersettings::kApplication);
        s.clear();
        s.sync();
        // Removing the demo folder lets theDemoIsWrittenOnceThenOpened start with no demo file.
        QDir(Helvora::demoFolder()).removeRecursively();
    }

    // Leaves the stored language and the installed translators English after the last test.
    void cleanupTestCase() { useLanguage("en"); }

    void theStartPageOffersTheWaysIn_data() { addLanguages(); }
    void theStartPageOffersTheWaysIn()
    {
        QFETCH(QString, language);
        useLanguage(language);
        Helvora w;
        w.show();
        QVERIFY(onStartPage(w));
        const QList<std::tuple<const char *, const char *, const char *>> buttons{
            {"btnDemo", "Open the demo project", "Otwórz projekt demonstracyjny"},
            {"btnNewProject", "New project...", "Nowy projekt..."},
            {"btnOpenProject", "Open project...", "Otwórz projekt..."},
        };
        for (const auto &[name, english, polish] : buttons) {
            auto *button = w.findChild<QPushButton *>(name);
            QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
            QCOMPARE(button->text(), text(language, english, polish));
        }
        auto *none = w.findChild<QLabel *>("noRecent");
        // With settings cleared in init, the placeholder label shows and the list stays hidden.
        QVERIFY(none->isVisible());
        QCOMPARE(none->text(),
                 text(language, "No project opened yet.", "Nie otwarto jeszcze żadnego projektu."));
        QVERIFY(!w.findChild<QListWidget *>("recentList")->isVisible());
    }

    void theDemoIsWrittenOnceThenOpened_data() { addLanguages(); }
    void theDemoIsWrittenOnceThenOpened()
    {
        QFETCH(QString, language);
        useLanguage(language);
        const QString demo = QDir(Helvora::demoFolder()).filePath(demoproject::kProjectName);
        QVERIFY(!QFile::exists(demo));
        Helvora w;
        w.show();
        QTest::mouseClick(w.findChild<QPushButton *>("btnDemo"), Qt::LeftButton);
        // Written off the window's thread: the page waits and says so.
        QVERIFY(!w.findChild<QPushButton *>("btnDemo")->isEnabled() || projectShown(w));
        QTRY_VERIFY_WITH_TIMEOUT(projectShown(w), 120000);
        QVERIFY(QFileInfo(demo).isFile());
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + demo);
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), demo);
        QSqlQuery count(QSqlDatabase::database());
        QVERIFY(count.exec("select count(*) from samples") && count.next());
        // The freshly written demo is expected to hold 301 samples.
        QCOMPARE(count.value(0).toInt(), 301);

        // Closed, the start page is back, with the demo among the recent ones.
        w.findChild<QAction *>("actionCloseProject")->trigger();
        QVERIFY(onStartPage(w));
        QVERIFY(!ProjectDBHelper::instance()->isProjectOpen());
        auto *recent = w.findChild<QListWidget *>("recentList");
        QCOMPARE(recent->count(), 1);
        // The recent list shows the file name, not the full path.
        QCOMPARE(recent->item(0)->text(), QStringLiteral("demo.db"));

        // A second time the demo is opened as it is, not written again: a
        // mark left in it survives.
        {
            ProjectDBHelper *db = ProjectDBHelper::instance();
            // Opened with false so an existing file is used, not created, and a false return means
            // success, as with setSetting below.
            QVERIFY(!db->open(demo, false));
            QVERIFY(!db->setSetting("mark", "kept"));
            db->close();
        }
        QTest::mouseClick(w.findChild<QPushButton *>("btnDemo"), Qt::LeftButton);
        // Checked at once, without QTRY, because an existing demo is opened directly rather than
        // written off the window's thread.
        QVERIFY(projectShown(w));
        QCOMPARE(ProjectDBHelper::instance()->getSetting("mark"), QStringLiteral("kept"));
        w.findChild<QAction *>("actionCloseProject")->trigger();
        QVERIFY(onStartPage(w));
    }

    // File > Open the demo project closes the project open and opens the
    // demo, written first.
    void theDemoFromTheMenuReplacesTheOpenProject()
    {
        useLanguage("en");
        const QString project = makeProject("before-demo.db");
        QVERIFY(!project.isEmpty());
        Helvora w;
        w.show();
        // No answers are queued, so the question about the missing video gets none.
        PromptScript prompts; // no other video for the missing one
        w.openProject(project);
        QVERIFY(projectShown(w));
        w.findChild<QAction *>("actionOpenDemo")->trigger();
        // While it is written, nothing else opens.
        QVERIFY(onStartPage(w) || projectShown(w));
        QTRY_VERIFY_WITH_TIMEOUT(projectShown(w), 120000);
        const QString demo = QDir(Helvora::demoFolder()).filePath(demoproject::kProjectName);
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), demo);
        // The lock of the replaced project is gone, so it was closed before the demo opened.
        QVERIFY(!QFile::exists(project + ".lock"));
        // Both the first project and the demo are now in the recent list.
        QCOMPARE(w.findChild<QListWidget *>("recentList")->count(), 2);
    }

    void newProjectStartsTheWizard_data() { addLanguages(); }
    void newProjectStartsTheWizard()
    {
        QFETCH(QString, language);
        useLanguage(language);
        Helvora w;
        w.show();
        QVERIFY(!w.findChild<NewProjectWizard *>());
        QTest::mouseClick(w.findChild<QPushButton *>("btnNewProject"), Qt::LeftButton);
        auto *wizard = w.findChild<NewProjectWizard *>();
        QVERIFY(wizard);
        QTRY_VERIFY(wizard->isVisible());
        // Rejecting the wizard opens nothing and leaves the start page in place.
        wizard->reject();
        QVERIFY(onStartPage(w));
    }

    void openProjectAsksForTheFile_data() { addLanguages(); }
    void openProjectAsksForTheFile()
    {
        QFETCH(QString, language);
        useLanguage(language);
        const QString project = makeProject("open-" + language + ".db");
        QVERIFY(!project.isEmpty());
        Helvora w;
        w.show();
        PromptScript prompts;
        // Answers are queued as No then the path, and the swap puts the path first, since the file
        // dialog asks before the missing video question.
        prompts.answerButton(QMessageBox::No); // no other video for the missing one
        prompts.answerPath(project);
        prompts.answers.swapItemsAt(0, 1);
        QTest::mouseClick(w.findChild<QPushButton *>("btnOpenProject"), Qt::LeftButton);
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).title, text(language, "Open a project", "Otwórz projekt"));
        QVERIFY(projectShown(w));
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), project);

        // A cancelled dialog leaves the start page as it was.
        w.findChild<QAction *>("actionCloseProject")->trigger();
        QVERIFY(onStartPage(w));
        QTest::mouseClick(w.findChild<QPushButton *>("btnOpenProject"), Qt::LeftButton);
        QVERIFY(onStartPage(w));
        QVERIFY(!ProjectDBHelper::instance()->isProjectOpen());
    }

    void aRecentEntryOpensItsProject_data() { addLanguages(); }
    void aRecentEntryOpensItsProject()
    {
        QFETCH(QString, language);
        useLanguage(language);
        const QString project = makeProject("recent-" + language + ".db");
        QVERIFY(!project.isEmpty());
        const QString gone = dir.filePath("gone-" + language + ".db");
        {
            QSettings s(usersettings::kOrganization, usersettings::kApplication);
            // The recent list is read from the lastOpen settings array, index 0 first; gone is
            // never created, so its row is marked missing.
            s.beginWriteArray("lastOpen");
            s.setArrayIndex(0);
            s.setValue("path", gone);
            s.setArrayIndex(1);
            s.setValue("path", project);
            s.endArray();
        }
        Helvora w;
        w.show();
        auto *recent = w.findChild<QListWidget *>("recentList");
        QVERIFY(recent->isVisible());
        QVERIFY(!w.findChild<QLabel *>("noRecent")->isVisible());
        QCOMPARE(recent->count(), 2);
        // Every row shows without scrolling.
        QVERIFY(recent->visualItemRect(recent->item(1)).bottom() < recent->viewport()->height());
        const QString goneName = QFileInfo(gone).fileName();
        QCOMPARE(recent->item(0)->text(), text(language, "%1 (missing)", "%1 (brak pliku)").arg(goneName));
        QCOMPARE(recent->item(1)->text(), QFileInfo(project).fileName());

        // The missing one says so and opens nothing.
        PromptScript prompts;
        QTest::mouseClick(recent->viewport(), Qt::LeftButton, {},
                          recent->visualItemRect(recent->item(0)).center());
        QVERIFY(onStartPage(w));
        QVERIFY(prompts.requests.isEmpty());
        // The status bar names the missing file with native separators, and no dialog is raised.
        QVERIFY(w.statusBar()->currentMessage().contains(QDir::toNativeSeparators(gone)));

        QTest::mouseClick(recent->viewport(), Qt::LeftButton, {},
                          recent->visualItemRect(recent->item(1)).center());
        QVERIFY(projectShown(w));
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), project);
        w.findChild<QAction *>("actionCloseProject")->trigger();
        QVERIFY(onStartPage(w));
        // The project opened is now the newest, and Open starts beside it.
        QCOMPARE(recent->item(0)->text(), QFileInfo(project).fileName());
        prompts.requests.clear();
        QTest::mouseClick(w.findChild<QPushButton *>("btnOpenProject"), Qt::LeftButton);
        QCOMPARE(prompts.requests.size(), 1);
        // The open dialog's request text is the project's path, so the dialog starts at that file.
        QCOMPARE(prompts.requests.at(0).text, project);
        QVERIFY(onStartPage(w));
    }

    void aProjectThatDoesNotOpenLeavesTheStartPage()
    {
        useLanguage("en");
        const QString bad = dir.filePath("bad.db");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a project\n");
        }
        Helvora w;
        w.show();
        PromptScript prompts;
        prompts.answerPath(bad);
        QTest::mouseClick(w.findChild<QPushButton *>("btnOpenProject"), Qt::LeftButton);
        // Two requests: the open file dialog, then the message refusing the file.
        QCOMPARE(prompts.requests.size(), 2);
        // The refusal names the file, then the reason, here taken from the database open failing
        // on plain text.
        QCOMPARE(prompts.requests.at(1).text,
                 QStringLiteral("The project %1 cannot be opened.\n"
                                "not a Helvora project file (file is not a database)")
                     .arg(bad));
        QVERIFY(onStartPage(w));
    }

    void closeProjectWithoutOneSaysSo()
    {
        useLanguage("en");
        Helvora w;
        w.show();
        w.findChild<QAction *>("actionCloseProject")->trigger();
        // Closing with no project open changes nothing but the status bar.
        QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("No project is open."));
        QVERIFY(onStartPage(w));
    }
};

int main(int argc, char **argv)
{
    // The default surface format is changed before QApplication is built, which is why this test
    // has its own main instead of QTEST_MAIN.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestStartPage test;
    // qExec runs the private slots in order, with init before each test and the _data slots giving
    // the English and Polish rows.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startpage.moc"
