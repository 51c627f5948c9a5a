/*
 * Drives the new-project wizard without real dialogs and checks both what it accepts and what it
 * leaves on disk. PromptScript is given the path each dialog should return before a page's
 * `selectFile` or `selectFolder` runs, and the tests then inspect the prompts it recorded.
 * `snapshot` is taken before and after each step, so any stray write, removal or overwrite in a
 * watched folder shows up as a difference. Every test shares one temporary directory and the clip
 * that `initTestCase` generates. `chooseFiles` brings a wizard to its last page for the tests that
 * finish, cancel or type into it. The last test writes a project in a forked child whose file size
 * is limited.
 */
#include "app/newprojectwizard.h"
#include "ffmpegrun.h"
#include "promptscript.h"
#include "session/newprojectfile.h"
#include "store/projectdbhelper.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Succeeds only if the file opens and every byte is written, so a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every entry of a folder, hidden ones too, with the MD5 of each file's bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : infos) {
        // Folders, and files that cannot be read, keep this marker instead of a hash, so they
        // still count as entries; the listing goes one level deep only.
        QByteArray hash("folder");
        QFile f(info.filePath());
        if (info.isFile() && f.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
        // Keyed by name, so two snapshots compare equal only when they have the same names with
        // the same contents.
        entries.insert(info.fileName(), hash);
    }
    return entries;
}

} // namespace

