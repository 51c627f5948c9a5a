/*
 * Checks that VideoSource, the display-free decoder, gives for every frame number the same picture
 * the ffmpeg command-line tool decodes for it. Pictures are compared as per-frame MD5 hashes taken
 * from clips::oracle or from framemd5 output. All clips are encoded into one temporary directory,
 * some once in initTestCase and some on demand by each test through clips::ffmpeg, so rows of a
 * data-driven test can share a file. Frames are reached by stepping, by shuffled and backward
 * seeks and by jumps that skip pictures, in truncated, damaged, rotation-tagged and multi-stream
 * files. The last two tests compare the RGB output of VideoSource::convert and RgbConverter with
 * the tool's conversion and with a single whole-picture swscale conversion.
 */
#include "video/videosource.h"
#include "videoclips.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Frame accuracy of the display-free decoder: whatever way frame n is
// reached, its picture is the one the ffmpeg tool decodes as the n-th.
class TestVideoSource : public QObject
{
    Q_OBJECT

private:
    // Holds every generated clip for the whole run; tests check QFile::exists before encoding, so
    // a file made for one data row is reused by the next.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Encodes every clip of clips::all() once, before any test runs; a failure names the clip
        // file and the error text.
        for (const clips::Clip &c : clips::all()) {
            QString error;
            // mjpeg.avi gets 60 and 322 where every other clip gets 160 and 320; the damage rows
            // naming frame 59 as the last of mjpeg.avi rely on that 60.
            QVERIFY2(clips::make(c, QDir(m_dir.path()), c.file == "mjpeg.avi" ? 60 : 160,
                                 c.file == "mjpeg.avi" ? 322 : 320, &error),
                     qPrintable(c.file + ": " + error));
        }
    }

    void everyWayToAFrameGivesTheSamePicture_data()
    {
        QTest::addColumn<QString>("file");
        // One row per clip, named after the clip and carrying its path in the temporary directory.
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << m_dir.filePath(c.file);
    }

    void everyWayToAFrameGivesTheSamePicture()
    {
        QFETCH(QString, file);
        // One hash per frame, where index n holds the picture the tool gives as frame n.
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 50);

        VideoSource source;
        // open must succeed and land on frame 0 holding frame 0's picture before any step.
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(source.frameCount(), expected.size());
        QCOMPARE(source.currentFrame(), 0);
        QCOMPARE(source.pictureMd5(), expected[0]);

        // Stepping through the whole clip, the last pictures included.
        for (int n = 1; n < expected.size(); ++n) {
            // step() returns false on success, hence the negation; a failure names the frame it
            // was heading for.
            QVERIFY2(!source.step(), qPrintable(QString("step to %1").arg(n)));
            QCOMPARE(source.currentFrame(), n);
            QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("stepped to %1").arg(n)));
        }
        QVERIFY(source.step()); // nothing after the last frame
        // A failed step past the end leaves the source on the last frame, expected.size() - 1.
        QCOMPARE(source.currentFrame(), expected.size() - 1);

        // Every frame, in a shuffled order and then backwards.
        QList<int> order;
        for (int n = 0; n < expected.size(); ++n)
            order.append(n);
        // A fixed seed makes the shuffled order the same on every run, so a failing seek can be
        // repeated.
        QRandomGenerator random(20240611);
        std::shuffle(order.begin(), order.end(), random);
        QList<int> backwards = order;
        // Sorting the shuffled copy in descending order gives every frame from the last down to 0,
        // so each seek goes one frame back.
        std::sort(backwards.begin(), backwards.end(), std::greater<int>());
        for (const QList<int> &visits : {order, backwards}) {
            for (int n : visits) {
                // seek() also returns false on success, and it must leave currentFrame on the
                // target.
                QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
                QCOMPARE(source.currentFrame(), n);
                QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("seek to %1").arg(n)));
            }
        }
    }

    // A jump that leaves out the pictures nothing refers to on its way: the
    // pictures it does hand out, the target's, the ones reached by stepping
    // on and by seeking back through the group and into the one before are
    // those of the plain decode.
    void jumpLeavingOutPicturesThenBackThroughTheGroup_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("encode"); // empty: a clip of clips::all()
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("keep");
        // The encoder settings fix three B-frames and a key interval of 50, and x264 also has
        // scene-cut keys turned off by -sc_threshold 0, so in its 160-frame clip key frames fall
        // at 0, 50, 100 and 150 and target 145 sits late in the group opened at 100.
        const QStringList x264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",      "yuv420p",
                                  "-bf",  "3",       "-g",      "50",       "-sc_threshold", "0"};
        const QStringList hevc = {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=none",
                                  "-bf",  "3",       "-g",      "50",       "-pix_fmt",     "yuv420p"};
        // Each file runs twice: with keep 0 only the target must be among the pictures handed out,
        // with keep 5 also the five frames before it.
        for (int keep : {0, 5}) {
            const QString k = QStringLiteral(", %1 kept before").arg(keep);
            QTest::newRow(qPrintable("H.264 in MP4" + k)) << "h264.mp4" << QStringList() << 145 << keep;
            QTest::newRow(qPrintable("H.264 in MKV" + k)) << "h264.mkv" << QStringList() << 117 << keep;
            QTest::newRow(qPrintable("H.264 in MPEG-TS" + k)) << "jump-h264.ts" << x264 << 145 << keep;
            QTest::newRow(qPrintable("HEVC in MP4" + k)) << "jump-hevc.mp4" << hevc << 145 << keep;
        }
    }

    void jumpLeavingOutPicturesThenBackThroughTheGroup()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, encode);
        QFETCH(int, target);
        QFETCH(int, keep);
        const QString path = m_dir.filePath(file);
        // Only rows with encoder arguments build their file, and only once, so the keep 0 and keep
        // 5 rows share it; the other two files come from initTestCase.
        if (!encode.isEmpty() && !QFile::exists(path)) {
            QString error;
            // Generated from testsrc2 at 320x240 and 25 frames per second, cut to 160 frames to
            // match the size checked below.
            QVERIFY2(!clips::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                                                "-frames:v", "160"} +
                                        encode + QStringList{path},
                                    &error)
                          .isNull(),
                     qPrintable(error));
        }
        const QList<QByteArray> expected = clips::oracle(path);
        QCOMPARE(expected.size(), 160);

        // The pictures handed out on the way to the target, without and
        // with leaving out.
        QList<int> all;
        // all collects the frame numbers handed to the sink in the plain pass and handed those of
        // the leaving-out pass; wrong collects every frame number whose handed picture differs
        // from the tool's, in either pass.
        QList<int> handed;
        QStringList wrong;
        // The first pass decodes plainly and fills all, and the second is compared against it, so
        // the two passes must run in this order.
        for (bool leaveOut : {false, true}) {
            VideoSource source;
            QCOMPARE(source.open(path), VideoSource::OpenResult::Ok);
            // got refers to the list of the current pass, and the sink appends to it for every
            // picture the source hands out while seeking.
            QList<int> &got = leaveOut ? handed : all;
            source.setPictureSink([&](int n, const AVFrame *picture) {
                got.append(n);
                // expected.value(n) yields an empty array for an out-of-range n, so such a number
                // is listed as wrong as well.
                if (VideoSource::pictureMd5(picture) != expected.value(n))
                    wrong << QString::number(n);
            });
            // The plain pass passes -1; otherwise keep is the number of frames before the target
            // that must still be handed out, as checked below. The value goes back to -1 right
            // after the seek, so the later steps and seeks run like the plain pass.
            source.setSkipPassed(leaveOut ? keep : -1);
            QVERIFY(!source.seek(target));
            source.setSkipPassed(-1);
            QCOMPARE(source.pictureMd5(), expected[target]);
            // The plain pass only records; all checks run in the second pass, once all is
            // complete.
            if (!leaveOut)
                continue;
            QVERIFY2(wrong.isEmpty(), qPrintable("wrong pictures handed out: " + wrong.join(',')));
            // B-frames that nothing refers to were left out, none of the
            // frames kept before the target.
            QVERIFY2(handed.size() < all.size(),
                     qPrintable(QString("%1 of %2").arg(handed.size()).arg(all.size())));
            // With keep 5 and target 145, frames 140 to 145 must all have been handed out; with
            // keep 0 only 145.
            for (int n = target - keep; n <= target; ++n)
                QVERIFY2(handed.contains(n), qPrintable(QString("frame %1 not handed out").arg(n)));
            // Steps on from the target to target + 7, which is 152 for target 145 and still inside
            // the 160 frames.
            for (int n = target + 1; n < target + 8; ++n) {
                QVERIFY(!source.step());
                QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("stepped to %1").arg(n)));
            }
            // Seeks back one frame at a time down to target - 80, from 144 to 65 for target 145.
            // The sink is still set, so every picture handed out on the way is checked too.
            for (int n = target - 1; n >= target - 80; --n) {
                QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
                QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("seek back to %1").arg(n)));
            }
            // Repeated because the steps and seeks above also feed the sink.
            QVERIFY2(wrong.isEmpty(), qPrintable("wrong pictures handed out: " + wrong.join(',')));
        }
    }

    // MPEG-4 in AVI with B-frames of several lengths and key intervals,
    // each with a key frame among the last frames: the B-frames after it
    // refer to the group before, and a seek from it must still name every
    // picture right.
    void everyFrameOfMpeg4WithBFramesBySeek_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("keyInterval");
        QTest::addColumn<int>("bFrames");
        QTest::newRow("29 frames, key every 10, 2 B-frames: key at the last") << 29 << 10 << 2;
        QTest::newRow("30 frames, key every 10, 2 B-frames: key 2 before the end") << 30 << 10 << 2;
        QTest::newRow("31 frames, key every 10, 1 B-frame: key 2 before the end") << 31 << 10 << 1;
        QTest::newRow("31 frames, key every 15, 2 B-frames: key 3 before the end") << 31 << 15 << 2;
        QTest::newRow("32 frames, key every 10, 1 B-frame: key 3 before the end") << 32 << 10 << 1;
    }

    void everyFrameOfMpeg4WithBFramesBySeek()
    {
        QFETCH(int, frames);
        QFETCH(int, keyInterval);
        QFETCH(int, bFrames);
        // The name carries all three parameters, so every row writes its own file.
        const QString file =
            m_dir.filePath(QStringLiteral("mpeg4-%1-%2-%3.avi").arg(frames).arg(keyInterval).arg(bFrames));
        QString error;
        // Encoded on every run of the row, with no exists check; a null result from clips::ffmpeg
        // counts as failure, and error then holds the reason.
        QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v",
                                 QString::number(frames), "-c:v", "mpeg4", "-bf", QString::number(bFrames),
                                 "-g", QString::number(keyInterval), "-q:v", "6", file},
                                &error)
                      .isNull(),
                 qPrintable(error));
        const QList<QByteArray> expected = clips::oracle(file);
        // The tool must decode exactly the requested number of frames, so expected lines up with
        // frame numbers.
        QCOMPARE(expected.size(), frames);

        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(source.frameCount(), frames);
        // No forward step is ever made here, so every picture is reached by a seek, first from the
        // last frame down to 0.
        QList<int> backwards;
        for (int n = frames - 1; n >= 0; --n)
            backwards.append(n);
        QList<int> shuffled = backwards;
        // Seeding with the frame count gives each row its own shuffle, which repeats from run to
        // run.
        QRandomGenerator random(frames);
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (const QList<int> &visits : {backwards, shuffled}) {
            for (int n : visits) {
                QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
                QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("seek to %1").arg(n)));
            }
        }
    }

    // A file cut short with its index at the front lists packets that are
    // not there: every picture a plain decode gives is reached by a seek, and
    // seeks to the frames after it fail.
    void truncatedMp4ReachesItsLastPicture_data()
    {
        QTest::addColumn<int>("keptPercent");
        QTest::newRow("three quarters kept") << 75;
        QTest::newRow("half kept") << 50;
    }

    void truncatedMp4ReachesItsLastPicture()
    {
        QFETCH(int, keptPercent);
        // faststart.mp4 is made once and cut by both rows; +faststart puts the index at the front,
        // so the index survives the cut and still lists packets past it.
        const QString whole = m_dir.filePath("faststart.mp4");
        if (!QFile::exists(whole)) {
            QString error;
            QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "40",
                                     "-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "12",
                                     "-movflags", "+faststart", whole},
                                    &error)
                          .isNull(),
                     qPrintable(error));
        }
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QString file = m_dir.filePath(QStringLiteral("cut%1.mp4").arg(keptPercent));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Copies the first keptPercent of the bytes, rounded down by integer division: 75 percent
        // of a 10001-byte file gives 7500 bytes.
        out.write(in.read(in.size() * keptPercent / 100));
        out.close();

        // The tool decodes only what the cut file still holds, and at least six pictures must
        // remain.
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 5);
        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        // The index also counts frames whose packets were cut off, so frameCount may exceed the
        // decoded count but never falls below it.
        QVERIFY(source.frameCount() >= expected.size());
        // Walks down from the last indexed frame: frames at or beyond expected.size() must fail to
        // seek, and those before must give the tool's picture.
        for (int n = source.lastFrameIndex(); n >= 0; --n) {
            if (n >= expected.size()) {
                QVERIFY2(source.seek(n), qPrintable(QString("frame %1 is not in the file").arg(n)));
                continue;
            }
            QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
            QVERIFY2(source.pictureMd5() == expected[n], qPrintable(QString("seek to %1").arg(n)));
        }
    }

    // Damaged packets leave their frames without a picture; every other frame
    // keeps its number and is the tool's picture of that time. A file where
    // no packet gives a picture does not open.
    void damagedFramesAreMissingAndTheOthersKeepTheirNumbers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<int>>("damaged");
        QTest::newRow("MJPEG, frame 0") << "mjpeg.avi" << QList<int>{0};
        QTest::newRow("MJPEG, frames 0, 7 and the last") << "mjpeg.avi" << QList<int>{0, 7, 59};
        QTest::newRow("MPEG-4 without B-frames, frame 0") << "mpeg4-p.avi" << QList<int>{0};
        QTest::newRow("MJPEG, every frame") << "mjpeg.avi" << QList<int>{};
        QTest::newRow("MPEG-4 without B-frames, every frame") << "mpeg4-p.avi" << QList<int>{};
    }

    void damagedFramesAreMissingAndTheOthersKeepTheirNumbers()
    {
        QFETCH(QString, file);
        QFETCH(QList<int>, damaged);
        // mjpeg.avi comes from initTestCase; mpeg4-p.avi is encoded here, as 30 frames with a key
        // every 10, when it is not already present.
        const QString clean = m_dir.filePath(file);
        QString error;
        if (!QFile::exists(clean))
            QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "30",
                                     "-c:v", "mpeg4", "-g", "10", "-q:v", "6", clean},
                                    &error)
                          .isNull(),
                     qPrintable(error));
        // The data tag in the name keeps each row's damaged copy apart, since three rows damage
        // the same mjpeg.avi.
        const QString broken = m_dir.filePath(QStringLiteral("damaged-%1").arg(QTest::currentDataTag()));
        // Writes a copy of clean with the listed frames damaged into broken; per the row names, an
        // empty list damages every frame.
        QVERIFY2(clips::damage(clean, broken, damaged, &error), qPrintable(error));
        // Hashes of the pictures the tool still decodes, keyed by time; below they are looked up
        // with the frame number as key.
        const QMap<qint64, QByteArray> expected = clips::oracleByTime(broken);

        VideoSource source;
        // With every frame damaged, the tool decodes nothing, and open must report NothingDecodes
        // with that message and leave the source closed.
        if (damaged.isEmpty()) {
            QVERIFY(expected.isEmpty());
            QCOMPARE(source.open(broken), VideoSource::OpenResult::NothingDecodes);
            QVERIFY2(source.errorString().contains("no video frame that can be decoded"),
                     qPrintable(source.errorString()));
            QVERIFY(!source.isOpen());
            return;
        }
        QCOMPARE(source.open(broken), VideoSource::OpenResult::Ok);
        QCOMPARE(source.currentFrame(), 0);
        const int frames = source.frameCount();
        // One picture is missing per damaged frame: a 60-frame mjpeg.avi with 0, 7 and 59 damaged
        // leaves 57.
        QCOMPARE(expected.size(), frames - damaged.size());

        // In order: the source stands on every frame, damaged or not.
        for (int n = 0; n < frames; ++n) {
            // open reaches frame 0; each later step reports failure exactly when its frame is
            // damaged, yet the source still moves onto that frame.
            QVERIFY(n == 0 || source.step() == damaged.contains(n));
            QCOMPARE(source.currentFrame(), n);
            // A damaged frame holds no picture of its own, so only the number of the picture held
            // is checked.
            if (damaged.contains(n))
                QVERIFY(source.pictureFrame() != n);
            else
                QVERIFY2(source.pictureMd5() == expected.value(n), qPrintable(QString("step to %1").arg(n)));
        }
        // Backwards by seeks: damaged frames fail and leave the source where it was.
        for (int n = frames - 1; n >= 0; --n) {
            // before records where the source stands, so a failed seek can be shown not to move
            // it.
            const int before = source.currentFrame();
            if (damaged.contains(n)) {
                QVERIFY2(source.seek(n), qPrintable(QString("seek %1").arg(n)));
                QCOMPARE(source.currentFrame(), before);
                continue;
            }
            QVERIFY2(!source.seek(n), qPrintable(QString("seek %1").arg(n)));
            QVERIFY2(source.pictureMd5() == expected.value(n), qPrintable(QString("seek to %1").arg(n)));
        }
    }

    // AVI with B-frames has no presentation times: pictures are counted. A
    // damaged packet in the middle costs one frame, and stepping and seeking
    // agree on every other one.
    void countedFramesAgreeAfterADamagedPacket_data()
    {
        QTest::addColumn<QStringList>("encode");
        QTest::addColumn<int>("damaged");
        QTest::newRow("MPEG-4, 2 B-frames, packet 30")
            << QStringList{"-c:v", "mpeg4", "-bf", "2", "-g", "24"} << 30;
        QTest::newRow("H.264, 3 B-frames, packet 20")
            << QStringList{"-c:v", "libx264", "-preset", "veryfast",      "-bf",
                           "3",    "-g",      "24",      "-sc_threshold", "0"}
            << 20;
    }

    void countedFramesAgreeAfterADamagedPacket()
    {
        QFETCH(QStringList, encode);
        QFETCH(int, damaged);
        // Both names carry the damaged packet number, so the two rows write separate files.
        const QString clean = m_dir.filePath(QStringLiteral("counted-%1.avi").arg(damaged));
        const QString broken = m_dir.filePath(QStringLiteral("counted-%1-broken.avi").arg(damaged));
        QString error;
        // Encodes 60 frames of testsrc2 at 64x48 on every run of the row.
        QVERIFY2(!clips::ffmpeg(
                      QStringList{"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "60"} +
                          encode + QStringList{clean},
                      &error)
                      .isNull(),
                 qPrintable(error));
        QVERIFY2(clips::damage(clean, broken, {damaged}, &error), qPrintable(error));

        VideoSource source;
        QCOMPARE(source.open(broken), VideoSource::OpenResult::Ok);
        // The damage does not change the count: all 60 frames are still numbered.
        QCOMPARE(source.frameCount(), 60);
        QList<QByteArray> stepped;
        for (int n = 0; n < 60; ++n) {
            if (n > 0)
                source.step();
            // A frame whose held picture belongs to another frame is recorded as an empty array,
            // marking it as having no picture of its own.
            stepped.append(source.pictureFrame() == n ? source.pictureMd5() : QByteArray());
        }
        // Exactly one empty entry: the damaged packet costs a single frame, whichever frame number
        // that turns out to be.
        QCOMPARE(stepped.count(QByteArray()), 1);
        for (int n = 59; n >= 0; --n) {
            const bool failed = source.seek(n);
            // A seek must fail exactly where stepping found no picture, and elsewhere give the
            // hash stepping gave; the tool is not consulted in this test.
            QVERIFY2(failed == stepped[n].isEmpty(), qPrintable(QString("seek %1").arg(n)));
            if (!failed)
                QVERIFY2(source.pictureMd5() == stepped[n], qPrintable(QString("seek to %1").arg(n)));
        }
    }

    void picturesTurnedAsPlayersShowThem_data()
    {
        QTest::addColumn<int>("turn"); // clockwise degrees the video is tagged with; -1: no tag
        QTest::newRow("a phone video held upright: a quarter turn clockwise") << 90;
        QTest::newRow("a phone video upside down: a half turn") << 180;
        QTest::newRow("a phone video held the other way: three quarters clockwise") << 270;
        QTest::newRow("a video without a tag") << -1;
    }

    // A phone stores its pictures lying and tags the video to be turned:
    // the source tells the turn, hands the pictures out as stored unless
    // asked to turn them, and turned they are the tool's (which turns them
    // by default), frame by frame, stepping and seeking; switching while
    // open turns the picture held.
    void picturesTurnedAsPlayersShowThem()
    {
        QFETCH(int, turn);
        const QString lyingFile = m_dir.filePath(QStringLiteral("phone.mp4"));
        QString error;
        // phone.mp4 is encoded once, untagged, and shared by all rows; each tagged row writes its
        // own copy through clips::tagRotation.
        if (!QFile::exists(lyingFile))
            QVERIFY2(
                !clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "40",
                                "-c:v", "libx264", "-bf", "2", "-g", "12", "-pix_fmt", "yuv420p", lyingFile},
                               &error)
                     .isNull(),
                qPrintable(error));
        const QString file = turn < 0 ? lyingFile : m_dir.filePath(QStringLiteral("phone-%1.mp4").arg(turn));
        if (turn >= 0)
            QVERIFY2(clips::tagRotation(lyingFile, file, turn, &error), qPrintable(error));
        // From here on, an untagged video counts as a turn of 0.
        turn = std::max(turn, 0);
        QCOMPARE(clips::displayTurn(file), turn); // the fixture is what it should be
        // turned holds the tool's pictures with its default rotation applied; stored holds those
        // decoded with -noautorotate, as kept in the file.
        const QList<QByteArray> turned = clips::oracle(file);
        QList<QByteArray> stored;
        // In framemd5 output, lines starting with '#' are headers, and the hash is the last
        // comma-separated field of each frame line.
        for (const QByteArray &line :
             clips::ffmpeg({"-noautorotate", "-i", file, "-vsync", "passthrough", "-f", "framemd5", "-"})
                 .split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                stored.append(line.split(',').last().trimmed());
        QCOMPARE(turned.size(), 40);
        QCOMPARE(stored.size(), 40);
        const QSize lying(320, 240);
        // A quarter or three-quarter turn swaps width and height: 90 % 180 is 90, so 320x240 shows
        // as 240x320, while 0 and 180 keep 320x240.
        const QSize shown = turn % 180 ? lying.transposed() : lying;

        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(source.rotation(), turn);
        QCOMPARE(source.info().rotation, turn);
        // Rotation is off by default: the size and the picture are the stored ones, while
        // rotation() still reports the tag.
        QVERIFY(!source.appliesRotation());
        QCOMPARE(QSize(source.width(), source.height()), lying);
        QCOMPARE(source.pictureMd5(), stored[0]);

        // Switching on while open turns the picture already held, frame 0, and the reported size.
        source.setApplyRotation(true);
        QCOMPARE(QSize(source.width(), source.height()), shown);
        // rotationApplied stays false for an untagged video even with rotation switched on.
        QCOMPARE(source.info().rotationApplied, turn != 0);
        QCOMPARE(source.pictureMd5(), turned[0]);
        QList<int> handed;
        // The sink records only frames whose handed picture is not the turned one, so an empty
        // list at the end means every handed picture was turned.
        source.setPictureSink([&](int n, const AVFrame *picture) {
            if (VideoSource::pictureMd5(picture) != turned.value(n))
                handed.append(n);
        });
        for (int n = 1; n < 40; ++n) {
            QVERIFY(!source.step());
            QVERIFY2(source.pictureMd5() == turned[n], qPrintable(QString("stepped to %1").arg(n)));
        }
        for (int n : {25, 3, 39, 11, 12, 0}) {
            QVERIFY(!source.seek(n));
            QVERIFY2(source.pictureMd5() == turned[n], qPrintable(QString("seek to %1").arg(n)));
        }
        QCOMPARE(handed, QList<int>()); // the sink gets turned pictures too
        // convert() returns false on success, and the RGB image takes the shown size.
        QVERIFY(!source.convert());
        QCOMPARE(source.image().size(), shown);

        // The last seek went to frame 0, so switching off must give back frame 0's stored picture.
        source.setApplyRotation(false);
        QCOMPARE(QSize(source.width(), source.height()), lying);
        QCOMPARE(source.pictureMd5(), stored[0]);
        // An empty sink removes the checker, whose turned hashes would no longer match the stored
        // pictures handed out from here on.
        source.setPictureSink({});
        QVERIFY(!source.seek(30));
        QCOMPARE(source.pictureMd5(), stored[30]);

        // Turned from the start, frame 0 included.
        VideoSource upright;
        // Set before open, so frame 0 is already turned when it is first decoded.
        upright.setApplyRotation(true);
        QCOMPARE(upright.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(upright.pictureMd5(), turned[0]);
        QCOMPARE(upright.info().width, shown.width());
    }

    // Of several video streams the one av_find_best_stream() picks is read
    // (here the one marked as the default, though it is not the first);
    // info() names the others.
    void theBestOfSeveralVideoStreamsIsRead()
    {
        const QString file = m_dir.filePath("two-streams.mkv");
        QString error;
        // Stream 0 is a 160x120 testsrc with its default mark cleared and stream 1 a 320x240
        // testsrc2 marked default; both are MPEG-4, cut to 30 frames.
        QVERIFY2(!clips::ffmpeg({"-f",
                                 "lavfi",
                                 "-i",
                                 "testsrc=size=160x120:rate=25",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "testsrc2=size=320x240:rate=25",
                                 "-frames:v",
                                 "30",
                                 "-map",
                                 "0:v",
                                 "-map",
                                 "1:v",
                                 "-c:v",
                                 "mpeg4",
                                 "-disposition:v:0",
                                 "0",
                                 "-disposition:v:1",
                                 "default",
                                 file},
                                &error)
                      .isNull(),
                 qPrintable(error));
        QList<QByteArray> expected;
        // The expected hashes come from the second video stream only, selected with -map 0:v:1.
        for (const QByteArray &line :
             clips::ffmpeg({"-i", file, "-map", "0:v:1", "-vsync", "passthrough", "-f", "framemd5", "-"})
                 .split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                expected.append(line.split(',').last().trimmed());
        QVERIFY(expected.size() >= 20);
        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QCOMPARE(source.stream(), 1);
        QCOMPARE(QSize(source.width(), source.height()), QSize(320, 240));
        QCOMPARE(source.frameCount(), expected.size());
        // The stream not read is named by its index, codec and size.
        QCOMPARE(source.info().otherStreams, QStringList{"#0: mpeg4 160x120"});
        // Seeks to the first, the last and then a middle frame, so they go both forward and back.
        for (int n : {0, int(expected.size()) - 1, 14}) {
            QVERIFY(!source.seek(n));
            QCOMPARE(source.pictureMd5(), expected[n]);
        }
    }

    void coloursAsTheToolConvertsThem_data()
    {
        QTest::addColumn<QStringList>("encode");
        // Each row adds its tags to the same 4:4:4 encode: none, BT.709, full range, and BT.709
        // with full range.
        const QStringList x264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv444p"};
        QTest::newRow("4:4:4, untagged") << x264;
        QTest::newRow("4:4:4, tagged BT.709")
            << x264 + QStringList{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
        QTest::newRow("4:4:4, tagged full range") << x264 + QStringList{"-color_range", "pc"};
        QTest::newRow("4:4:4, tagged BT.709 and full range")
            << x264 + QStringList{"-colorspace", "bt709", "-color_range", "pc"};
    }

    // The RGB picture is the tool's conversion of the same frame: chroma at
    // every pixel, the matrix and the range the video is tagged with.
    void coloursAsTheToolConvertsThem()
    {
        QFETCH(QStringList, encode);
        // The data tag, with spaces turned into dashes, names each row's file.
        const QString file =
            m_dir.filePath(QStringLiteral("colours-%1.mkv").arg(QTest::currentDataTag()).replace(' ', '-'));
        QString error;
        QVERIFY2(!clips::ffmpeg(
                      QStringList{"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-frames:v", "3"} +
                          encode + QStringList{file},
                      &error)
                      .isNull(),
                 qPrintable(error));
        // The tool's conversion of the first frame as raw RGB24: 640 x 480 x 3 = 921600 bytes with
        // no row padding, so row y starts at y * 1920.
        const QByteArray rgb =
            clips::ffmpeg({"-i", file, "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"}, &error);
        QCOMPARE(rgb.size(), 640 * 480 * 3);
        VideoSource source;
        QCOMPARE(source.open(file), VideoSource::OpenResult::Ok);
        QVERIFY(!source.convert());
        const QImage &image = source.image();
        // worst keeps the largest absolute difference over every byte of every row, each channel
        // on its own; at most 2 is accepted.
        int worst = 0;
        for (int y = 0; y < 480; ++y) {
            // QImage rows may be padded, so each row is read through constScanLine rather than at
            // a computed offset.
            const uchar *ours = image.constScanLine(y);
            const auto *tool = reinterpret_cast<const uchar *>(rgb.constData()) + y * 640 * 3;
            for (int x = 0; x < 640 * 3; ++x)
                worst = std::max(worst, std::abs(int(ours[x]) - int(tool[x])));
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }

    void conversionMatchesAWholePictureScaler_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("format");
        // Besides 1920x1080, the widths 322 and 1282 and the height 722 are not multiples of 16,
        // and the formats cover 4:2:0, full-range 4:2:0 and 4:2:2.
        QTest::newRow("1920x1080 yuv420p") << 1920 << 1080 << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("322x240 yuvj420p") << 322 << 240 << int(AV_PIX_FMT_YUVJ420P);
        QTest::newRow("1282x722 yuv422p") << 1282 << 722 << int(AV_PIX_FMT_YUV422P);
    }

    // The converter works on bands of rows in threads: every pixel comes out
    // as one scaler over the whole picture makes it.
    void conversionMatchesAWholePictureScaler()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, format);
        // The frame is owned here and freed with av_frame_free once the reference picture has been
        // made.
        AVFrame *picture = av_frame_alloc();
        picture->width = width;
        picture->height = height;
        picture->format = format;
        // av_frame_get_buffer with default alignment may make linesize larger than the visible
        // width.
        QVERIFY(av_frame_get_buffer(picture, 0) >= 0);
        QRandomGenerator random(5);
        for (int plane = 0; plane < 3; ++plane) {
            // 4:2:0 chroma planes have half the rows, rounded up, e.g. 120 of 240 or 540 of 1080,
            // while 4:2:2 keeps all 722. Each row is filled across its full linesize, padding
            // included, with a fixed seed.
            const int rows = plane == 0 || format == AV_PIX_FMT_YUV422P ? height : (height + 1) / 2;
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < picture->linesize[plane]; ++x)
                    picture->data[plane][y * picture->linesize[plane] + x] = uint8_t(random.bounded(256));
        }
        RgbConverter converter;
        // convert() returns false on success; the second call on the same picture must succeed
        // too.
        QVERIFY(!converter.convert(picture));
        QVERIFY(!converter.convert(picture)); // the scaler made once serves again

        // The reference is one scaler over the whole picture, with the same size in and out and
        // fast bilinear filtering.
        SwsContext *whole = sws_getContext(width, height, AVPixelFormat(format), width, height,
                                           AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        QVERIFY(whole);
        // Rows are padded to a multiple of 16 pixels of 3 bytes each: width 322 rounds up to 336,
        // giving 1008 bytes per row, while 1920 needs no padding and gives 5760.
        const int stride = ((width + 15) & ~15) * 3;
        QByteArray expected(stride * (height + 1), '\0');
        uint8_t *dst[4] = {reinterpret_cast<uint8_t *>(expected.data())};
        const int dstStride[4] = {stride};
        // sws_scale returns the number of output rows written, which must be the full height.
        QCOMPARE(sws_scale(whole, picture->data, picture->linesize, 0, height, dst, dstStride), height);
        sws_freeContext(whole);
        av_frame_free(&picture);

        const QImage &image = converter.image();
        // Only the width * 3 visible bytes of each row are compared, so padding in either buffer
        // is ignored.
        for (int y = 0; y < height; ++y)
            QVERIFY2(memcmp(image.constScanLine(y), expected.constData() + y * stride, size_t(width) * 3) ==
                         0,
                     qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication with no GUI application; the moc
// include supplies the meta-object code for the class defined here.
QTEST_GUILESS_MAIN(TestVideoSource)
#include "tst_videosource.moc"
