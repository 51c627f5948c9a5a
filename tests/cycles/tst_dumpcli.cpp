/*
 * Runs the command-line program named by the HELVORA_CLI environment variable as a child process
 * and checks what its dump subcommand writes: numbered SVG series, an AVI video, progress lines on
 * stderr and one-line errors. initTestCase builds one project database in a temporary directory
 * that lasts for the whole run, and every test passes that path to the program. Each test writes
 * into its own QTemporaryDir, which is removed when the test returns, so tests share only the
 * project. The two helpers turn a directory into a name-sorted listing and stderr into non-empty
 * lines, so results can be compared as plain string lists.
 */
#include "clirun.h"
#include "dumpproject.h"
#include "recorderprobe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Excludes "." and ".." and sorts by name, so expected lists must be in ascending order, e.g.
// "00001.svg" before "00004.svg".
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// Empty pieces are dropped, so a trailing newline after the last line does not add an empty entry.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// QtTest runs these slots in declaration order, and each slot ending in _data feeds its rows to
// the slot of the same name without that suffix.
class TestDumpCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void svgSeries_data();
    void svgSeries();
    void videoHoldsOneFramePerCyclePlusFive();
    void dumpAndRenderShareTheSizeAndShowTheFit_data();
    void dumpAndRenderShareTheSizeAndShowTheFit();
    void picturesShowTheirOwnCycle();
    void unwritableTargetsAreRefused_data();
    void unwritableTargetsAreRefused();
    void badRequestsAreOneLine_data();
    void badRequestsAreOneLine();
    void helpNamesTheOptions();

private:
    // Lives as long as the test object, so the project file stays on disk across all test
    // functions.
    QTemporaryDir dir;
    // Set in initTestCase; every later slot passes it to the program and relies on initTestCase
    // having run first.
    QString project;
};

void TestDumpCli::initTestCase()
{
    // Fails once with a readable message instead of letting every later runCli call fail on its
    // own.
    QVERIFY2(!qEnvironmentVariable("HELVORA_CLI").isEmpty(), "HELVORA_CLI is not set");
    project = dir.filePath(QStringLiteral("dump.db"));
    // The check passes only when the result of write tests false.
    QVERIFY(!dumpproject::write(project));
}

void TestDumpCli::svgSeries_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QStringList>("cycles"); // extra arguments
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("progress");
    // Without --cycles every cycle is written; plant 1 has four, so the files run from 00001 to
    // 00004.
    QTest::newRow("every cycle of a plant given by id")
        << "1" << QStringList() << QStringList({"00001.svg", "00002.svg", "00003.svg", "00004.svg"})
        << QStringList({"Saving images... 0.0%", "Saving images... 33.3%", "Saving images... 66.7%",
                        "Saving images... 100.0%"});
    // File names keep the cycle number, so the range 2-3 gives 00002 and 00003 rather than
    // restarting at 1.
    QTest::newRow("a range of cycles of a plant given by name")
        << "Sunflower" << QStringList({"--cycles", "2-3"}) << QStringList({"00002.svg", "00003.svg"})
        << QStringList({"Saving images... 50.0%", "Saving images... 100.0%"});
    // "4,1,4" repeats cycle 4 and is out of order, yet each cycle must appear once, in ascending
    // file order.
    QTest::newRow("single cycles and repeats")
        << "1" << QStringList({"--cycles", "4,1,4"}) << QStringList({"00001.svg", "00004.svg"})
        << QStringList({"Saving images... 0.0%", "Saving images... 100.0%"});
}

