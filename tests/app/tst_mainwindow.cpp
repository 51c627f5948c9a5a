#include "cyclestab.h"
#include "dumpproject.h"
#include "helvora.h"
#include "newprojectwizard.h"
#include "projectdbhelper.h"
#include "promptscript.h"
#include "samplespanel.h"
#include "startup.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

QStringList storedRecent()
{
    QSettings s("settings.ini", QSettings::IniFormat);
    QStringList paths;
    const int n = s.beginReadArray("lastOpen");
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        paths << s.value("path").toString();
    }
    s.endArray();
    return paths;
}

QStringList menuTexts(Helvora &w)
{
    QStringList texts;
    const auto actions = w.findChild<QMenu *>("menuRecentlyOpened")->actions();
    for (QAction *a : actions)
        texts << a->text();
    return texts;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString video;

    // A small project file with its video, as the wizard would leave it.
    QString makeProject(const QString &name)
    {
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, true))
            return QString();
        db->createTables();
        db->setSetting("videoPath", video);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        video = dir.filePath("clip.avi");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5",
                                "-frames:v", "12", "-c:v", "mjpeg", video});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
    }

    void init() { QFile::remove(dir.filePath("settings.ini")); }

    void startsWithNoProject()
    {
        Helvora w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvoras"));
        QVERIFY(!w.findChild<QWidget *>("centralWidget")->isEnabled());
        QVERIFY(!w.findChild<SamplesPanel *>("samplesPanel")->isVisible());
        QVERIFY(!w.findChild<QToolButton *>("stopButton")->isVisible());
        QVERIFY(menuTexts(w).isEmpty());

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
        prompts.answerPath(a);
        w.findChild<QAction *>("actionOpenProject")->trigger();
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Select projects database file"));
        QCOMPARE(prompts.requests.at(0).filter, QStringLiteral("Project file (*.db)"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
        QCOMPARE(ProjectDBHelper::instance()->getSetting("lastPath"), a);
        QCOMPARE(storedRecent(), QStringList{a});
        QCOMPARE(menuTexts(w), QStringList{"a.db"});

        // The file dialog starts where the last one ended.
        prompts.answerPath(QString());
        w.findChild<QAction *>("actionOpenProject")->trigger();
        QCOMPARE(prompts.requests.last().text, a);
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
    }

    void aFileThatIsNotAProjectIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("an empty file")
            << QByteArray() << "not a Helvora project file (no \"populated\" setting)";
        QTest::newRow("a text file") << QByteArray("hello\n").repeated(100)
                                     << "not a Helvora project file (file is not a database)";
    }

    void aFileThatIsNotAProjectIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString bad = dir.filePath("bad.db");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        Helvora w;
        w.show();
        PromptScript prompts;
        prompts.answerPath(bad);
        w.findChild<QAction *>("actionOpenProject")->trigger();
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(1).title, QStringLiteral("Error"));
        QCOMPARE(prompts.requests.at(1).text,
                 QStringLiteral("An error occurred during opening of projects database. Make sure you "
                                "are opening right file.\n") +
                     reason);
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora"));
        QVERIFY(!w.findChild<QWidget *>("centralWidget")->isEnabled());
        QVERIFY(storedRecent().isEmpty());
        // Nothing was written into the refused file.
        QFile f(bad);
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
        w.openProject(a);
        QCOMPARE(storedRecent(), (QStringList{a, b}));
        QCOMPARE(menuTexts(w), (QStringList{"r1.db", "r2.db"}));
    }

    void recentListHonoursAHandWrittenLimit()
    {
        {
            QFile ini("settings.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[lastOpen]\nlastOpenPositions=3\n");
        }
        QStringList paths;
        for (int i = 1; i <= 4; ++i)
            paths << makeProject(QString("l%1.db").arg(i));
        Helvora w;
        for (const QString &p : paths)
            w.openProject(p);
        QCOMPARE(storedRecent(), (QStringList{paths[3], paths[2], paths[1]}));
        QSettings s("settings.ini", QSettings::IniFormat);
        QCOMPARE(s.value("lastOpen/size").toInt(), 3);
        QCOMPARE(s.value("lastOpen/lastOpenPositions").toInt(), 3);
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
        ProjectDBHelper::instance()->open(kept, false);
        QVERIFY(QFile::remove(gone));
        Helvora w;
        QCOMPARE(menuTexts(w), QStringList{"kept.db"});
        QCOMPARE(storedRecent(), (QStringList{kept, gone}));

        // Later openings push it down like any other entry.
        const QString other = makeProject("other.db");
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
            QSettings s("settings.ini", QSettings::IniFormat);
            s.beginWriteArray("lastOpen");
            s.setArrayIndex(0);
            s.setValue("path", windowsPath);
            s.endArray();
        }
        Helvora w;
        QCOMPARE(menuTexts(w), QStringList{"a.db"});
        QCOMPARE(w.findChild<QMenu *>("menuRecentlyOpened")->actions().at(0)->property("filePath").toString(),
                 windowsPath);
    }

    void aProjectNamedOnTheCommandLineIsOpened()
    {
        const QString a = makeProject("cmdline.db");
        Helvora w;
        w.show();
        openProjectFromArguments(w, {"helvora", a});
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + a);
        QCOMPARE(storedRecent().value(0), a);
        QCOMPARE(ProjectDBHelper::instance()->getSetting("lastPath"), a);

        const QString notAProject = dir.filePath("notes.txt");
        QFile f(notAProject);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a project\n");
        f.close();
        PromptScript prompts;
        openProjectFromArguments(w, {"helvora", notAProject});
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.at(0).title, QStringLiteral("Error"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora"));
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

    void theStopButtonShowsOnRequest()
    {
        Helvora w;
        w.show();
        auto *stop = w.findChild<QToolButton *>("stopButton");
        w.setStopBtnVisibility(true);
        QVERIFY(stop->isVisible());
        w.setStopBtnVisibility(false);
        QVERIFY(!stop->isVisible());
    }

    void theCyclesTabsExportRequestsRunTheDialogs_data()
    {
        QTest::addColumn<bool>("cycles");
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QStringList>("unchecked");
        QTest::addColumn<QByteArray>("expected");
        // Plant 1 would give 40 minutes for both.
        QTest::newRow("cycles 0-4 and 4-9 of plant 2, number and period")
            << true << "CyclesExportDialog"
            << QStringList{"cbAddHeaders", "cbStart", "cbEnd",      "cbMiddle",  "cbLength",
                           "cbVelocity",   "cbRatio", "cbRotation", "cbHelicity"}
            << QByteArray("1;4\n2;5\n");
        // Plant 1 has only every other frame, so it would give frame 4 alone.
        QTest::newRow("samples of plant 2 from frame 3 to 5, frame numbers")
            << false << "samplesexportdiaglog"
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
        QVERIFY(q.prepare("insert into samples (x, y, frame, date, plantid) values (1, 2, ?, ?, ?)"));
        auto add = [&q](int plant, int frame, int secondsPerFrame) {
            q.addBindValue(frame);
            q.addBindValue(1700000000 + secondsPerFrame * frame);
            q.addBindValue(plant);
            return q.exec();
        };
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
        QTimer::singleShot(0, &w, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            shownName = d->objectName();
            shownModal = d->isModal();
            for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
                if (unchecked.contains(b->objectName()))
                    b->setChecked(false);
            const QStringList buttons =
                cycles ? QStringList{"btFileSelect", "btExport"} : QStringList{"btnSelectFile", "btnExport"};
            for (const QString &name : buttons)
                if (auto *b = d->findChild<QAbstractButton *>(name))
                    b->click();
            if (d->isVisible())
                d->reject();
        });
        if (cycles)
            Q_EMIT tab->exportCyclesRequested(2, {{0, 4}, {4, 9}});
        else
            Q_EMIT tab->exportSamplesRequested(2, 3, 5);

        QCOMPARE(shownName, dialogName);
        QVERIFY(shownModal);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected);
    }

    void aProjectIsNotClosedOrSwitchedDuringAFrameDump()
    {
        const QString project = dir.filePath("dumping.db");
        QVERIFY(!dumpproject::write(project));
        ProjectDBHelper::instance()->setSetting("videoPath", video);
        const QString other = makeProject("other.db");
        QVERIFY(!other.isEmpty());
        Helvora w;
        w.show();
        w.openProject(project);
        const QString title = w.windowTitle();
        QCOMPARE(title, QStringLiteral("Helvora - ") + project);
        w.findChild<QTabWidget *>("tabsWidget")->setCurrentIndex(1);
        auto *tab = w.findChild<CyclesTab *>("cyclesTab");
        auto *plants = tab->findChild<QTableView *>("plantsTable");
        plants->setCurrentIndex(plants->model()->index(0, 1));
        auto *cycles = tab->findChild<QTableView *>("cyclesTable");
        QCOMPARE(cycles->model()->rowCount(), dumpproject::kCycles);
        cycles->selectAll();

        // While the first picture is saved: the window is asked to close, to
        // open another project from the File menu and from the recent list.
        PromptScript prompts;
        prompts.answerPath(dir.filePath("dump.avi"));
        QStringList messages;
        bool closed = true;
        QString said;
        connect(tab, &CyclesTab::statusMessage, this, [&](const QString &m) {
            messages << m;
            if (messages.size() != 1)
                return;
            closed = w.close();
            said = w.statusBar()->currentMessage();
            w.findChild<QAction *>("actionOpenProject")->trigger();
            w.openProject(other);
        });
        tab->findChild<QPushButton *>("btnDumpFrame")->click();

        QVERIFY(!closed);
        QVERIFY2(said.startsWith("The project is busy"), qPrintable(said));
        QCOMPARE(prompts.requests.size(), 1); // the dump's file dialog only
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(ProjectDBHelper::instance()->databasePath(), project);
        QVERIFY(ProjectDBHelper::instance()->isProjectOpen());
        // The dump went on to its last picture.
        QCOMPARE(messages.size(), dumpproject::kCycles);
        QCOMPARE(messages.last(), QStringLiteral("Saving frames... 100.0%"));
        QVERIFY(QFileInfo(dir.filePath("dump.avi")).size() > 0);
        QVERIFY(w.close());
    }

    void finishingTheWizardCreatesAndOpensTheProject()
    {
        Helvora w;
        w.show();
        w.findChild<QAction *>("actionNewProject")->trigger();
        auto *wizard = w.findChild<NewProjectWizard *>();
        QVERIFY(wizard);
        QVERIFY(wizard->isVisible());

        const QString dbPath = dir.filePath("fresh.db");
        PromptScript prompts;
        prompts.answerPath(video);
        prompts.answerPath(dbPath);
        qobject_cast<SelectVideoPage *>(wizard->page(wizard->pageIds().at(0)))->selectFile();
        qobject_cast<SelectDbPage *>(wizard->page(wizard->pageIds().at(1)))->selectFile();
        wizard->next();
        wizard->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(w.windowTitle(), QStringLiteral("Helvora - ") + dbPath);
        QVERIFY(!w.findChild<NewProjectWizard *>());
        QCOMPARE(ProjectDBHelper::instance()->getSetting("populated"), QStringLiteral("true"));
        QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), video);
        QSqlQuery q("select count(*) from sqlite_master where type='table'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(storedRecent().value(0), dbPath);
    }
};

int main(int argc, char *argv[])
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
