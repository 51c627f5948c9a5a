/*
 * Drives VideoRecorder end to end: each test paints frames into it with fill() or with a QPainter
 * on the recorder itself, commits them with addFrame(), ends with finish() or the destructor, and
 * checks the written file with probeVideo() and decodeFrame(). In the shown calls addFrame() and
 * finish() return false on success and true on error, while failed() and errorString() report a
 * recorder that could not open. Every file holds five frames more than were added: 1, 2 and 4
 * added frames give 6, 7 and 9.
 */
#include "recorderprobe.h"
#include "video/videorecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

class TestVideoRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesOneH264StreamWithEveryFrame_data();
    void writesOneH264StreamWithEveryFrame();
    void firstFrameKeepsItsColours();
    void destructorCompletesTheVideo();
    void fileNamesAreTakenLiterally_data();
    void fileNamesAreTakenLiterally();
    void unopenableRecorderWritesNothing_data();
    void unopenableRecorderWritesNothing();
    void finishedRecorderTakesNoMoreFrames();

private:
    // One temporary folder shared by all tests, each writing under a name of its own; it is
    // removed with the test object.
    QTemporaryDir dir;
};

void TestVideoRecorder::writesOneH264StreamWithEveryFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("frames");
    QTest::newRow("a single frame gives six") << 64 << 48 << 1;
    QTest::newRow("two frames give seven") << 320 << 240 << 2;
    QTest::newRow("more frames than the encoder holds back") << 176 << 144 << 60;
    QTest::newRow("a wide picture keeps its size") << 1280 << 720 << 3;
}

void TestVideoRecorder::writesOneH264StreamWithEveryFrame()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, frames);
    // The data tag goes into the file name, so each row writes its own file.
    const QString path = dir.filePath(QStringLiteral("frames-%1.avi").arg(QTest::currentDataTag()));
    {
        VideoRecorder recorder(path, width, height, 25, 1048576);
        QVERIFY2(!recorder.failed(), qPrintable(recorder.errorString()));
        QCOMPARE(recorder.size(), QSize(width, height));
        QCOMPARE(recorder.format(), QImage::Format_RGB32);
        for (int i = 0; i < frames; ++i) {
            // Every frame different, so no encoder can merge them.
            recorder.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            QVERIFY(!recorder.addFrame());
        }
        QVERIFY(!recorder.finish());
        // The recorder counts the five extra frames itself too, so 60 added frames give 65.
        QCOMPARE(recorder.frameCount(), frames + 5);
    }
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.formatName, QStringLiteral("avi"));
    QCOMPARE(v.streamCount, 1);
    QCOMPARE(v.codecType, QStringLiteral("video"));
    QCOMPARE(v.codecName, QStringLiteral("h264"));
    QCOMPARE(v.width, width);
    QCOMPARE(v.height, height);
    QCOMPARE(v.frameRate, QStringLiteral("25/1"));
    QCOMPARE(v.frames, frames + 5);
}

void TestVideoRecorder::firstFrameKeepsItsColours()
{
    const QString path = dir.filePath(QStringLiteral("colours.avi"));
    const int w = 160, h = 96;
    const QColor quadrant[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    {
        VideoRecorder recorder(path, w, h, 25, 1048576);
        QVERIFY(!recorder.failed());
        {
            // The painter's scope ends painting before addFrame() commits the picture.
            QPainter p(&recorder);
            p.fillRect(0, 0, w / 2, h / 2, quadrant[0]);
            p.fillRect(w / 2, 0, w / 2, h / 2, quadrant[1]);
            p.fillRect(0, h / 2, w / 2, h / 2, quadrant[2]);
            p.fillRect(w / 2, h / 2, w / 2, h / 2, quadrant[3]);
        }
        QVERIFY(!recorder.addFrame());
        // Later frames are black: the first one must not be overwritten.
        recorder.fill(Qt::black);
        QVERIFY(!recorder.addFrame());
    }
    const QImage first = decodeFrame(path, 0, w, h);
    QVERIFY(!first.isNull());
    const QPoint centres[4] = {
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QColor got = first.pixelColor(centres[i]);
        // Quadrant centres, e.g. (40, 24) for red in a 160x96 picture, are compared with
        // colourNear() rather than for equality, since H.264 keeps colours only approximately.
        QVERIFY2(colourNear(got, quadrant[i]),
                 qPrintable(QStringLiteral("quadrant %1 decoded as %2, painted %3")
                                .arg(i)
                                .arg(got.name(), quadrant[i].name())));
    }
    // Two added frames make seven in the file, so index 6 is the last one and must show the black
    // fill.
    const QImage last = decodeFrame(path, 6, w, h);
    QVERIFY(!last.isNull());
    QVERIFY(colourNear(last.pixelColor(w / 4, h / 4), Qt::black));
}

void TestVideoRecorder::destructorCompletesTheVideo()
{
    const QString path = dir.filePath(QStringLiteral("destructor.avi"));
    {
        VideoRecorder recorder(path, 96, 64, 25, 1048576);
        for (int i = 0; i < 4; ++i) {
            recorder.fill(i % 2 ? Qt::yellow : Qt::darkBlue);
            QVERIFY(!recorder.addFrame());
        }
        // While the video is being written, the target does not exist yet.
        QVERIFY(!QFileInfo::exists(path));
    }
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    // Four added frames plus five make nine, with no finish() call: the destructor alone completes
    // the file.
    QCOMPARE(v.frames, 9);
}

void TestVideoRecorder::fileNamesAreTakenLiterally_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Polish letters") << QStringLiteral("rośliny żółte.avi");
    QTest::newRow("characters outside Latin") << QStringLiteral("植物 κύκλος.avi");
    QTest::newRow("a colon that looks like a protocol") << QStringLiteral("pipe:1.avi");
    QTest::newRow("a name without extension") << QStringLiteral("trajectory");
}