void TestDumpCli::svgSeries()
{
    QFETCH(QString, plant);
    QFETCH(QStringList, cycles);
    QFETCH(QStringList, files);
    QFETCH(QStringList, progress);
    QTemporaryDir out;
    // The directory name holds a space and non-ASCII letters, so the path must reach the program
    // unsplit and unaltered.
    const QString target = out.filePath(QStringLiteral("obrazy ćwiczenie"));
    QVERIFY(QDir().mkpath(target));
    const CliRun r = runCli(
        QStringList({"dump", project, "--plant", plant, "--svg-dir", target, "--size", "400x300"}) + cycles);
    QVERIFY2(r.exitCode == 0, qPrintable(r.errText()));
    // Only the expected files may appear in the directory, with no extras.
    QCOMPARE(entries(target), files);
    // Not a terminal: one progress line per picture.
    QCOMPARE(lines(r.errText()), progress);
    for (const QString &name : files) {
        QFile f(QDir(target).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray svg = f.readAll();
        // The --size value 400x300 must come through as the SVG viewBox.
        QVERIFY(svg.contains("viewBox=\"0 0 400 300\""));
        // Trimming allows trailing whitespace; the closing tag shows each file was written to its
        // end.
        QVERIFY(svg.trimmed().endsWith("</svg>"));
    }
}

void TestDumpCli::dumpAndRenderShareTheSizeAndShowTheFit_data()
{
    QTest::addColumn<bool>("fit");
    QTest::newRow("with --fit: the ellipse and its semi-axes") << true;
    QTest::newRow("without: neither") << false;
}

// dump and render share one default size, 960x720, and --fit draws the
// ellipse as the window's plot does.
void TestDumpCli::dumpAndRenderShareTheSizeAndShowTheFit()
{
    QFETCH(bool, fit);
    QTemporaryDir out;
    // --cycles 2 writes only 00002.svg, the file opened below.
    QStringList args{"dump", project, "--plant", "1", "--cycles", "2", "--svg-dir", out.path()};
    if (fit)
        args << "--fit";
    const CliRun dump = runCli(args);
    QVERIFY2(dump.exitCode == 0, qPrintable(dump.err));
    // No --size is given, and dump must report the size it used on stdout.
    QVERIFY2(dump.out.contains(QStringLiteral("960 x 720")), qPrintable(dump.out));
    QFile picture(QDir(out.path()).filePath(QStringLiteral("00002.svg")));
    QVERIFY(picture.open(QIODevice::ReadOnly));
    const QByteArray svg = picture.readAll();
    QVERIFY(svg.contains("viewBox=\"0 0 960 720\""));
    // Dark on white: the ellipse; blue and green: its semi-axes.
    for (const char *colour : {"#141414", "#0000c8", "#008200"})
        QVERIFY2(svg.contains(colour) == fit, colour);

    const QString rendered = out.filePath(QStringLiteral("render.svg"));
    QStringList renderArgs{"render", project, "--plant", "1", "--cycle", "2", "-o", rendered};
    if (fit)
        renderArgs << "--fit";
    const CliRun render = runCli(renderArgs);
    QVERIFY2(render.exitCode == 0, qPrintable(render.err));
    QFile other(rendered);
    QVERIFY(other.open(QIODevice::ReadOnly));
    const QByteArray renderSvg = other.readAll();
    QVERIFY(renderSvg.contains("viewBox=\"0 0 960 720\""));
    // For render only the ellipse colour is checked against fit.
    QCOMPARE(renderSvg.contains("#141414"), fit);
}

void TestDumpCli::videoHoldsOneFramePerCyclePlusFive()
{
    QTemporaryDir out;
    // The file name holds non-ASCII letters, so the path must be passed through unaltered.
    const QString target = out.filePath(QStringLiteral("słonecznik.avi"));
    const CliRun r = runCli({"dump", project, "--plant", "1", "--video", target, "--size", "203x101"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.errText()));
    QCOMPARE(lines(r.errText()).last(), QStringLiteral("Saving frames... 100.0%"));
    const ProbedVideo v = probeVideo(target);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.formatName, QStringLiteral("avi"));
    QCOMPARE(v.streamCount, 1);
    QCOMPARE(v.codecName, QStringLiteral("h264"));
    // 203 and 101 come out as 208 and 104, each the next multiple of 8 at or above them.
    QCOMPARE(QSize(v.width, v.height), QSize(208, 104));
    QCOMPARE(v.frameRate, QStringLiteral("25/1"));
    QCOMPARE(v.frames, dumpproject::kCycles + 5);
    // The video must be the only entry left, so no side files remain next to it.
    QCOMPARE(entries(out.path()), QStringList({"słonecznik.avi"}));
}

void TestDumpCli::picturesShowTheirOwnCycle()
{
    // The path of a highlighted cycle is drawn black on white; each cycle
    // lies further right, so the pictures of two cycles differ where they
    // draw their path.
    QTemporaryDir out;
    const CliRun r = runCli({"dump", project, "--plant", "1", "--svg-dir", out.path()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.errText()));
    QFile first(out.filePath(QStringLiteral("00001.svg")));
    QFile second(out.filePath(QStringLiteral("00002.svg")));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QVERIFY(second.open(QIODevice::ReadOnly));
    // Only checks that the two pictures differ, not where they differ.
    QVERIFY(first.readAll() != second.readAll());
}

