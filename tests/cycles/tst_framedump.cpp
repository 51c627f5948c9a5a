/*
 * Checks the frame-dump loop, which steps through rows and calls back to show each row. It has
 * each row painted onto a device and writes it either as one numbered SVG file per row or as a
 * frame of a video. A Recorder takes over every callback of a FrameDump, so a test can see which
 * rows were shown, which progress texts were sent and what size each paint device had. It also
 * paints one solid colour per row, so the written files can be told apart. The end-to-end tests
 * construct a dump, attach a Recorder, call open and then run, and then inspect what was recorded
 * and written. The pure helpers for progress text, frame size, file names and proposed paths are
 * checked through data tables.
 */
#include "plot/framedump.h"
#include "recorderprobe.h"

#include <QDir>
#include <QFile>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Maps a row to one of six fixed colours through row % 6, so rows 0 and 6 are both red.
// Neighbouring rows always differ, which lets a test check that a file holds its own row's colour
// and not the next row's.
QColor rowColour(int row)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta, Qt::cyan};
    return colours[row % 6];
}

// Records what the loop asks for; draws a picture that tells the rows apart.
struct Recorder
{
    // Rows in the order showCycle was called with them.
    QList<int> shown;
    QStringList messages;
    // Width and height of each device handed to render, one entry per picture painted.
    QList<QSize> deviceSizes;
    // Row last passed to showCycle. render paints with its colour, so each picture shows the row
    // that was shown just before it was painted.
    int current = -1;
    int cancelAfter = -1; // pictures after which the stop button is pressed
    // Counted up by afterPicture. cancelRequested compares it with cancelAfter, so with
    // cancelAfter = 1 the stop is only seen once the first picture is finished.
    int pictures = 0;

    // Replaces all five callbacks of the dump with lambdas that capture this, so the Recorder has
    // to outlive every run of the dump it is attached to.
    void attach(FrameDump &dump)
    {
        dump.showCycle = [this](int row) {
            shown.append(row);
            current = row;
        };
        dump.render = [this](QPaintDevice *device) {
            deviceSizes.append(QSize(device->width(), device->height()));
            QPainter p(device);
            p.fillRect(QRect(0, 0, device->width(), device->height()), rowColour(current));
        };
        dump.progress = [this](const QString &m) { messages.append(m); };
        dump.afterPicture = [this] { ++pictures; };
        // Never asks to stop while cancelAfter is negative. Otherwise it asks once pictures
        // reaches cancelAfter; for example, cancelAfter 3 lets three pictures finish first.
        dump.cancelRequested = [this] { return cancelAfter >= 0 && pictures >= cancelAfter; };
    }
};

// Plain files ending in .svg, sorted by name, so the zero-padded series names come back in row
// order.
QStringList svgFiles(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
}

} // namespace

class TestFrameDump : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progressCountsFromRowZero_data();
    void progressCountsFromRowZero();
    void videoFramesAreMultiplesOf8_data();
    void videoFramesAreMultiplesOf8();
    void seriesNamesNumberRowsFromOne_data();
    void seriesNamesNumberRowsFromOne();
    void proposedPaths_data();
    void proposedPaths();
    void theWrittenExtensionIsAdded_data();
    void theWrittenExtensionIsAdded();

    void svgSeriesWritesOnePicturePerRow();
    void svgSeriesInADirectoryWithUnicodeName();
    void chosenRowsAreNumberedByTheirRow();
    void stopDuringTheFirstPictureKeepsIt_data();
    void stopDuringTheFirstPictureKeepsIt();
    void stopOnTheLastPictureIsNotAnAbort();
    void videoHoldsEveryPicturePlusFive();
    void stoppedVideoIsCompletedWithClosingFrames();
    void unwritableTargetsFailBeforeAnyPicture_data();
    void unwritableTargetsFailBeforeAnyPicture();
    void pictureThatCannotBeWrittenStopsTheSeries();
};

