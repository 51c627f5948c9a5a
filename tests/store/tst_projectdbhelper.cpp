/*
 * Tests ProjectDBHelper, a singleton whose open(path, newProject) returns true on failure and puts
 * the project on Qt's default connection, which the helpers here query. It checks which files open
 * as existing or new projects, the tables and column order that createTables makes, settings kept
 * as one row per name, compaction of the previous file when another project opens, and settings
 * calls after a failed open. Every test uses the same temporary directory with file names of its
 * own.
 */
#include "store/projectdbhelper.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Table names of the open project, sorted.
QStringList tables()
{
    QStringList names;
    QSqlQuery q(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// First column of the first row as an int, or -1 when the query yields no row.
int scalar(const QString &sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // QVERIFY returns from this helper only; the failure is still recorded against the running
    // test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestProjectDBHelper : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private Q_SLOTS:
    void openDecidesWhatIsAProject_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("newProject");
        QTest::addColumn<bool>("fails");

        const QByteArray garbage = QByteArray("this is not a database, only some text\n").repeated(40);
        QTest::newRow("a text file is refused as a project") << garbage << true << false << true;
        QTest::newRow("a text file is refused as a new project") << garbage << true << true << true;
        // An empty or missing file opens only when a new project is asked for; text is refused
        // either way.
        QTest::newRow("an empty file is not an existing project") << QByteArray() << true << false << true;
        QTest::newRow("an empty file can become a new project") << QByteArray() << true << true << false;
        QTest::newRow("a missing file can become a new project") << QByteArray() << false << true << false;
        QTest::newRow("a missing file is not an existing project") << QByteArray() << false << false << true;
    }

    void openDecidesWhatIsAProject()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(bool, newProject);
        QFETCH(bool, fails);

        // The data tag, spaces turned into underscores, names the file, so each row starts from a
        // file of its own.
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".db");
        if (exists)
            writeFile(file, content);
        QCOMPARE(ProjectDBHelper::instance()->open(file, newProject), fails);
        // The open state must follow the result both ways.
        QCOMPARE(ProjectDBHelper::instance()->isProjectOpen(), !fails);
    }

    void createTablesMakesAProjectFile()
    {
        const QString file = path("created.db");
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // false means the open succeeded.
        QVERIFY(!db->open(file, true));
        db->createTables();
        // Six tables, listed by name.
        QCOMPARE(tables(), (QStringList{"cycles", "frametimes", "plants", "samples", "settings", "zooms"}));
        QCOMPARE(db->getSetting("populated"), QStringLiteral("true"));

        // Columns are addressed by position everywhere: check the order.
        QSqlQuery q;
        // The insert names its columns, but select * reads by position: x at 1, frame at 3,
        // plantid at 5, xc and yc at 6 and 7.
        QVERIFY(q.exec("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                       "values (NULL, 1.5, 2.5, 3, 4, 5, NULL, NULL)"));
        QVERIFY(q.exec("select * from samples"));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toDouble(), 1.5);
        QCOMPARE(q.value(3).toInt(), 3);
        QCOMPARE(q.value(5).toInt(), 5);
        QVERIFY(q.value(6).isNull());
        QVERIFY(q.value(7).isNull());
        // Releases the result before the file is opened again.
        q.finish();

        // Now it opens as an existing project.
        QVERIFY(!db->open(file, false));
        QCOMPARE(scalar("select count(*) from samples"), 1);
    }

    // Opening with newProject true and calling createTables again must keep the plant row; a
    // second setSetting replaces the earlier value.
    void creatingOverAnExistingProjectKeepsItsRows()
    {
        const QString file = path("existing.db");
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(file, true));
        db->createTables();
        QSqlQuery q;
        QVERIFY(q.exec("insert into plants (id, name, xorigin, yorigin) values (NULL, 'Plant 1', 0, 0)"));
        db->setSetting("videoPath", "/a.avi");
        q.finish();

        QVERIFY(!db->open(file, true));
        db->createTables();
        db->setSetting("videoPath", "/b.avi");
        QCOMPARE(scalar("select count(*) from plants"), 1);
        QCOMPARE(db->getSetting("videoPath"), QStringLiteral("/b.avi"));
    }

    void settingsKeepOneRowPerKey()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(path("settings.db"), true));
        db->createTables();
        // An unknown name gives an empty string.
        QCOMPARE(db->getSetting("begints"), QString());

        db->setSetting("begints", "2013-05-01 12:00:00");
        // A rewritten name keeps its one row and its id.
        const int id = scalar("select id from settings where name='begints'");
        db->setSetting("stepts", "00:01:30");
        db->setSetting("begints", "2014-01-01 00:00:00");

        QCOMPARE(scalar("select count(*) from settings where name='begints'"), 1);
        QCOMPARE(scalar("select id from settings where name='begints'"), id);
        QCOMPARE(db->getSetting("begints"), QStringLiteral("2014-01-01 00:00:00"));
        QCOMPARE(db->getSetting("stepts"), QStringLiteral("00:01:30"));
        // Keys are data, never SQL.
        db->setSetting("a'); drop table samples; --", "x");
        QCOMPARE(db->getSetting("a'); drop table samples; --"), QStringLiteral("x"));
        QVERIFY(tables().contains("samples"));
    }

    void switchingProjectsCompactsTheOldOneAndLeavesNoConnectionToIt()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        const QString a = path("a.db");
        QVERIFY(!db->open(a, true));
        db->createTables();
        {
            QSqlDatabase conn = QSqlDatabase::database();
            conn.transaction();
            QSqlQuery q;
            q.prepare("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                      "values (NULL, ?, ?, ?, 0, 1, NULL, NULL)");
            // 20,000 rows written and deleted in one transaction; SQLite keeps the freed pages, so
            // the file stays over 200,000 bytes until compacted.
            for (int i = 0; i < 20000; ++i) {
                q.addBindValue(double(i));
                q.addBindValue(double(-i));
                q.addBindValue(i);
                QVERIFY(q.exec());
            }
            QVERIFY(q.exec("delete from samples"));
            conn.commit();
        }
        // conn and q are gone once the braces close, before the next open.
        const qint64 before = QFileInfo(a).size();
        QVERIFY(before > 200000);

        const QString b = path("b.db");
        QVERIFY(!db->open(b, true));
        // Opening b must shrink a below a quarter of its size and leave only the default
        // connection, now on b.
        QVERIFY2(QFileInfo(a).size() < before / 4, "the old project was not vacuumed");
        QCOMPARE(QSqlDatabase::connectionNames(),
                 QStringList{QString::fromLatin1(QSqlDatabase::defaultConnection)});
        QCOMPARE(QSqlDatabase::database().databaseName(), b);
    }

    void settingsWithoutAConnectionAreEmpty()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // A failed open leaves no usable project behind it.
        QVERIFY(db->open(dir.filePath("missing/dir/x.db"), false));
        db->setSetting("lastPath", "/x");
        QCOMPARE(db->getSetting("lastPath"), QString());
    }
};

QTEST_GUILESS_MAIN(TestProjectDBHelper)
#include "tst_projectdbhelper.moc"
