/*
 * Checks the packet-table cache behind VideoSource on real clips. initTestCase makes each clip of
 * clips::all() once and keeps the ffmpeg tool's picture MD5s, init gives every test a fresh cache
 * folder, and openAndCompare() opens a video, checks every frame by stepping and by seeking
 * backwards, and reports whether the table came from the cache. Tests alter the video, the stored
 * table or the cache file through the videoindex functions and expect a fresh index followed by a
 * cache hit. Folder choice, the environment switch and trimming to a size limit are checked the
 * same way.
 */
#include "video/videoindexcache.h"
#include "video/videosource.h"
#include "videoclips.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The index cache: a video opened again takes its packet table from the
// cache and gives the same frames; a table that no longer fits the video, or
// a damaged cache file, is never used; a cache that cannot be written costs
// nothing but the cache.
class TestVideoIndexCache : public QObject
{
    Q_OBJECT

private:
    // Clips shared by all tests; the copies made by copyOf() also live here.
    QTemporaryDir m_clips;
    std::unique_ptr<QTemporaryDir> m_cache; // fresh for every test
    // Per clip file name, the picture MD5 of each of its 90 frames in frame order.
    QHash<QString, QList<QByteArray>> m_expected;
    // Makes each copy's name unique: the first copy of h264.mp4 is named copy1-h264.mp4.
    int m_copies = 0;

    // A copy of a clip of its own, so that a test may change it.
    QString copyOf(const QString &file)
    {
        const QString copy = m_clips.filePath(QStringLiteral("copy%1-").arg(++m_copies) + file);
        // An empty string signals a failed copy; QFile::copy does not overwrite an existing file,
        // which the counter keeps from happening.
        return QFile::copy(m_clips.filePath(file), copy) ? copy : QString();
    }

    static QString cacheFile(const QString &dir, const QString &video)
    {
        videoindex::Key key;
        // An error from keyOf() gives an empty path. The path comes from the folder and the key
        // alone, so it can be computed for a folder that does not exist yet.
        return videoindex::keyOf(video, 0, &key) ? QString() : videoindex::fileFor(dir, key);
    }

    // Failed also stands for a wrong frame count or picture, so comparing the result with Indexed
    // or FromCache fails on any mismatch.
    enum Opened { Failed = -1, Indexed = 0, FromCache = 1 };

