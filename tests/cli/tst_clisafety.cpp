// What helvora-cli must never do to files: write over one of its inputs,
// write into a FIFO or a device, wait on a FIFO given as an input, or leave a
// damaged or empty file behind when the disk fills up.

#include "clirun.h"
#include "dumpproject.h"
#include "store/projectdbhelper.h"
#include "videoclips.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray hashOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "missing " + path.toUtf8();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

mode_t typeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// The single line a failure must print, naming what is at fault.
void verifyOneLine(const CliRun &r, const QByteArray &reason)
{
    QVERIFY2(r.finished, "the command blocked");
    QVERIFY(r.exitCode > 0);
    QVERIFY2(r.err.startsWith("helvora-cli: ") && r.err.count('\n') == 1, r.err.constData());
    QVERIFY2(r.err.contains(reason), r.err.constData());
}

} // namespace

class TestCliSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void outputThatIsAnInputIsRefused_data();
    void outputThatIsAnInputIsRefused();
    void anotherProjectIsNeverReplaced_data();
    void anotherProjectIsNeverReplaced();
    void frameWritesPngNamesOnly();
    void specialOutputsAreLeftAlone_data();
    void specialOutputsAreLeftAlone();
    void specialInputsAreRefusedAtOnce_data();
    void specialInputsAreRefusedAtOnce();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();

private:
    QStringList expand(QStringList args, const QString &dir = QString()) const;

    QTemporaryDir m_dir;
    QString m_project;
    QString m_video;
};

void TestCliSafety::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
    const clips::Clip clip{"MPEG-4", "video.mp4", {"-c:v", "mpeg4", "-q:v", "6"}};
    QString error;
    QVERIFY2(clips::make(clip, QDir(m_dir.path()), 10, 320, &error), qPrintable(error));
    m_video = m_dir.filePath(clip.file);
    m_project = m_dir.filePath(QStringLiteral("project.db"));
    QVERIFY(!dumpproject::write(m_project));
    ProjectDBHelper::instance()->setSetting(QStringLiteral("videoPath"), m_video);
    ProjectDBHelper::instance()->close();

    const QDir dir(m_dir.path());
    QVERIFY(QFile::link(m_project, dir.filePath(QStringLiteral("project-link.csv"))));
    QVERIFY(QFile::link(m_project, dir.filePath(QStringLiteral("project-link.png"))));
    QVERIFY(QFile::link(m_video, dir.filePath(QStringLiteral("video-link.png"))));
    QCOMPARE(::link(QFile::encodeName(m_project).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("project-hard.csv"))).constData()),
             0);
    for (const char *fifo : {"pipe.png", "pipe.mp4", "pipe.db"})
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QLatin1String(fifo))).constData(), 0600), 0);
    QVERIFY(QFile::copy(m_project, dir.filePath(QStringLiteral("other.db"))));
    QVERIFY(QFile::copy(m_project, dir.filePath(QStringLiteral("other.png"))));
    QVERIFY(QFile::copy(m_project, dir.filePath(QStringLiteral("other.avi"))));
    QVERIFY(dir.mkdir(QStringLiteral("folder.mp4")));
    QVERIFY(dir.mkdir(QStringLiteral("series")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("series/00001.svg"))).constData(), 0600),
             0);
}

// @DB the project, @VIDEO its video, @DIR the test folder, @OUT dir.
QStringList TestCliSafety::expand(QStringList args, const QString &dir) const
{
    for (QString &a : args) {
        a.replace(QStringLiteral("@DB"), m_project);
        a.replace(QStringLiteral("@VIDEO"), m_video);
        a.replace(QStringLiteral("@DIR"), m_dir.path());
        a.replace(QStringLiteral("@OUT"), dir);
    }
    return args;
}

void TestCliSafety::outputThatIsAnInputIsRefused_data()
{
    QTest::addColumn<QStringList>("args");
    const QStringList cycles{"export-cycles", "@DB", "--plant", "1", "--type", "csv", "-o"};
    const QStringList samples{"export-samples", "@DB", "--plant", "1", "--type", "csv", "-o"};
    QTest::newRow("export-cycles into the project") << cycles + QStringList{"@DB"};
    QTest::newRow("export-samples into the project's video") << samples + QStringList{"@VIDEO"};
    QTest::newRow("export-samples into a link to the project")
        << samples + QStringList{"@DIR/project-link.csv"};
    QTest::newRow("periods into the project") << QStringList{"periods", "@DB", "-o", "@DB"};
    QTest::newRow("summary into the project's video")
        << QStringList{"summary", "@DB", "--type", "csv", "-o", "@VIDEO"};
    QTest::newRow("export-cycles into a hard link to the project")
        << cycles + QStringList{"@DIR/project-hard.csv"};
    QTest::newRow("frame into its own video") << QStringList{"frame", "@VIDEO", "0", "@VIDEO"};
    QTest::newRow("frame into a link to its video")
        << QStringList{"frame", "@VIDEO", "0", "@DIR/video-link.png"};
    QTest::newRow("render into a link to the project")
        << QStringList{"render", "@DB", "--plant", "1", "-o", "@DIR/project-link.png"};
    QTest::newRow("dump into the project") << QStringList{"dump", "@DB", "--plant", "1", "--video", "@DB"};
    QTest::newRow("dump into the project's video")
        << QStringList{"dump", "@DB", "--plant", "1", "--video", "@VIDEO"};
}