class TestNewProjectWizard : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and rows, so files made by one row, such as the photos folder, are still
    // there for later ones.
    QTemporaryDir dir;
    QString clip;

    // Returns null if the page has no line edit with this object name.
    static QLineEdit *field(QWizardPage *page) { return page->findChild<QLineEdit *>("pathField"); }
    static SelectVideoPage *videoPage(NewProjectWizard &w)
    {
        // Relies on the video page being the first page id and the database page the second; the
        // cast yields null if the page type differs, which the callers verify.
        return qobject_cast<SelectVideoPage *>(w.page(w.pageIds().at(0)));
    }
    static SelectDbPage *dbPage(NewProjectWizard &w)
    {
        return qobject_cast<SelectDbPage *>(w.page(w.pageIds().at(1)));
    }

    // Brings the wizard to its last page with the clip and dbPath chosen.
    void chooseFiles(NewProjectWizard &wizard, PromptScript &prompts, const QString &dbPath)
    {
        // The answer for each dialog is queued just before the call that opens it, because each
        // page asks for its path through the prompt.
        wizard.restart();
        prompts.answerPath(clip);
        videoPage(wizard)->selectFile();
        // Moves on only if the video page counts as complete after the choice.
        wizard.next();
        prompts.answerPath(dbPath);
        dbPage(wizard)->selectFile();
        QCOMPARE(wizard.field("db").toString(), dbPath);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A small MJPEG AVI made from the testsrc filter at 64x48 and 5 frames per second; it is
        // the one video every test uses.
        clip = dir.filePath("clip.avi");
        QString error;
        QVERIFY2(ffmpegrun::testClip(clip, "testsrc=size=64x48:rate=5", 6, {"-c:v", "mjpeg"}, &error),
                 qPrintable(error));
    }

    void theVideoIsOpenedWhenChosen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // An empty path stands for a cancelled dialog; its message has no %1, so the replacement
        // below leaves it unchanged.
        QTest::newRow("cancelled") << QString() << QByteArray() << "No file selected or it could not be read";
        // The bytes start like a RIFF header, but they are not a video, so an .avi name alone must
        // not be enough.
        QTest::newRow("text named .avi") << "notes.avi" << QByteArray("RIFF, but only some words\n")
                                         << "%1 cannot be used as the video: cannot be opened (missing, "
                                            "unreadable or not a known file type).";
        QTest::newRow("missing")
            << "gone.avi" << QByteArray()
            << "%1 cannot be used as the video: cannot be opened (missing, unreadable or "
               "not a known file type).";
        // The empty bytes keep the clip from initTestCase as it is, and the empty message means
        // the choice must be accepted.
        QTest::newRow("a video") << "clip.avi" << QByteArray() << QString();
    }

    void theVideoIsOpenedWhenChosen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        // Nothing is written for the empty-bytes rows, so "gone.avi" stays missing and clip.avi
        // keeps its video.
        if (!bytes.isEmpty())
            QVERIFY(writeFile(path, bytes));

        NewProjectWizard wizard;
        wizard.restart();
        SelectVideoPage *page = videoPage(wizard);
        QVERIFY(page);
        // Before any choice the field shows the placeholder and the page is incomplete.
        QCOMPARE(field(page)->text(), QStringLiteral("(no file)"));
        QVERIFY(!page->isComplete());

        PromptScript prompts;
        prompts.answerPath(path);
        page->selectFile();
        // Whatever the outcome, the first prompt is always the open-file dialog with the video
        // filter.
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompts.requests.at(0).filter, Prompt::videoFilter());
        // On success no error prompt follows, and the Next button becomes enabled.
        if (message.isEmpty()) {
            QCOMPARE(prompts.requests.size(), 1);
            QCOMPARE(wizard.field("video").toString(), path);
            QVERIFY(page->isComplete());
            QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
            return;
        }
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(1).title, QStringLiteral("Error"));
        // For "missing", %1 becomes the full path, giving the dir path plus "/gone.avi cannot be
        // used as the video: ...".
        QCOMPARE(prompts.requests.at(1).text, QString(message).replace("%1", path));
        // A refused choice puts the placeholder back, so an earlier valid choice cannot survive
        // it.
        QCOMPARE(wizard.field("video").toString(), QStringLiteral("(no file)"));
        QVERIFY(!page->isComplete());
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    }

    // A folder of photos is taken through the folder chooser or through any
    // photo in it; a folder holding none is refused.
    void aFolderOfPhotosIsTaken_data()
    {
        QTest::addColumn<bool>("byPhoto");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("the folder") << false << "photos"
                                    << "photos";
        QTest::newRow("a photo in it") << true << "photos/p2.jpg"
                                       << "photos";
        QTest::newRow("a folder without photos") << false << "empty" << QString();
    }

    void aFolderOfPhotosIsTaken()
    {
        QFETCH(bool, byPhoto);
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        // Made on every row; mkpath also succeeds when the folder already exists.
        QVERIFY(QDir(dir.path()).mkpath("empty"));
        // The photos are made only once; the %d pattern makes ffmpeg write the first three frames
        // as p1.jpg to p3.jpg.
        if (!QFile::exists(dir.filePath("photos/p2.jpg"))) {
            QVERIFY(QDir(dir.path()).mkpath("photos"));
            QString error;
            QVERIFY2(ffmpegrun::run({"-i", clip, "-frames:v", "3", dir.filePath("photos/p%d.jpg")}, &error),
                     qPrintable(error));
        }
        NewProjectWizard wizard;
        wizard.restart();
        SelectVideoPage *page = videoPage(wizard);
        QVERIFY(page);
        PromptScript prompts;
        prompts.answerPath(dir.filePath(chosen));
        if (byPhoto)
            page->selectFile();
        else
            page->selectFolder();
        // Choosing by a photo goes through the file dialog, otherwise through the directory
        // dialog.
        QCOMPARE(prompts.requests.at(0).kind, byPhoto ? Prompt::Kind::OpenFile : Prompt::Kind::Directory);
        if (expected.isEmpty()) {
            QCOMPARE(prompts.requests.size(), 2);
            QVERIFY2(prompts.requests.at(1).text.contains("holds no images"),
                     qPrintable(prompts.requests.at(1).text));
            QVERIFY(!page->isComplete());
            return;
        }
        QCOMPARE(prompts.requests.size(), 1);
        // A chosen photo resolves to its folder: "photos/p2.jpg" gives the dir path plus
        // "/photos".
        QCOMPARE(wizard.field("video").toString(), dir.filePath(expected));
        QVERIFY(page->isComplete());
    }

    void databaseNameRules_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a bare name gets .db") << "project"
                                              << "project.db";
        // The extension check is case-sensitive, so ".DB" still gets ".db" appended.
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
        SelectDbPage *page = dbPage(wizard);
        QVERIFY(page);
        QVERIFY(!page->isComplete());

        const auto before = snapshot(dir.path());
        PromptScript prompts;
        prompts.answerPath(dir.filePath(typed));
        page->selectFile();
        QCOMPARE(prompts.requests.size(), 1);
        // The save dialog is offered only .db files.
        QCOMPARE(prompts.requests.at(0).filter, QStringLiteral("Project file (*.db)"));
        QCOMPARE(wizard.field("db").toString(), dir.filePath(expected));
        QVERIFY(page->isComplete());
        // Choosing writes nothing: the project is made when the wizard finishes.
        QCOMPARE(snapshot(dir.path()), before);
    }

    void locationsThatAreRefused_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("existing");
        // The save dialog confirmed "data", not "data.db", which holds someone's work.
        QTest::newRow("a file the extension leads to") << "refused/data"
                                                       << "refused/data.db";
        // The parent folders do not exist.
        QTest::newRow("a missing folder") << "refused/no/such/p.db" << QString();
        // The parent "plain" is written below as an ordinary file.
        QTest::newRow("a folder inside a file") << "refused/plain/p.db"
                                                << "refused/plain";
        // "sub.db" is a folder, and "inner" gives it something to lose.
        QTest::newRow("a folder") << "refused/sub.db"
                                  << "refused/sub.db/inner";
    }

    void locationsThatAreRefused()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, existing);
        // Made on every row so the "a folder" row finds it; for the other rows it is simply
        // present.
        QVERIFY(QDir(dir.path()).mkpath("refused/sub.db"));
        if (!existing.isEmpty())
            QVERIFY(writeFile(dir.filePath(existing), "precious"));
        // Taken after the setup, so a refusal must leave the "precious" files and the folder
        // exactly as they were.
        const auto before = snapshot(dir.filePath("refused"));

        NewProjectWizard wizard;
        wizard.restart();
        SelectDbPage *page = dbPage(wizard);
        PromptScript prompts;
        prompts.answerPath(dir.filePath(chosen));
        page->selectFile();
        QCOMPARE(prompts.requests.size(), 2);
        QCOMPARE(prompts.requests.at(1).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(1).text, QStringLiteral("File not selected or it could not be written"));
        QCOMPARE(wizard.field("db").toString(), QStringLiteral("(no file)"));
        QVERIFY(!page->isComplete());
        QCOMPARE(snapshot(dir.filePath("refused")), before);
        // Removed so the next row starts from a fresh "refused" folder.
        QVERIFY(QDir(dir.filePath("refused")).removeRecursively());
    }

    void cancellingKeepsAFileConfirmedForReplacement()
    {
        // A folder of its own, so the snapshot sees only old.db.
        QTemporaryDir folder;
        const QString old = folder.filePath("old.db");
        QVERIFY(writeFile(old, "old project"));
        const auto before = snapshot(folder.path());
        {
            NewProjectWizard wizard;
            PromptScript prompts;
            chooseFiles(wizard, prompts, old); // the dialog asked about exactly this name
            QVERIFY(wizard.currentPage()->isComplete());
            QCOMPARE(snapshot(folder.path()), before);
            wizard.back();
            // Going back and cancelling raises no prompt; the two requests are the two file
            // choices.
            wizard.reject();
            QCOMPARE(prompts.requests.size(), 2);
        }
        // Checked again after the wizard is destroyed, so destroying it must not touch the file
        // either.
        QCOMPARE(snapshot(folder.path()), before);
    }

    void finishing_data()
    {
        QTest::addColumn<bool>("oldFile");
        // After the choice, the folder "in" is replaced by a file, so the target cannot be reached
        // when finishing.
        QTest::addColumn<bool>("folderBecomesFile");
        QTest::addColumn<bool>("openFails");
        QTest::newRow("a new file") << false << false << false;
        QTest::newRow("replacing a file") << true << false << false;
        QTest::newRow("the folder became a file") << false << true << false;
        QTest::newRow("the new project does not open") << false << false << true;
        QTest::newRow("the replacing project does not open") << true << false << true;
    }

    void finishing()
    {
        QFETCH(bool, oldFile);
        QFETCH(bool, folderBecomesFile);
        QFETCH(bool, openFails);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("in"));
        const QString target = folder.filePath("in/p.db");
        if (oldFile)
            QVERIFY(writeFile(target, "old project"));

        NewProjectWizard wizard;
        PromptScript prompts;
        chooseFiles(wizard, prompts, target);
        if (folderBecomesFile) {
            QVERIFY(QDir(folder.filePath("in")).removeRecursively());
            QVERIFY(writeFile(folder.filePath("in"), "a file now"));
        }
        // The opener sees the new project at the target, then may fail as
        // the window does when the project or its video does not open.
        QStringList opened;
        // `open` returns true on failure; the path is recorded only when the new project opens and
        // names the clip as its video. Returning true reports failure, and openFails forces that
        // even after a good open.
        wizard.setOpener([&](const QString &dbPath) {
            ProjectDBHelper *db = ProjectDBHelper::instance();
            const bool failed = db->open(dbPath, false);
            if (!failed && db->getSetting("videoPath") == clip)
                opened << dbPath;
            return failed || openFails;
        });
        // Taken after any folder swap, so a failed finish must restore exactly this state,
        // including a replaced old project.
        const auto before = snapshot(folder.path());
        const auto inBefore = snapshot(folder.filePath("in"));
        QSignalSpy accepted(&wizard, &QWizard::accepted);
        // Cleared so that only prompts raised by accept are counted.
        prompts.requests.clear();
        wizard.accept();

        const bool fails = folderBecomesFile || openFails;
        QCOMPARE(accepted.count(), fails ? 0 : 1);
        // When the open fails, the opener has still seen the finished project at the target; when
        // the folder became a file, the opener is never reached.
        QCOMPARE(opened, folderBecomesFile ? QStringList() : QStringList{target});
        if (!fails) {
            QVERIFY(prompts.requests.isEmpty());
            // Only p.db remains in "in", whether it was new or replaced the old one.
            QCOMPARE(snapshot(folder.filePath("in")).keys(), QStringList{"p.db"});
            QCOMPARE(ProjectDBHelper::instance()->databasePath(), target);
            QCOMPARE(ProjectDBHelper::instance()->getSetting("populated"), QStringLiteral("true"));
            QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), clip);
            // New projects measure the pictures as players show them.
            QCOMPARE(ProjectDBHelper::instance()->getSetting("orientation"), QStringLiteral("shown"));
            // Closed so that the next row starts with no project open.
            ProjectDBHelper::instance()->close();
            return;
        }
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::Critical);
        // The error names the target in native separators.
        QVERIFY2(prompts.requests.at(0).text.contains(QDir::toNativeSeparators(target)),
                 qPrintable(prompts.requests.at(0).text));
        QCOMPARE(snapshot(folder.path()), before);
        QCOMPARE(snapshot(folder.filePath("in")), inBefore);
        // A failed finish leaves no project open.
        QVERIFY(!ProjectDBHelper::instance()->isProjectOpen());
    }

    // Typed over the whole field (Ctrl+A first), a date-time is taken as
    // typed, with or without separators; the field then holds it exactly.
    void theDateTimeTakesWhatIsTyped_data()
    {
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("expected");
        // Both the separated and the digits-only rows must give this value.
        const QDateTime morning(QDate(2025, 3, 10), QTime(6, 30));
        QTest::newRow("with separators") << "firstFrame"
                                         << "2025-03-10 06:30:00" << morning;
        QTest::newRow("digits only") << "firstFrame"
                                     << "20250310063000" << morning;
        QTest::newRow("short fields") << "firstFrame"
                                      << "2025-3-9 6:5:7" << QDateTime(QDate(2025, 3, 9), QTime(6, 5, 7));
        QTest::newRow("last second of a year")
            << "firstFrame"
            << "1999-12-31 23:59:59" << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59));
        // The step editor holds only a time; the date part of the expected value is not compared
        // (see the time-only check below).
        QTest::newRow("time between frames") << "frameStep"
                                             << "00:00:30" << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 30));
        QTest::newRow("time between frames, short")
            << "frameStep"
            << "1:2:3" << QDateTime(QDate(2000, 1, 1), QTime(1, 2, 3));
    }

    void theDateTimeTakesWhatIsTyped()
    {
        QFETCH(QString, fieldName);
        QFETCH(QString, typed);
        QFETCH(QDateTime, expected);
        NewProjectWizard wizard;
        PromptScript prompts;
        chooseFiles(wizard, prompts, dir.filePath("typed.db"));
        // The wizard is shown and made active so the key events reach the editor.
        wizard.show();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        auto *editor = dbPage(wizard)->findChild<QDateTimeEdit *>(fieldName);
        QVERIFY(editor);
        editor->setFocus();
        // Ctrl+A selects the whole field so the typed text replaces it, and Tab leaves the editor,
        // which commits the value.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Tab);
        if (fieldName == "frameStep") {
            QCOMPARE(wizard.field(fieldName).toTime(), expected.time());
            return;
        }
        QCOMPARE(wizard.field(fieldName).toDateTime(), expected);
    }

    // The project is written in a child process whose files may not grow
    // past a limit, as on a full disk.
    void aFailedWriteLeavesNothing_data()
    {
        QTest::addColumn<bool>("oldFile");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("fails");
        // RLIM_INFINITY means no limit on file size.
        QTest::newRow("no limit") << true << qint64(RLIM_INFINITY) << false;
        // A limit of 0 bytes makes the first write fail, which leaves no new file.
        QTest::newRow("no room at all") << false << qint64(0) << true;
        // 8192 bytes lets part of the file be written before the write fails, and the old project
        // must survive that.
        QTest::newRow("room for a part, replacing") << true << qint64(8192) << true;
    }

    void aFailedWriteLeavesNothing()
    {
        QFETCH(bool, oldFile);
        QFETCH(qint64, limit);
        QFETCH(bool, fails);
        QTemporaryDir folder;
        const QString target = folder.filePath("p.db");
        if (oldFile)
            QVERIFY(writeFile(target, "old project"));
        const auto before = snapshot(folder.path());

        // Forking confines the size limit to the child, which leaves the test process unaffected.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            // Exit codes keep causes apart: 3 means the limit could not be set, 4 a failed write
            // with no message, 5 a failed keep; 1 and 0 are the expected outcomes.
            if (setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(3);
            NewProjectFile file(target, clip, QDateTime(QDate(2026, 5, 1), QTime(10, 0)), QTime(0, 5));
            QString error;
            // `write` returns true on failure; only a failure that comes with a message exits with
            // 1.
            if (file.write(&error))
                _exit(error.isEmpty() ? 4 : 1);
            _exit(file.keep(&error) ? 5 : 0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // A child killed by a signal fails here instead of being read as an exit code.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), fails ? 1 : 0);
        if (fails) {
            QCOMPARE(snapshot(folder.path()), before);
            return;
        }
        QCOMPARE(snapshot(folder.path()).keys(), QStringList{"p.db"});
        // `open` returns false on success.
        QVERIFY(!ProjectDBHelper::instance()->open(target, false));
        QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), clip);
        ProjectDBHelper::instance()->close();
    }
};

// QTEST_MAIN supplies `main`, and the moc include is needed because the Q_OBJECT class lives in
// this .cpp.
QTEST_MAIN(TestNewProjectWizard)
#include "tst_newprojectwizard.moc"
