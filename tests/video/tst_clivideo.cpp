/*
 * Runs the helvora-cli executable on video clips and compares what info, frame and check report
 * with what the ffmpeg tools decode. initTestCase must run first: it makes every clip in
 * clips::all() inside m_dir, each 90 frames of 320x240, except mjpeg.avi, which is 322 pixels
 * wide. Every test after it reads those files by name. The pictures that frame writes are checked
 * against an RgbConverter run on an AVFrame rebuilt from ffmpeg's raw output, and their right edge
 * is checked against ffmpeg's own RGB conversion. Other tests cover videos tagged with a rotation,
 * projects with or without an orientation setting, damaged and missing files, bad arguments, help
 * and non-ASCII file names.
 */
#include "video/videosource.h"
#include "videoclips.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include "clirun.h"
#include "projectfixture.h"
#include <QCryptographicHash>

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <algorithm>
#include <cstdlib>

// helvora-cli info, frame and check, run as a separate process.
class TestCliVideo : public QObject
{
    Q_OBJECT

private:
    // Holds the clips, the projects and every written picture; the error tests also check that
    // nothing extra appears in it.
    QTemporaryDir m_dir;

    using Run = CliRun;

    static Run cli(const QStringList &args) { return runCli(args); }

    // Trimmed so that the newline ffprobe ends its output with does not reach comparisons or
    // av_get_pix_fmt.
    static QString ffprobe(const QStringList &args)
    {
        return QString::fromUtf8(ffmpegrun::probe(args)).trimmed();
    }

    // One row per clip made in initTestCase, so each _data function that calls this covers the
    // same set of files.
    void addClipRows()
    {
        QTest::addColumn<QString>("file");
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << m_dir.filePath(c.file);
    }

    // The line on standard error must name what is at fault, and be the only one.
    static void verifyOneLineError(const Run &r, const QString &culprit)
    {
        QVERIFY(r.exitCode > 0);
        // Exactly one newline, and that newline at the end: "x\n" passes, while "a\nb\n" fails
        // with a count of 2.
        QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(QString::fromUtf8(r.err).contains(culprit), r.err.constData());
    }

    // A project on `video`, recording `orientation` unless it is null, as
    // projects made before did not.
    QString project(const QString &name, const QString &video, const QString &orientation)
    {
        // A null orientation leaves the setting out entirely; any other string, the empty one
        // included, is written as given.
        QList<QPair<QString, QString>> settings{{"populated", "true"}, {"videoPath", video}};
        if (!orientation.isNull())
            settings.append({"orientation", orientation});
        const QString path = m_dir.filePath(name);
        // An empty path signals that the project could not be written, which callers check with
        // isEmpty().
        return projectfixture::writeRawProject(path, projectfixture::Layout::WithTracked, {}, {}, settings)
                   ? path
                   : QString();
    }

    // The mean difference of two RGB pictures of one size, per channel.
    static double meanDifference(const QImage &a, const QImage &b)
    {
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        // Divides by three channels per pixel: if every pixel differs by 3 in red only, the sum is
        // 3 per pixel and the mean is 1. The size of a sets the loop, so b must be at least as
        // large.
        return sum / (3.0 * a.width() * a.height());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        QVERIFY(m_dir.isValid());
        for (const clips::Clip &c : clips::all()) {
            QString error;
            // The expected widths later in this class, 322 for mjpeg.avi and 320 otherwise, rely
            // on the sizes chosen here.
            QVERIFY2(clips::make(c, QDir(m_dir.path()), 90, c.file == "mjpeg.avi" ? 322 : 320, &error),
                     qPrintable(c.file + ": " + error));
        }
    }