void TestDumpCli::unwritableTargetsAreRefused_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("relative");
    QTest::newRow("video in a missing directory") << "--video"
                                                  << "missing/out.avi";
    QTest::newRow("video below a plain file") << "--video"
                                              << "plain/out.avi";
    // "subdir" already exists as a directory, so the video path names a directory instead of a
    // file.
    QTest::newRow("video onto a directory") << "--video"
                                            << "subdir";
    QTest::newRow("series into a missing directory") << "--svg-dir"
                                                     << "missing";
    QTest::newRow("series into a plain file") << "--svg-dir"
                                              << "plain";
}

void TestDumpCli::unwritableTargetsAreRefused()
{
    QFETCH(QString, option);
    QFETCH(QString, relative);
    QTemporaryDir out;
    {
        // The braces close the file before the program runs, leaving an empty file at "plain" for
        // the rows that write through or onto it.
        QFile plain(out.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("subdir")));
    // Snapshot used to prove the refused run created nothing.
    const QStringList before = entries(out.path());
    const CliRun r = runCli({"dump", project, "--plant", "1", option, out.filePath(relative)});
    QVERIFY(r.exitCode != 0);
    QCOMPARE(lines(r.errText()).size(), 1);
    // The single error line must start with the program name prefix.
    QVERIFY(r.errText().startsWith(QLatin1String("helvora-cli: ")));
    QVERIFY(r.outText().isEmpty());
    QCOMPARE(entries(out.path()), before);
    // A refused video must not leave anything inside the existing directory either.
    QVERIFY(entries(out.filePath(QStringLiteral("subdir"))).isEmpty());
    // The plain file must still be zero bytes, so it was not overwritten.
    QCOMPARE(QFileInfo(out.filePath(QStringLiteral("plain"))).size(), 0);
}

void TestDumpCli::badRequestsAreOneLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    // Each row gives the arguments after "dump <project>", and "mentions" is text the single error
    // line must contain, e.g. the unknown name "Oak".
    QTest::newRow("unknown plant") << QStringList({"--plant", "Oak", "--svg-dir", "."}) << "Oak";
    QTest::newRow("a name two plants share")
        << QStringList({"--plant", "Bean", "--svg-dir", "."}) << "plant id";
    QTest::newRow("a plant without cycles") << QStringList({"--plant", "2", "--svg-dir", "."}) << "no cycles";
    // Plant 1 has four cycles, so the range 3-5 runs past the last and the message must name the
    // count.
    QTest::newRow("a cycle beyond the last")
        << QStringList({"--plant", "1", "--cycles", "3-5", "--svg-dir", "."}) << "4 cycles";
    QTest::newRow("cycle zero") << QStringList({"--plant", "1", "--cycles", "0", "--svg-dir", "."})
                                << "\"0\"";
    // Giving both --svg-dir and --video, or neither, is refused with the same wording.
    QTest::newRow("both outputs") << QStringList({"--plant", "1", "--svg-dir", ".", "--video", "x.avi"})
                                  << "exactly one";
    QTest::newRow("no output") << QStringList({"--plant", "1"}) << "exactly one";
    QTest::newRow("a size without x")
        << QStringList({"--plant", "1", "--svg-dir", ".", "--size", "640"}) << "--size";
}

void TestDumpCli::badRequestsAreOneLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    // The rows use the relative paths "." and "x.avi"; the last check looks for x.avi relative to
    // this process's working directory.
    const CliRun r = runCli(QStringList({"dump", project}) + args);
    QVERIFY(r.exitCode != 0);
    QCOMPARE(lines(r.errText()).size(), 1);
    QVERIFY2(r.errText().contains(mentions), qPrintable(r.errText()));
    // Nothing was written in the working directory either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("x.avi")));
}

void TestDumpCli::helpNamesTheOptions()
{
    // No project path is given; help alone must still exit with status 0.
    const CliRun r = runCli({"dump", "--help"});
    QCOMPARE(r.exitCode, 0);
    for (const char *option : {"--plant", "--cycles", "--video", "--svg-dir", "--size"})
        QVERIFY2(r.outText().contains(QLatin1String(option)), option);
}

// Builds main without a GUI application; the class is declared in this .cpp, so its moc output is
// included below.
QTEST_GUILESS_MAIN(TestDumpCli)
#include "tst_dumpcli.moc"
