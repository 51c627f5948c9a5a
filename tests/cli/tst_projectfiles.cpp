// The project file among the files beside it and the programs that share it:
// the window's edits survive a reading command after anything in the
// window's process opened and closed the project file; one writer at a time
// whatever name the project is reached by; side files that would block a
// command or bring another file's pages into the project are refused by
// name, leaving every file as it was.
//
// A second copy of this executable ("--hold PROJECT window|edit") holds the
// project as the window or a writing command does and answers lines on its
// standard input:
//   add NAME   adds a plant           -> "added NAME" or "fail TEXT"
//   touch      opens and reads the project file and its side files by
//              descriptors of its own, as a file dialog guessing their
//              types does, and closes them            -> "touched"
// It prints "open" once it holds the project, "fail TEXT" when it cannot.

#include "clirun.h"
#include "dumpproject.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

namespace {

int holdProject(const QString &path, const QString &how)
{
    ProjectSession session;
    const auto say = [](const QString &line) { std::cout << line.toStdString() << std::endl; };
    if (session.open(path, how == QLatin1String("edit") ? ProjectSession::Use::Edit
                                                        : ProjectSession::Use::Window)) {
        say(QStringLiteral("fail ") + session.errorString());
        return 1;
    }
    say(QStringLiteral("open"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line);
        if (command.startsWith(QLatin1String("add "))) {
            const QString name = command.mid(4);
            if (session.store()->addPlant(name))
                say(QStringLiteral("fail ") + session.store()->errorString());
            else
                say(QStringLiteral("added ") + name);
        } else if (command == QLatin1String("touch")) {
            for (const char *suffix : {"", "-wal", "-shm"}) {
                QFile file(path + QLatin1String(suffix));
                if (file.open(QIODevice::ReadOnly))
                    file.read(4096);
            }
            say(QStringLiteral("touched"));
        }
    }
    session.close();
    return 0;
}

// The next line the holder printed, or the null text.
QString nextLine(QProcess &child)
{
    const QDeadlineTimer deadline(120000);
    while (!child.canReadLine()) {
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return QString();
        child.waitForReadyRead(1000);
    }
    return QString::fromUtf8(child.readLine()).trimmed();
}

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

QStringList plantNames(const QString &path)
{
    const CliRun r = runCli({QStringLiteral("plants"), path});
    QStringList names;
    const QStringList lines = r.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        names.append(lines.at(i).section(QLatin1Char('\t'), 1, 1));
    return names;
}

// The descriptors of a process that name removed files.
// The files of the project at `path` (its side files included) that the
// process still holds open although they were deleted.
QStringList deletedFiles(qint64 pid, const QString &path)
{
    QStringList deleted;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(path) && target.endsWith(QLatin1String(" (deleted)")))
            deleted.append(target);
    }
    return deleted;
}

void verifyOneLine(const CliRun &r, const QString &reason)
{
    QVERIFY2(r.finished, "the command did not end");
    QVERIFY2(r.exitCode == 1, qPrintable(QString::number(r.exitCode) + QLatin1Char(' ') + r.errText()));
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
    QVERIFY2(r.errText().contains(reason), r.err.constData());
}

// A rollback journal holding one page, `page` as page 1, as SQLite writes
// one before it changes a file of `pages` pages.
QByteArray journalOf(const QByteArray &page, quint32 pages)
{
    const quint32 sector = 512;
    const quint32 init = 0x1234567;
    QByteArray journal(sector, '\0');
    const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::memcpy(journal.data(), magic, 8);
    qToBigEndian<quint32>(1, journal.data() + 8);
    qToBigEndian<quint32>(init, journal.data() + 12);
    qToBigEndian<quint32>(pages, journal.data() + 16);
    qToBigEndian<quint32>(sector, journal.data() + 20);
    qToBigEndian<quint32>(quint32(page.size()), journal.data() + 24);
    char number[4];
    qToBigEndian<quint32>(1, number);
    journal.append(number, 4);
    journal.append(page);
    quint32 sum = init;
    for (int i = int(page.size()) - 200; i > 0; i -= 200)
        sum += static_cast<unsigned char>(page.at(i));
    char checksum[4];
    qToBigEndian<quint32>(sum, checksum);
    journal.append(checksum, 4);
    return journal;
}

