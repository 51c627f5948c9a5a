/*
 * Checks the program's demo command, run through runCli, against what the demo is meant to draw.
 * initTestCase builds the demo once in a temporary folder. The later slots open that project
 * through the ProjectDBHelper singleton and count rows with scalar, export its cycles, offer a
 * folder that holds another file, and run demo again over the same folder. QtTest runs the slots
 * in the order they are declared, so runningAgainReplacesTheDemo comes after the slots that read
 * the first build.
 */
#include "clirun.h"
#include "store/projectdbhelper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// Runs on Qt's default connection, so it reads whichever project is open there. Returns -1 when
// the query yields no row, a value none of the counts below expects.
int scalar(const QString &sql)
{
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// The demo project must be a faithful worked example: what the program
// measures on it is what the demo drew.
class TestDemo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString demoDir() const { return dir.filePath("demo"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole suite when HELVORA_CLI is unset or empty, before any demo is built.
        QVERIFY(!qEnvironmentVariable("HELVORA_CLI").isEmpty());
        // The one build that theProjectHoldsTheDemo and exportedCyclesMatchTheDrawnEllipses read.
        const CliRun r = runCli({"demo", demoDir()});
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }

    void theProjectHoldsTheDemo()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // The test goes on only when open returns false. The slot closes the project again at its
        // end.
        QVERIFY(!db->open(QDir(demoDir()).filePath("demo.db"), false));
        QCOMPARE(db->getSetting("begints"), QStringLiteral("2024-05-06 08:00:00"));
        QCOMPARE(db->getSetting("stepts"), QStringLiteral("00:05:00"));
        QVERIFY(QFile::exists(db->getSetting("videoPath")));
        QCOMPARE(scalar("select count(*) from plants"), 1);
        QCOMPARE(scalar("select count(*) from samples"), 301);
        // Equal to the sample count, so no frame holds two samples.
        QCOMPARE(scalar("select count(distinct frame) from samples"), 301);
        QCOMPARE(scalar("select count(*) from samples where xc is null or yc is null"), 0);
        QCOMPARE(scalar("select count(*) from cycles"), 3);
        QCOMPARE(scalar("select count(*) from zooms"), 1);
        QVERIFY(db->getSetting("camHeight").toInt() > 0);
        // A new project: it measures the pictures as players show them.
        QCOMPARE(db->getSetting("orientation"), QStringLiteral("shown"));

        // The video has a frame for every sample.
        const CliRun info = runCli({"info", db->getSetting("videoPath"), "--json"});
        QCOMPARE(info.exitCode, 0);
        const QJsonObject video = QJsonDocument::fromJson(info.out).object();
        // The video may hold more frames than there are samples, but not fewer.
        QVERIFY2(video.value("frames").toInt() >= 301, info.out.constData());
        QCOMPARE(video.value("codec").toString(), QStringLiteral("h264"));
        db->close();
    }

    void exportedCyclesMatchTheDrawnEllipses()
    {
        const QString csv = dir.filePath("cycles.csv");
        const CliRun r = runCli({"export-cycles", QDir(demoDir()).filePath("demo.db"), "--plant", "Plant 1",
                                 "-o", csv, "--sep", "semicolon"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Header, three cycles and the empty piece after the last line feed.
        QCOMPARE(lines.size(), 5);

        struct Expected
        {
            double shape;
            double angle;
            const char *direction;
        };
        // Semi-axes 40/20 at 30 degrees counter-clockwise, 36/24 at -20 degrees
        // clockwise, 44/16 at 75 degrees counter-clockwise; the angle is that of
        // the major axis from +y, folded into [-90, 90].
        const Expected expected[] = {{0.5, -60, "CCW"}, {24.0 / 36.0, 70, "CW"}, {16.0 / 44.0, -15, "CCW"}};
        for (int i = 0; i < 3; ++i) {
            const QList<QByteArray> cells = lines.at(i + 1).split(';');
            QCOMPARE(cells.size(), 10);
            QCOMPARE(cells.at(0).toInt(), i + 1);
            QCOMPARE(cells.at(4).toInt(), 500); // 100 frames of 5 minutes
            const double shape = cells.at(7).toDouble();
            const double angle = cells.at(8).toDouble();
            // Shape must match to 0.01 and angle to within one degree. A failing check prints the
            // offending cell.
            QVERIFY2(std::abs(shape - expected[i].shape) < 0.01, cells.at(7).constData());
            QVERIFY2(std::abs(angle - expected[i].angle) < 1.0, cells.at(8).constData());
            QCOMPARE(cells.at(9), QByteArray(expected[i].direction));
        }
    }

    void aFolderWithOtherFilesIsRefusedAndLeftAlone()
    {
        const QString foreign = dir.filePath("foreign");
        QVERIFY(QDir().mkpath(foreign));
        QFile f(QDir(foreign).filePath("thesis.odt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("chapter one");
        f.close();

        // The folder holds a file the demo did not make, so the command must refuse with exactly
        // one line on stderr that names that file.
        const CliRun r = runCli({"demo", foreign});
        QVERIFY(r.exitCode != 0);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.contains("thesis.odt"));
        // Nothing was added, removed or replaced: the folder lists only the file written above.
        QCOMPARE(QDir(foreign).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"thesis.odt"});
    }

    void runningAgainReplacesTheDemo()
    {
        const CliRun r = runCli({"demo", demoDir()});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // A rerun leaves exactly the video and the database, with no stale extras beside them.
        QCOMPARE(QDir(demoDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{"demo.avi", "demo.db"}));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(QDir(demoDir()).filePath("demo.db"), false));
        // The rebuilt project again holds 301 samples, not the first build's samples plus the new
        // ones.
        QCOMPARE(scalar("select count(*) from samples"), 301);
        db->close();
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
