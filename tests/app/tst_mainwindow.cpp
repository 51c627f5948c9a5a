/*
 * A Qt Test suite that drives the Helvora main window end to end. Each slot builds a fresh window,
 * opens small SQLite project files from makeProject, and checks the title, which widgets are
 * enabled or visible, the recent-file list in QSettings, status bar messages and video frame
 * navigation. PromptScript records every dialog request in order and hands back queued answers, so
 * no dialog waits for a user. ProjectDBHelper is reached through instance(), and plain QSqlQuery
 * objects read the project the window has open. init wipes the user's settings before every test,
 * and initTestCase makes the temporary folder current and writes the 12-frame clip the projects
 * point to.
 */
#include "app/helvora.h"
#include "app/newprojectwizard.h"
#include "app/startup.h"
#include "app/usersettings.h"
#include "cycles/cyclestab.h"
#include "dumpproject.h"
#include "ffmpegrun.h"
#include "promptscript.h"
#include "sampling/samplespanel.h"
#include "sampling/samplestab.h"
#include "settle.h"
#include "store/projectdbhelper.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <limits>

namespace {

// Reads the "lastOpen" array straight from the user's QSettings, in stored order, so tests see
// what a restart would see, including entries the menu hides.
QStringList storedRecent()
{
    // Uses the same organization and application names as the window, so it opens the same
    // settings file.
    QSettings s(usersettings::kOrganization, usersettings::kApplication);
    QStringList paths;
    // beginReadArray returns the stored size, 0 when the array is absent, so cleared settings give
    // an empty list.
    const int n = s.beginReadArray("lastOpen");
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        paths << s.value("path").toString();
    }
    s.endArray();
    return paths;
}

// Returns the captions of the recently-opened menu's actions in menu order. These are only the
// entries shown, so the result can be shorter than storedRecent when a listed file is missing.
QStringList menuTexts(Helvora &w)
{
    QStringList texts;
    // findChild returns null if the menu is missing, and the call would crash, so every window is
    // expected to build this menu.
    const auto actions = w.findChild<QMenu *>("menuRecentlyOpened")->actions();
    for (QAction *a : actions)
        texts << a->text();
    return texts;
}

} // namespace

