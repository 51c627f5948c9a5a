/*
 * Drives VideoPlayer end to end on clips generated into a temporary directory before the tests
 * run. Broken, missing and odd files check the messages recorded through PromptScript. Good clips
 * are compared frame by frame against clips::oracle digests after seeks, steps, key presses and
 * playing. Frames come back asynchronously from a worker behind player.server(), so tests wait
 * with indexed() for the frame index, call settle() before checking a frame, and use drained()
 * before asserting that a signal never came. Mouse, wheel and drawing checks use a shown widget
 * and read back its framebuffer.
 */
#include "promptscript.h"
#include "settle.h"
#include "ui/videoplayer.h"
#include "video/videosource.h"
#include "videoclips.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <set>

// The video widget: opening and its messages, frame accuracy through the
// slots and signals, keys, clicks, zoom, pan and what is drawn.
class TestVideoPlayer : public QObject
{
    Q_OBJECT

private:
    // Holds every generated clip and file for the whole run.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static QList<int> keyFrames(const QString &file)
    {
        QList<int> keys;
        // The probe prints one key_frame flag per frame of the first video stream, one per line
        // without a name. A line's position is taken as its frame number, and lines reading 1 are
        // key frames.
        const QList<QByteArray> lines = ffmpegrun::probe({"-select_streams", "v:0", "-show_entries",
                                                          "frame=key_frame", "-of", "csv=p=0", file})
                                            .split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed() == "1")
                keys.append(i);
        return keys;
    }

    static void sendWheel(QWidget *w, int delta)
    {
        // The wheel is turned at the widget centre with only an angle delta. In Qt, 120 is one
        // notch, and negative values turn the other way.
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }

    static void sendMove(QWidget *w, QPointF at, Qt::MouseButtons buttons)
    {
        // Buttons are held but none changes, as in a drag. A move with no button gives the
        // starting point for a following drag, as clicksReportImageCoordinates uses.
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    // The player indexes the video after opening it: waits until every
    // frame is known.
    static bool indexed(VideoPlayer *player)
    {
        return QTest::qWaitFor([player] { return player->isIndexed(); }, 60000);
    }

    // Waits until everything the player's worker sent so far has arrived:
    // the worker answers a request for a frame that does not exist after
    // all it sent before. For checks that something did not happen.
    static bool drained(VideoPlayer *player)
    {
        // No clip here comes near 1 << 30 frames, so this request can only fail.
        constexpr int nowhere = 1 << 30;
        // The spy exists before the request, so the failure cannot be missed; failures for other
        // frames are skipped by matching the number.
        QSignalSpy failed(&player->server(), &FrameServer::frameFailed);
        player->server().request(nowhere);
        return QTest::qWaitFor(
            [&] {
                return std::any_of(failed.begin(), failed.end(),
                                   [](const QList<QVariant> &f) { return f.at(0).toInt() == nowhere; });
            },
            60000);
    }

    static int lastFrameSignalled(const QSignalSpy &spy)
    {
        // -100 is no frame number, so comparing it with any expected frame fails when nothing was
        // signalled.
        return spy.isEmpty() ? -100 : spy.last().at(0).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const clips::Clip &c : clips::all()) {
            QString error;
            // Every clip gets 100 frames, so the last index the tests expect is 99. mjpeg.avi is
            // 322 pixels wide and the others 320; pictureAndMarkerAreDrawn sizes its widget to
            // 322.
            QVERIFY2(clips::make(c, QDir(m_dir.path()), 100, c.file == "mjpeg.avi" ? 322 : 320, &error),
                     qPrintable(c.file + ": " + error));
        }
        QString error;
        // A one-second sine from the lavfi source gives a file with audio and no video stream.
        QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", path("tone.wav")}, &error).isNull(),
                 qPrintable(error));
        QFile notes(path("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Shoot tip positions, plant 3\n1 2\n3 4\n");
        notes.close();
        QFile empty(path("empty.avi"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QFile noise(path("noise.avi"));
        QVERIFY(noise.open(QIODevice::WriteOnly));
        // A fixed seed keeps the 256 KiB of noise the same on every run, so a failure repeats.
        QRandomGenerator random(7);
        QByteArray bytes(256 * 1024, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        noise.write(bytes);
        noise.close();
        QString damageError;
        // With {0} this gives a clip whose frame 0 does not decode. The empty list makes the file
        // that openFailuresShowTheirMessage treats as having every video packet damaged.
        QVERIFY2(clips::damage(path("mjpeg.avi"), path("first-broken.avi"), {0}, &damageError),
                 qPrintable(damageError));
        QVERIFY2(clips::damage(path("mjpeg.avi"), path("all-broken.avi"), {}, &damageError),
                 qPrintable(damageError));
        // A named pipe with a video extension; opening it for reading would block until a writer
        // appears.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe.avi")).constData(), 0600), 0);
        for (const QString &name : QStringList{"h264.avi", "h264.mkv", "h264.mp4", "mpeg4.avi"}) {
            QFile whole(path(name));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            QFile cut(path("cut-" + name));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Keeps the first 60 per cent of the bytes, cutting each container mid-stream. Both
            // files close as the QFile objects leave scope each round.
            cut.write(whole.read(whole.size() * 6 / 10));
        }
    }

    void openFailuresShowTheirMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("later"); // told after the header opened
        const QString cannotOpen = "File could not be opened.";
        const QString cannotOpenText = "File does not exist or type of this file is invalid.";
        // The reason follows, naming the file.
        QTest::newRow("a missing file")
            << path("missing.avi") << cannotOpen
            << cannotOpenText + "\ncannot read " + path("missing.avi") + ": No such file or directory"
            << false;
        QTest::newRow("a text file")
            << path("notes.txt") << cannotOpen
            << cannotOpenText + "\n" + path("notes.txt") +
                   ": cannot be opened (missing, unreadable or not a known file type)"
            << false;
        // Opening a FIFO would wait for a writer; it is refused at once.
        QTest::newRow("a FIFO") << path("pipe.avi") << cannotOpen
                                << "cannot read " + path("pipe.avi") + ": not a regular file (a FIFO)"
                                << false;
        QTest::newRow("a file with no video stream")
            << path("tone.wav") << "No video stream"
            << "This file does not contain any video stream." << false;
        // Here the header opens, so changeVideo returns false, and the failure arrives later
        // through videoFailed.
        QTest::newRow("a file whose every video packet is damaged")
            << path("all-broken.avi") << "Video cannot be decoded"
            << "No frame of this video can be decoded; the file is damaged." << true;
    }

    void openFailuresShowTheirMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, later);
        PromptScript prompts;
        VideoPlayer player;
        // A video is loaded first, so each failure is seen to unload a working player. changeVideo
        // returns false when opening succeeds.
        QVERIFY(!player.changeVideo(path("h264.mp4")));
        QVERIFY(indexed(&player));
        QVERIFY(player.isLoaded());
        QVERIFY(settle(&player));
        QSignalSpy counts(&player, &VideoPlayer::framesCountChanged);
        QSignalSpy frames(&player, &VideoPlayer::frameChanged);
        QSignalSpy failed(&player, &VideoPlayer::videoFailed);
        // Returns true only when the failure is known at once; a late failure returns false and is
        // signalled afterwards.
        QCOMPARE(player.changeVideo(file), !later);
        if (later) {
            QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 60000));
            // For a late failure, counts signalled while the file was read are dropped, so the
            // empty check below holds strictly only for immediate failures.
            counts.clear();
        }
        QCOMPARE(failed.size(), later ? 1 : 0);
        QCOMPARE(prompts.requests.size(), 1);
        const Prompt::Request &r = prompts.requests.first();
        QCOMPARE(r.kind, Prompt::Kind::Critical);
        QCOMPARE(r.parent, nullptr);
        QCOMPARE(r.title, title);
        QCOMPARE(r.text, text);
        QVERIFY(!player.isLoaded());
        QCOMPARE(player.videoWidth(), 0);
        QVERIFY(counts.isEmpty());
        // On an unloaded player, steps and seeks request nothing: the target stays -1, and once
        // the worker is drained no frame has arrived.
        player.nextFrame();
        player.seek(3);
        QCOMPARE(player.targetFrame(), -1); // nothing asked for
        QVERIFY(drained(&player));
        QVERIFY(frames.isEmpty());

        // Opened quietly, the same reason is kept for the caller to tell,
        // and no message box shows.
        VideoPlayer quiet;
        QSignalSpy quietFailed(&quiet, &VideoPlayer::videoFailed);
        // The second argument opens quietly. The prompt count stays at 1, and the same text is
        // kept in failureText for the caller.
        QCOMPARE(quiet.changeVideo(file, true), !later);
        if (later)
            QVERIFY(QTest::qWaitFor([&] { return !quietFailed.isEmpty(); }, 60000));
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(quiet.failureText(), text);
        QVERIFY(!quiet.isLoaded());
        // A later opening that works forgets it.
        QVERIFY(!quiet.changeVideo(path("h264.mp4"), true));
        QVERIFY(quiet.failureText().isEmpty());
        QVERIFY(indexed(&quiet));
        QVERIFY(settle(&quiet));
    }

    void successfulOpenReturnsFalseAndAnnouncesTheFrames()
    {
        PromptScript prompts;
        VideoPlayer player;
        QSignalSpy counts(&player, &VideoPlayer::framesCountChanged);
        QSignalSpy frames(&player, &VideoPlayer::frameChanged);
        QCOMPARE(player.changeVideo(path("mpeg4.avi")), false);
        QVERIFY(prompts.requests.isEmpty());
        QVERIFY(indexed(&player));
        QVERIFY(settle(&player));
        // The count grows to the whole video's as it is indexed.
        QVERIFY(counts.size() >= 1);
        QCOMPARE(lastFrameSignalled(counts), 99);
        QList<int> signalled;
        for (const QList<QVariant> &c : counts)
            signalled.append(c.at(0).toInt());
        // Counts may repeat but never shrink while indexing.
        QVERIFY(std::is_sorted(signalled.begin(), signalled.end()));
        // Opening shows exactly one frame, frame 0.
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.first().at(0).toInt(), 0);
        QCOMPARE(player.videoWidth(), 320);
        QCOMPARE(player.videoHeight(), 240);
    }

    void everyFrameIsTheSamePictureHoweverReached_data()
    {
        QTest::addColumn<QString>("file");
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << path(c.file);
    }

    void everyFrameIsTheSamePictureHoweverReached()
    {
        QFETCH(QString, file);
        // One MD5 per frame, as decoded in order. Every route to a frame must match it, and its
        // size gives the frame count.
        const QList<QByteArray> expected = clips::oracle(file);
        const int last = int(expected.size()) - 1;
        VideoPlayer player;
        QSignalSpy frames(&player, &VideoPlayer::frameChanged);
        QVERIFY(!player.changeVideo(file));
        QVERIFY(indexed(&player));
        QCOMPARE(player.lastFrameIndex(), last);
        QVERIFY(settle(&player));

        // 0, the last frame, each key frame and its neighbours, and a spread
        // of others, shuffled and then backwards.
        std::set<int> dense{0, last};
        // A key frame and the frames on either side test seeks that land on, just before and just
        // after a point where decoding can restart.
        for (int k : keyFrames(file))
            for (int n : {k - 1, k, k + 1})
                if (n >= 0 && n <= last)
                    dense.insert(n);
        for (int n = 0; n <= last; n += 7)
            dense.insert(n);
        QList<int> order(dense.begin(), dense.end());
        QRandomGenerator random(99);
        // A seeded shuffle: the same random jumps both ways on every run.
        std::shuffle(order.begin(), order.end(), random);
        QList<int> backwards(dense.rbegin(), dense.rend());
        for (const QList<int> &visits : {order, backwards}) {
            for (int n : visits) {
                player.seek(n);
                QVERIFY(settle(&player));
                QCOMPARE(player.currentFrame(), n);
                // Seeking to the frame already shown signals nothing (see keysStepTheVideo), so
                // frame 0 is exempt; otherwise the latest signal must be the frame sought.
                if (frames.size() > 0 && n != 0)
                    QCOMPARE(lastFrameSignalled(frames), n);
                QVERIFY2(player.pictureMd5() == expected[n], qPrintable(QString("seek %1").arg(n)));
            }
        }

        // Then single steps from 0 to the end, each signalling its own number with the matching
        // picture.
        player.zeroFrame();
        QVERIFY(settle(&player));
        QCOMPARE(lastFrameSignalled(frames), 0);
        for (int n = 1; n <= last; ++n) {
            player.nextFrame();
            QVERIFY(settle(&player));
            QCOMPARE(lastFrameSignalled(frames), n);
            QVERIFY2(player.pictureMd5() == expected[n], qPrintable(QString("step %1").arg(n)));
        }
        frames.clear();
        // A step past the last frame does nothing and signals nothing.
        player.nextFrame();
        QVERIFY(settle(&player));
        QVERIFY(frames.isEmpty());
        QCOMPARE(player.currentFrame(), last);
    }

    void damagedFilesNeitherCrashNorHang_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("a truncated AVI with H.264") << path("cut-h264.avi");
        QTest::newRow("a truncated AVI with MPEG-4") << path("cut-mpeg4.avi");
        QTest::newRow("a truncated MKV") << path("cut-h264.mkv");
        QTest::newRow("a truncated MP4") << path("cut-h264.mp4");
        QTest::newRow("random bytes named .avi") << path("noise.avi");
        QTest::newRow("an empty file") << path("empty.avi");
    }

    void damagedFilesNeitherCrashNorHang()
    {
        QFETCH(QString, file);
        PromptScript prompts;
        VideoPlayer player;
        QSignalSpy frames(&player, &VideoPlayer::frameChanged);
        // Damaged files may fail at once; then at most one prompt is allowed, and it must carry
        // one of the known titles.
        if (player.changeVideo(file)) {
            QVERIFY(prompts.requests.size() <= 1);
            if (!prompts.requests.isEmpty()) {
                const QStringList titles{"File could not be opened.", "Unsupported video codec.",
                                         "No video stream", "Video cannot be decoded"};
                QVERIFY2(titles.contains(prompts.requests.first().title),
                         qPrintable(prompts.requests.first().title));
            }
            QVERIFY(!player.isLoaded());
            return;
        }
        // Waits until the whole file is indexed or the player gives up on it after the header
        // opened.
        QVERIFY(QTest::qWaitFor([&] { return player.isIndexed() || !player.isLoaded(); }, 60000));
        if (!player.isLoaded()) {
            // No frame decodes: told once the header has opened.
            QCOMPARE(prompts.requests.size(), 1);
            QCOMPARE(prompts.requests.first().title, "Video cannot be decoded");
            return;
        }
        QVERIFY(prompts.requests.isEmpty());
        const int last = player.lastFrameIndex();
        QVERIFY(settle(&player));
        // Seeks backwards to every third frame from the last. A frame that does not decode may
        // signal nothing, but any signal must name the frame sought.
        for (int n = last; n >= 0; n -= 3) {
            frames.clear();
            player.seek(n);
            QVERIFY(settle(&player));
            if (!frames.isEmpty())
                QCOMPARE(frames.last().at(0).toInt(), n);
        }
        player.zeroFrame();
        QVERIFY(settle(&player));
        // Steps one at a time through the indexed frames; the target must end on the last one.
        for (int n = 0; n < last; ++n) {
            player.nextFrame();
            QVERIFY(settle(&player));
        }
        QCOMPARE(player.targetFrame(), last);
        // Frames that decode in order decode the same way after a seek.
        if (file.endsWith("cut-h264.avi") || file.endsWith("cut-h264.mkv")) {
            const QList<QByteArray> expected = clips::oracle(file);
            QVERIFY(expected.size() > 10);
            for (int n : {int(expected.size()) / 2, 1, 0})
                if (n <= last) {
                    player.seek(n);
                    QVERIFY(settle(&player));
                    QCOMPARE(player.pictureMd5(), expected[n]);
                }
        }
    }

    void keysStepTheVideo()
    {
        VideoPlayer player;
        QSignalSpy frames(&player, &VideoPlayer::frameChanged);
        // Nothing happens while no video is loaded.
        for (Qt::Key k : {Qt::Key_Right, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home})
            QTest::keyClick(&player, k);
        QVERIFY(frames.isEmpty());
        QCOMPARE(player.currentFrame(), -1);

        QVERIFY(!player.changeVideo(path("h264.mp4")));

        QVERIFY(indexed(&player));
        QVERIFY(settle(&player));
        struct Step
        {
            Qt::Key key;
            int frame;
        };
        // Right and Left move one frame and PageUp and PageDown ten; End and Home go to 99 and 0.
        // Moves past either end stop there: 1 - 10 gives 0 and 98 + 10 gives 99. At frame 0, Up
        // and Down leave it there.
        const QList<Step> steps{{Qt::Key_Right, 1},   {Qt::Key_Right, 2},    {Qt::Key_Left, 1},
                                {Qt::Key_PageUp, 11}, {Qt::Key_PageDown, 1}, {Qt::Key_PageDown, 0},
                                {Qt::Key_End, 99},    {Qt::Key_Left, 98},    {Qt::Key_PageUp, 99},
                                {Qt::Key_Home, 0},    {Qt::Key_Up, 0},       {Qt::Key_Down, 0}};
        for (const Step &s : steps) {
            QTest::keyClick(&player, s.key);
            QVERIFY(settle(&player));
            QCOMPARE(player.currentFrame(), s.frame);
        }
        frames.clear();
        QTest::keyClick(&player, Qt::Key_Left); // at frame 0
        player.seek(0);                         // the current frame
        // -1 and 100 lie outside 0 to 99. Like the seek to the frame already shown, they ask for
        // nothing, so the player stays settled at target 0.
        player.seek(-1);
        player.seek(100);
        QVERIFY(player.isSettled()); // nothing asked for
        QCOMPARE(player.targetFrame(), 0);
        QVERIFY(drained(&player));
        QVERIFY(frames.isEmpty());
        player.seek(3);
        // rewind before frame 3 has settled still ends at 0, and fastforward from 92 ends at 99.
        player.rewind();
        QVERIFY(settle(&player));
        QCOMPARE(player.currentFrame(), 0);
        player.seek(92);
        player.fastforward();
        QVERIFY(settle(&player));
        QCOMPARE(player.currentFrame(), 99);

        // Steps pressed faster than frames decode go on from the frame asked
        // for, not from the one shown, and end on their own picture.
        const QList<QByteArray> expected = clips::oracle(path("h264.mp4"));
        QList<int> wrong;
        // Every announced frame is checked, not only the final one, so no frame on the way may
        // carry a stale picture.
        connect(&player, &VideoPlayer::frameChanged, this, [&](int n) {
            if (player.currentFrame() != n || player.pictureMd5() != expected.value(n))
                wrong.append(n);
        });
        for (int i = 0; i < 30; ++i)
            QTest::keyClick(&player, Qt::Key_Left);
        // The 30 Left presses from 99 give target 69 at once, before any decoding, because each
        // step counts from the target rather than the frame shown.
        QCOMPARE(player.targetFrame(), 69);
        QVERIFY(settle(&player));
        QCOMPARE(player.currentFrame(), 69);
        QCOMPARE(player.pictureMd5(), expected[69]);
        // Every frame shown on the way carried its own picture.
        QCOMPARE(wrong, QList<int>());
    }

    // One tick of playing, as the clock and the decoding stand.
    void playTicksAskForTheDueFrame_data()
    {
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<int>("request");
        QTest::addColumn<bool>("done");
        // last frame: 99
        QTest::newRow("nothing due yet") << 10 << 10 << true << -1 << false;
        QTest::newRow("the next frame, the shown one settled") << 11 << 10 << true << 11 << false;
        // Read together, the rows say: a request is made only when the due frame is ahead of the
        // target and either the target has settled or the due frame is more than one ahead.
        // Ticking is done once the last frame is requested or is already the target.
        QTest::newRow("the next frame waits for the one on its way") << 11 << 10 << false << -1 << false;
        QTest::newRow("decoding fell behind: frames are skipped") << 15 << 10 << false << 15 << false;
        QTest::newRow("the last frame asked for ends ticking") << 99 << 97 << false << 99 << true;
        QTest::newRow("the last frame waits for the one before it") << 99 << 98 << false << -1 << false;
        QTest::newRow("the last frame after the one before it") << 99 << 98 << true << 99 << true;
        QTest::newRow("the last frame already on its way") << 99 << 99 << false << -1 << true;
    }

    void playTicksAskForTheDueFrame()
    {
        QFETCH(int, due);
        QFETCH(int, target);
        QFETCH(bool, settled);
        QFETCH(int, request);
        QFETCH(bool, done);
        // playStep is given the due frame, the target, whether it has settled and the last index
        // 99, so its choice is tested without a player.
        const PlayStep step = playStep(due, target, settled, 99);
        QCOMPARE(step.request, request);
        QCOMPARE(step.done, done);
    }

    void playsForwardAndStops()
    {
        const QList<QByteArray> expected = clips::oracle(path("h264.mp4"));
        const int last = int(expected.size()) - 1;
        VideoPlayer player;
        QVERIFY(!player.changeVideo(path("h264.mp4")));
        QVERIFY(indexed(&player));
        QVERIFY(settle(&player));
        // Playing runs from frame 79 to the end.
        player.seek(last - 20);
        QVERIFY(settle(&player));
        QList<int> shown;
        QStringList wrong;
        // Records each frame as it is announced and compares its picture with the oracle while
        // playing.
        connect(&player, &VideoPlayer::frameChanged, this, [&](int n) {
            shown.append(n);
            if (player.pictureMd5() != expected.value(n))
                wrong << QString::number(n);
        });
        QSignalSpy playing(&player, &VideoPlayer::playingChanged);

        // Space plays, at eight times the frame rate, to the last frame.
        player.setPlaySpeed(8);
        QTest::keyClick(&player, Qt::Key_Space);
        QVERIFY(player.isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 30000);
        // playingChanged fires once on starting and once on stopping at the end.
        QCOMPARE(playing.size(), 2);
        QCOMPARE(player.currentFrame(), last);
        QCOMPARE(wrong, QStringList());
        QVERIFY(!shown.isEmpty());
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY(shown[i] > shown[i - 1]);    // skipped frames, never backwards
        QTest::keyClick(&player, Qt::Key_Space); // nothing left to play
        QVERIFY(!player.isPlaying());

        // At a quarter of the speed a second Space pauses on the way, once
        // playing has shown a frame, and a step pauses as well.
        player.zeroFrame();
        QVERIFY(settle(&player));
        player.setPlaySpeed(0.25);
        shown.clear();
        player.play();
        // Waits for a frame past 0 so the pause comes after playing has moved.
        QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last() > 0; }, 60000));
        QTest::keyClick(&player, Qt::Key_Space);
        QVERIFY(!player.isPlaying());
        QVERIFY(settle(&player));
        const int paused = player.currentFrame();
        QVERIFY(paused > 0 && paused < last);
        // Nothing moves once paused.
        QVERIFY(drained(&player));
        QCOMPARE(player.currentFrame(), paused);
        QVERIFY(player.isSettled());
        // A step right after play pauses again.
        player.play();
        player.nextFrame();
        QVERIFY(!player.isPlaying());
    }

    void mouseAndWheelDoNothingWithoutAVideo()
    {
        VideoPlayer player;
        player.resize(400, 300);
        QSignalSpy clicks(&player, &VideoPlayer::pointClicked);
        // Clicks, wheel turns and right-drags on an empty player emit no point and leave zoom and
        // pan at their defaults.
        QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(200, 150));
        sendWheel(&player, 120);
        sendMove(&player, QPointF(10, 10), Qt::RightButton);
        QVERIFY(clicks.isEmpty());
        QCOMPARE(player.view().zoom, 1.0f);
        QCOMPARE(player.view().panX, 0.0f);
    }

    // A frame that does not decode is said so, whether opening stands on it,
    // a step reaches it or a seek fails on it; it is never shown with another
    // frame's picture, nor clicked on.
    void undecodableFramesAreReportedAndTakeNoClicks()
    {
        PromptScript prompts;
        VideoPlayer player;
        player.resize(500, 240);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player, 60000));
        QSignalSpy failed(&player, &VideoPlayer::frameUndecodable);
        QSignalSpy clicks(&player, &VideoPlayer::pointClicked);
        // The picture of the video before must not stay on screen.
        QVERIFY(!player.changeVideo(path("mjpeg.avi")));
        QVERIFY(indexed(&player));
        player.seek(1);
        QVERIFY(settle(&player));
        QVERIFY(failed.isEmpty());
        // Frame 1 of the good clip is drawn, so the widget centre is not black. After opening
        // first-broken.avi the same pixel must be black, so the old picture did not stay.
        QVERIFY(player.grabFramebuffer().pixelColor(250, 120) != QColor(Qt::black));
        QVERIFY(!player.changeVideo(path("first-broken.avi")));
        QVERIFY(indexed(&player));
        QVERIFY(settle(&player));
        // Opening stands on frame 0, which does not decode. It is still current, reported once
        // through frameUndecodable and one prompt naming frame 0.
        QCOMPARE(player.currentFrame(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toInt(), 0);
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests.first().title, "Frame cannot be decoded");
        QVERIFY(prompts.requests.first().text.contains("Frame 0 "));
        // A click over a frame that did not decode emits no point.
        QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(250, 60));
        QVERIFY(clicks.isEmpty());
        QVERIFY(player.grabFramebuffer().pixelColor(250, 120) == QColor(Qt::black));

        player.nextFrame();
        QVERIFY(settle(&player));
        QCOMPARE(player.currentFrame(), 1);
        // Frame 1 decodes, so a picture exists and the same click now reports a point.
        QVERIFY(player.picture());
        QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(250, 60));
        QCOMPARE(clicks.size(), 1);

        // A jump to a frame that does not decode stays where it was.
        player.seek(5);
        QVERIFY(settle(&player));
        // The failed seek to 0 leaves frame 5 current and adds one report and one prompt.
        player.seek(0);
        QVERIFY(settle(&player));
        QCOMPARE(player.currentFrame(), 5);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().at(0).toInt(), 0);
        QCOMPARE(prompts.requests.size(), 2);
    }

    void clicksReportImageCoordinates()
    {
        VideoPlayer player;
        player.resize(500, 240); // 320x240 video: bars of 90 pixels left and right
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player, 60000));
        QVERIFY(!player.changeVideo(path("h264.mkv")));
        QVERIFY(indexed(&player));
        QVERIFY(settle(&player));
        QSignalSpy clicks(&player, &VideoPlayer::pointClicked);
        // The 320x240 video fits the 240-pixel height at scale 1 with bars of 90, so x is 250 - 90
        // = 160. y is reported counting up from the bottom: 240 - 60 = 180.
        QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(250, 60));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().at(0).toFloat(), 160.0f);
        QCOMPARE(clicks.first().at(1).toFloat(), 180.0f);
        QTest::mouseClick(&player, Qt::LeftButton, {}, QPoint(20, 120)); // in a bar
        QTest::mouseClick(&player, Qt::RightButton, {}, QPoint(250, 120));
        // Neither the click in a bar nor the right click emitted a point.
        QCOMPARE(clicks.size(), 1);

        sendWheel(&player, 120);
        // One notch multiplies the zoom by 1.1. Forty notches out stop at the fit of 1.0, and
        // sixty notches in stop at 20 rather than reaching 1.1^60, about 304.
        QCOMPARE(player.view().zoom, 1.1f);
        for (int i = 0; i < 40; ++i)
            sendWheel(&player, -120);
        QCOMPARE(player.view().zoom, 1.0f);
        for (int i = 0; i < 60; ++i)
            sendWheel(&player, 120);
        QCOMPARE(player.view().zoom, 20.0f);
        // A right-drag moves the zoomed picture.
        sendMove(&player, QPointF(100, 100), Qt::NoButton);
        sendMove(&player, QPointF(140, 80), Qt::RightButton);
        // The drag is 40 right and 20 up in widget pixels. At zoom 20 on a fit scale of 1, the pan
        // moves 40 / 20 = 2 and -20 / 20 = -1.
        QCOMPARE(player.view().panX, 2.0f);
        QCOMPARE(player.view().panY, -1.0f);
    }

    void pictureAndMarkerAreDrawn()
    {
        VideoPlayer player;
        player.resize(322, 240); // the picture at its own size, rows of 966 bytes
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player, 60000));
        QVERIFY(!player.changeVideo(path("mjpeg.avi")));
        QVERIFY(indexed(&player));
        player.seek(40);
        QVERIFY(settle(&player));
        // Converted to 24-bit RGB to compare with the decoded image pixel by pixel; each channel
        // may differ by up to 8 from drawing.
        QImage shown = player.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        const QImage &picture = player.image();
        QCOMPARE(shown.size(), picture.size());
        int worst = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = picture.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 8, qPrintable(QString("drawn picture off by %1").arg(worst)));

        // A marker in the middle of the frame is a cross through the centre.
        player.decoratePoint(161, 120, QColor(0, 255, 0));
        shown = player.grabFramebuffer();
        // At this size image (161, 120) is widget (161, 120); the bottom-up y gives 240 - 120 =
        // 120, the same row. A pixel 15 right and 15 up is also green, so the arms run diagonally.
        QCOMPARE(QColor(shown.pixel(161, 120)), QColor(0, 255, 0));
        QCOMPARE(QColor(shown.pixel(161 + 15, 120 - 15)), QColor(0, 255, 0));
        player.clearDecoration();
        // Clearing sets markerX to -1 and removes the drawn cross.
        QCOMPARE(player.markerX(), -1.0);
        shown = player.grabFramebuffer();
        QVERIFY(QColor(shown.pixel(161 + 15, 120 - 15)) != QColor(0, 255, 0));
        // The marker stays over the frames until cleared.
        player.decoratePoint(10, 10);
        player.nextFrame();
        QVERIFY(settle(&player));
        QCOMPARE(player.markerX(), 10.0);
        QCOMPARE(player.markerColor(), QColor(Qt::red));
    }
};

// QTEST_MAIN gives a full application, which the shown widgets and their events need.
QTEST_MAIN(TestVideoPlayer)
#include "tst_videoplayer.moc"
