// Measures the video source on a 1920x1080 H.264 clip against the ffmpeg
// tool on the same file in the same run:
//   open (index) time          vs  ffmpeg -i CLIP -map 0:v -c copy -f null -
//   reopen (table from the index cache, kept in the temporary folder)
//   random seek median / p95   vs  decoding one whole group of pictures
//   forward stepping rate      vs  ffmpeg -i CLIP -pix_fmt rgb24 -f null -
// and the resident memory while stepping.
//
// Usage: bench_video [CLIP]   (without CLIP a clip is generated in a
// temporary folder: 3000 frames, key frame every 100, B-frames).

#include "ffmpegtool.h"
#include "timing.h"
#include "video/videosource.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes this process has read so far, from /proc/self/io.
long long bytesRead()
{
    QFile f(QStringLiteral("/proc/self/io"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Drops the file's pages from the page cache, so that the next read comes
// from the disk.
void dropFromPageCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    QTemporaryDir dir;
    VideoSource::setIndexCacheDir(dir.filePath(QStringLiteral("index-cache")));
    QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    constexpr int gop = 100;
    if (clip.isEmpty()) {
        clip = dir.filePath(QStringLiteral("bench.mp4"));
        std::printf("generating 3000 frames of 1920x1080 H.264...\n");
        std::fflush(stdout);
        const double t = bench::makeH264Clip(clip, gop);
        if (t < 0)
            return 1;
    }

    // Warm the file cache so both sides read from memory.
    bench::runTool({"-i", clip, "-map", "0:v", "-c", "copy", "-f", "null", "-"});
    const double toolDemux = bench::runTool({"-i", clip, "-map", "0:v", "-c", "copy", "-f", "null", "-"});

    VideoSource source;
    VideoSource::OpenResult opened = VideoSource::OpenResult::Ok;
    const double openTime = bench::timeIt([&] { opened = source.open(clip); });
    if (opened != VideoSource::OpenResult::Ok) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(clip));
        return 1;
    }
    const int frames = source.frameCount();
    const VideoInfo info = source.info();
    std::printf("clip: %s, %dx%d %s, %d frames, %d key frames\n", qPrintable(clip), info.width, info.height,
                qPrintable(info.codec), frames, info.keyFrames);
    std::printf("open (index + frame 0): %.3f s; ffmpeg demux pass: %.3f s; ratio %.2f (target <= 1.5)\n",
                openTime, toolDemux, openTime / toolDemux);
    {
        // Median of five opens each way: indexing (the cache turned off) and
        // taking the table from the cache the first open wrote; with the
        // clip in memory, and read from the disk (dropped from the page
        // cache before each open).
        auto medianOpen = [&](bool cache, bool cold, bool *fromCache, long long *read) {
            if (!cache)
                qputenv("HELVORA_NO_INDEX_CACHE", "1");
            std::vector<double> times;
            for (int i = 0; i < 5; ++i) {
                if (cold)
                    dropFromPageCache(clip);
                VideoSource again;
                const long long before = bytesRead();
                times.push_back(bench::timeIt([&] { again.open(clip); }));
                *read = bytesRead() - before;
                *fromCache = again.stats().indexFromCache;
            }
            qunsetenv("HELVORA_NO_INDEX_CACHE");
            std::sort(times.begin(), times.end());
            return times[2];
        };
        for (bool cold : {false, true}) {
            bool fromCache = false;
            long long indexRead = 0;
            long long reopenRead = 0;
            const double indexing = medianOpen(false, cold, &fromCache, &indexRead);
            const double reopen = medianOpen(true, cold, &fromCache, &reopenRead);
            std::printf("open %s, median of 5: %.3f s indexing (%.1f MB read), %.3f s with the table %s "
                        "(%.1f MB read)\n",
                        cold ? "from the disk" : "from memory", indexing, indexRead / 1e6, reopen,
                        fromCache ? "from the index cache" : "indexed again (not cached)", reopenRead / 1e6);
        }
    }

    // Decoding one group of pictures: from a key frame through the frame
    // before the next one, without conversion.
    std::vector<double> gopTimes;
    for (int k = gop; k + gop < frames && gopTimes.size() < 5; k += 7 * gop) {
        source.seek(0);
        gopTimes.push_back(bench::timeIt([&] {
            source.seek(k);
            for (int i = 1; i < gop; ++i)
                source.step();
        }));
    }
    const double gopTime = bench::percentile(gopTimes, 0.5);

    std::vector<double> seeks;
    QRandomGenerator random(2024);
    const VideoSource::Stats before = source.stats();
    for (int i = 0; i < 200; ++i) {
        const int n = int(random.bounded(frames));
        seeks.push_back(bench::timeIt([&] {
            source.seek(n);
            source.convert();
        }));
    }
    const VideoSource::Stats after = source.stats();
    const double median = bench::percentile(seeks, 0.5);
    const double p95 = bench::percentile(seeks, 0.95);
    std::printf("random seek (200, with conversion): median %.1f ms, p95 %.1f ms; one GOP of %d decoded: "
                "%.1f ms; median/GOP %.2f (target <= 1)\n",
                median * 1e3, p95 * 1e3, gop, gopTime * 1e3, median / gopTime);
    std::printf("  demuxer positionings %d, further back %d, file reopened %d\n", after.seeks - before.seeks,
                after.fallbacks - before.fallbacks, after.reopens - before.reopens);

    // Forward stepping, every picture converted to RGB.
    source.seek(0);
    source.convert();
    long rssStart = 0;
    long rssMax = 0;
    int stepped = 0;
    const double stepTime = bench::timeIt([&] {
        for (int n = 1; n < frames; ++n) {
            if (source.step())
                break;
            source.convert();
            ++stepped;
            if (n == 200)
                rssStart = residentKiB();
            if (n > 200 && n % 100 == 0)
                rssMax = std::max(rssMax, residentKiB());
        }
    });
    const long rssEnd = residentKiB();
    const double toolDecode =
        bench::runTool({"-i", clip, "-map", "0:v", "-pix_fmt", "rgb24", "-f", "null", "-"});
    const double ourRate = stepped / stepTime;
    const double toolRate = frames / toolDecode;
    std::printf(
        "stepping: %.1f frames/s converted; ffmpeg rgb24 decode: %.1f frames/s; ratio %.2f (target >= 0.7)\n",
        ourRate, toolRate, ourRate / toolRate);
    std::printf(
        "resident memory while stepping: %ld KiB after 200 frames, at most %ld KiB, %ld KiB at the end\n",
        rssStart, rssMax, rssEnd);
    return 0;
}