    void infoCountsFramesAndKeysAsTheToolDoes_data() { addClipRows(); }
    void infoCountsFramesAndKeysAsTheToolDoes()
    {
        QFETCH(QString, file);
        const Run r = cli({"info", file, "--json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // clips::oracle gives one hash per frame decoded by the tool, so its length is the frame
        // count info must match.
        QCOMPARE(o.value("frames").toInt(), clips::oracle(file).size());
        const QString flags =
            ffprobe({"-select_streams", "v:0", "-show_entries", "packet=flags", "-of", "csv=p=0", file});
        // With csv=p=0, ffprobe prints one flags line per packet, and each key packet carries a
        // single 'K', so counting them gives the number of key frames.
        QCOMPARE(o.value("keyFrames").toInt(), int(flags.count('K')));
        QCOMPARE(o.value("width").toInt(), file.endsWith("mjpeg.avi") ? 322 : 320);
        QCOMPARE(o.value("height").toInt(), 240);
        QCOMPARE(o.value("frameRate").toDouble(), 25.0);
        // 90 frames at 25 per second last 3.6 s; 0.2 s of slack is allowed.
        QVERIFY(qAbs(o.value("duration").toDouble() - 90 / 25.0) < 0.2);

        const Run text = cli({"info", file});
        QCOMPARE(text.exitCode, 0);
        QVERIFY(text.out.contains("frames: " + QByteArray::number(o.value("frames").toInt())));
    }

    void infoTellsTheTurnAndTheStreamsNotRead_data()
    {
        // Input 0 is the 160x120 testsrc and input 1 the 320x240 testsrc2; these arguments choose
        // which of them go into the file.
        QTest::addColumn<QStringList>("encode"); // after the two inputs
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QByteArray>("lines"); // lines of the text output
        QTest::addColumn<QSize>("size");       // as frame writes the pictures
        // Only input 1 is encoded; after it is tagged with a 90-degree turn, info must report the
        // turned size, 240x320.
        QTest::newRow("a phone video tagged to be turned a quarter clockwise")
            << QStringList{"-map", "1:v", "-c:v", "libx264"} << "mp4" << 90 << QStringList()
            << QByteArray("size: 240x320\n") +
                   QByteArray("rotation: 90 (players turn the pictures 90 degrees clockwise; the size is as "
                              "turned so, stored 320x240)\n")
            << QSize(240, 320);
        // Both inputs are kept, and the dispositions make stream 1 the default, so the tool must
        // read the 320x240 stream and list the 160x120 one as not read.
        QTest::newRow("a second video stream marked as the default")
            << QStringList{"-map",
                           "0:v",
                           "-map",
                           "1:v",
                           "-c:v",
                           "mpeg4",
                           "-disposition:v:0",
                           "0",
                           "-disposition:v:1",
                           "default"}
            << "mkv" << 0 << QStringList{"#0: mpeg4 160x120"}
            << QByteArray("other video streams, not read: #0: mpeg4 160x120\n") << QSize(320, 240);
    }

    void infoTellsTheTurnAndTheStreamsNotRead()
    {
        QFETCH(QStringList, encode);
        QFETCH(QString, suffix);
        QFETCH(int, rotation);
        QFETCH(QStringList, others);
        QFETCH(QByteArray, lines);
        QFETCH(QSize, size);
        const QString made =
            m_dir.filePath(QStringLiteral("made-%1.%2").arg(QTest::currentDataTag(), suffix));
        const QString file = m_dir.filePath(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), suffix));
        QString error;
        // When a rotation is wanted, the clip is first encoded into the made- file and then tagged
        // into file; otherwise it is encoded straight into file. clips::ffmpeg returns a null
        // array on failure.
        QVERIFY2(
            !clips::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi",
                                       "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "20"} +
                               encode + QStringList{rotation ? made : file},
                           &error)
                 .isNull(),
            qPrintable(error));
        if (rotation) {
            QVERIFY2(clips::tagRotation(made, file, rotation, &error), qPrintable(error));
            QCOMPARE(clips::displayTurn(file), rotation);
        }
        const Run r = cli({"info", file, "--json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o.value("rotation").toInt(), rotation);
        QCOMPARE(o.value("otherStreams").toVariant().toStringList(), others);
        QCOMPARE(QSize(o.value("width").toInt(), o.value("height").toInt()), size);
        QVERIFY(o.value("frames").toInt() >= 19);
        const Run text = cli({"info", file});
        QCOMPARE(text.exitCode, 0);
        // lines ends in '\n', so splitting it leaves an empty last element, whose check is only
        // "\n" and always holds.
        for (const QByteArray &line : lines.split('\n'))
            QVERIFY2(text.out.contains(line + '\n'), text.out.constData());
    }

    void frameWritesTheToolsPictureAfterTheSameConversion_data() { addClipRows(); }
    void frameWritesTheToolsPictureAfterTheSameConversion()
    {
        QFETCH(QString, file);
        const QList<QByteArray> hashes = clips::oracle(file);
        // The tool's decoded pictures, unconverted, one after another.
        const QString pixFmt =
            ffprobe({"-select_streams", "v:0", "-show_entries", "stream=pix_fmt", "-of", "csv=p=0", file});
        // Maps the pixel format name reported by ffprobe, such as a planar YUV name, to the enum
        // that libavutil's size and copy helpers need.
        const AVPixelFormat fmt = av_get_pix_fmt(pixFmt.toUtf8().constData());
        QVERIFY(fmt != AV_PIX_FMT_NONE);
        const int w = file.endsWith("mjpeg.avi") ? 322 : 320;
        const int h = 240;
        const QByteArray raw =
            clips::ffmpeg({"-i", file, "-map", "0:v:0", "-vsync", "passthrough", "-f", "rawvideo", "-"});
        // With alignment 1 this is the size of one tightly packed picture, the layout in which
        // rawvideo writes each frame one after another.
        const int size = av_image_get_buffer_size(fmt, w, h, 1);
        QCOMPARE(raw.size(), size * hashes.size());

        // The tool's own RGB conversion, to see that whole rows are converted.
        const QByteArray rgb = clips::ffmpeg({"-i", file, "-map", "0:v:0", "-vsync", "passthrough",
                                              "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
        // rgb24 uses 3 bytes per pixel: 322 × 240 × 3 = 231840 bytes per frame for mjpeg.avi.
        QCOMPARE(rgb.size(), w * h * 3 * hashes.size());

        // The first, the middle and the last frame: 0, 45 and 89 for 90 frames.
        for (int n : {0, int(hashes.size()) / 2, int(hashes.size()) - 1}) {
            const QString out = m_dir.filePath(QStringLiteral("frame%1.png").arg(n));
            const Run r = cli({"frame", file, QString::number(n), out});
            QCOMPARE(r.exitCode, 0);
            QVERIFY(r.err.isEmpty());
            QImage written(out);
            QVERIFY(!written.isNull());
            written = written.convertToFormat(QImage::Format_RGB888);

            // Frame n starts n pictures into the raw stream.
            const auto *picture = reinterpret_cast<const uint8_t *>(raw.constData()) + qsizetype(n) * size;
            // Confirms that this slice really is frame n as the oracle hashed it, so the reference
            // picture comes from the same decode.
            QCOMPARE(QCryptographicHash::hash(QByteArrayView(picture, size), QCryptographicHash::Md5).toHex(),
                     hashes[n]);
            // Laid out in memory as a decoder lays out its pictures.
            AVFrame *frame = av_frame_alloc();
            // With alignment 0, av_frame_get_buffer chooses its own, so the frame's rows may be
            // padded beyond the width; the packed picture is copied into those padded rows.
            frame->width = w;
            frame->height = h;
            frame->format = fmt;
            QVERIFY(av_frame_get_buffer(frame, 0) >= 0);
            uint8_t *planes[4] = {};
            int strides[4] = {};
            av_image_fill_arrays(planes, strides, picture, fmt, w, h, 1);
            av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t **>(planes), strides, fmt, w,
                          h);
            RgbConverter converter;
            // convert returns true on failure; the frame is freed before the QVERIFY, so a failing
            // check, which leaves the test, does not leak it.
            const bool failed = converter.convert(frame);
            av_frame_free(&frame);
            QVERIFY(!failed);
            const QImage expected = converter.image();
            QString where;
            // The where.isEmpty() condition ends the outer loop once the break has recorded the
            // first differing pixel.
            for (int y = 0; y < h && where.isEmpty(); ++y)
                for (int x = 0; x < w; ++x)
                    if (written.pixel(x, y) != expected.pixel(x, y)) {
                        where = QStringLiteral("frame %1 differs first at %2,%3: %4 instead of %5")
                                    .arg(n)
                                    .arg(x)
                                    .arg(y)
                                    .arg(written.pixel(x, y), 0, 16)
                                    .arg(expected.pixel(x, y), 0, 16);
                        break;
                    }
            QVERIFY2(where.isEmpty(), qPrintable(where));

            // The last columns match the tool's conversion closely (the
            // scalers round a little differently, but none leaves them out).
            const auto *tool = reinterpret_cast<const uchar *>(rgb.constData()) + qsizetype(n) * w * h * 3;
            int worst = 0;
            for (int y = 0; y < h; ++y) {
                // The last three columns, x from 317 to 319 for a width of 320, are the ones a
                // conversion that skips part of a row would get wrong.
                for (int x = w - 3; x < w; ++x) {
                    const QRgb c = written.pixel(x, y);
                    const uchar *t = tool + (y * w + x) * 3;
                    worst = std::max({worst, std::abs(qRed(c) - t[0]), std::abs(qGreen(c) - t[1]),
                                      std::abs(qBlue(c) - t[2])});
                }
            }
            // Each channel of each pixel in those columns may differ from the tool's by at most
            // 12.
            QVERIFY2(worst <= 12,
                     qPrintable(QStringLiteral("right edge of frame %1 off by %2").arg(n).arg(worst)));
        }
    }

    // frame writes a phone video as players show it, as a new project
    // measures it; given a project instead, as that project measures it: a
    // project made before pictures were turned keeps the stored picture.
    void frameWritesAPhoneVideoAsItIsMeasured_data()
    {
        QTest::addColumn<QString>("input"); // "video", or a project's orientation (empty: none)
        QTest::addColumn<bool>("turned");
        QTest::newRow("the video itself: as players show it") << "video" << true;
        QTest::newRow("a new project: as players show it") << "shown" << true;
        QTest::newRow("a project made before the setting: as stored") << QString() << false;
        QTest::newRow("a project recording the stored orientation") << "stored" << false;
    }

    void frameWritesAPhoneVideoAsItIsMeasured()
    {
        QFETCH(QString, input);
        QFETCH(bool, turned);
        // h264.mp4 comes from initTestCase; phone90.mp4 is made once from it and reused by the
        // later rows.
        const QString lying = m_dir.filePath("h264.mp4"); // 320x240, from initTestCase
        const QString phone = m_dir.filePath("phone90.mp4");
        QString error;
        if (!QFile::exists(phone))
            QVERIFY2(clips::tagRotation(lying, phone, 90, &error), qPrintable(error));
        QCOMPARE(clips::displayTurn(phone), 90);
        // The tool's stored picture of frame 7, in RGB.
        const QByteArray rgb = clips::ffmpeg({"-noautorotate", "-i", phone, "-vf", "select=eq(n\\,7)",
                                              "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
        QCOMPARE(rgb.size(), 320 * 240 * 3);
        const QImage stored =
            QImage(reinterpret_cast<const uchar *>(rgb.constData()), 320, 240, 320 * 3, QImage::Format_RGB888)
                .copy();
        // In Qt's y-down coordinates, rotate(90) turns the picture clockwise, giving 240x320;
        // rotate(270) gives the opposite turn.
        const QImage clockwise = stored.transformed(QTransform().rotate(90));
        const QImage counter = stored.transformed(QTransform().rotate(270));
        QCOMPARE(clockwise.size(), QSize(240, 320));

        const QString from = input == QLatin1String("video") ? phone
                                                             : project(QStringLiteral("frame.db"), phone,
                                                                       input.isEmpty() ? QString() : input);
        QVERIFY(!from.isEmpty());
        const QString out = m_dir.filePath("turned.png");
        // Removes the previous row's PNG, so that a run which writes nothing cannot pass on an old
        // file.
        QFile::remove(out);
        const Run r = cli({"frame", from, "7", out});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QImage written = QImage(out).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(written.size(), turned ? QSize(240, 320) : QSize(320, 240));
        // The same picture (the scalers round a little differently); turned
        // the other way it would be far off.
        QVERIFY2(meanDifference(written, turned ? clockwise : stored) < 2,
                 qPrintable(QString::number(meanDifference(written, turned ? clockwise : stored))));
        if (turned)
            QVERIFY(meanDifference(written, counter) > 10);
    }

    void checkPassesOnEveryClip_data() { addClipRows(); }
    void checkPassesOnEveryClip()
    {
        QFETCH(QString, file);
        const Run r = cli({"check", file});
        QVERIFY2(r.exitCode == 0, r.out + r.err);
        // With 90 frames, the output must begin "OK: 90 frames".
        QVERIFY2(r.out.startsWith("OK: " + QByteArray::number(clips::oracle(file).size()) + " frames"),
                 r.out.constData());
    }

    void faultsGiveOneLineAndNoOutput()
    {
        const QString clip = m_dir.filePath("h264.mp4");
        QVERIFY(QDir(m_dir.path()).mkpath("faults"));
        const QDir faults(m_dir.filePath("faults"));
        const QString out = faults.filePath("never.png");
        const QString missing = m_dir.filePath("no such video.mp4");

        // The missing path contains spaces, and it must appear whole in the message.
        verifyOneLineError(cli({"frame", missing, "0", out}), missing);
        QVERIFY(!QFile::exists(out));
        verifyOneLineError(cli({"info", missing}), missing);
        verifyOneLineError(cli({"check", missing}), missing);

        // 90 is one past the last frame, 89; "--" stops "-1" from being read as an option, and
        // "ten" is not a number.
        verifyOneLineError(cli({"frame", clip, "90", out}), "90");
        verifyOneLineError(cli({"frame", "--", clip, "-1", out}), "-1");
        verifyOneLineError(cli({"frame", clip, "ten", out}), "ten");
        QVERIFY(!QFile::exists(out));

        // The parent folder does not exist, so the PNG cannot be created.
        const QString unwritable = faults.filePath("no such folder/out.png");
        verifyOneLineError(cli({"frame", clip, "3", unwritable}), unwritable);
        QVERIFY(!QFile::exists(unwritable));
        // The faults folder must still be empty: no failed command may leave even a partial file
        // in it.
        QCOMPARE(faults.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
    }

    // A damaged first packet costs frame 0 at most, the same way in order,
    // after seeks and for `frame`; a file where nothing decodes is refused
    // by every command.
    void damagedFramesAreReportedAlike_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("frame0Lost");
        QTest::newRow("MJPEG: frame 0 is lost") << "mjpeg.avi" << true;
        // The decoder puts out a stand-in for the lost picture, as the tool does.
        QTest::newRow("MPEG-4 with B-frames: frame 0 is a stand-in") << "mpeg4.avi" << false;
    }
    void damagedFramesAreReportedAlike()
    {
        QFETCH(QString, clip);
        QFETCH(bool, frame0Lost);
        const QString firstBroken = m_dir.filePath("first-broken-" + clip);
        const QString allBroken = m_dir.filePath("all-broken-" + clip);
        QString error;
        // The list {0} damages only frame 0; the empty list makes the copy named all-broken, which
        // every command must refuse.
        QVERIFY2(clips::damage(m_dir.filePath(clip), firstBroken, {0}, &error), qPrintable(error));
        QVERIFY2(clips::damage(m_dir.filePath(clip), allBroken, {}, &error), qPrintable(error));
        const QString out = m_dir.filePath("damaged.png");

        const Run check = cli({"check", firstBroken});
        // check may not report any difference between decoding in order and decoding after a seek.
        QVERIFY2(!check.out.contains("after a seek"), check.out.constData());
        const Run frame0 = cli({"frame", firstBroken, "0", out});
        if (frame0Lost) {
            QCOMPARE(check.out.split('\n').first(), QByteArray("frame 0: does not decode"));
            QCOMPARE(check.out.count("does not decode"), 1);
            // 1 of 90 frames: only frame 0 is lost, and the message must name the file.
            verifyOneLineError(check, firstBroken + ": 1 of 90 frames do not decode");
            verifyOneLineError(frame0, "frame 0 does not decode");
            QVERIFY(!QFile::exists(out));
        } else {
            QVERIFY2(check.exitCode == 0, check.out + check.err);
            QCOMPARE(frame0.exitCode, 0);
        }
        // Damage to the first packet must not reach the end of the clip: frame 89 still decodes.
        QCOMPARE(cli({"frame", firstBroken, "89", out}).exitCode, 0);
        QVERIFY(QFile::remove(out));
        QCOMPARE(cli({"info", firstBroken}).exitCode, 0);

        for (const QStringList &args : {QStringList{"info", allBroken}, QStringList{"check", allBroken},
                                        QStringList{"frame", allBroken, "0", out}})
            verifyOneLineError(cli(args), allBroken + ": has no video frame that can be decoded");
        QVERIFY(!QFile::exists(out));
    }

    void everyCommandHasHelp_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("info") << "info";
        QTest::newRow("frame") << "frame";
        QTest::newRow("check") << "check";
    }
    void everyCommandHasHelp()
    {
        QFETCH(QString, command);
        const Run r = cli({command, "--help"});
        QCOMPARE(r.exitCode, 0);
        // Each command's help must mention the VIDEO argument.
        QVERIFY(r.out.contains("VIDEO"));
    }

    void nonAsciiFileNamesOpen()
    {
        const QString name = m_dir.filePath(QStringLiteral("pęd słonecznika ☀.avi"));
        QVERIFY(QFile::copy(m_dir.filePath("mjpeg.avi"), name));
        const Run r = cli({"info", name, "--json"});
        QCOMPARE(r.exitCode, 0);
        // The copy of mjpeg.avi must open under its non-ASCII name and report the same 90 frames.
        QCOMPARE(QJsonDocument::fromJson(r.out).object().value("frames").toInt(), 90);
    }
};

QTEST_GUILESS_MAIN(TestCliVideo)
#include "tst_clivideo.moc"
