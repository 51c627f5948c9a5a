// Projects are checked when they are opened: ProjectDBHelper::open refuses a
// file the program would misread, and so does every helvora-cli command that
// reads a project, with the same one-line reason and without a write.

#include "clirun.h"
#include "store/projectdbhelper.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Holds another connection's exclusive lock on a file for its lifetime, as a
// second program writing the project would.
class ForeignLock
{
public:
    explicit ForeignLock(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) == SQLITE_OK)
            m_locked = sqlite3_exec(m_db, "pragma locking_mode=exclusive; begin exclusive", nullptr, nullptr,
                                    nullptr) == SQLITE_OK;
    }
    ~ForeignLock()
    {
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ForeignLock(const ForeignLock &) = delete;
    ForeignLock &operator=(const ForeignLock &) = delete;
    bool locked() const { return m_locked; }

private:
    sqlite3 *m_db = nullptr;
    bool m_locked = false;
};

} // namespace

class TestProjectValidation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // A small valid project: plant 1 with samples 1 to 3 (frames 0 to 2, the
    // first not corrected yet), cycles 1 and 2 and one zoom change; then
    // `statements` (separated by ';') change it.
    QString project(const QString &name, const QString &statements)
    {
        const QString path = dir.filePath(name + QStringLiteral(".db"));
        QFile::remove(path);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, true))
            return QString();
        db->createTables();
        QStringList sql{
            "insert into plants (id, name, xorigin, yorigin) values (1, 'Plant 1', 100, 50)",
            "insert into samples (id, x, y, frame, date, plantid, xc, yc) values "
            "(1, 1.5, 2.5, 0, 1711836000, 1, NULL, NULL), (2, 3.5, 4.5, 1, 1711836060, 1, 0.5, 0.25), "
            "(3, 5.5, 6.5, 2, 1711836120, 1, 0.75, 0.5)",
            "insert into cycles (id, plantid, frame) values (1, 1, 0), (2, 1, 2)",
            "insert into zooms (id, startframe, width, starth, endh) values (1, 0, 200, 0, 10)"};
        sql += statements.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &s : std::as_const(sql)) {
            QSqlQuery q;
            if (!q.exec(s)) {
                qWarning() << s << q.lastError().text();
                return QString();
            }
        }
        db->close();
        return path;
    }

