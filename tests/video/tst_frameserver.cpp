#include "video/framecache.h"
#include "video/frameserver.h"
#include "video/pictureremap.h"
#include "videoclips.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>

// Frames served from the worker thread and its cache: whichever way a frame
// is reached (decoded, taken from the cache, decoded ahead while idle), its
// picture is the one the ffmpeg tool decodes as the n-th, and it carries its
// own number.
class TestFrameServer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Asks for frame n and waits until it arrives; frames delivered on the
    // way must each carry their own picture.
    static bool fetch(FrameServer &server, int n, const QList<QByteArray> &expected, QString *why)
    {
        bool done = false;
        bool failed = false;
        QStringList wrong;
        QMetaObject::Connection ready =
            QObject::connect(&server, &FrameServer::frameReady, &server, [&](const DecodedFrame &f) {
                if (VideoSource::pictureMd5(f.picture.get()) != expected.value(f.frame) || f.image.isNull())
                    wrong << QString::number(f.frame);
                if (f.frame == n)
                    done = true;
            });
        QMetaObject::Connection fail =
            QObject::connect(&server, &FrameServer::frameFailed, &server, [&](int f) {
                if (f == n)
                    failed = true;
            });
        // An event loop that ends on arrival: polling would cost ten
        // milliseconds a frame.
        QEventLoop loop;
        QMetaObject::Connection quit = QObject::connect(&server, &FrameServer::frameReady, &loop, [&] {
            if (done)
                loop.quit();
        });
        QMetaObject::Connection quitOnFail =
            QObject::connect(&server, &FrameServer::frameFailed, &loop, [&] { loop.quit(); });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        server.request(n);
        if (!done && !failed)
            loop.exec();
        QObject::disconnect(quit);
        QObject::disconnect(quitOnFail);
        const bool arrived = done || failed;
        QObject::disconnect(ready);
        QObject::disconnect(fail);
        if (!arrived || failed || !wrong.isEmpty()) {
            *why = QStringLiteral("frame %1: %2")
                       .arg(n)
                       .arg(!arrived ? QStringLiteral("never came")
                            : failed ? QStringLiteral("did not decode")
                                     : QStringLiteral("wrong picture for ") + wrong.join(QLatin1Char(',')));
            return false;
        }
        return true;
    }

    // The rows of a test on every clip: its file.
    void addClipRows()
    {
        QTest::addColumn<QString>("file");
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << m_dir.filePath(c.file);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const clips::Clip &c : clips::all()) {
            QString error;
            QVERIFY2(clips::make(c, QDir(m_dir.path()), 120, c.file == "mjpeg.avi" ? 322 : 320, &error),
                     qPrintable(c.file + ": " + error));
        }
    }

    void everyFrameThroughTheWorkerAndTheCache_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("budgetFrames"); // 0: the default budget
        for (const clips::Clip &c : clips::all()) {
            QTest::newRow(qPrintable(c.name)) << m_dir.filePath(c.file) << 0;
            QTest::newRow(qPrintable(c.name + ", room for 10 frames")) << m_dir.filePath(c.file) << 10;
        }
    }

    void everyFrameThroughTheWorkerAndTheCache()
    {
        QFETCH(QString, file);
        QFETCH(int, budgetFrames);
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 50);
        const int last = int(expected.size()) - 1;

        FrameServer server;
        // Signals come from the worker thread: collected on this one.
        QList<DecodedFrame> ready;
        connect(&server, &FrameServer::frameReady, this, [&](const DecodedFrame &f) { ready.append(f); });
        QString error;
        VideoInfo info;
        QCOMPARE(server.openAndWait(file, &error, &info), VideoSource::OpenResult::Ok);
        QCOMPARE(info.frames, expected.size());
        QVERIFY(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 60000));
        const DecodedFrame first = ready.first();
        QCOMPARE(first.frame, 0);
        QCOMPARE(VideoSource::pictureMd5(first.picture.get()), expected[0]);
        qint64 budget = FrameCache::DefaultBudget;
        if (budgetFrames > 0) {
            budget = FrameCache::sizeOf(first.picture.get()) * budgetFrames;
            server.setCacheBudget(budget);
        }

        // Backwards through the whole clip, one frame at a time: each group
        // decodes once and the frames after its key come from the cache,
        // which the seek to the group's last frame filled. In a clip of key
        // frames only each seek decodes its own frame alone: hits there come
        // from decoding ahead (decodingAheadFillsTheCacheBehindTheFrame).
        QString why;
        for (int n = last; n >= 0; --n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        const FrameServer::Counters back = server.counters();
        const bool groups = info.keyFrames * 4 < info.frames;
        if (groups)
            QVERIFY(back.cacheHits > 0);
        QVERIFY2(back.cachePeak <= budget, qPrintable(QString::number(back.cachePeak)));
        // Each group decodes once.
        if (budgetFrames == 0 && groups)
            QVERIFY2(back.decodes <= info.keyFrames + 1, qPrintable(QString::number(back.decodes)));

        // Forwards, then in a random order.
        for (int n = 1; n <= last; ++n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        QRandomGenerator random(7);
        for (int i = 0; i < 40; ++i)
            QVERIFY2(fetch(server, int(random.bounded(last + 1)), expected, &why), qPrintable(why));
        QVERIFY(server.counters().cachePeak <= budget);
    }

    void decodingAheadFillsTheCacheBehindTheFrame_data() { addClipRows(); }

    // Stepping backwards, the worker decodes ahead into the frames before
    // the one shown while nothing is asked for: once it has nothing left to
    // do, the frames before come from the cache without decoding, over the
    // start of a group too, whether the clip has groups of pictures or key
    // frames only.
    void decodingAheadFillsTheCacheBehindTheFrame()
    {
        QFETCH(QString, file);
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 90);
        FrameServer server;
        QString error;
        VideoInfo info;
        QCOMPARE(server.openAndWait(file, &error, &info), VideoSource::OpenResult::Ok);

        QString why;
        QVERIFY2(fetch(server, 80, expected, &why), qPrintable(why));
        QVERIFY2(fetch(server, 79, expected, &why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return server.counters().aheadDone; }, 60000));
        const FrameServer::Counters before = server.counters();
        for (int n = 78; n >= 20; --n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        const FrameServer::Counters after = server.counters();
        QCOMPARE(after.decodes, before.decodes);
        QCOMPARE(after.cacheHits - before.cacheHits, 59);
    }

    // Asked to, the worker opens videos with their pictures turned as
    // players show them: the size it tells and every frame it serves.
    void turnedAsPlayersShowThem()
    {
        const QString lying = m_dir.filePath(QStringLiteral("lying.mp4"));
        const QString file = m_dir.filePath(QStringLiteral("upright.mp4"));
        QString error;
        QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "30",
                                 "-c:v", "libx264", "-g", "10", lying},
                                &error)
                      .isNull(),
                 qPrintable(error));
        QVERIFY2(clips::tagRotation(lying, file, 90, &error), qPrintable(error));
        QCOMPARE(clips::displayTurn(file), 90);
        const QList<QByteArray> expected = clips::oracle(file); // the tool turns it
        QCOMPARE(expected.size(), 30);
        FrameServer server;
        server.setApplyRotation(true);
        VideoInfo info;
        QCOMPARE(server.openAndWait(file, &error, &info), VideoSource::OpenResult::Ok);
        QCOMPARE(QSize(info.width, info.height), QSize(240, 320));
        QCOMPARE(info.rotation, 90);
        QString why;
        for (int n : {29, 5, 6, 0})
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
    }

    void openingDoesNotWaitForTheIndex_data() { addClipRows(); }

    // Frame 0 comes before the index is complete; frames already indexed
    // are served while the rest is read, one asked for past the index comes
    // once it is indexed, and the count grows to the whole video's. Indexing
    // in steps of a few packets, held between steps, makes the order certain.
    void openingDoesNotWaitForTheIndex()
    {
        QFETCH(QString, file);
        const QList<QByteArray> expected = clips::oracle(file);
        QVERIFY(expected.size() > 50);
        const int last = int(expected.size()) - 1;
        qputenv("HELVORA_NO_INDEX_CACHE", "1");

        FrameServer server;
        server.setIndexStep(4);
        server.pauseIndexing(true);
        QList<int> known; // frames known at each report, -1 for the last
        bool done = false;
        QList<int> events; // frames arrived, and -1 - known at each report
        connect(&server, &FrameServer::indexProgress, this, [&](int frames, int percent, bool complete) {
            QVERIFY(percent >= 0 && percent <= 100);
            QVERIFY(!done);
            known.append(frames);
            events.append(-1 - frames);
            done = complete;
        });
        connect(&server, &FrameServer::frameReady, this,
                [&](const DecodedFrame &f) { events.append(f.frame); });
        QString error;
        VideoInfo info;
        QCOMPARE(server.open(file, &error, &info), VideoSource::OpenResult::Ok);
        QCOMPARE(info.frames, 0);
        QVERIFY(info.width > 0);
        QVERIFY(QTest::qWaitFor([&] { return events.contains(0); }, 60000));
        QVERIFY(!done);
        // Frame 0 is the first to come, after the frames known were told.
        QVERIFY(events.first() < 0);
        QCOMPARE(*std::find_if(events.begin(), events.end(), [](int e) { return e >= 0; }), 0);
        const int before = known.last();
        QVERIFY2(before > 0 && before < last, qPrintable(QString::number(before)));

        QString why;
        for (int n = 0; n < before; ++n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        QVERIFY(!done);

        // The last frame waits for the index.
        events.clear();
        server.request(last);
        server.pauseIndexing(false);
        QVERIFY2(fetch(server, last, expected, &why), qPrintable(why));
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
        QCOMPARE(known.last(), int(expected.size()));
        QVERIFY(std::is_sorted(known.begin(), known.end()));
        const int arrived = int(events.indexOf(last));
        QVERIFY(arrived > 0);
        QVERIFY(events[arrived - 1] < -1 - last); // a report of more than `last` frames came first

        // Every frame, forwards, once the index is complete.
        for (int n = 0; n <= last; ++n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        qunsetenv("HELVORA_NO_INDEX_CACHE");
    }

    // Stepping forwards while the file is indexed in small steps: each frame
    // asked for before it is known comes once it is, with its own picture.
    void steppingAheadOfTheIndex()
    {
        const QString file = m_dir.filePath(QStringLiteral("h264.avi"));
        const QList<QByteArray> expected = clips::oracle(file);
        qputenv("HELVORA_NO_INDEX_CACHE", "1");
        FrameServer server;
        server.setIndexStep(2);
        QString error;
        VideoInfo info;
        QCOMPARE(server.open(file, &error, &info), VideoSource::OpenResult::Ok);
        QString why;
        for (int n = 0; n < expected.size(); ++n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        qunsetenv("HELVORA_NO_INDEX_CACHE");
    }

    // A video whose header opens but whose frames do not decode is told
    // after the open returned, and nothing arrives for it.
    void nothingDecodesIsToldLater()
    {
        const QString broken = m_dir.filePath(QStringLiteral("all-broken.avi"));
        QString error;
        QVERIFY2(clips::damage(m_dir.filePath(QStringLiteral("mjpeg.avi")), broken, {}, &error),
                 qPrintable(error));
        FrameServer server;
        QList<int> failed;
        QString reason;
        QList<int> ready;
        connect(&server, &FrameServer::openFailed, this, [&](int r, const QString &why) {
            failed.append(r);
            reason = why;
        });
        connect(&server, &FrameServer::frameReady, this,
                [&](const DecodedFrame &f) { ready.append(f.frame); });
        VideoInfo info;
        QCOMPARE(server.open(broken, &error, &info), VideoSource::OpenResult::Ok);
        QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 60000));
        QCOMPARE(failed, QList<int>{int(VideoSource::OpenResult::NothingDecodes)});
        QCOMPARE(reason, broken + ": has no video frame that can be decoded");
        QVERIFY(ready.isEmpty());
        // The blocking open gives the same answer.
        VideoSource source;
        QCOMPARE(source.open(broken), VideoSource::OpenResult::NothingDecodes);
        QCOMPARE(source.errorString(), reason);
    }

    void framesOfAnEarlierVideoNeverArrive()
    {
        const QString before = m_dir.filePath(QStringLiteral("h264.mkv"));
        const QString after = m_dir.filePath(QStringLiteral("mjpeg.avi"));
        const QList<QByteArray> expected = clips::oracle(after);
        FrameServer server;
        QList<DecodedFrame> got;
        connect(&server, &FrameServer::frameReady, this, [&](const DecodedFrame &f) { got.append(f); });
        QString error;
        VideoInfo info;
        QCOMPARE(server.openAndWait(before, &error, &info), VideoSource::OpenResult::Ok);
        for (int n = 1; n < 60; n += 3) {
            server.request(n);
            QThread::msleep(2); // some of them decode and are on their way
        }
        QCOMPARE(server.openAndWait(after, &error, &info), VideoSource::OpenResult::Ok);
        // Whatever the worker sent before it opened the new video arrives
        // before the new video's frames: once one asked for now has come,
        // everything of the earlier video has come or been dropped.
        server.request(5);
        QVERIFY(QTest::qWaitFor([&] { return !got.isEmpty() && got.last().frame == 5; }, 60000));
        for (const DecodedFrame &f : got)
            QCOMPARE(VideoSource::pictureMd5(f.picture.get()), expected.value(f.frame));
        QCOMPARE(got.first().frame, 0);
    }

    void newestRequestWins()
    {
        const QString file = m_dir.filePath(QStringLiteral("h264.mp4"));
        const QList<QByteArray> expected = clips::oracle(file);
        FrameServer server;
        QList<int> ready;
        connect(&server, &FrameServer::frameReady, this, [&](const DecodedFrame &f) {
            ready.append(VideoSource::pictureMd5(f.picture.get()) == expected.value(f.frame) ? f.frame : -1);
        });
        QList<int> failed;
        connect(&server, &FrameServer::frameFailed, this, [&](int n) { failed.append(n); });
        QString error;
        VideoInfo info;
        QCOMPARE(server.openAndWait(file, &error, &info), VideoSource::OpenResult::Ok);
        QVERIFY(QTest::qWaitFor([&] { return ready.contains(0); }, 60000));
        ready.clear();
        // Many requests at once: the ones replaced before they started are
        // never decoded, and the last one always comes.
        for (int n = 100; n >= 40; --n)
            server.request(n);
        QVERIFY(QTest::qWaitFor([&] { return ready.contains(40); }, 60000));
        // A request made now is answered after everything sent before it.
        server.request(20);
        QVERIFY(QTest::qWaitFor([&] { return ready.contains(20); }, 60000));
        QCOMPARE(ready.last(), 20);
        QVERIFY2(ready.size() <= 5, qPrintable(QString::number(ready.size())));
        QVERIFY(!ready.contains(-1)); // each with its own picture
        // A frame past the end is reported, not served.
        server.request(int(expected.size()));
        QVERIFY(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 60000));
        QCOMPARE(failed, QList<int>{int(expected.size())});
    }

    // A remap that mirrors the picture left to right, made in whichever
    // thread first remaps with it.
    static std::shared_ptr<const PictureRemap> mirror(int width, int height, std::atomic<QThread *> *madeIn)
    {
        return std::make_shared<const PictureRemap>(width, height, [=](cv::Mat *map1, cv::Mat *map2) {
            *madeIn = QThread::currentThread();
            *map1 = cv::Mat(height, width, CV_32FC1);
            *map2 = cv::Mat(height, width, CV_32FC1);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    map1->at<float>(y, x) = float(width - 1 - x);
                    map2->at<float>(y, x) = float(y);
                }
            }
        });
    }

    // Frames delivered while the remap changes, frames on their way among
    // them: each is remapped exactly when its mode has a remap, its picture
    // is the decoder's own either way, and a frame the cache held as
    // decoded comes remapped in a remapped mode and as decoded again after.
    void remappedFramesFollowTheirMode()
    {
        const QString file = m_dir.filePath(QStringLiteral("h264.mp4"));
        const QList<QByteArray> expected = clips::oracle(file);
        FrameServer server;
        QList<DecodedFrame> ready;
        connect(&server, &FrameServer::frameReady, this, [&](const DecodedFrame &f) { ready.append(f); });
        QString error;
        VideoInfo info;
        QCOMPARE(server.openAndWait(file, &error, &info), VideoSource::OpenResult::Ok);
        QVERIFY(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 60000));
        const auto waitFor = [&](int n, quint64 mode) {
            return QTest::qWaitFor(
                [&] {
                    return std::any_of(ready.cbegin(), ready.cend(),
                                       [&](const DecodedFrame &f) { return f.frame == n && f.mode == mode; });
                },
                60000);
        };
        QString why;
        for (int n = 10; n <= 20; ++n)
            QVERIFY2(fetch(server, n, expected, &why), qPrintable(why));
        const int decodes = server.counters().decodes;

        std::atomic<QThread *> madeIn{nullptr};
        QList<quint64> remapped; // modes with the mirror
        const quint64 on = server.setRemap(mirror(info.width, info.height, &madeIn));
        remapped << on;
        QVERIFY(on > 0);
        server.request(10); // held by the cache as decoded
        QVERIFY(waitFor(10, on));
        QCOMPARE(server.counters().decodes, decodes);
        QVERIFY(madeIn.load() != nullptr);
        QVERIFY(madeIn.load() != QThread::currentThread()); // the maps are made in the worker
        server.request(90);                                 // decoded in the remapped mode
        QVERIFY(waitFor(90, on));

        server.request(60); // on its way while the mode changes, or replaced
        const quint64 off = server.setRemap(nullptr);
        QVERIFY(off > on);
        server.request(10);
        QVERIFY(waitFor(10, off));
        // A remap for pictures of another size leaves them as decoded.
        const quint64 otherSize = server.setRemap(mirror(info.width + 2, info.height, &madeIn));
        server.request(11);
        QVERIFY(waitFor(11, otherSize));

        RgbConverter converter;
        int mirrored = 0;
        for (const DecodedFrame &f : std::as_const(ready)) {
            QCOMPARE(VideoSource::pictureMd5(f.picture.get()), expected.value(f.frame));
            QCOMPARE(f.remapped, remapped.contains(f.mode));
            QVERIFY(!converter.convert(f.picture.get()));
            const QImage decoded = converter.image().copy();
            QCOMPARE(f.image, f.remapped ? decoded.mirrored(true, false) : decoded);
            mirrored += f.remapped ? 1 : 0;
        }
        QVERIFY(mirrored >= 2);
        QCOMPARE(server.counters().remapped, mirrored);
    }
};

QTEST_GUILESS_MAIN(TestFrameServer)
#include "tst_frameserver.moc"
