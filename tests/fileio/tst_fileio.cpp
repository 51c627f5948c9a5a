/*
 * Exercises the path checks and the two write-then-replace helpers against one temporary folder,
 * which initTestCase fills once with files, links, a directory and a FIFO, and which every later
 * slot shares. The check functions and the begin, commit and create calls all return true on
 * failure and false on success, with the message passed back through the QString pointer. The
 * data-driven slots give either a name under the folder or an absolute path, plus the text the
 * error must contain; an empty text means accepted. Slots run in declared order and later ones add
 * target.avi and project.db to the folder, so each slot compares listings taken before and after
 * rather than fixed ones.
 */
#include "fileio/filecheck.h"
#include "fileio/safefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestFileIo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void outputs_data();
    void outputs();
    void inputs_data();
    void inputs();
    void safeFileReplacesOnlyWhenComplete_data();
    void safeFileReplacesOnlyWhenComplete();
    void tempPathRenamesOnCommit();

private:
    // Joins a name onto the temporary folder; absolute paths such as /dev/null bypass this in the
    // test slots.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Lists every entry, hidden and system ones included, sorted by name, so a leftover temporary
    // file of any kind makes two listings differ.
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir m_dir;
};

void TestFileIo::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // input.db and other.csv each get the eight bytes "contents", so both are regular, non-empty
    // files.
    for (const char *name : {"input.db", "other.csv"}) {
        QFile f(path(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("contents");
    }
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    // Symbolic links: soft.csv leads to the input, other-link.csv to a file that is not an input.
    QVERIFY(QFile::link(path(QStringLiteral("input.db")), path(QStringLiteral("soft.csv"))));
    QVERIFY(QFile::link(path(QStringLiteral("other.csv")), path(QStringLiteral("other-link.csv"))));
    // A hard link made with POSIX link(), since QFile has no call for one; hard.csv names the same
    // file as input.db but has no link target to follow, so comparing resolved paths alone would
    // see two different files.
    QCOMPARE(::link(QFile::encodeName(path(QStringLiteral("input.db"))).constData(),
                    QFile::encodeName(path(QStringLiteral("hard.csv"))).constData()),
             0);
    // A FIFO, readable and writable by the owner only, for the not-a-regular-file rows.
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
}

void TestFileIo::outputs_data()
{
    QTest::addColumn<QString>("output"); // in the test folder, or absolute
    QTest::addColumn<QString>("reason"); // empty: accepted
    QTest::newRow("a new file") << "new.csv"
                                << "";
    QTest::newRow("an existing file") << "other.csv"
                                      << "";
    QTest::newRow("a link to a file that is no input") << "other-link.csv"
                                                       << "";
    QTest::newRow("the input") << "input.db"
                               << "input";
    QTest::newRow("a link to the input") << "soft.csv"
                                         << "input";
    QTest::newRow("a hard link to the input") << "hard.csv"
                                              << "input";
    // sub/../input.db differs from the input's path as text, so refusing it needs the path
    // resolved before comparing.
    QTest::newRow("the input by a longer way") << "sub/../input.db"
                                               << "input";
    QTest::newRow("a FIFO") << "pipe"
                            << "not a regular file (a FIFO)";
    QTest::newRow("a device") << "/dev/null"
                              << "not a regular file (a device)";
    QTest::newRow("a directory") << "sub"
                                 << "not a regular file (a directory)";
}

void TestFileIo::outputs()
{
    QFETCH(QString, output);
    QFETCH(QString, reason);
    // Rows starting with a slash, such as /dev/null, are taken as they are; the rest are placed in
    // the temporary folder.
    const QString full = output.startsWith(QLatin1Char('/')) ? output : path(output);
    QString error;
    // The only input given is input.db; a true result means refused, with error filled in.
    const bool refused = fileio::checkOutputPath(full, {path(QStringLiteral("input.db"))}, &error);
    QCOMPARE(refused, !reason.isEmpty());
    if (refused) {
        // Every refusal message starts with "cannot write ", then the full path as passed in, then
        // the reason.
        QVERIFY2(error.startsWith(QStringLiteral("cannot write %1: ").arg(full)), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }
}

void TestFileIo::inputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file") << "input.db"
                            << "";
    QTest::newRow("a link to a file") << "soft.csv"
                                      << "";
    // For a missing input, the reason is the system's text for a missing file rather than one of
    // the checker's own.
    QTest::newRow("a missing file") << "missing.db"
                                    << "No such file or directory";
    QTest::newRow("a FIFO") << "pipe"
                            << "not a regular file (a FIFO)";
    QTest::newRow("a device") << "/dev/zero"
                              << "not a regular file (a device)";
    QTest::newRow("a directory") << "sub"
                                 << "not a regular file (a directory)";
}

void TestFileIo::inputs()
{
    QFETCH(QString, input);
    QFETCH(QString, reason);
    const QString full = input.startsWith(QLatin1Char('/')) ? input : path(input);
    QString error;
    QCOMPARE(fileio::checkInputFile(full, &error), !reason.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(error.startsWith(QStringLiteral("cannot read %1: ").arg(full)) && error.contains(reason),
                 qPrintable(error));
}

void TestFileIo::safeFileReplacesOnlyWhenComplete_data()
{
    QTest::addColumn<QString>("ending"); // commit, fail, cancel
    QTest::newRow("committed") << "commit";
    QTest::newRow("failed by its writer") << "fail";
    QTest::newRow("cancelled") << "cancel";
}

void TestFileIo::safeFileReplacesOnlyWhenComplete()
{
    QFETCH(QString, ending);
    const QString target = path(QStringLiteral("target.avi"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QStringList before = entries();

    QString error;
    {
        fileio::SafeFile file(target);
        // begin, like commit, returns false on success.
        QVERIFY(!file.begin(&error));
        // "header and body" is fifteen characters, hence 15 bytes written.
        QCOMPARE(file.write("header and body"), qint64(15));
        // Containers go back to fill in sizes.
        QVERIFY(file.seek(0));
        // Overwriting at offset 0 replaces the first six bytes, so the content becomes "HEADER and
        // body" and the size stays 15.
        QCOMPARE(file.write("HEADER"), qint64(6));
        QCOMPARE(file.size(), qint64(15));
        // The old target stays in place while the new content is being written.
        QVERIFY(QFile::exists(target));
        if (ending == QLatin1String("commit")) {
            QVERIFY(!file.commit(&error));
        } else if (ending == QLatin1String("fail")) {
            // After fail, further writes return -1, and commit returns true with the given reason
            // after the usual prefix.
            file.fail(QStringLiteral("the encoder gave up"));
            QCOMPARE(file.write("more"), qint64(-1));
            QVERIFY(file.commit(&error));
            QCOMPARE(error, QStringLiteral("cannot write %1: the encoder gave up").arg(target));
        } else {
            file.cancel();
        }
    }
    // Checked after file leaves its scope: only the commit row replaces "old", and in no row may a
    // temporary file stay behind.
    QFile now(target);
    QVERIFY(now.open(QIODevice::ReadOnly));
    QCOMPARE(now.readAll(),
             ending == QLatin1String("commit") ? QByteArray("HEADER and body") : QByteArray("old"));
    // before already includes target.avi, so equality means the folder gained and lost nothing.
    QCOMPARE(entries(), before);
}

void TestFileIo::tempPathRenamesOnCommit()
{
    const QString target = path(QStringLiteral("project.db"));
    const QStringList before = entries();
    QString error;
    {
        // Never committed, so leaving the scope must remove the file that create made.
        fileio::TempPath dropped(target);
        QVERIFY(!dropped.create(&error));
        // The temporary file lies in the target's own folder.
        QVERIFY(QFileInfo(dropped.path()).dir() == QDir(m_dir.path()));
        QVERIFY(QFile::exists(dropped.path()));
    }
    QCOMPARE(entries(), before);

    fileio::TempPath kept(target);
    QVERIFY(!kept.create(&error));
    QFile f(kept.path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("database");
    f.close();
    // commit puts the eight bytes under project.db and the temporary name is gone, so the folder
    // gains just that one entry.
    QVERIFY(!kept.commit(&error));
    QVERIFY(QFile::exists(target));
    QCOMPARE(QFileInfo(target).size(), qint64(8));
    QCOMPARE(entries().size(), before.size() + 1);
}

// GUILESS runs the slots with a QCoreApplication but no GUI.
QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"