void TestCliSafety::outputThatIsAnInputIsRefused()
{
    QFETCH(QStringList, args);
    const QByteArray project = hashOf(m_project);
    const QByteArray video = hashOf(m_video);
    const QStringList before = entries(m_dir.path());
    verifyOneLine(runCli(expand(args)), "input");
    QCOMPARE(hashOf(m_project), project);
    QCOMPARE(hashOf(m_video), video);
    QCOMPARE(entries(m_dir.path()), before);
    QCOMPARE(typeOf(m_dir.filePath(QStringLiteral("project-link.png"))), mode_t(S_IFLNK));
}

void TestCliSafety::anotherProjectIsNeverReplaced_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("other");
    QTest::newRow("a frame over another project")
        << QStringList{"frame", "@VIDEO", "3", "@DIR/other.db"} << "other.db";
    QTest::newRow("a frame over a project named .png")
        << QStringList{"frame", "@VIDEO", "3", "@DIR/other.png"} << "other.png";
    QTest::newRow("tracked positions over another project")
        << QStringList{"track", "@VIDEO", "--at", "100,100", "--from", "0", "-o", "@DIR/other.db"}
        << "other.db";
    QTest::newRow("samples over another project")
        << QStringList{"export-samples", "@DB", "--plant", "1", "--type", "csv", "-o", "@DIR/other.db"}
        << "other.db";
    QTest::newRow("a picture over another project")
        << QStringList{"render", "@DB", "--plant", "1", "-o", "@DIR/other.png"} << "other.png";
    QTest::newRow("cycles over another project")
        << QStringList{"export-cycles", "@DB", "--plant", "1", "--type", "csv", "-o", "@DIR/other.db"}
        << "other.db";
    QTest::newRow("periods over another project")
        << QStringList{"periods", "@DB", "-o", "@DIR/other.db"} << "other.db";
    QTest::newRow("a summary over another project")
        << QStringList{"summary", "@DB", "--type", "csv", "-o", "@DIR/other.db"} << "other.db";
    QTest::newRow("a frame dump video over another project")
        << QStringList{"dump", "@DB", "--plant", "1", "--video", "@DIR/other.avi"} << "other.avi";
    QTest::newRow("a periodogram picture over another project")
        << QStringList{"render", "@DB", "--plant", "1", "--periodogram", "-o", "@DIR/other.png"}
        << "other.png";
}

void TestCliSafety::anotherProjectIsNeverReplaced()
{
    QFETCH(QStringList, args);
    QFETCH(QString, other);
    const QString path = m_dir.filePath(other);
    const QByteArray before = hashOf(path);
    verifyOneLine(runCli(expand(args)), "SQLite database");
    QCOMPARE(hashOf(path), before);
}

void TestCliSafety::frameWritesPngNamesOnly()
{
    const CliRun r = runCli(expand({"frame", "@VIDEO", "3", "@DIR/picture.csv"}));
    verifyOneLine(r, "ending in .png");
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("picture.csv"))));
}

void TestCliSafety::specialOutputsAreLeftAlone_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");
    const QString fifo = QStringLiteral("@DIR/pipe.png");
    const QString device = QStringLiteral("/dev/null");
    for (const QString &out : {fifo, device}) {
        const QByteArray kind = out == fifo ? "a FIFO" : "a device";
        QTest::newRow("export-cycles into " + kind)
            << QStringList{"export-cycles", "@DB", "--plant", "1", "--type", "csv", "-o", out} << out;
        QTest::newRow("frame into " + kind) << QStringList{"frame", "@VIDEO", "0", out} << out;
        QTest::newRow("periods into " + kind) << QStringList{"periods", "@DB", "-o", out} << out;
        QTest::newRow("summary into " + kind)
            << QStringList{"summary", "@DB", "--type", "csv", "-o", out} << out;
        QTest::newRow("dump into " + kind)
            << QStringList{"dump", "@DB", "--plant", "1", "--video", out} << out;
    }
    QTest::newRow("export-samples into a folder")
        << QStringList{"export-samples", "@DB", "--plant", "1", "--type", "csv", "-o", "@DIR/folder.mp4"}
        << "@DIR/folder.mp4";
    QTest::newRow("render into a FIFO") << QStringList{"render", "@DB", "--plant", "1", "-o", fifo} << fifo;
    QTest::newRow("an SVG series onto a FIFO")
        << QStringList{"dump", "@DB", "--plant", "1", "--svg-dir", "@DIR/series"} << "@DIR/series/00001.svg";
}