void TestFrameDump::progressCountsFromRowZero_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("text");
    QTest::newRow("images halfway") << false << 1 << 2 << "Saving images... 50.0%";
    QTest::newRow("frames halfway") << true << 5 << 10 << "Saving frames... 50.0%";
    // The fraction is row / last, counted from row zero and not from the first row dumped, so row
    // 5 of a dump that ends at 10 already reads 50%.
    QTest::newRow("first of rows 5 to 10 starts at half") << false << 5 << 10 << "Saving images... 50.0%";
    // Rounded to one decimal place: 2 / 3 gives 66.67, shown as 66.7%.
    QTest::newRow("one decimal, rounded") << false << 2 << 3 << "Saving images... 66.7%";
    QTest::newRow("row zero") << true << 0 << 7 << "Saving frames... 0.0%";
    QTest::newRow("the last row") << false << 7 << 7 << "Saving images... 100.0%";
    // With last = 0 the expected text is 100%, not a 0 / 0 fraction.
    QTest::newRow("a dump of row zero alone") << false << 0 << 0 << "Saving images... 100.0%";
}

void TestFrameDump::progressCountsFromRowZero()
{
    QFETCH(bool, video);
    QFETCH(int, row);
    QFETCH(int, last);
    QFETCH(QString, text);
    QCOMPARE(
        FrameDump::progressText(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, row, last),
        text);
}

void TestFrameDump::videoFramesAreMultiplesOf8_data()
{
    QTest::addColumn<QSize>("plot");
    QTest::addColumn<QSize>("frame");
    QTest::newRow("already multiples") << QSize(800, 600) << QSize(800, 600);
    // Each side is rounded up to the next multiple of 8: 803 becomes 808 and 601 becomes 608,
    // while a side that is already a multiple stays as it is.
    QTest::newRow("both raised") << QSize(803, 601) << QSize(808, 608);
    QTest::newRow("one below a multiple") << QSize(799, 599) << QSize(800, 600);
    // Even a side of 1 is raised to a full 8.
    QTest::newRow("tiny") << QSize(1, 7) << QSize(8, 8);
    QTest::newRow("the default picture") << FrameDump::defaultPictureSize << QSize(960, 720);
}

void TestFrameDump::videoFramesAreMultiplesOf8()
{
    QFETCH(QSize, plot);
    QFETCH(QSize, frame);
    QCOMPARE(FrameDump::videoFrameSize(plot), frame);
}

void TestFrameDump::seriesNamesNumberRowsFromOne_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    // The file name is row + 1, padded to five digits, so row 1233 becomes 01234.svg.
    QTest::newRow("row 0") << 0 << "00001.svg";
    QTest::newRow("the third row") << 2 << "00003.svg";
    QTest::newRow("row 1233") << 1233 << "01234.svg";
}

void TestFrameDump::seriesNamesNumberRowsFromOne()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QCOMPARE(FrameDump::seriesFileName(row), name);
}

void TestFrameDump::proposedPaths_data()
{
    QTest::addColumn<QString>("lastPath");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("single");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("video");
    // The video proposal keeps the remembered path only when it already names an .avi file. After
    // any other file, such as a CSV, the default video name is put in that file's directory.
    QTest::newRow("beside the video used last") << "/data/run/cycles.avi" << 2 << "/data/run/00003.svg"
                                                << "/data/run"
                                                << "/data/run/cycles.avi";
    QTest::newRow("after an export") << "/data/run/cycles.csv" << 0 << "/data/run/00001.svg"
                                     << "/data/run"
                                     << "/data/run/trajectories.avi";
    // A remembered path ending in a separator is itself the folder, and its trailing slash is kept
    // in the folder proposal.
    QTest::newRow("inside a directory used last") << "/data/run/" << 0 << "/data/run/00001.svg"
                                                  << "/data/run/"
                                                  << "/data/run/trajectories.avi";
    QTest::newRow("a file at the root") << "/p.db" << 0 << "/00001.svg"
                                        << "/"
                                        << "/trajectories.avi";
    // With nothing remembered, every proposal is a bare relative name.
    QTest::newRow("nothing remembered") << "" << 4 << "00005.svg"
                                        << ""
                                        << "trajectories.avi";
    // A bare name with no separator is used as the folder for the folder and video proposals,
    // while the single picture is proposed without it.
    QTest::newRow("a bare folder name") << "pictures" << 1 << "00002.svg"
                                        << "pictures"
                                        << "pictures/trajectories.avi";
}