// QTest runs the private slots in declaration order, calling init before each one and before each
// data row. The temporary folder and the clip path last for the whole run.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // The temporary folder is deleted with its files when the test object goes away. It is also
    // the working folder for the run, so relative names and settings.ini resolve inside it.
    QTemporaryDir dir;
    // Absolute path of the clip from initTestCase: 12 frames at 5 per second, 64x48 pixels.
    QString video;

    // A small project file with its video, as the wizard would leave it.
    QString makeProject(const QString &name)
    {
        // Reusing a name reopens the same file, which is why data-driven tests choose a file name
        // per row.
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // A true result from open means failure here, and callers then get an empty path, which
        // some of them check with isEmpty.
        if (db->open(path, true))
            return QString();
        // Tables come first because the settings written below are stored in the project;
        // theProjectRemembersWhereTheUserWas queries that settings table directly.
        db->createTables();
        // The project points at the generated clip, so it opens with a loadable video unless a
        // test rewrites videoPath afterwards through the still-open helper.
        db->setSetting("videoPath", video);
        // A start time and a one-minute step are stored as the project's time base.
        db->setSetting("begints", "2013-05-01 12:00:00");
        db->setSetting("stepts", "00:01:00");
        // The helper stays open on this file. Callers that write more settings or rows right after
        // rely on that.
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Making the temporary folder current keeps settings.ini and relative project names out of
        // the build tree.
        QVERIFY(QDir::setCurrent(dir.path()));
        video = dir.filePath("clip.avi");
        QString error;
        // testClip writes 12 frames of a synthetic pattern with the MJPEG codec. The frame numbers
        // 0 to 11 used by the video tests follow from this count. On failure, error holds the
        // reason.
        QVERIFY2(ffmpegrun::testClip(video, "testsrc=size=64x48:rate=5", 12, {"-c:v", "mjpeg"}, &error),
                 qPrintable(error));
    }

    void init()
    {
        // A leftover settings.ini in the working folder would be carried into the user settings by
        // the next window, as aSettingsIniInTheWorkingFolderIsCarriedOverOnce shows, so it is
        // deleted first.
        QFile::remove(dir.filePath("settings.ini"));
        QSettings s(usersettings::kOrganization, usersettings::kApplication);
        // Clearing every key gives each test's window an empty recent list and default choices,
        // whatever the previous test stored.
        s.clear();
    }

    void startsWithNoProject()
    {
        Helvora w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora"));
        // With no project open, the tab area is disabled and hidden behind the start page.
        QVERIFY(!w.findChild<QWidget *>("centralWidget")->isEnabled());
        // The start page in the middle, not the greyed-out tabs.
        QVERIFY(w.findChild<QWidget *>("startPage")->isVisible());
        QVERIFY(!w.findChild<QWidget *>("centralWidget")->isVisible());
        QVERIFY(!w.findChild<SamplesPanel *>("samplesPanel")->isVisible());
        QVERIFY(menuTexts(w).isEmpty());

        // Quitting with no project open must hide the window.
        w.findChild<QAction *>("actionQuit")->trigger();
        QVERIFY(!w.isVisible());
    }

    void openingAProjectEnablesTheTabsAndRemembersIt()
    {
        const QString a = makeProject("a.db");
        QVERIFY(!a.isEmpty());
        Helvora w;
        w.show();
        PromptScript prompts;
        // answerPath queues one path, which the next file dialog request receives.
        prompts.answerPath(a);
        w.findChild<QAction *>("actionOpenProject")->trigger();
        // Each record keeps the prompt's kind, title, filter and text, so the dialog's wording can
        // be checked without showing it.
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Open a project"));
        QCOMPARE(prompts.requests.at(0).filter, QStringLiteral("Project file (*.db)"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
        // lastPath is kept inside the project itself, while the recent list lives in the user's
        // settings.
        QCOMPARE(ProjectDBHelper::instance()->getSetting("lastPath"), a);
        QCOMPARE(storedRecent(), QStringList{a});
        // The menu shows only the file name, while the stored entry is the full path.
        QCOMPARE(menuTexts(w), QStringList{"a.db"});

        // The file dialog starts where the last one ended.
        prompts.answerPath(QString());
        w.findChild<QAction *>("actionOpenProject")->trigger();
        // For an open-file prompt, text holds the dialog's starting path, which is the project
        // opened before.
        QCOMPARE(prompts.requests.last().text, a);
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
    }

    void aFileThatIsNotAProjectIsRefused_data()
    {
        // Each row gives the bytes to write into bad.db and the reason expected after the error's
        // first line.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // An empty file is reported as lacking the "populated" setting, the mark that finishing
        // the wizard writes.
        QTest::newRow("an empty file")
            << QByteArray() << "not a Helvora project file (no \"populated\" setting)";
        // The text row is 600 bytes of "hello" lines, which SQLite rejects as not a database.
        QTest::newRow("a text file") << QByteArray("hello\n").repeated(100)
                                     << "not a Helvora project file (file is not a database)";
    }

    void aFileThatIsNotAProjectIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString bad = dir.filePath("bad.db");
        {
            // The file is written and closed by this scope before any window touches it.
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        Helvora w;
        w.show();
        PromptScript prompts;
        prompts.answerPath(bad);
        w.findChild<QAction *>("actionOpenProject")->trigger();
        // Exactly two requests are expected: the file dialog, then one critical message box.
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(1).title, QStringLiteral("Error"));
        QCOMPARE(prompts.requests.at(1).text,
                 QStringLiteral("The project %1 cannot be opened.\n").arg(bad) + reason);
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora"));
        QVERIFY(!w.findChild<QWidget *>("centralWidget")->isEnabled());
        // A refused file never enters the recent list.
        QVERIFY(storedRecent().isEmpty());
        // Nothing was written into the refused file.
        QFile f(bad);
        // The bytes must be unchanged, so refusing a file must not create tables or settings in
        // it.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void recentListIsMostRecentFirstWithoutDuplicates()
    {
        const QString a = makeProject("r1.db");
        const QString b = makeProject("r2.db");
        Helvora w;
        w.openProject(a);
        w.openProject(b);
        // Reopening r1 moves it back to the front and drops its older entry, so the list holds 2
        // paths, not 3.
        w.openProject(a);
        QCOMPARE(storedRecent(), (QStringList{a, b}));
        QCOMPARE(menuTexts(w), (QStringList{"r1.db", "r2.db"}));
    }

    void recentListHonoursAHandWrittenLimit()
    {
        {
            // Writes the settings file raw before anything else holds it. Inside group lastOpen,
            // the key lastOpenPositions sets the list's capacity.
            QFile conf(QSettings(usersettings::kOrganization, usersettings::kApplication).fileName());
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[lastOpen]\nlastOpenPositions=3\n");
        }
        QStringList paths;
        // Makes four projects, l1.db to l4.db.
        for (int i = 1; i <= 4; ++i)
            paths << makeProject(QString("l%1.db").arg(i));
        Helvora w;
        for (const QString &p : paths)
            w.openProject(p);
        // With a capacity of 3, opening l1 to l4 in order keeps l4, l3 and l2, and l1 falls off
        // the end.
        QCOMPARE(storedRecent(), (QStringList{paths[3], paths[2], paths[1]}));
        QSettings s(usersettings::kOrganization, usersettings::kApplication);
        // lastOpen/size is the array length that QSettings writes. Together with the limit still
        // being 3, it shows the hand-written cap was used and not replaced by a default.
        QCOMPARE(s.value("lastOpen/size").toInt(), 3);
        QCOMPARE(s.value("lastOpen/lastOpenPositions").toInt(), 3);
    }

    void settingsLiveInTheUsersConfigFolder()
    {
        const QString a = makeProject("where.db");
        {
            // The scope destroys the window before the files are inspected.
            Helvora w;
            w.openProject(a);
        }
        // No settings.ini may appear in the working folder.
        QVERIFY(!QFile::exists(dir.filePath("settings.ini")));
        // The test environment must set XDG_CONFIG_HOME, and the settings file is expected at
        // Helvora/Helvora.conf under it.
        const QString conf = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Helvora/Helvora.conf");
        QCOMPARE(QSettings(usersettings::kOrganization, usersettings::kApplication).fileName(), conf);
        QCOMPARE(storedRecent(), QStringList{a});
    }

    void aSettingsIniInTheWorkingFolderIsCarriedOverOnce()
    {
        const QString a = makeProject("old1.db");
        const QString b = makeProject("old2.db");
        {
            // Writes an INI file in the working folder holding a two-entry recent list with old2
            // first, a list limit of 4, a cache size and a key the application does not know.
            QSettings ini("settings.ini", QSettings::IniFormat);
            ini.beginWriteArray("lastOpen");
            for (int i = 0; i < 2; ++i) {
                ini.setArrayIndex(i);
                ini.setValue("path", i == 0 ? b : a);
            }
            ini.endArray();
            ini.setValue("lastOpen/lastOpenPositions", 4);
            ini.setValue("videoCacheMiB", 64);
            ini.setValue("unknownKey", "x");
        }
        {
            Helvora w;
            // Building the window alone imports the file, and the menu keeps the file's order.
            QCOMPARE(menuTexts(w), (QStringList{"old2.db", "old1.db"}));
        }
        QSettings s(usersettings::kOrganization, usersettings::kApplication);
        // Known keys are copied into the user settings.
        QCOMPARE(s.value("videoCacheMiB").toInt(), 64);
        QCOMPARE(s.value("lastOpen/lastOpenPositions").toInt(), 4);
        // Unknown keys are dropped.
        QVERIFY(!s.contains("unknownKey"));

        // Later changes of the old file are not taken again.
        {
            // The old file changes after the first import: a new cache size, and no recent list.
            QSettings ini("settings.ini", QSettings::IniFormat);
            ini.setValue("videoCacheMiB", 32);
            ini.remove("lastOpen");
        }
        Helvora w;
        // The second window still shows the imported values, so the old file is read only once.
        QCOMPARE(menuTexts(w), (QStringList{"old2.db", "old1.db"}));
        QCOMPARE(
            QSettings(usersettings::kOrganization, usersettings::kApplication).value("videoCacheMiB").toInt(),
            64);
    }

    void aDeletedProjectIsHiddenButKept()
    {
        const QString gone = makeProject("gone.db");
        const QString kept = makeProject("kept.db");
        {
            Helvora w;
            w.openProject(gone);
            w.openProject(kept);
        }
        // Points the shared helper at kept.db, so gone.db is not the open database when it is
        // removed.
        ProjectDBHelper::instance()->open(kept, false);
        QVERIFY(QFile::remove(gone));
        Helvora w;
        // A listed file that no longer exists is left out of the menu.
        QCOMPARE(menuTexts(w), QStringList{"kept.db"});
        // The missing file is still stored at its place, so it returns to the menu if the file
        // comes back.
        QCOMPARE(storedRecent(), (QStringList{kept, gone}));

        // Later openings push it down like any other entry.
        const QString other = makeProject("other.db");
        // A new opening goes first and the missing entry stays at the end.
        w.openProject(other);
        QCOMPARE(storedRecent(), (QStringList{other, kept, gone}));
    }

    void aRecentEntryShowsTheFileNameOnly()
    {
        // A path written on another system, with backslashes.
        const QString windowsPath = dir.filePath("C:\\data\\a.db");
        QFile f(windowsPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        {
            QSettings s(usersettings::kOrganization, usersettings::kApplication);
            s.beginWriteArray("lastOpen");
            s.setArrayIndex(0);
            s.setValue("path", windowsPath);
            s.endArray();
        }
        Helvora w;
        QCOMPARE(menuTexts(w), QStringList{"a.db"});
        // The full stored path stays on the action as its filePath property, and that property is
        // what opens the file when the action is triggered.
        QCOMPARE(w.findChild<QMenu *>("menuRecentlyOpened")->actions().at(0)->property("filePath").toString(),
                 windowsPath);
    }

    void aProjectNamedOnTheCommandLineIsOpened()
    {
        const QString a = makeProject("cmdline.db");
        Helvora w;
        w.show();
        // The first argument is the program name; the second is taken as the project path.
        openProjectFromArguments(w, {"helvora", a});
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
        QCOMPARE(storedRecent().value(0), a);
        QCOMPARE(ProjectDBHelper::instance()->getSetting("lastPath"), a);

        const QString notAProject = dir.filePath("notes.txt");
        QFile f(notAProject);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a project\n");
        f.close();
        // The recorder is created after the first opening, so its requests hold only what the
        // second call asks.
        PromptScript prompts;
        openProjectFromArguments(w, {"helvora", notAProject});
        // A single error box is expected for the non-project file.
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Error"));
        // After the refusal the title falls back to the bare application name.
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora"));
    }

    void aProjectOpenedByARelativePathIsRememberedByItsAbsolutePath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a name in the working folder") << "relative.db";
        // This row reaches the same file through a detour via the elsewhere folder.
        QTest::newRow("a path through another folder") << "./elsewhere/../relative.db";
    }

    void aProjectOpenedByARelativePathIsRememberedByItsAbsolutePath()
    {
        QFETCH(QString, typed);
        const QString absolute = makeProject("relative.db");
        // The elsewhere folder must exist for the detour path to name a real location.
        QVERIFY(QDir(dir.path()).mkpath("elsewhere"));
        // Checks that the working folder is still the temporary one set in initTestCase.
        QCOMPARE(QDir::currentPath(), QFileInfo(dir.path()).absoluteFilePath());
        {
            Helvora w;
            w.show();
            openProjectFromArguments(w, {"helvora", typed});
            QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + absolute);
            // The path is stored in absolute form, so the entry still works after the working
            // folder changes below.
            QCOMPARE(storedRecent(), QStringList{absolute});
            QCOMPARE(ProjectDBHelper::instance()->getSetting("lastPath"), absolute);
        }
        // From another working folder the recent list still opens it.
        const QString before = QDir::currentPath();
        // The working folder is changed only around the trigger and restored right after, because
        // the other tests expect the temporary folder to be current.
        QVERIFY(QDir::setCurrent(dir.filePath("elsewhere")));
        Helvora w;
        w.show();
        QCOMPARE(menuTexts(w), QStringList{"relative.db"});
        w.findChild<QMenu *>("menuRecentlyOpened")->actions().at(0)->trigger();
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + absolute);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
    }

    void theSamplesPanelFollowsTheSamplesTab()
    {
        const QString a = makeProject("panel.db");
        Helvora w;
        w.show();
        w.openProject(a);
        auto *panel = w.findChild<SamplesPanel *>("samplesPanel");
        auto *toggle = w.findChild<QAbstractButton *>("cbSamplesPanel");
        auto *tabs = w.findChild<QTabWidget *>("tabsWidget");

        // The panel shows only while the toggle is checked and tab 0 is current. Leaving the tab
        // hides it without unchecking the toggle.
        toggle->setChecked(true);
        QVERIFY(panel->isVisible());
        tabs->setCurrentIndex(1);
        QVERIFY(!panel->isVisible());
        tabs->setCurrentIndex(0);
        QVERIFY(panel->isVisible());
        QVERIFY(toggle->isChecked());

        // Closing the panel by itself unchecks the toggle, and it stays closed.
        panel->close();
        QVERIFY(!toggle->isChecked());
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
        QVERIFY(!panel->isVisible());
    }

    void aProjectWithoutItsVideoOpensAndOffersToChooseIt_data()
    {
        // In the first row no button is queued, so the question gets no Yes. In the second row the
        // answer is Yes and the following file dialog is cancelled with an empty path.
        QTest::addColumn<bool>("change");
        QTest::newRow("the question declined") << false;
        QTest::newRow("the file dialog cancelled") << true;
    }

    void aProjectWithoutItsVideoOpensAndOffersToChooseIt()
    {
        QFETCH(bool, change);
        // Each row uses its own file, since the rows share the temporary folder.
        const QString project = makeProject(change ? "novideo2.db" : "novideo1.db");
        const QString gone = dir.filePath("moved.avi");
        // Rewrites videoPath on the still-open helper to a file that does not exist. A false
        // result means success here.
        QVERIFY(!ProjectDBHelper::instance()->setSetting("videoPath", gone));
        Helvora w;
        w.show();
        PromptScript prompts;
        if (change) {
            prompts.answerButton(QMessageBox::Yes);
            prompts.answerPath(QString());
        }
        w.openProject(project);

        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + project);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
        // One question says why the video did not open and asks.
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::Question);
        QVERIFY2(prompts.requests.at(0).text.startsWith("The project's video cannot be opened.\n"),
                 qPrintable(prompts.requests.at(0).text));
        QVERIFY2(prompts.requests.at(0).text.contains(gone), qPrintable(prompts.requests.at(0).text));
        // A declined question makes one request. Yes then cancel makes two: the question and the
        // file dialog. Neither case adds an error box.
        QCOMPARE(prompts.requests.size(), change ? 2 : 1); // nothing more: no error
        auto *bar = w.findChild<QWidget *>("missingVideoBar");
        // A bar stays above the video and names the missing path.
        QVERIFY(bar->isVisible());
        QVERIFY(w.findChild<QLabel *>("missingVideoLabel")->text().contains(gone));

        // The bar's button runs the same chooser.
        prompts.requests.clear();
        // This time the file dialog returns the real clip.
        prompts.answerPath(video);
        w.findChild<QPushButton *>("btnChooseVideo")->click();
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).filter, Prompt::videoFilter());
        // Choosing the clip hides the bar, loads the video and writes the new path into the
        // project.
        QVERIFY(!bar->isVisible());
        QVERIFY(w.findChild<VideoPlayer *>("movieWidget")->isLoaded());
        QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), video);
    }

    // A command that cannot do anything says why on the status bar.
    void commandsThatCannotRunSayWhy_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("withVideo");
        QTest::addColumn<QString>("says");
        // Both tracking buttons need a video. These rows break the video path, so clicking must
        // explain instead of doing nothing silently.
        QTest::newRow("Track without a video") << "tbTrack" << false << "There is no video to track";
        QTest::newRow("Track all without a video") << "tbTrackAll" << false << "There is no video to track";
        // Synchronizing has nothing left to write, so it reports that every edit is already
        // stored.
        QTest::newRow("Synchronize database") << "dbSync" << true << "Every edit is now in the project file";
    }

    void commandsThatCannotRunSayWhy()
    {
        QFETCH(QString, button);
        QFETCH(bool, withVideo);
        QFETCH(QString, says);
        // The data tag goes into the file name, giving each row its own project.
        const QString project = makeProject(QStringLiteral("answers%1.db").arg(QTest::currentDataTag()));
        if (!withVideo)
            QVERIFY(!ProjectDBHelper::instance()->setSetting("videoPath", dir.filePath("absent.avi")));
        Helvora w;
        w.show();
        // The recorder is installed before opening, so the missing-video question is recorded and
        // finds no Yes in its queue.
        PromptScript prompts; // no other video
        w.openProject(project);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
        // Clearing the status bar makes the check read only what the click wrote.
        w.statusBar()->clearMessage();
        auto *b = w.findChild<QAbstractButton *>(button);
        // The button must be enabled, so the command runs and explains itself instead of being
        // greyed out.
        QVERIFY(b && b->isEnabled());
        b->click();
        QVERIFY2(w.statusBar()->currentMessage().contains(says), qPrintable(w.statusBar()->currentMessage()));
    }

    void theVideoFilterListsEveryKindRead()
    {
        const QString filter = Prompt::videoFilter();
        // Each pattern must appear in the first filter, the text before the first ";;".
        for (const char *pattern : {"*.mp4", "*.mov", "*.mkv", "*.webm", "*.avi", "*.ts"})
            QVERIFY2(filter.section(";;", 0, 0).contains(QLatin1String(pattern)), pattern);
        // A catch-all filter must come last.
        QVERIFY(filter.endsWith(";;All files (*)"));
    }

    void addPlantSelectsTheNewPlant()
    {
        const QString project = makeProject("plants.db");
        Helvora w;
        w.show();
        w.openProject(project);
        auto *tab = w.findChild<SamplesTab *>("samplesTab");
        auto *add = w.findChild<QAbstractButton *>("tbAddPlant");
        // The plants table comes from the samples panel and is reachable even while the panel is
        // hidden.
        auto *table = w.findChild<SamplesPanel *>("samplesPanel")->plantsTable();
        for (int n = 1; n <= 2; ++n) {
            add->click();
            // The plant just added is taken to be the one with the highest id in the open project.
            QSqlQuery q("select max(id) from plants");
            QVERIFY(q.next());
            QCOMPARE(tab->selectedPlant(), q.value(0).toInt());
            // The n-th plant added must be selected in row n - 1, the newest row of the table.
            QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), n - 1);
        }
    }

    void aClickThatCannotBeStoredSaysWhy_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("plant");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("says");
        // With no tool chosen, a click stores nothing even though a plant exists.
        QTest::newRow("no tool") << "rbNoTool" << true << 0 << "No tool is chosen";
        // The point tool without a plant stores nothing.
        QTest::newRow("no plant") << "rbPointEdit" << false << 0 << "No plant is selected";
        // Setting the origin later keeps the sample where it is in the picture.
        QTest::newRow("no origin yet, stored") << "rbPointEdit" << true << 1 << "has no origin yet";
    }

    void aClickThatCannotBeStoredSaysWhy()
    {
        QFETCH(QString, tool);
        QFETCH(bool, plant);
        QFETCH(int, stored);
        QFETCH(QString, says);
        // Each row uses its own project, so each counts its samples from zero.
        const QString project = makeProject(QStringLiteral("click%1.db").arg(QTest::currentDataTag()));
        Helvora w;
        w.show();
        w.openProject(project);
        if (plant)
            w.findChild<QAbstractButton *>("tbAddPlant")->click();
        w.findChild<QRadioButton *>(tool)->click();
        auto *movie = w.findChild<VideoPlayer *>("movieWidget");
        // The player must settle before the click, as in every other test here that reads the
        // video's state.
        QVERIFY(settle(movie));
        // Emitting pointClicked hands the picture point (10, 20) to the window without a real
        // mouse event.
        Q_EMIT movie->pointClicked(10, 20);
        QVERIFY2(w.statusBar()->currentMessage().contains(says), qPrintable(w.statusBar()->currentMessage()));
        QSqlQuery q("select count(*) from samples");
        QVERIFY(q.next());
        // The count is 0 or 1, matching the row's stored column.
        QCOMPARE(q.value(0).toInt(), stored);
    }

    void theProjectRemembersWhereTheUserWas_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("switching projects") << false;
        QTest::newRow("quitting") << true;
    }

    void theProjectRemembersWhereTheUserWas()
    {
        QFETCH(bool, quit);
        // Each row uses its own project; the other project is the same in both rows.
        const QString project = makeProject(quit ? "where2.db" : "where1.db");
        const QString other = makeProject("elsewhere.db");
        auto w = std::make_unique<Helvora>();
        w->show();
        w->openProject(project);
        // Adds two plants. The new plant is selected after each click, so plant below is the
        // second one's id.
        for (int i = 0; i < 2; ++i)
            w->findChild<QAbstractButton *>("tbAddPlant")->click();
        auto *tab = w->findChild<SamplesTab *>("samplesTab");
        const int plant = tab->selectedPlant();
        int first = 0;
        {
            QSqlQuery q("select min(id) from plants");
            QVERIFY(q.next());
            first = q.value(0).toInt();
        }
        PromptScript prompts;    // nothing is asked
        // Before leaving, the test chooses the first plant, the origin tool, 3 frames per click,
        // the visible panel and frame 7.
        tab->selectPlant(first); // the first plant, not the default of a new one
        w->findChild<QRadioButton *>("rbOriginEdit")->click();
        w->findChild<QSpinBox *>("framesPerClick")->setValue(3);
        w->findChild<QAbstractButton *>("cbSamplesPanel")->setChecked(true);
        w->findChild<VideoPlayer *>("movieWidget")->seek(7);
        // In the quitting row the window is quit, destroyed and replaced by a new one, so nothing
        // can carry over in memory.
        if (quit) {
            w->findChild<QAction *>("actionQuit")->trigger();
            w.reset();
            w = std::make_unique<Helvora>();
            w->show();
        } else {
            w->openProject(other);
            // The other project opens with the default of 1 frame per click and not with the 3
            // chosen before.
            QCOMPARE(w->findChild<QSpinBox *>("framesPerClick")->value(), 1);
        }
        w->openProject(project);

        tab = w->findChild<SamplesTab *>("samplesTab");
        auto *movie = w->findChild<VideoPlayer *>("movieWidget");
        // The frame is requested as the project opens and is readable before it is decoded.
        QCOMPARE(movie->targetFrame(), 7); // asked for, not waited on
        QVERIFY(settle(movie));
        QCOMPARE(movie->currentFrame(), 7);
        QCOMPARE(tab->selectedPlant(), first);
        // The restored plant must differ from the default a new plant would get.
        QVERIFY(tab->selectedPlant() != plant);
        QVERIFY(w->findChild<QRadioButton *>("rbOriginEdit")->isChecked());
        QCOMPARE(w->findChild<QSpinBox *>("framesPerClick")->value(), 3);
        QVERIFY(w->findChild<SamplesPanel *>("samplesPanel")->isVisible());
        // Kept in the user's settings, not in the project.
        QSqlQuery settingsRows("select count(*) from settings where name like '%frame%'");
        QVERIFY(settingsRows.next());
        QCOMPARE(settingsRows.value(0).toInt(), 0);
        // Restoring the state asks the user nothing in either row.
        QVERIFY(prompts.requests.isEmpty());
    }

    void theWindowOpensOnMostOfTheScreenUnlessItsGeometryWasKept()
    {
        QSize first;
        {
            Helvora w;
            w.show();
            // availableGeometry is the screen's area without reserved parts such as panels.
            const QRect available = w.screen()->availableGeometry();
            first = w.size();
            QVERIFY(available.contains(w.geometry()));
            // The first window takes 80% of the available width and height, within 2 pixels for
            // rounding. For example, an available width of 1920 gives 1536.
            QVERIFY2(std::abs(w.width() - available.width() * 0.8) <= 2,
                     qPrintable(QString::number(w.width())));
            QVERIFY(std::abs(w.height() - available.height() * 0.8) <= 2);
            // The window shrinks by 100 by 80, and close must succeed so the new geometry can be
            // kept.
            w.resize(first - QSize(100, 80));
            QVERIFY(w.close());
        }
        Helvora w;
        w.show();
        // The next window restores the kept size instead of the 80% default.
        QCOMPARE(w.size(), first - QSize(100, 80));
    }

    void usualShortcuts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("new") << "actionNewProject" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("open") << "actionOpenProject" << QKeySequence(Qt::CTRL | Qt::Key_O);
        QTest::newRow("quit") << "actionQuit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("guide") << "actionUserGuide" << QKeySequence(Qt::Key_F1);
    }

    void usualShortcuts()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, keys);
        Helvora w;
        // contains allows the action to carry other shortcuts as well.
        QVERIFY(w.findChild<QAction *>(action)->shortcuts().contains(keys));
    }

    void theVideoKeysStepAndJump_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("frame"); // from frame 5; the clip has 12 frames
        QTest::newRow("Right") << int(Qt::Key_Right) << 6;
        QTest::newRow("Left") << int(Qt::Key_Left) << 4;
        // From frame 5, Page Up and Page Down end at 11 and 0, the clip's ends, so whatever their
        // step is, it stays within 0 to 11.
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 11;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0;
        QTest::newRow("Home") << int(Qt::Key_Home) << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 11;
    }

    void theVideoKeysStepAndJump()
    {
        QFETCH(int, key);
        QFETCH(int, frame);
        const QString project = makeProject("keys.db");
        Helvora w;
        w.show();
        w.openProject(project);
        auto *movie = w.findChild<VideoPlayer *>("movieWidget");
        // Seeking and settling first makes every key start from frame 5.
        movie->seek(5);
        QVERIFY(settle(movie));
        // The key goes to the player widget itself.
        QTest::keyClick(movie, Qt::Key(key));
        QVERIFY(settle(movie));
        QCOMPARE(movie->currentFrame(), frame);
    }

    void typingAFrameNumberLandsOnIt_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("asked for with Enter") << true;
        QTest::newRow("asked for when typing pauses") << false;
    }

    // The frame box keeps what is typed while frames arrive, and asks for
    // the frame once: on Enter or when typing pauses.
    void typingAFrameNumberLandsOnIt()
    {
        QFETCH(bool, enter);
        const QString project = makeProject(enter ? "typing1.db" : "typing2.db");
        Helvora w;
        w.show();
        w.openProject(project);
        auto *movie = w.findChild<VideoPlayer *>("movieWidget");
        auto *box = w.findChild<QSpinBox *>("frameNumber");
        // A single-shot timer named frameTypingTimer marks the pause in typing after which the
        // typed frame is requested.
        auto *pause = w.findChild<QTimer *>("frameTypingTimer");
        QVERIFY(pause && pause->isSingleShot());
        // The pause never ends by itself here, however slowly the frames
        // arrive: the test ends it by firing the timer.
        pause->setInterval(std::numeric_limits<int>::max());
        // The box's maximum of 11, the clip's last frame, appears once the video is loaded. The
        // test waits up to 60 s for it.
        QTRY_COMPARE_WITH_TIMEOUT(box->maximum(), 11, 60000);
        movie->seek(3);
        QVERIFY(settle(movie));
        box->setFocus();
        // Selecting all first makes the typed 1 replace the old contents.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_1);
        // Nothing is asked for while the number is being typed.
        QCOMPARE(movie->targetFrame(), 3);
        QVERIFY(pause->isActive());
        // Frames arrive meanwhile (the video moved on by a key, a run, play).
        movie->seek(6);
        QVERIFY(settle(movie));
        // A frame arriving must not overwrite the typed digits in the box.
        QCOMPARE(box->text(), QStringLiteral("1"));
        QTest::keyClick(box, Qt::Key_0);
        QCOMPARE(box->text(), QStringLiteral("10"));
        // The second digit still requests nothing.
        QCOMPARE(movie->targetFrame(), 6);
        if (enter) {
            // Enter stops the pause timer and requests 10 at once.
            QTest::keyClick(box, Qt::Key_Return);
            QVERIFY(!pause->isActive());
        } else {
            // The pause is not waited for: its timer is fired.
            QVERIFY(pause->isActive());
            pause->stop();
            // invokeMethod emits timeout by name, so the connected slot runs at once as if the
            // pause had ended.
            QVERIFY(QMetaObject::invokeMethod(pause, "timeout"));
        }
        // Either way, exactly the typed frame, 10, is requested.
        QCOMPARE(movie->targetFrame(), 10);
        QVERIFY(settle(movie));
        QCOMPARE(movie->currentFrame(), 10);
        QCOMPARE(box->value(), 10);
        // The frames shown later are shown in the box again.
        movie->seek(2);
        QVERIFY(settle(movie));
        QCOMPARE(box->value(), 2);
    }

    void undoAndRedoKeysReachTheProjectFromSpinBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("the frame box") << "frameNumber";
        QTest::newRow("frames per click") << "framesPerClick";
        QTest::newRow("the trail") << "trailLength";
    }

    // Ctrl+Z and Ctrl+Shift+Z are the Edit menu's wherever the focus is,
    // typed digits in a spin box or not.
    void undoAndRedoKeysReachTheProjectFromSpinBoxes()
    {
        QFETCH(QString, box);
        // The box name goes into the file name, giving each row its own project.
        const QString project = makeProject(QStringLiteral("keys-%1.db").arg(box));
        Helvora w;
        w.show();
        w.openProject(project);
        w.activateWindow();
        // The window must be active for its shortcuts to fire. The test waits up to 60 s.
        QVERIFY(QTest::qWaitForWindowActive(&w, 60000));
        // Counts the plants in the open project, or gives -1 if the query returns no row.
        auto plants = [] {
            QSqlQuery q("select count(*) from plants");
            return q.next() ? q.value(0).toInt() : -1;
        };
        w.findChild<QAbstractButton *>("tbAddPlant")->click();
        QCOMPARE(plants(), 1);
        auto *spin = w.findChild<QSpinBox *>(box);
        spin->setFocus();
        QVERIFY(spin->hasFocus());
        spin->selectAll();
        // A typed digit leaves an edit in the spin box's own line edit, which has an undo of its
        // own that these keys must bypass.
        QTest::keyClick(spin, Qt::Key_2);
        // Ctrl+Z must undo the added plant, taking the count from 1 to 0.
        QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(plants(), 0);
        // Ctrl+Shift+Z redoes it, back to 1.
        QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(plants(), 1);
        // Once each: nothing was undone twice.
        QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(plants(), 0);
    }

    // A plant's name being edited keeps Ctrl+Z for its own text.
    void aNameBeingEditedKeepsItsUndo()
    {
        const QString project = makeProject("keys-name.db");
        Helvora w;
        w.show();
        w.openProject(project);
        // Shows the samples panel so its table can be edited.
        w.findChild<QAbstractButton *>("cbSamplesPanel")->click();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, 60000));
        w.findChild<QAbstractButton *>("tbAddPlant")->click();
        auto *table = w.findChild<SamplesPanel *>("samplesPanel")->plantsTable();
        // Column 1 of the first row holds the plant's name.
        const QModelIndex name = table->model()->index(0, 1);
        const QString before = name.data().toString();
        table->setCurrentIndex(name);
        table->edit(name);
        // The editor that edit() opens takes the focus and is expected to be a QLineEdit.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_End);
        QTest::keyClicks(editor, "x");
        QCOMPARE(editor->text(), before + "x");
        // Ctrl+Z removes the typed x inside the editor.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), before);
        QSqlQuery q("select count(*) from plants");
        QVERIFY(q.next());
        // The plant is still there, so the project's undo did not run as well.
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // After a speed is chosen, Home and Space step and play again.
    void theVideoKeysWorkAfterChoosingASpeed()
    {
        const QString project = makeProject("speed.db");
        Helvora w;
        w.show();
        w.openProject(project);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w, 60000));
        auto *movie = w.findChild<VideoPlayer *>("movieWidget");
        movie->seek(5);
        QVERIFY(settle(movie));
        auto *speed = w.findChild<QComboBox *>("playSpeed");
        speed->setFocus();
        // One Down press is expected to select the next entry.
        const int chosen = speed->currentIndex() + 1;
        QTest::keyClick(speed, Qt::Key_Down);
        QCOMPARE(speed->currentIndex(), chosen);
        // The next entry plays at double speed.
        QCOMPARE(movie->playSpeed(), 2.0);
        // The key goes to whatever has the focus after choosing. Home must reach the player and
        // not move the combo box to its first item, as the unchanged index shows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(speed->currentIndex(), chosen);
        QVERIFY(settle(movie));
        QCOMPARE(movie->currentFrame(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // Space starts playback. It is paused right after so the player does not keep running.
        QVERIFY(movie->isPlaying());
        movie->pause();
    }

    void theHelpMenuShowsTheGuideAndAbout()
    {
        Helvora w;
        w.show();
        w.findChild<QAction *>("actionUserGuide")->trigger();
        auto *guide = w.findChild<QTextBrowser *>("guideBrowser");
        QVERIFY(guide && guide->isVisible());
        // HELVORA_SOURCE_DIR is a compile-time path to the source tree. The browser's plain text
        // must match docs/guide.md rendered through QTextDocument's Markdown.
        QFile source(QStringLiteral(HELVORA_SOURCE_DIR "/docs/guide.md"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QTextDocument expected;
        expected.setMarkdown(QString::fromUtf8(source.readAll()));
        QCOMPARE(guide->toPlainText(), expected.toPlainText());
        QVERIFY(guide->toPlainText().contains("Perspective correction"));

        w.findChild<QAction *>("actionAbout")->trigger();
        auto *about = w.findChild<QLabel *>("aboutText");
        QVERIFY(about && about->isVisible());
        // HELVORA_VERSION is a compile-time string that the About text must show.
        QVERIFY(about->text().contains(QStringLiteral(HELVORA_VERSION)));
        for (const char *library :
             {"Qt", "FFmpeg", "SQLite", "Armadillo", "OpenCV", "calib3d", "FFTW", "Exiv2"})
            QVERIFY2(about->text().contains(QLatin1String(library)), library);
    }

    void theLanguageMenuKeepsTheChoiceForTheNextStart()
    {
        Helvora w;
        w.show();
        QVERIFY(w.findChild<QAction *>("actionLanguageSystem")->isChecked());
        // With the system choice, uiLanguage matches the current locale's name.
        QCOMPARE(uiLanguage(), QLocale().name());
        // Choosing Polish stores "pl", and the status bar says it applies after a restart.
        w.findChild<QAction *>("actionLanguagePolish")->trigger();
        QCOMPARE(uiLanguage(), QStringLiteral("pl"));
        QVERIFY(w.statusBar()->currentMessage().contains("started again"));
        // Chosen again, it says so instead of doing nothing.
        w.statusBar()->clearMessage();
        // Choosing the same language again still writes a message.
        w.findChild<QAction *>("actionLanguagePolish")->trigger();
        QVERIFY2(w.statusBar()->currentMessage().contains("chosen already"),
                 qPrintable(w.statusBar()->currentMessage()));
        // A new window reads the stored choice and checks Polish in place of System.
        Helvora next;
        QVERIFY(next.findChild<QAction *>("actionLanguagePolish")->isChecked());
        QVERIFY(!next.findChild<QAction *>("actionLanguageSystem")->isChecked());
    }

    void theCyclesTabsExportRequestsRunTheDialogs_data()
    {
        QTest::addColumn<bool>("cycles");
        QTest::addColumn<QString>("dialogName");
        // Lists the check boxes to clear, leaving only the columns expected: number and period for
        // cycles, and frame for samples.
        QTest::addColumn<QStringList>("unchecked");
        // The exact bytes expected in the exported file.
        QTest::addColumn<QByteArray>("expected");
        // Plant 1 would give 40 minutes for both.
        QTest::newRow("cycles 0-4 and 4-9 of plant 2, number and period")
            << true << "CyclesExportDialog"
            << QStringList{"cbAddHeaders", "cbStart", "cbEnd",      "cbMiddle",  "cbLength",
                           "cbVelocity",   "cbRatio", "cbRotation", "cbHelicity"}
            << QByteArray("1;4\n2;5\n");
        // Plant 1 has only every other frame, so it would give frame 4 alone.
        QTest::newRow("samples of plant 2 from frame 3 to 5, frame numbers")
            << false << "SamplesExportDialog"
            << QStringList{"cbHeaders", "cbNumber", "cbRawX", "cbRawY", "cbFixedX", "cbFixedY", "cbDate"}
            << QByteArray("3\n4\n5\n");
    }

    void theCyclesTabsExportRequestsRunTheDialogs()
    {
        QFETCH(bool, cycles);
        QFETCH(QString, dialogName);
        QFETCH(QStringList, unchecked);
        QFETCH(QByteArray, expected);
        const QString project = makeProject(cycles ? "cyclesexport.db" : "samplesexport.db");
        QVERIFY(!project.isEmpty());
        // Plant 1: frames 0, 2, ..., 18, ten minutes apart; plant 2: frames
        // 0 to 9, a minute apart.
        QSqlQuery q;
        // Rows go in through the helper still open on the new project, before any window opens it.
        QVERIFY(q.prepare("insert into samples (x, y, frame, date, plantid) values (1, 2, ?, ?, ?)"));
        auto add = [&q](int plant, int frame, int secondsPerFrame) {
            q.addBindValue(frame);
            // The date is 1700000000 plus seconds per frame times the frame. For plant 2, cycle
            // 0-4 spans 240 s, 4 minutes, and cycle 4-9 spans 300 s, 5 minutes, giving "1;4" and
            // "2;5".
            q.addBindValue(1700000000 + secondsPerFrame * frame);
            q.addBindValue(plant);
            return q.exec();
        };
        // Plant 1 gets the even frames 0 to 18; plant 2 gets frames 0 to 9.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(add(1, 2 * i, 600));
            QVERIFY(add(2, i, 60));
        }
        Helvora w;
        w.show();
        w.openProject(project);
        auto *tab = w.findChild<CyclesTab *>("cyclesTab");
        QVERIFY(tab);

        // The dialog runs modally: it is driven from inside its event loop.
        const QString out = dir.filePath(cycles ? "cycles.csv" : "samples.csv");
        QFile::remove(out);
        PromptScript prompts;
        prompts.answerPath(out);
        QString shownName;
        bool shownModal = false;
        bool boxed = false;
        // The signals emitted below block inside the dialog's modal loop, so this zero-delay timer
        // fires while the dialog is up and drives it.
        QTimer::singleShot(0, &w, [&] {
            // With no modal dialog up, nothing is set and the checks on shownName fail.
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shownName = d->objectName();
            shownModal = d->isModal();
            // The two dialogs name their buttons differently.
            const QStringList names =
                cycles ? QStringList{"btExport", "btCancel"} : QStringList{"btnExport", "btnCancel"};
            auto *box = d->findChild<QDialogButtonBox *>();
            // Both buttons must sit in a QDialogButtonBox with the accept and reject roles, so the
            // box places them in the platform's order.
            boxed =
                box &&
                box->buttonRole(d->findChild<QAbstractButton *>(names[0])) == QDialogButtonBox::AcceptRole &&
                box->buttonRole(d->findChild<QAbstractButton *>(names[1])) == QDialogButtonBox::RejectRole;
            // Unchecks the listed options and leaves the others as they are.
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (unchecked.contains(b->objectName()))
                    b->setChecked(false);
            const QStringList buttons =
                cycles ? QStringList{"btFileSelect", "btExport"} : QStringList{"btnSelectFile", "btnExport"};
            // Selecting the file takes the queued path out, then Export writes it.
            for (const QString &name : buttons)
                if (auto *b = d->findChild<QAbstractButton *>(name))
                    b->click();
            // A dialog still open is rejected so the modal loop ends and the test cannot hang.
            if (d->isVisible())
                d->reject();
        });
        if (cycles)
            Q_EMIT tab->exportCyclesRequested(2, {{0, 4}, {4, 9}});
        else
            Q_EMIT tab->exportSamplesRequested(2, 3, 5);

        QCOMPARE(shownName, dialogName);
        QVERIFY(shownModal);
        QVERIFY(boxed); // export and cancel in the platform's order
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
    }

    void aProjectIsNotClosedOrSwitchedDuringAFrameDump()
    {
        const QString project = dir.filePath("dumping.db");
        // Writes a project holding dumpproject::kCycles cycles. A false result means success here.
        QVERIFY(!dumpproject::write(project));
        ProjectDBHelper::instance()->setSetting("videoPath", video);
        const QString other = makeProject("other.db");
        QVERIFY(!other.isEmpty());
        Helvora w;
        w.show();
        w.openProject(project);
        const QString title = w.windowTitle();
        QCOMPARE(title, QStringLiteral("Helvora - ") + project);
        // Index 1 is the tab holding the cycles.
        w.findChild<QTabWidget *>("tabsWidget")->setCurrentIndex(1);
        auto *tab = w.findChild<CyclesTab *>("cyclesTab");
        auto *plants = tab->findChild<QTableView *>("plantsTable");
        // Selecting the first plant fills the cycles table with its cycles.
        plants->setCurrentIndex(plants->model()->index(0, 1));
        auto *cycles = tab->findChild<QTableView *>("cyclesTable");
        QCOMPARE(cycles->model()->rowCount(), dumpproject::kCycles);
        // All cycles are selected, one picture each, which is why the message count below equals
        // kCycles.
        cycles->selectAll();

        // While the first picture is saved: the window is asked to close, to
        // open another project from the File menu and from the recent list.
        PromptScript prompts;
        prompts.answerPath(dir.filePath("dump.avi"));
        QStringList messages;
        bool closed = true;
        QString said;
        // The tab emits statusMessage during the dump. Only the first message triggers the
        // attempts to close and switch.
        connect(tab, &CyclesTab::statusMessage, this, [&](const QString &m) {
            messages << m;
            if (messages.size() != 1)
                return;
            // close must refuse while the dump runs, and the status bar must say why.
            closed = w.close();
            said = w.statusBar()->currentMessage();
            w.findChild<QAction *>("actionOpenProject")->trigger();
            w.openProject(other);
        });
        tab->findChild<QPushButton *>("btnDumpFrame")->click();

        QVERIFY(!closed);
        QVERIFY2(said.startsWith("The project is busy"), qPrintable(said));
        // The open action asks nothing during the dump, so only the dump's file dialog is
        // recorded.
        QCOMPARE(prompts.requests.size(), 1); // the dump's file dialog only
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), title);
        // The helper still holds the dumping project and was not switched to other.db.
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), project);
        QVERIFY(ProjectDBHelper::instance()->isProjectOpen());
        // The dump went on to its last picture.
        QCOMPARE(messages.size(), dumpproject::kCycles);
        // The last progress message reports completion.
        QCOMPARE(messages.last(), QStringLiteral("Saving frames... 100.0%"));
        QVERIFY(QFileInfo(dir.filePath("dump.avi")).size() > 0);
        // Once the dump is over, closing succeeds.
        QVERIFY(w.close());
    }

    void finishingTheWizardCreatesAndOpensTheProject()
    {
        Helvora w;
        w.show();
        w.findChild<QAction *>("actionNewProject")->trigger();
        // While it is shown, the wizard is a child of the window.
        auto *wizard = w.findChild<NewProjectWizard *>();
        QVERIFY(wizard);
        QVERIFY(wizard->isVisible());

        const QString dbPath = dir.filePath("fresh.db");
        PromptScript prompts;
        // The two paths are queued in order: the clip for the first page's file request, then the
        // database for the second.
        prompts.answerPath(video);
        prompts.answerPath(dbPath);
        qobject_cast<SelectVideoPage *>(wizard->page(wizard->pageIds().at(0)))->selectFile();
        qobject_cast<SelectDbPage *>(wizard->page(wizard->pageIds().at(1)))->selectFile();
        // next followed by accept finishes the wizard without a user.
        wizard->next();
        wizard->accept();
        // Flushes pending deferred deletions, so a wizard scheduled for deletion is really gone
        // before the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + dbPath);
        QVERIFY(!w.findChild<NewProjectWizard *>());
        // "populated" is the mark that an opening checks for, as the empty-file row of
        // aFileThatIsNotAProjectIsRefused shows.
        QCOMPARE(ProjectDBHelper::instance()->getSetting("populated"), QStringLiteral("true"));
        QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), video);
        QSqlQuery q("select count(*) from sqlite_master where type='table'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 6); // with the photos' frame times
        // The new project heads the recent list.
        QCOMPARE(storedRecent().value(0), dbPath);
    }
};

int main(int argc, char *argv[])
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    // The default surface format is set before QApplication exists so every OpenGL context created
    // later uses the compatibility profile.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestMainWindow test;
    // qExec runs the slots in order, and command-line arguments can select tests or rows.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