private Q_SLOTS:
    void refusedProjects_data()
    {
        QTest::addColumn<QString>("statements");
        QTest::addColumn<QString>("reason");

        const auto cell = [](const char *table, int row, const char *column, const char *fault) {
            return QStringLiteral("Table \"%1\", row %2, column \"%3\": %4")
                .arg(QLatin1String(table))
                .arg(row)
                .arg(QLatin1String(column), QLatin1String(fault));
        };
        QTest::newRow("sample frame empty")
            << "update samples set frame=NULL where id=2" << cell("samples", 2, "frame", "empty");
        QTest::newRow("sample frame text") << "update samples set frame='12b' where id=2"
                                           << cell("samples", 2, "frame", "not a whole number");
        QTest::newRow("sample frame real")
            << "update samples set frame=2.5 where id=3" << cell("samples", 3, "frame", "not a whole number");
        QTest::newRow("sample frame negative") << "update samples set frame=-1 where id=1"
                                               << cell("samples", 1, "frame", "not between 0 and 2147483647");
        QTest::newRow("sample frame past 32 bits")
            << "update samples set frame=2147483648 where id=2"
            << cell("samples", 2, "frame", "not between 0 and 2147483647");
        QTest::newRow("cycle frame text") << "update cycles set frame='start' where id=2"
                                          << cell("cycles", 2, "frame", "not a whole number");
        QTest::newRow("cycle frame empty")
            << "update cycles set frame=NULL where id=1" << cell("cycles", 1, "frame", "empty");
        QTest::newRow("cycle frame past 32 bits")
            << "update cycles set frame=4294967296 where id=1"
            << cell("cycles", 1, "frame", "not between 0 and 2147483647");
        QTest::newRow("x empty") << "update samples set x=NULL where id=3"
                                 << cell("samples", 3, "x", "empty");
        QTest::newRow("y text") << "update samples set y='north' where id=2"
                                << cell("samples", 2, "y", "not a number");
        QTest::newRow("date empty") << "update samples set date=NULL where id=1"
                                    << cell("samples", 1, "date", "empty");
        QTest::newRow("date text") << "update samples set date='2024-03-30 22:00' where id=3"
                                   << cell("samples", 3, "date", "not a number");
        QTest::newRow("date past the year 9999")
            << "update samples set date=253402300800 where id=2"
            << cell("samples", 2, "date", "not a date between the years 1 and 9999");
        QTest::newRow("xc text") << "update samples set xc='n/a' where id=3"
                                 << cell("samples", 3, "xc", "not a number");
        QTest::newRow("yc blob") << "update samples set yc=x'00ff' where id=2"
                                 << cell("samples", 2, "yc", "not a number");
        QTest::newRow("a plant origin as text")
            << "update plants set xorigin='abc' where id=1" << cell("plants", 1, "xorigin", "not a number");
        QTest::newRow("a plant origin empty")
            << "update plants set yorigin=NULL where id=1" << cell("plants", 1, "yorigin", "empty");
        QTest::newRow("a plant origin as a blob") << "insert into plants values (2, 'Plant 2', 3, x'01')"
                                                  << cell("plants", 2, "yorigin", "not a number");
        QTest::newRow("an infinite plant origin") << "update plants set xorigin=9e999 where id=1"
                                                  << cell("plants", 1, "xorigin", "not a finite number");
        QTest::newRow("x minus infinity")
            << "update samples set x=-9e999 where id=2" << cell("samples", 2, "x", "not a finite number");
        QTest::newRow("an infinite corrected position")
            << "update samples set yc=9e999 where id=3" << cell("samples", 3, "yc", "not a finite number");
        QTest::newRow("an infinite capture time") << "insert into frametimes values (0, 'a.jpg', 9e999)"
                                                  << cell("frametimes", 0, "time", "not a finite number");
        QTest::newRow("the lowest faulty row is named")
            << "update samples set y='b' where id=3; update samples set date='a' where id=2"
            << cell("samples", 2, "date", "not a number");
        QTest::newRow("a row's first faulty column is named")
            << "update samples set xc='c', frame=NULL where id=2" << cell("samples", 2, "frame", "empty");
        QTest::newRow("a missing table") << "drop table zooms"
                                         << "Table \"zooms\" is missing";
        QTest::newRow("a missing column") << "alter table samples drop column xc"
                                          << "Table \"samples\" has no column \"xc\"";
        QTest::newRow("a missing cycles column") << "alter table cycles rename column frame to start"
                                                 << "Table \"cycles\" has no column \"frame\"";
        QTest::newRow("frame times without their time column")
            << "drop table frametimes; create table frametimes (frame integer primary key, file text)"
            << "Table \"frametimes\" has no column \"time\"";
        QTest::newRow("a capture time as text")
            << "insert into frametimes values (0, 'a.jpg', 1), (1, 'b.jpg', '12:00')"
            << cell("frametimes", 1, "time", "not a number");
        QTest::newRow("a negative frame of a photo")
            << "insert into frametimes values (-1, 'a.jpg', 1)"
            << cell("frametimes", -1, "frame", "not between 0 and 2147483647");
        const QString calibration = QStringLiteral(
            "create table calibration (id integer primary key, fx real, fy real, cx real, cy real, k1 real, "
            "k2 real, p1 real, p2 real, k3 real, width integer, height integer, rms real, views integer, "
            "board text, made integer);");
        const QString lens =
            QStringLiteral("insert into calibration values (1, 560, 561, 322.5, 237, -0.3, "
                           "0.1, 0.001, -0.0015, 0, 640, 480, 0.12, 15, '9x6@25', 1711836000)");
        QTest::newRow("a calibration without its k3 column")
            << "create table calibration (id integer primary key, fx real, fy real, cx real, cy real, k1 "
               "real, "
               "k2 real, p1 real, p2 real, width integer, height integer, rms real, views integer, board "
               "text, made integer)"
            << "Table \"calibration\" has no column \"k3\"";
        QTest::newRow("a focal length of 0") << calibration + lens + ";update calibration set fy=0"
                                             << cell("calibration", 1, "fy", "not above 0");
        QTest::newRow("an infinite focal length") << calibration + lens + ";update calibration set fx=9e999"
                                                  << cell("calibration", 1, "fx", "not a finite number");
        QTest::newRow("a distortion coefficient as text")
            << calibration + lens + ";update calibration set k2='strong'"
            << cell("calibration", 1, "k2", "not a number");
        QTest::newRow("a picture width of 0")
            << calibration + lens + ";update calibration set width=0"
            << cell("calibration", 1, "width", "not between 1 and 2147483647");
        QTest::newRow("a picture height that is not whole")
            << calibration + lens + ";update calibration set height=480.5"
            << cell("calibration", 1, "height", "not a whole number");
        QTest::newRow("an empty date of a calibration")
            << calibration + lens + ";update calibration set made=NULL"
            << cell("calibration", 1, "made", "empty");
        QTest::newRow("two calibrations")
            << calibration + lens +
                   ";insert into calibration select 2, fx, fy, cx, cy, k1, k2, p1, p2, k3, "
                   "width, height, rms, views, board, made from calibration"
            << "Table \"calibration\" holds 2 rows; a project keeps one calibration at most";
    }

    // Refused by the program's open and by a command that would write to it.
    void refusedProjects()
    {
        QFETCH(QString, statements);
        QFETCH(QString, reason);
        const QString path = project(QStringLiteral("refused"), statements);
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);

        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(db->open(path, false));
        QCOMPARE(db->errorString(), reason);
        QVERIFY(!db->isProjectOpen());

        const CliRun r = runCli({QStringLiteral("clear-corrections"), path});
        QVERIFY(r.exitCode > 0);
        QCOMPARE(r.errText(), QStringLiteral("helvora-cli: %1: %2\n").arg(path, reason));
        QVERIFY(r.outText().isEmpty());
        QCOMPARE(fileHash(path), before);
    }

    void everyCommandRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("output"); // must not appear
        QTest::newRow("plants") << QStringList{"plants", "@DB"} << QString();
        QTest::newRow("export-cycles")
            << QStringList{"export-cycles", "@DB", "--plant", "1", "-o", "@DIR/c.csv"} << "c.csv";
        QTest::newRow("export-samples")
            << QStringList{"export-samples", "@DB", "--plant", "1", "-o", "@DIR/s.csv"} << "s.csv";
        QTest::newRow("render") << QStringList{"render", "@DB", "--plant", "1", "-o", "@DIR/r.svg"}
                                << "r.svg";
        QTest::newRow("dump") << QStringList{"dump", "@DB", "--plant", "1", "--svg-dir", "@DIR/pictures"}
                              << "pictures";
        QTest::newRow("correct") << QStringList{"correct",  "@DB", "--width",      "640",
                                                "--height", "480", "--last-frame", "10"}
                                 << QString();
        QTest::newRow("clear-corrections") << QStringList{"clear-corrections", "@DB"} << QString();
    }

    void everyCommandRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, output);
        const QString path = project(QStringLiteral("every"), "update samples set x='left' where id=2");
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);
        for (QString &a : args) {
            a.replace(QStringLiteral("@DB"), path);
            a.replace(QStringLiteral("@DIR"), dir.path());
        }
        const CliRun r = runCli(args);
        QVERIFY(r.exitCode > 0);
        QCOMPARE(r.errText(),
                 QStringLiteral("helvora-cli: %1: Table \"samples\", row 2, column \"x\": not a number\n")
                     .arg(path));
        QCOMPARE(fileHash(path), before);
        if (!output.isEmpty())
            QVERIFY(!QFile::exists(dir.filePath(output)));
    }

    void laterAdditionsAndUncorrectedSamplesOpen()
    {
        const QString path = project(QStringLiteral("later"),
                                     "alter table samples add column note text;"
                                     "alter table zooms add column lens text;"
                                     "create table markers (id integer primary key, frame integer);"
                                     "insert into markers (frame) values (NULL);"
                                     "update samples set xc=NULL, yc=NULL where id=2;"
                                     "update samples set date=1711836120.5, frame=2147483647 where id=3;"
                                     "insert into zooms (id, startframe) values (2, 50)");
        QVERIFY(!path.isEmpty());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY2(!db->open(path, false), qPrintable(db->errorString()));
        QVERIFY(db->isProjectOpen());
        QVERIFY(db->errorString().isEmpty());
        db->close();

        const CliRun r = runCli({QStringLiteral("plants"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("id\tname\tsamples\tcycles\n1\tPlant 1\t3\t2\n"));
    }

    // Projects written before photos could be opened have no frame times,
    // and those made before lens calibrations no calibration table; one
    // whose calibration was undone has it empty.
    void projectsWithoutOptionalTablesOpen_data()
    {
        QTest::addColumn<QString>("statements");
        QTest::newRow("no frame times") << "drop table frametimes";
        QTest::newRow("no calibration table") << QString();
        QTest::newRow("an empty calibration table")
            << "create table calibration (id integer primary key, fx real, fy real, cx real, cy real, k1 "
               "real, "
               "k2 real, p1 real, p2 real, k3 real, width integer, height integer, rms real, views integer, "
               "board text, made integer)";
    }

    void projectsWithoutOptionalTablesOpen()
    {
        QFETCH(QString, statements);
        const QString path = project(QStringLiteral("older"), statements);
        QVERIFY(!path.isEmpty());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY2(!db->open(path, false), qPrintable(db->errorString()));
        db->close();
    }

    void aLockedProjectSaysSo()
    {
        const QString path = project(QStringLiteral("locked"), QString());
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileHash(path);
        const QString reason =
            QStringLiteral("the project file is in use by another program (database is locked)");
        {
            ForeignLock lock(path);
            QVERIFY(lock.locked());
            ProjectDBHelper *db = ProjectDBHelper::instance();
            QVERIFY(db->open(path, false));
            QCOMPARE(db->errorString(), reason);
            const CliRun r = runCli({QStringLiteral("plants"), path});
            QVERIFY(r.exitCode > 0);
            QCOMPARE(r.errText(), QStringLiteral("helvora-cli: %1: %2\n").arg(path, reason));
        }
        // The lock was all that stood in the way.
        QCOMPARE(fileHash(path), before);
        QVERIFY(!ProjectDBHelper::instance()->open(path, false));
        ProjectDBHelper::instance()->close();
    }

    void whatIsNoFileIsRefusedAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO") << "fifo"
                                << "not a regular file";
        QTest::newRow("a device") << "device"
                                  << "not a regular file";
        QTest::newRow("a directory") << "directory"
                                     << "a directory, not a project file";
        QTest::newRow("a missing file") << "missing"
                                        << "no such project file";
    }

    void whatIsNoFileIsRefusedAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString path = dir.filePath(kind);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/null");
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir(dir.path()).mkpath(kind));

        // Opening a FIFO for reading would wait for a writer: a refusal at
        // all is the check that nothing waited.
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(db->open(path, false));
        QCOMPARE(db->errorString(), reason);
        const CliRun r = runCli({QStringLiteral("plants"), path});
        QVERIFY(r.exitCode > 0);
        QCOMPARE(r.errText(), QStringLiteral("helvora-cli: %1: %2\n").arg(path, reason));
        if (kind == QLatin1String("missing"))
            QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestProjectValidation)
#include "tst_projectvalidation.moc"