void TestFrameDump::proposedPaths()
{
    QFETCH(QString, lastPath);
    QFETCH(int, row);
    QFETCH(QString, single);
    QFETCH(QString, folder);
    QFETCH(QString, video);
    // The expected paths are written with forward slashes and converted to the platform's
    // separators, so the same table holds on every platform.
    QCOMPARE(FrameDumpPaths::singlePicture(lastPath, row), QDir::toNativeSeparators(single));
    QCOMPARE(FrameDumpPaths::pictureFolder(lastPath), QDir::toNativeSeparators(folder));
    QCOMPARE(FrameDumpPaths::video(lastPath), QDir::toNativeSeparators(video));
}

void TestFrameDump::theWrittenExtensionIsAdded_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("written");
    QTest::newRow("video without extension") << "/d/run"
                                             << ".avi"
                                             << "/d/run.avi";
    // An extension already present is recognised without regard to case, so run.AVI is left as it
    // is.
    QTest::newRow("video with it") << "/d/run.AVI"
                                   << ".avi"
                                   << "/d/run.AVI";
    // Only the requested extension counts: a picture chosen as run.avi still gets .svg appended.
    QTest::newRow("picture named like a video") << "/d/run.avi"
                                                << ".svg"
                                                << "/d/run.avi.svg";
}

void TestFrameDump::theWrittenExtensionIsAdded()
{
    QFETCH(QString, chosen);
    QFETCH(QString, extension);
    QFETCH(QString, written);
    QCOMPARE(FrameDumpPaths::withExtension(chosen, extension), written);
}