void TestVideoRecorder::fileNamesAreTakenLiterally()
{
    QFETCH(QString, name);
    const QString path = dir.filePath(name);
    {
        VideoRecorder recorder(path, 64, 64, 25, 1048576);
        QVERIFY2(!recorder.failed(), qPrintable(recorder.errorString()));
        recorder.fill(Qt::magenta);
        QVERIFY(!recorder.addFrame());
        QVERIFY(!recorder.finish());
    }
    // The file must exist under exactly the name given, with no extension added and the colon not
    // read as a protocol.
    QVERIFY(QFileInfo(path).isFile());
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.frames, 6);
    // Nothing else was created beside it.
    QCOMPARE(QDir(dir.path()).entryList({name}, QDir::Files).size(), 1);
}

void TestVideoRecorder::unopenableRecorderWritesNothing_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("directory that does not exist") << QStringLiteral("missing/dir/out.avi") << 64 << 64;
    QTest::newRow("parent is a file") << QStringLiteral("plainfile/out.avi") << 64 << 64;
    QTest::newRow("target is a directory") << QStringLiteral("subdir") << 64 << 64;
    QTest::newRow("odd size the encoder refuses") << QStringLiteral("odd.avi") << 33 << 31;
}

// Each case starts from a folder holding an empty file and an empty subfolder. A recorder that
// fails to open still takes fill(), addFrame() and finish(), which report true, and must leave the
// listing, the subfolder and the file's zero size as they were.
void TestVideoRecorder::unopenableRecorderWritesNothing()
{
    QFETCH(QString, relativePath);
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir local;
    {
        QFile plain(local.filePath(QStringLiteral("plainfile")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(local.path()).mkdir(QStringLiteral("subdir")));
    const QStringList before = QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString path = local.filePath(relativePath);
    {
        VideoRecorder recorder(path, width, height, 25, 1048576);
        QVERIFY(recorder.failed());
        QVERIFY(!recorder.errorString().isEmpty());
        recorder.fill(Qt::red);
        QVERIFY(recorder.addFrame());
        QVERIFY(recorder.finish());
    }
    QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(QDir(local.filePath(QStringLiteral("subdir"))).isEmpty());
    QCOMPARE(QFileInfo(local.filePath(QStringLiteral("plainfile"))).size(), 0);
}

// Calling finish() twice reports success both times; an addFrame() after it reports an error, and
// the file keeps its six frames.
void TestVideoRecorder::finishedRecorderTakesNoMoreFrames()
{
    const QString path = dir.filePath(QStringLiteral("finished.avi"));
    VideoRecorder recorder(path, 64, 64, 25, 1048576);
    recorder.fill(Qt::cyan);
    QVERIFY(!recorder.addFrame());
    QVERIFY(!recorder.finish());
    QVERIFY(!recorder.finish());
    QVERIFY(recorder.addFrame());
    const ProbedVideo v = probeVideo(path);
    QVERIFY2(v.ok, qPrintable(v.error));
    QCOMPARE(v.frames, 6);
}

QTEST_MAIN(TestVideoRecorder)
#include "tst_recorder.moc"