    // Opens the video and checks every frame, stepping and seeking backwards,
    // against the ffmpeg tool's decode; says where the table came from.
    static Opened openAndCompare(const QString &file, const QList<QByteArray> &expected)
    {
        VideoSource source;
        if (source.open(file) != VideoSource::OpenResult::Ok) {
            qWarning("%s", qPrintable(source.errorString()));
            return Failed;
        }
        // expected must not be empty, since frame 0's MD5 is read before any step; a wrong frame
        // count ends the check before stepping.
        if (source.frameCount() != expected.size() || source.pictureMd5() != expected[0])
            return Failed;
        for (int n = 1; n < expected.size(); ++n) {
            // step() and seek() return true on error; stepping visits frames 1 to the last after
            // the picture shown on open.
            if (source.step() || source.pictureMd5() != expected[n]) {
                qWarning("stepped to frame %d: wrong picture", n);
                return Failed;
            }
        }
        // Seeking from the last frame down to 0 makes every seek land behind the current picture,
        // so none can be served by decoding forward from it.
        for (int n = expected.size() - 1; n >= 0; --n) {
            if (source.seek(n) || source.pictureMd5() != expected[n]) {
                qWarning("seek to frame %d: wrong picture", n);
                return Failed;
            }
        }
        return source.stats().indexFromCache ? FromCache : Indexed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_clips.isValid());
        for (const clips::Clip &c : clips::all()) {
            QString error;
            QVERIFY2(clips::make(c, QDir(m_clips.path()), 90, 320, &error),
                     qPrintable(c.file + ": " + error));
            m_expected[c.file] = clips::oracle(m_clips.filePath(c.file), &error);
            // A clip without exactly 90 MD5s stops the whole test case here.
            QVERIFY2(m_expected[c.file].size() == 90, qPrintable(c.file + ": " + error));
        }
    }

    void init()
    {
        // A test that switched the cache off through the environment must not carry that into the
        // next; the fresh folder also means no table from an earlier test or data row is found, so
        // the first open indexes.
        qunsetenv("HELVORA_NO_INDEX_CACHE");
        m_cache = std::make_unique<QTemporaryDir>();
        QVERIFY(m_cache->isValid());
        VideoSource::setIndexCacheDir(m_cache->path());
    }

    void reopenTakesTheTableFromTheCache_data()
    {
        QTest::addColumn<QString>("file");
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << c.file;
    }

    void reopenTakesTheTableFromTheCache()
    {
        QFETCH(QString, file);
        const QString video = m_clips.filePath(file);
        VideoSource first;
        QCOMPARE(first.open(video), VideoSource::OpenResult::Ok);
        QVERIFY(!first.stats().indexFromCache);
        // The first open indexes and writes the table at the path derived from the video's key;
        // the second must read it and agree on key frames and frame count before the full picture
        // check.
        QVERIFY(QFileInfo::exists(cacheFile(m_cache->path(), video)));

        VideoSource again;
        QCOMPARE(again.open(video), VideoSource::OpenResult::Ok);
        QVERIFY(again.stats().indexFromCache);
        QCOMPARE(again.keyFrameCount(), first.keyFrameCount());
        QCOMPARE(again.info().frames, first.info().frames);

        QCOMPARE(openAndCompare(video, m_expected[file]), FromCache);
    }

    // Opening reads as little of each kind of file as it can: the info a
    // reopen from the cache gives is the one the ffmpeg tool's probe of the
    // whole stream gives, and its pictures are those of the plain decode.
    void reopenOnEveryContainerKeepsInfoAndPictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("encode"); // empty: a clip of clips::all()
        for (const clips::Clip &c : clips::all())
            QTest::newRow(qPrintable(c.name)) << c.file << QStringList();
        // -bf 2 allows B-frames, so decode order and display order differ; -g 30 keeps key frames
        // at most 30 frames apart.
        const QStringList x264 = {"-c:v",    "libx264", "-preset", "veryfast", "-pix_fmt",
                                  "yuv420p", "-bf",     "2",       "-g",       "30"};
        const QStringList hevc = {"-c:v",           "libx265", "-preset", "veryfast", "-x265-params",
                                  "log-level=none", "-g",      "30",      "-pix_fmt", "yuv420p"};
        QTest::newRow("H.264 with B-frames in MOV") << "h264.mov" << x264;
        QTest::newRow("H.264 with B-frames in MPEG-TS") << "h264.ts" << x264;
        QTest::newRow("HEVC in MP4") << "hevc.mp4" << hevc;
        QTest::newRow("HEVC in MKV") << "hevc.mkv" << hevc;
        QTest::newRow("VP9 in WebM") << "vp9.webm" << QStringList{"-c:v",     "libvpx-vp9", "-deadline",
                                                                  "realtime", "-g",         "30"};
        QTest::newRow("MJPEG in MOV")
            << "mjpeg.mov" << QStringList{"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p"};
        QTest::newRow("MPEG-4 part 2 in MP4") << "mpeg4.mp4" << QStringList{"-c:v", "mpeg4", "-bf", "2"};
    }

    void reopenOnEveryContainerKeepsInfoAndPictures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, encode);
        const QString video = m_clips.filePath(file);
        QString error;
        if (!encode.isEmpty()) {
            // Extra rows encode their file from the lavfi testsrc2 source, 90 frames at 25 per
            // second, under the name given; a null result from clips::ffmpeg means failure.
            QVERIFY2(!clips::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25",
                                                "-frames:v", "90"} +
                                        encode + QStringList{video},
                                    &error)
                          .isNull(),
                     qPrintable(error));
        }
        const QList<QByteArray> expected = clips::oracle(video, &error);
        QVERIFY2(expected.size() == 90, qPrintable(error));

        // The tool's probe: codec, size, frame rate, the stream's duration
        // or else the file's.
        const QByteArray probed = ffmpegrun::probe({"-select_streams", "v:0", "-show_entries",
                                                    "stream=codec_name,width,height,avg_frame_rate,duration:"
                                                    "format=duration",
                                                    "-of", "default=noprint_wrappers=1", video},
                                                   &error);
        QVERIFY2(!probed.isNull(), qPrintable(error));
        QHash<QString, QString> tool;
        // duration keeps the first positive value: "N/A" reads as 0, so a stream without a
        // duration falls back to the file's, about 3.6 seconds for 90 frames at 25/1.
        double duration = 0;
        for (const QByteArray &line : probed.split('\n')) {
            const int eq = line.indexOf('=');
            // Lines without "=" or starting with it carry no key and are skipped.
            if (eq <= 0)
                continue;
            const QString key = QString::fromUtf8(line.left(eq));
            const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
            // The stream's section comes first; "N/A" where it has none.
            if (key == "duration" && duration <= 0)
                duration = value.toDouble();
            tool.insert(key, value);
        }
        // avg_frame_rate is a fraction such as "25/1", compared below as 25 / 1 = 25.0.
        const QStringList rate = tool.value("avg_frame_rate").split('/');
        QCOMPARE(rate.size(), 2);

        // The cache folder is fresh for each row, so this open indexes; a second VideoSource then
        // tests the reopen.
        QCOMPARE(openAndCompare(video, expected), Indexed);
        VideoSource again;
        QCOMPARE(again.open(video), VideoSource::OpenResult::Ok);
        // MPEG-TS has no index to check a table against: it is read anew.
        const bool cached = !file.endsWith(".ts");
        QCOMPARE(again.stats().indexFromCache, cached);
        const VideoInfo info = again.info();
        QCOMPARE(info.codec, tool.value("codec_name"));
        QCOMPARE(info.width, tool.value("width").toInt());
        QCOMPARE(info.height, tool.value("height").toInt());
        QCOMPARE(info.frames, 90);
        QVERIFY2(qAbs(info.frameRate - rate[0].toDouble() / rate[1].toDouble()) < 1e-9,
                 qPrintable(QString::number(info.frameRate)));
        QVERIFY2(duration > 0 && qAbs(info.duration - duration) < 1e-3,
                 qPrintable(QString("%1 against %2").arg(info.duration).arg(duration)));
        // The picture shown right after opening must be frame 0.
        QCOMPARE(again.pictureMd5(), expected[0]);
        QCOMPARE(openAndCompare(video, expected), cached ? FromCache : Indexed);
    }

    // The video changes after its table was written.
    void staleTableIsRebuilt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("other content under the same name") << "rewrite";
        QTest::newRow("modification time touched") << "touch";
        QTest::newRow("first packet differs, key and checksum right") << "first";
        QTest::newRow("last packet differs, key and checksum right") << "last";
        QTest::newRow("packet missing at the end, key and checksum right") << "shorter";
    }

    // Every change must be noticed by the next open, which indexes anew and writes a new table, so
    // the open after that reads from the cache again.
    void staleTableIsRebuilt()
    {
        QFETCH(QString, change);
        const QString video = copyOf("h264.mp4");
        QVERIFY(!video.isEmpty());
        QList<QByteArray> expected = m_expected["h264.mp4"];
        QCOMPARE(openAndCompare(video, expected), Indexed);

        const QString dir = m_cache->path();
        // Rewriting gives 70 frames with key frames at most 20 apart, so the expected MD5s are
        // taken anew.
        if (change == "rewrite") {
            QString error;
            QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-frames:v", "70",
                                     "-c:v", "libx264", "-g", "20", "-pix_fmt", "yuv420p", video},
                                    &error)
                          .isNull(),
                     qPrintable(error));
            expected = clips::oracle(video);
            QCOMPARE(expected.size(), 70);
        } else if (change == "touch") {
            // Only the modification time moves, 3 seconds back; size and content stay the same.
            QFile f(video);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(-3),
                                  QFileDevice::FileModificationTime));
        } else {
            // The other changes load the stored table, edit one packet or drop the last, and store
            // it back under the unchanged key, so only the packets disagree with the video;
            // front() and back() need the loaded table to be non-empty.
            videoindex::Key key;
            std::vector<videoindex::Packet> packets;
            QVERIFY(!videoindex::keyOf(video, 0, &key));
            QVERIFY(!videoindex::load(dir, key, &packets));
            if (change == "first")
                packets.front().pos += 1;
            else if (change == "last")
                packets.back().dts -= 1;
            else
                packets.pop_back();
            QVERIFY(!videoindex::store(dir, key, packets, nullptr));
        }
        QCOMPARE(openAndCompare(video, expected), Indexed);
        QCOMPARE(openAndCompare(video, expected), FromCache); // written anew
    }

    void damagedCacheFileIsIgnoredAndRewritten_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("empty") << "empty";
        QTest::newRow("cut short") << "truncate";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("one byte flipped") << "flip";
        QTest::newRow("absurd packet count, checksum right") << "count";
        QTest::newRow("other format version, checksum right") << "version";
    }

    void damagedCacheFileIsIgnoredAndRewritten()
    {
        QFETCH(QString, damage);
        const QString video = copyOf("mpeg4.avi");
        const QList<QByteArray> &expected = m_expected["mpeg4.avi"];
        QCOMPARE(openAndCompare(video, expected), Indexed);

        // The cache file is overwritten with damaged bytes; the next open must index anew and
        // rewrite it.
        const QString path = cacheFile(m_cache->path(), video);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        QVERIFY(bytes.size() > 100);
        // Where the header's fields lie: magic, version, demuxer, size,
        // mtime, stream, path length, path, packet count.
        const qsizetype countAt =
            8 + 4 + 4 + 8 + 8 + 4 + 4 + QFileInfo(video).canonicalFilePath().toUtf8().size();
        // The last 20 bytes are a SHA-1 of all bytes before them; recomputing it lets a changed
        // header field pass the checksum, so only the field's own check can reject the file.
        auto resum = [&] {
            bytes.chop(20);
            bytes += QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
        };
        if (damage == "empty") {
            bytes.clear();
        } else if (damage == "truncate") {
            bytes.chop(bytes.size() / 3);
        } else if (damage == "random") {
            // A fixed seed gives the same random bytes on every run.
            QRandomGenerator random(7);
            for (char &c : bytes)
                c = char(random.bounded(256));
        } else if (damage == "flip") {
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x10);
        } else if (damage == "count") {
            bytes[countAt + 3] = char(0x7f);
            resum();
        } else {
            // Byte 8 is the first after the 8-byte magic, so this changes the version field.
            bytes[8] = char(bytes[8] + 1);
            resum();
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();

        QCOMPARE(openAndCompare(video, expected), Indexed);
        QCOMPARE(openAndCompare(video, expected), FromCache); // written anew
    }

    void unwritableCacheDoesNotFailOpen_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("cache folder below a regular file") << "below file";
        QTest::newRow("a folder in place of the cache file") << "folder";
    }

    void unwritableCacheDoesNotFailOpen()
    {
        QFETCH(QString, where);
        const QString video = copyOf("h264.mkv");
        QString dir = m_cache->filePath("index");
        // A folder below a regular file cannot be created, and a folder put at the table's own
        // path blocks writing it. Both opens must still succeed, and the second indexes again
        // because nothing was stored.
        if (where == "below file") {
            QFile file(m_cache->filePath("file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            dir = file.fileName() + "/index";
        } else {
            QVERIFY(QDir().mkpath(cacheFile(dir, video)));
        }
        VideoSource::setIndexCacheDir(dir);
        QCOMPARE(openAndCompare(video, m_expected["h264.mkv"]), Indexed);
        QCOMPARE(openAndCompare(video, m_expected["h264.mkv"]), Indexed);
    }

    // Without a folder set, the table goes to the user's cache folder; the
    // environment can turn the cache off.
    void defaultFolderAndSwitchingOff()
    {
        const QString video = copyOf("mjpeg.avi");
        const QByteArray oldHome = qgetenv("XDG_CACHE_HOME");
        // Pointing XDG_CACHE_HOME at the test folder keeps the default location inside it; the old
        // value is set back at the end.
        qputenv("XDG_CACHE_HOME", m_cache->path().toUtf8());
        VideoSource::setIndexCacheDir({});
        // The default place is the cache home, then the application name, then video-index.
        const QString dir = m_cache->filePath(QCoreApplication::applicationName() + "/video-index");
        const QString expectedFile = cacheFile(dir, video);

        // A value of 1 turns the cache off and 0 turns it on, so the value matters, not only
        // whether the variable is set.
        qputenv("HELVORA_NO_INDEX_CACHE", "1");
        QCOMPARE(openAndCompare(video, m_expected["mjpeg.avi"]), Indexed);
        QVERIFY(!QFileInfo::exists(expectedFile));

        qputenv("HELVORA_NO_INDEX_CACHE", "0");
        QCOMPARE(openAndCompare(video, m_expected["mjpeg.avi"]), Indexed);
        QVERIFY(QFileInfo::exists(expectedFile));
        QCOMPARE(openAndCompare(video, m_expected["mjpeg.avi"]), FromCache);

        // With the cache off, even the table already on disk is not read.
        qputenv("HELVORA_NO_INDEX_CACHE", "1");
        QCOMPARE(openAndCompare(video, m_expected["mjpeg.avi"]), Indexed);
        qputenv("XDG_CACHE_HOME", oldHome);
    }

    // Writing a table trims the folder to its limit: the tables used least
    // recently go first, the one just written and the newest stay.
    void folderOverItsLimitIsTrimmed()
    {
        const QString dir = m_cache->path();
        const QString a = copyOf("mjpeg.avi");
        const QString b = copyOf("h264.mkv");
        const QString c = copyOf("mpeg4.avi");
        QCOMPARE(openAndCompare(a, m_expected["mjpeg.avi"]), Indexed);
        QCOMPARE(openAndCompare(b, m_expected["h264.mkv"]), Indexed);
        // one, the size of a's table, serves as the unit for the limit and for the foreign file.
        const qint64 one = QFileInfo(cacheFile(dir, a)).size();
        QVERIFY(one > 0);
        // a was written first but read last: b is the one used least recently.
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // b's times are set 60 seconds before a's, and a is then read from the cache, so b is the
        // table used least recently.
        for (const QString &video : {a, b}) {
            QFile f(cacheFile(dir, video));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(past.addSecs(video == a ? 0 : -60), QFileDevice::FileModificationTime));
            QVERIFY(f.setFileTime(past.addSecs(video == a ? 0 : -60), QFileDevice::FileAccessTime));
        }
        QCOMPARE(openAndCompare(a, m_expected["mjpeg.avi"]), FromCache);
        // A file of another kind in the folder is not the cache's to remove.
        QFile other(m_cache->filePath("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        // The foreign file is four tables' worth, more than the whole limit below, yet it must
        // survive the trimming.
        QVERIFY(other.write(QByteArray(4 * one, 'x')) == 4 * one);
        other.close();

        // Room for two tables of about this size: writing c removes b.
        videoindex::setSizeLimit(one * 5 / 2);
        // With one = 1000 bytes the limit is 2500, room for about two tables: c is written, a
        // stays, b goes.
        QCOMPARE(openAndCompare(c, m_expected["mpeg4.avi"]), Indexed);
        videoindex::setSizeLimit(0);
        QVERIFY(QFileInfo::exists(cacheFile(dir, a)));
        QVERIFY(!QFileInfo::exists(cacheFile(dir, b)));
        QVERIFY(QFileInfo::exists(cacheFile(dir, c)));
        QVERIFY(QFileInfo::exists(other.fileName()));
        QCOMPARE(openAndCompare(a, m_expected["mjpeg.avi"]), FromCache);
        // b's table was removed, so b is indexed again.
        QCOMPARE(openAndCompare(b, m_expected["h264.mkv"]), Indexed);

        // A limit below one table keeps only the one just written.
        videoindex::setSizeLimit(1);
        // c is still read from the cache; indexing a new copy then writes a table and trims the
        // folder down to that single .idx file.
        QCOMPARE(openAndCompare(c, m_expected["mpeg4.avi"]), FromCache);
        QCOMPARE(openAndCompare(copyOf("h264.mp4"), m_expected["h264.mp4"]), Indexed);
        videoindex::setSizeLimit(0);
        QCOMPARE(QDir(dir).entryList({"*.idx"}, QDir::Files).size(), 1);
    }

    void cleanupTestCase()
    {
        // Restores the default folder and the cache switch for anything run after this class.
        VideoSource::setIndexCacheDir({});
        qunsetenv("HELVORA_NO_INDEX_CACHE");
    }
};

QTEST_GUILESS_MAIN(TestVideoIndexCache)
#include "tst_videoindexcache.moc"