void TestFrameDump::svgSeriesWritesOnePicturePerRow()
{
    QTemporaryDir dir;
    FrameDump dump(FrameDump::Output::SvgSeries, dir.path(), QSize(240, 120));
    Recorder rec;
    rec.attach(dump);
    // open reports success by returning false. A true result means failure with errorString set,
    // as the unwritable-target test shows, and run must come after open.
    QVERIFY(!dump.open());
    // Both ends of run(2, 4) are included, so three pictures are made, and their files are
    // numbered row + 1: 00003 to 00005.
    QCOMPARE(dump.run(2, 4), FrameDump::Result::Completed);
    QCOMPARE(dump.picturesWritten(), 3);
    QCOMPARE(rec.shown, QList<int>({2, 3, 4}));
    QCOMPARE(rec.messages,
             QStringList({"Saving images... 50.0%", "Saving images... 75.0%", "Saving images... 100.0%"}));
    // For an SVG series the device is exactly the size passed to the constructor, with no rounding
    // to multiples of 8.
    QCOMPARE(rec.deviceSizes, QList<QSize>(3, QSize(240, 120)));
    QCOMPARE(svgFiles(dir.path()), QStringList({"00003.svg", "00004.svg", "00005.svg"}));
    for (int row = 2; row <= 4; ++row) {
        QFile f(dir.filePath(FrameDump::seriesFileName(row)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(f.readAll());
        // The viewBox carries the picture size, and the closing tag shows that the file was
        // finished.
        QVERIFY(svg.contains(QLatin1String("viewBox=\"0 0 240 120\"")));
        QVERIFY(svg.trimmed().endsWith(QLatin1String("</svg>")));
        // Each file holds its own row's picture.
        QVERIFY2(svg.contains(rowColour(row).name()), qPrintable(svg.left(600)));
        // Checking that the next row's colour is absent catches a file written with a later row's
        // picture.
        QVERIFY(!svg.contains(rowColour(row + 1).name()));
    }
    // Nothing but the pictures was left in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
}

void TestFrameDump::svgSeriesInADirectoryWithUnicodeName()
{
    QTemporaryDir base;
    // The directory name is not plain ASCII, so the test only passes if file names built under it
    // are created and found again.
    const QString dir = base.filePath(QStringLiteral("pędy słonecznika 向日葵"));
    QVERIFY(QDir().mkpath(dir));
    FrameDump dump(FrameDump::Output::SvgSeries, dir, QSize(50, 40));
    Recorder rec;
    rec.attach(dump);
    QVERIFY(!dump.open());
    QCOMPARE(dump.run(0, 1), FrameDump::Result::Completed);
    QCOMPARE(svgFiles(dir), QStringList({"00001.svg", "00002.svg"}));
}

void TestFrameDump::chosenRowsAreNumberedByTheirRow()
{
    QTemporaryDir dir;
    FrameDump dump(FrameDump::Output::SvgSeries, dir.path(), QSize(50, 40));
    Recorder rec;
    rec.attach(dump);
    QVERIFY(!dump.open());
    // Progress divides by the last row in the list, 4, so row 1 reads 25%. The files are named by
    // row (00002 and 00005), not by their position in the list.
    QCOMPARE(dump.run(QList<int>({1, 4})), FrameDump::Result::Completed);
    QCOMPARE(rec.shown, QList<int>({1, 4}));
    QCOMPARE(rec.messages, QStringList({"Saving images... 25.0%", "Saving images... 100.0%"}));
    QCOMPARE(svgFiles(dir.path()), QStringList({"00002.svg", "00005.svg"}));
}

void TestFrameDump::stopDuringTheFirstPictureKeepsIt_data()
{
    QTest::addColumn<bool>("video");
    QTest::newRow("SVG series") << false;
    QTest::newRow("video") << true;
}

void TestFrameDump::stopDuringTheFirstPictureKeepsIt()
{
    QFETCH(bool, video);
    QTemporaryDir dir;
    // A video target is a file path, while a series target is the directory that receives the
    // pictures.
    const QString target = video ? dir.filePath(QStringLiteral("stopped.avi")) : dir.path();
    FrameDump dump(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, target, QSize(64, 48));
    Recorder rec;
    rec.attach(dump);
    // The stop is first seen once one picture is counted, so row 1 is never shown and run reports
    // Aborted.
    rec.cancelAfter = 1;
    QVERIFY(!dump.open());
    QCOMPARE(dump.run(0, 5), FrameDump::Result::Aborted);
    QCOMPARE(dump.picturesWritten(), 1);
    QCOMPARE(rec.shown, QList<int>({0}));
    // One progress text for row 0, then "Aborted".
    QCOMPARE(rec.messages.size(), 2);
    QCOMPARE(rec.messages.last(), QStringLiteral("Aborted"));
    if (video) {
        const ProbedVideo v = probeVideo(target);
        QVERIFY2(v.ok, qPrintable(v.error));
        // The one written frame plus the five closing frames gives six frames, and the file still
        // probes as a valid video.
        QCOMPARE(v.frames, 1 + 5);
    } else {
        QCOMPARE(svgFiles(dir.path()), QStringList({"00001.svg"}));
    }
}

void TestFrameDump::stopOnTheLastPictureIsNotAnAbort()
{
    QTemporaryDir dir;
    FrameDump dump(FrameDump::Output::SvgSeries, dir.path(), QSize(64, 48));
    Recorder rec;
    rec.attach(dump);
    // The stop becomes visible only after the second and last picture of run(3, 4), so the dump
    // counts as completed and both files remain.
    rec.cancelAfter = 2;
    QVERIFY(!dump.open());
    QCOMPARE(dump.run(3, 4), FrameDump::Result::Completed);
    QVERIFY(!rec.messages.contains(QStringLiteral("Aborted")));
    QCOMPARE(svgFiles(dir.path()).size(), 2);
}

void TestFrameDump::videoHoldsEveryPicturePlusFive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cycles.avi"));
    // 101 × 77 is raised to 104 × 80, the size the paint device and the encoded stream are both
    // checked against below.
    const QSize size = FrameDump::videoFrameSize(QSize(101, 77));
    FrameDump dump(FrameDump::Output::Video, path, size);
    Recorder rec;
    rec.attach(dump);
    QVERIFY(!dump.open());
    QCOMPARE(dump.run(1, 3), FrameDump::Result::Completed);
    QCOMPARE(rec.messages,
             QStringList({"Saving frames... 33.3%", "Saving frames... 66.7%", "Saving frames... 100.0%"}));
    QCOMPARE(rec.deviceSizes, QList<QSize>(3, QSize(104, 80)));
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.codecName, QStringLiteral("h264"));
    QCOMPARE(QSize(v.width, v.height), QSize(104, 80));
    QCOMPARE(v.frameRate, QStringLiteral("25/1"));
    // Three rows plus five closing frames that repeat the last picture.
    QCOMPARE(v.frames, 3 + 5);
    // Frame 0 is row 1's picture, the closing copies repeat row 3's.
    QVERIFY(colourNear(decodeFrame(path, 0, 104, 80).pixelColor(50, 40), rowColour(1)));
    QVERIFY(colourNear(decodeFrame(path, 7, 104, 80).pixelColor(50, 40), rowColour(3)));
}