void TestCliSafety::specialOutputsAreLeftAlone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    output = expand({output}).first();
    const mode_t type = typeOf(output);
    QVERIFY(type == S_IFIFO || type == S_IFCHR || type == S_IFDIR);
    const QStringList before = entries(m_dir.path());
    verifyOneLine(runCli(expand(args)), "not a regular file");
    QCOMPARE(typeOf(output), type);
    QCOMPARE(entries(m_dir.path()), before);
}

void TestCliSafety::specialInputsAreRefusedAtOnce_data()
{
    QTest::addColumn<QStringList>("args");
    const QString fifoVideo = QStringLiteral("@DIR/pipe.mp4");
    const QString fifoProject = QStringLiteral("@DIR/pipe.db");
    QTest::newRow("frame of a FIFO") << QStringList{"frame", fifoVideo, "0", "@DIR/never.png"};
    QTest::newRow("info of a FIFO") << QStringList{"info", fifoVideo};
    QTest::newRow("check of a FIFO") << QStringList{"check", fifoVideo};
    QTest::newRow("info of a device") << QStringList{"info", "/dev/zero"};
    // A folder is an input of its own kind now: a folder of photos.
    QTest::newRow("plants of a FIFO") << QStringList{"plants", fifoProject};
    QTest::newRow("plants of a device") << QStringList{"plants", "/dev/zero"};
    QTest::newRow("export-samples of a FIFO")
        << QStringList{"export-samples", fifoProject, "--plant", "1", "-o", "@DIR/never.csv"};
    QTest::newRow("periods of a FIFO") << QStringList{"periods", fifoProject, "-o", "@DIR/never.csv"};
    QTest::newRow("find-cycles of a FIFO") << QStringList{"find-cycles", fifoProject, "--plant", "1"};
    QTest::newRow("render of a FIFO")
        << QStringList{"render", fifoProject, "--plant", "1", "-o", "@DIR/never.png"};
    QTest::newRow("dump of a FIFO") << QStringList{"dump", fifoProject, "--plant",
                                                   "1",    "--video",   "@DIR/never.avi"};
    QTest::newRow("correct of a FIFO") << QStringList{"correct", fifoProject};
    QTest::newRow("clear-corrections of a FIFO") << QStringList{"clear-corrections", fifoProject};
}

void TestCliSafety::specialInputsAreRefusedAtOnce()
{
    QFETCH(QStringList, args);
    const QStringList before = entries(m_dir.path());
    verifyOneLine(runCli(expand(args)), "not a regular file");
    QCOMPARE(entries(m_dir.path()), before);
}

void TestCliSafety::fullDiskKeepsTheOldFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("targets"); // files in @OUT holding an older version
    QTest::newRow("a text export") << QStringList{"export-samples",  "@DB", "--plant", "1", "-o",
                                                  "@OUT/samples.csv"}
                                   << QStringList{"samples.csv"};
    QTest::newRow("a frame as PNG") << QStringList{"frame", "@VIDEO", "0", "@OUT/frame.png"}
                                    << QStringList{"frame.png"};
    QTest::newRow("a trajectory picture")
        << QStringList{"render", "@DB", "--plant", "1", "-o", "@OUT/plot.png"} << QStringList{"plot.png"};
    QTest::newRow("periods with their spectrum")
        << QStringList{"periods", "@DB", "-o", "@OUT/periods.csv", "--spectrum", "@OUT/spectrum.csv"}
        << QStringList{"periods.csv", "spectrum.csv"};
    QTest::newRow("a frame dump video")
        << QStringList{"dump", "@DB", "--plant", "1", "--video", "@OUT/dump.avi"} << QStringList{"dump.avi"};
    QTest::newRow("the demo") << QStringList{"demo", "@OUT"} << QStringList{"demo.db", "demo.avi"};
}

void TestCliSafety::fullDiskKeepsTheOldFile()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, targets);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QByteArray old("an older version\n");
    for (const QString &name : targets) {
        QFile f(out.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(old), old.size());
    }
    const CliRun r = runCli(expand(args, out.path()), CliOptions::onAFullDisk(1024));
    QVERIFY2(r.finished, "the command blocked");
    QVERIFY(r.exitCode > 0);
    // Only the frame dump reports progress on standard error before it fails.
    QList<QByteArray> lines = r.err.trimmed().split('\n');
    if (args.first() == QLatin1String("dump"))
        lines.removeIf([](const QByteArray &line) { return line.startsWith("Saving frames"); });
    QVERIFY2(lines.size() == 1 && lines.first().startsWith("helvora-cli: ") &&
                 lines.first().contains("File too large"),
             r.err.constData());
    const QByteArray oldHash = QCryptographicHash::hash(old, QCryptographicHash::Sha256).toHex();
    for (const QString &name : targets)
        QCOMPARE(hashOf(out.filePath(name)), oldHash);
    // Nothing else is left: no temporary, no half-written file.
    QStringList expected = targets;
    expected.sort();
    QCOMPARE(entries(out.path()), expected);
}

QTEST_GUILESS_MAIN(TestCliSafety)
#include "tst_clisafety.moc"