QByteArray firstPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray header = f.peek(100);
    const int size = (quint8(header.at(16)) << 8) | quint8(header.at(17));
    return f.read(size == 1 ? 65536 : size);
}

quint32 changeCounter(const QByteArray &page)
{
    return qFromBigEndian<quint32>(page.constData() + 24);
}

} // namespace

class TestProjectFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_template;

    // A fresh copy of the test project, named `name` in the test folder.
    QString freshProject(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        for (const char *suffix : {"", "-journal", "-wal", "-shm", ".lock"})
            QFile::remove(path + QLatin1String(suffix));
        if (!QFile::copy(m_template, path))
            return {};
        return path;
    }

    static bool startHolder(QProcess &holder, const QString &path, const char *how, QString *why)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        holder.setProcessEnvironment(env);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), path, QLatin1String(how)});
        const QString line = nextLine(holder);
        if (line == QLatin1String("open"))
            return false;
        *why = line.isNull() ? QStringLiteral("the holder said nothing") : line;
        return true;
    }

    static QString tell(QProcess &holder, const QString &command)
    {
        holder.write(command.toUtf8() + '\n');
        holder.waitForBytesWritten();
        return nextLine(holder);
    }

    static void killHolder(QProcess &holder)
    {
        const qint64 pid = holder.processId();
        if (holder.state() == QProcess::NotRunning || pid <= 0)
            return;
        ::kill(pid_t(pid), SIGKILL);
        holder.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        m_template = m_dir.filePath(QStringLiteral("template.db"));
        QVERIFY(!dumpproject::write(m_template));
        ProjectDBHelper::instance()->close();
    }

    // The window writes its edits to a write-ahead log. Anything in its
    // process that opens and closes the project file by a descriptor of its
    // own (a file dialog reading it to guess its type) ends SQLite's locks
    // on it; a reading command then must neither copy the log into the
    // file nor remove it, so that an edit made afterwards is in the file
    // even when the window is killed.
    void windowEditsSurviveAReadingCommand_data()
    {
        QTest::addColumn<QStringList>("reading");
        QTest::newRow("plants") << QStringList{QStringLiteral("plants"), QStringLiteral("@DB")};
        QTest::newRow("export-samples") << QStringList{QStringLiteral("export-samples"),
                                                       QStringLiteral("@DB"),
                                                       QStringLiteral("--plant"),
                                                       QStringLiteral("1"),
                                                       QStringLiteral("-o"),
                                                       QStringLiteral("@OUT")};
        QTest::newRow("summary") << QStringList{QStringLiteral("summary"), QStringLiteral("@DB"),
                                                QStringLiteral("-o"), QStringLiteral("@OUT")};
    }

    void windowEditsSurviveAReadingCommand()
    {
        QFETCH(QStringList, reading);
        const QString path = freshProject(QStringLiteral("window.db"));
        QVERIFY(!path.isEmpty());
        for (QString &a : reading) {
            a.replace(QStringLiteral("@DB"), path);
            a.replace(QStringLiteral("@OUT"),
                      m_dir.filePath(QStringLiteral("out-%1.csv").arg(QTest::currentDataTag())));
        }
        QProcess holder;
        QString why;
        QVERIFY2(!startHolder(holder, path, "window", &why), qPrintable(why));
        const auto cleanup = qScopeGuard([&] { killHolder(holder); });
        QCOMPARE(tell(holder, QStringLiteral("add Before")), QStringLiteral("added Before"));
        QCOMPARE(tell(holder, QStringLiteral("touch")), QStringLiteral("touched"));

        const CliRun r = runCli(reading);
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        // The window still writes to the files SQLite has beside the project.
        QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY2(deletedFiles(holder.processId(), path).isEmpty(),
                 qPrintable(deletedFiles(holder.processId(), path).join(QLatin1Char(' '))));

        QCOMPARE(tell(holder, QStringLiteral("add After")), QStringLiteral("added After"));
        killHolder(holder);
        const QStringList names = plantNames(path);
        QVERIFY2(names.contains(QStringLiteral("Before")) && names.contains(QStringLiteral("After")),
                 qPrintable(names.join(QLatin1Char(','))));
        // The killed window's log is taken in by the next writer, and the
        // project reads the same after.
        QCOMPARE(runCli({QStringLiteral("clear-corrections"), path}).exitCode, 0);
        QCOMPARE(plantNames(path), names);
    }

    // One writer: the lock belongs to the file, not to the name typed.
    void oneWriterWhateverTheName_data()
    {
        QTest::addColumn<QString>("alias"); // how the second program names the project
        QTest::addColumn<QStringList>("writer");
        QTest::addColumn<QString>("reason");
        const QString held = QStringLiteral("open in another program");
        const QStringList clear{QStringLiteral("clear-corrections"), QStringLiteral("@DB")};
        const QStringList calibrate{QStringLiteral("calibrate"), QStringLiteral("--clear"),
                                    QStringLiteral("@DB")};
        QTest::newRow("same name") << "same" << clear << held;
        QTest::newRow("symbolic link") << "symlink" << clear << held;
        QTest::newRow("folder reached by a link") << "dirlink" << clear << held;
        QTest::newRow("calibrate --clear") << "same" << calibrate << held;
        QTest::newRow("calibrate --clear by a link") << "symlink" << calibrate << held;
        QTest::newRow("hard link") << "hardlink" << clear << QStringLiteral("names (hard links)");
    }

    void oneWriterWhateverTheName()
    {
        QFETCH(QString, alias);
        QFETCH(QStringList, writer);
        QFETCH(QString, reason);
        const QString path = freshProject(QStringLiteral("locked.db"));
        QVERIFY(!path.isEmpty());
        QString name = path;
        QDir dir(m_dir.path());
        dir.remove(QStringLiteral("alias.db"));
        QFile::remove(dir.filePath(QStringLiteral("linkdir")));
        if (alias == QLatin1String("symlink")) {
            name = dir.filePath(QStringLiteral("alias.db"));
            QVERIFY(QFile::link(path, name));
        } else if (alias == QLatin1String("dirlink")) {
            QVERIFY(QFile::link(m_dir.path(), dir.filePath(QStringLiteral("linkdir"))));
            name = dir.filePath(QStringLiteral("linkdir/locked.db"));
        } else if (alias == QLatin1String("hardlink")) {
            name = dir.filePath(QStringLiteral("alias.db"));
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()), 0);
        }
        QProcess holder;
        const bool hard = alias == QLatin1String("hardlink");
        QString why;
        if (!hard) {
            QVERIFY2(!startHolder(holder, path, "edit", &why), qPrintable(why));
        }
        const auto cleanup = qScopeGuard([&] {
            if (!hard)
                killHolder(holder);
        });
        const QByteArray before = hashOf(path);
        for (QString &a : writer)
            a.replace(QStringLiteral("@DB"), name);
        const CliRun r = runCli(writer);
        verifyOneLine(r, reason);
        QCOMPARE(hashOf(path), before);
        if (hard) {
            // Under either name, and by the window too.
            verifyOneLine(runCli({QStringLiteral("clear-corrections"), path}), reason);
            QProcess window;
            QVERIFY(startHolder(window, path, "window", &why));
            QVERIFY2(why.contains(reason), qPrintable(why));
            QVERIFY(window.waitForFinished());
            QCOMPARE(hashOf(path), before);
            QVERIFY(QFile::remove(name));
        }
        // Reading goes on meanwhile.
        QCOMPARE(plantNames(path).size(), 3);
    }

    // The lock file itself: one that would block is refused by name at
    // once; one left behind (empty, garbage) is taken over.
    void lockFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo" << 1 << QStringLiteral("is a FIFO, not a regular file");
        QTest::newRow("link to /dev/zero") << "devzero" << 1 << QStringLiteral("a symbolic link");
        QTest::newRow("folder") << "folder" << 1 << QStringLiteral("a folder");
        QTest::newRow("empty, left behind") << "empty" << 0 << QString();
        QTest::newRow("garbage, left behind") << "garbage" << 0 << QString();
        QTest::newRow("of a process that is gone") << "stale" << 0 << QString();
    }

    void lockFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        const QString path = freshProject(QStringLiteral("lockfile.db"));
        const QString lock = path + QStringLiteral(".lock");
        QDir().rmdir(lock);
        const QByteArray native = QFile::encodeName(lock);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("devzero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), lock));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lock));
        } else {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == QLatin1String("garbage"))
                f.write("\x01\xff garbage\n\n\n");
            else if (kind == QLatin1String("stale"))
                f.write("999999999\nhelvora-cli\nsomewhere\n");
        }
        const QByteArray before = hashOf(path);
        const CliRun r = runCli({QStringLiteral("clear-corrections"), path});
        if (exitCode != 0) {
            verifyOneLine(r, reason);
            QCOMPARE(hashOf(path), before);
            struct stat info;
            QCOMPARE(::lstat(native.constData(), &info), 0); // left where it was
            if (kind == QLatin1String("folder"))
                QVERIFY(QDir().rmdir(lock));
            else
                QVERIFY(QFile::remove(lock));
        } else {
            QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
            QVERIFY(!QFile::exists(lock));
        }
    }

    // Side files SQLite would wait on, or whose pages would change the
    // project, are refused by name before SQLite sees them: the project
    // and the side file stay as they were.
    void sideFilesAreRefused_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("reason");
        QTest::newRow("journal FIFO") << "journal-fifo" << QStringLiteral("-journal is a FIFO");
        QTest::newRow("log FIFO") << "wal-fifo" << QStringLiteral("-wal is a FIFO");
        QTest::newRow("index FIFO") << "shm-fifo" << QStringLiteral("-shm is a FIFO");
        QTest::newRow("journal link to /dev/zero")
            << "journal-devzero" << QStringLiteral("-journal is a symbolic link");
        QTest::newRow("journal of another file")
            << "journal-other" << QStringLiteral("journal of another file");
        QTest::newRow("garbage journal")
            << "journal-garbage" << QStringLiteral("not an SQLite rollback journal");
        QTest::newRow("log of another copy")
            << "wal-other"
            << QStringLiteral("-wal is a write-ahead log, but the project keeps a rollback journal");
    }

    void sideFilesAreRefused()
    {
        QFETCH(QString, side);
        QFETCH(QString, reason);
        const QString path = freshProject(QStringLiteral("side.db"));
        const QString journal = path + QStringLiteral("-journal");
        const QString wal = path + QStringLiteral("-wal");
        const QString shm = path + QStringLiteral("-shm");
        QString sideFile;
        if (side.endsWith(QLatin1String("-fifo"))) {
            sideFile = side.startsWith(QLatin1String("journal")) ? journal
                       : side.startsWith(QLatin1String("wal"))   ? wal
                                                                 : shm;
            QCOMPARE(::mkfifo(QFile::encodeName(sideFile).constData(), 0600), 0);
        } else if (side == QLatin1String("journal-devzero")) {
            sideFile = journal;
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), journal));
        } else if (side == QLatin1String("journal-other") || side == QLatin1String("journal-garbage")) {
            sideFile = journal;
            QByteArray bytes;
            if (side == QLatin1String("journal-garbage")) {
                bytes = QByteArray(2000, 'x');
            } else {
                // Another project, changed more often than this one.
                const QString other = freshProject(QStringLiteral("other.db"));
                QStringList changes;
                for (int i = 0; i < 5; ++i)
                    changes << QStringLiteral("update plants set name='OTHER%1' where id=1").arg(i);
                QVERIFY(projectfixture::execOn(other, changes));
                const QByteArray page = firstPage(other);
                QVERIFY(changeCounter(page) - changeCounter(firstPage(path)) > 1);
                bytes = journalOf(page, quint32(QFileInfo(other).size() / page.size()));
            }
            QFile f(journal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (side == QLatin1String("wal-other")) {
            // A copy of the project, kept with a log that holds a plant of
            // its own; its log is copied beside this project.
            sideFile = wal;
            const QString other = freshProject(QStringLiteral("other.db"));
            {
                QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                db.setDatabaseName(other);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("pragma journal_mode=wal")));
                QVERIFY(q.exec(QStringLiteral("pragma wal_autocheckpoint=0")));
                QVERIFY(q.exec(
                    QStringLiteral("insert into plants (name, xorigin, yorigin) values ('OTHER', 0, 0)")));
                QVERIFY(QFile::copy(other + QStringLiteral("-wal"), wal));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        QVERIFY(!sideFile.isEmpty());
        struct stat sideBefore;
        QCOMPARE(::lstat(QFile::encodeName(sideFile).constData(), &sideBefore), 0);
        const QByteArray sideHash = S_ISREG(sideBefore.st_mode) ? hashOf(sideFile) : QByteArray();
        const QByteArray before = hashOf(path);
        // A reading command and a writing one.
        for (const QString &command : {QStringLiteral("plants"), QStringLiteral("clear-corrections")}) {
            const CliRun r = runCli({command, path});
            verifyOneLine(r, reason);
            QVERIFY2(r.errText().contains(QFileInfo(sideFile).fileName()), r.err.constData());
            QCOMPARE(hashOf(path), before);
            struct stat sideAfter;
            QCOMPARE(::lstat(QFile::encodeName(sideFile).constData(), &sideAfter), 0);
            QCOMPARE(sideAfter.st_mode, sideBefore.st_mode);
            if (S_ISREG(sideBefore.st_mode))
                QCOMPARE(hashOf(sideFile), sideHash);
        }
        QVERIFY(QFile::remove(sideFile));
        QCOMPARE(plantNames(path).size(), 3);
    }

    // A journal of this project's own, left by a writer that stopped
    // halfway, is taken back by the next writer; a reading command, which
    // cannot take it back, says so.
    void theProjectsOwnJournalIsTakenBack()
    {
        const QString path = freshProject(QStringLiteral("own.db"));
        const QString journal = path + QStringLiteral("-journal");
        const QByteArray page = firstPage(path);
        {
            QFile f(journal);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(journalOf(page, quint32(QFileInfo(path).size() / page.size())));
        }
        const QByteArray before = hashOf(path);
        verifyOneLine(runCli({QStringLiteral("plants"), path}),
                      QStringLiteral("a change that was not finished"));
        QCOMPARE(hashOf(path), before);
        QVERIFY(QFile::exists(journal));
        const CliRun r = runCli({QStringLiteral("clear-corrections"), path});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(plantNames(path).size(), 3);
    }

    // A project that another program left kept with a write-ahead log,
    // closed (no log, no index beside it), reads and writes as any.
    void aProjectKeptWithALogReadsWithoutItsSideFiles()
    {
        const QString path = freshProject(QStringLiteral("logged.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("logged"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("pragma journal_mode=wal")));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("logged"));
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        const QByteArray before = hashOf(path);
        QCOMPARE(plantNames(path).size(), 3);
        QCOMPARE(hashOf(path), before);
        const CliRun r = runCli({QStringLiteral("clear-corrections"), path});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        QCOMPARE(plantNames(path).size(), 3);
    }

    // The project's own tables are plain tables: a view in a table's place
    // (a recursive one would be read forever) is no Helvora project.
    void tablesThatAreNotTablesAreRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");
        QTest::newRow("recursive view for samples")
            << QStringList{QStringLiteral("drop table samples"),
                           QStringLiteral(
                               "create view samples as with recursive r(n) as (select 1 union all "
                               "select n + 1 from r) select n as id, 0 as x, 0 as y, n as frame, "
                               "0 as date, 1 as plantid, null as xc, null as yc, 0 as tracked from r")}
            << QStringLiteral("\"samples\" is a view, not a table");
        QTest::newRow("recursive view for settings")
            << QStringList{QStringLiteral("alter table settings rename to s2"),
                           QStringLiteral(
                               "create view settings as with recursive r(n) as (select 1 union all "
                               "select n + 1 from r) select n as id, 'populated' as name, 'true' as "
                               "val from r")}
            << QStringLiteral("\"settings\" is a view, not a table");
    }

    void tablesThatAreNotTablesAreRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        const QString path = freshProject(QStringLiteral("view.db"));
        QVERIFY(projectfixture::execOn(path, statements));
        const QByteArray before = hashOf(path);
        for (const QString &command : {QStringLiteral("plants"), QStringLiteral("clear-corrections")}) {
            const CliRun r = runCli({command, path});
            verifyOneLine(r, reason);
            QVERIFY2(r.errText().contains(QStringLiteral("not a Helvora project file")), r.err.constData());
            QCOMPARE(hashOf(path), before);
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold") == 0) {
        QGuiApplication app(argc, argv);
        return holdProject(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QGuiApplication app(argc, argv);
    TestProjectFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_projectfiles.moc"