void TestFrameDump::stoppedVideoIsCompletedWithClosingFrames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stopped.avi"));
    FrameDump dump(FrameDump::Output::Video, path, QSize(64, 64));
    Recorder rec;
    rec.attach(dump);
    // Stops after three of the ten rows of run(0, 9). The video is still closed properly with its
    // five extra frames, giving 3 + 5.
    rec.cancelAfter = 3;
    QVERIFY(!dump.open());
    QCOMPARE(dump.run(0, 9), FrameDump::Result::Aborted);
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.frames, 3 + 5);
}

void TestFrameDump::unwritableTargetsFailBeforeAnyPicture_data()
{
    QTest::addColumn<bool>("video");
    QTest::addColumn<QString>("relative");
    // Four targets that cannot be written: a missing directory or a plain file standing in the
    // way, for video and for series.
    QTest::newRow("video in a missing directory") << true << "missing/out.avi";
    QTest::newRow("video below a plain file") << true << "plain/out.avi";
    QTest::newRow("series in a missing directory") << false << "missing";
    QTest::newRow("series into a plain file") << false << "plain";
}

void TestFrameDump::unwritableTargetsFailBeforeAnyPicture()
{
    QFETCH(bool, video);
    QFETCH(QString, relative);
    QTemporaryDir dir;
    {
        // The inner scope closes the file, so an empty file named plain exists before the dump is
        // made.
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    FrameDump dump(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, dir.filePath(relative),
                   QSize(64, 64));
    Recorder rec;
    rec.attach(dump);
    // open fails here, before any callback runs, and run afterwards reports Failed without writing
    // anything.
    QVERIFY(dump.open());
    QVERIFY(!dump.errorString().isEmpty());
    QCOMPARE(dump.run(0, 2), FrameDump::Result::Failed);
    QCOMPARE(dump.picturesWritten(), 0);
    // Only the file the test made is left, so a failed open creates no directory or partial
    // output.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"plain"}));
}

void TestFrameDump::pictureThatCannotBeWrittenStopsTheSeries()
{
    QTemporaryDir dir;
    // A directory in the way of the second picture's name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("00002.svg")));
    FrameDump dump(FrameDump::Output::SvgSeries, dir.path(), QSize(64, 64));
    Recorder rec;
    rec.attach(dump);
    QVERIFY(!dump.open());
    // Row 0 is written as 00001.svg, but row 1's name is taken by a directory, so run stops with
    // Failed after one picture.
    QCOMPARE(dump.run(0, 3), FrameDump::Result::Failed);
    QCOMPARE(dump.picturesWritten(), 1);
    // The error names the file that could not be written.
    QVERIFY(dump.errorString().contains(QLatin1String("00002.svg")));
    QCOMPARE(svgFiles(dir.path()), QStringList({"00001.svg"}));
}

QTEST_MAIN(TestFrameDump)
#include "tst_framedump.moc"
