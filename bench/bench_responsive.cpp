// Measures how the video feels in the window: frames served by the worker
// thread and its cache (FrameServer), on a clip given as argument or on a
// generated 1920x1080 H.264 clip with a key frame every 250 frames. Prints
// one figure per line for machines to read:
//   demux pass, open, index, reopen, back-step median, back-step p95,
//   random seek median, gop decode, forward-step rate, ffmpeg decode rate,
//   ui stall max, cache peak.
//
// Usage: bench_responsive [CLIP]

#include "ffmpegtool.h"
#include "timing.h"
#include "video/frameserver.h"
#include "video/videosource.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kGop = 250;

// Asks for frame n and runs the event loop until it is shown (or fails);
// returns the seconds it took.
double fetch(FrameServer &server, int n)
{
    QEventLoop loop;
    bool done = false;
    const auto ready = QObject::connect(&server, &FrameServer::frameReady, &loop, [&](const DecodedFrame &f) {
        if (f.frame == n) {
            done = true;
            loop.quit();
        }
    });
    const auto failed = QObject::connect(&server, &FrameServer::frameFailed, &loop, [&](int f) {
        if (f == n) {
            done = true;
            loop.quit();
        }
    });
    const auto start = bench::Clock::now();
    server.request(n);
    if (!done)
        loop.exec();
    const double t = bench::secondsSince(start);
    QObject::disconnect(ready);
    QObject::disconnect(failed);
    return t;
}

// Opens the clip as the window does and waits for frame 0 and for the end
// of indexing; *indexed receives the time until the file was indexed.
// Returns the time until frame 0 was shown.
double openClip(FrameServer &server, const QString &clip, double *indexed, VideoInfo *info)
{
    QEventLoop loop;
    double shown = -1;
    double done = -1;
    bool failed = false;
    const auto start = bench::Clock::now();
    const auto ready = QObject::connect(&server, &FrameServer::frameReady, &loop, [&](const DecodedFrame &f) {
        if (f.frame == 0 && shown < 0) {
            shown = bench::secondsSince(start);
            if (done >= 0)
                loop.quit();
        }
    });
    const auto progress =
        QObject::connect(&server, &FrameServer::indexProgress, &loop, [&](int frames, int, bool complete) {
            info->frames = frames;
            if (complete && done < 0) {
                done = bench::secondsSince(start);
                if (shown >= 0)
                    loop.quit();
            }
        });
    const auto fail = QObject::connect(&server, &FrameServer::openFailed, &loop, [&] {
        failed = true;
        loop.quit();
    });
    QString error;
    const int frames = info->frames;
    if (server.open(clip, &error, info) != VideoSource::OpenResult::Ok) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(clip), qPrintable(error));
        return -1;
    }
    info->frames = frames;
    if (shown < 0 || done < 0)
        loop.exec();
    QObject::disconnect(ready);
    QObject::disconnect(progress);
    QObject::disconnect(fail);
    if (failed) {
        std::fprintf(stderr, "cannot open %s: no frame decodes\n", qPrintable(clip));
        return -1;
    }
    *indexed = done;
    return shown;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    QTemporaryDir dir;
    QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (clip.isEmpty()) {
        clip = dir.filePath(QStringLiteral("bench.mp4"));
        std::fprintf(stderr, "generating 3000 frames of 1920x1080 H.264, a key frame every %d...\n", kGop);
        if (bench::makeH264Clip(clip, kGop) < 0)
            return 1;
    }

    // Warm the file cache so both sides read from memory.
    bench::runTool({"-i", clip, "-map", "0:v", "-c", "copy", "-f", "null", "-"});
    const double demux = bench::runTool({"-i", clip, "-map", "0:v", "-c", "copy", "-f", "null", "-"});
    std::printf("demux pass: %.1f ms\n", demux * 1e3);

    VideoInfo info;
    double indexed = 0;
    double opened = 0;
    {
        FrameServer first;
        opened = openClip(first, clip, &indexed, &info);
        if (opened < 0)
            return 1;
    }
    std::printf("open: %.1f ms\n", opened * 1e3);
    std::printf("index: %.1f ms\n", indexed * 1e3);
    const int frames = info.frames;
    // The key frames are counted by the index, which the header does not give.
    std::fprintf(stderr, "clip: %s, %dx%d %s, %d frames\n", qPrintable(clip), info.width, info.height,
                 qPrintable(info.codec), frames);

    FrameServer server;
    double reindexed = 0;
    const double reopened = openClip(server, clip, &reindexed, &info);
    std::printf("reopen: %.1f ms\n", reopened * 1e3);

    // Stepping backwards one frame at a time over 300 frames from the end.
    std::vector<double> back;
    fetch(server, frames - 1);
    for (int n = frames - 2; n >= std::max(0, frames - 301); --n)
        back.push_back(fetch(server, n));
    std::printf("back-step median: %.1f ms\n", bench::percentile(back, 0.5) * 1e3);
    std::printf("back-step p95: %.1f ms\n", bench::percentile(back, 0.95) * 1e3);

    std::vector<double> seeks;
    QRandomGenerator random(2024);
    for (int i = 0; i < 100; ++i)
        seeks.push_back(fetch(server, int(random.bounded(frames))));
    std::printf("random seek median: %.1f ms\n", bench::percentile(seeks, 0.5) * 1e3);

    // One group decoded from its key frame, by the source alone.
    {
        VideoSource source;
        source.open(clip);
        std::vector<double> groups;
        for (int k = kGop; k + kGop < frames && groups.size() < 3; k += 3 * kGop) {
            source.seek(0);
            groups.push_back(bench::timeIt([&] {
                source.seek(k);
                for (int i = 1; i < kGop; ++i)
                    source.step();
            }));
        }
        std::printf("gop decode: %.1f ms\n", bench::percentile(groups, 0.5) * 1e3);
    }

    // Forward stepping, each frame decoded and converted to RGB.
    fetch(server, 0);
    const int forward = std::min(frames - 1, 1000);
    const double stepTime = bench::timeIt([&] {
        for (int n = 1; n <= forward; ++n)
            fetch(server, n);
    });
    const double toolDecode =
        bench::runTool({"-i", clip, "-map", "0:v", "-pix_fmt", "rgb24", "-f", "null", "-"});
    std::printf("forward-step rate: %.1f fps\n", forward / stepTime);
    std::printf("ffmpeg decode rate: %.1f fps\n", frames / toolDecode);

    // The receiving thread's event loop while 200 random seeks are asked
    // for from a timer: the longest gap between two heartbeats.
    {
        QEventLoop loop;
        QElapsedTimer beat;
        qint64 worst = 0;
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(1);
        QObject::connect(&heart, &QTimer::timeout, &loop, [&] {
            worst = std::max(worst, beat.nsecsElapsed());
            beat.restart();
        });
        int asked = 0;
        QTimer asker;
        asker.setInterval(15);
        QObject::connect(&asker, &QTimer::timeout, &loop, [&] {
            if (asked++ >= 200) {
                loop.quit();
                return;
            }
            server.request(int(random.bounded(frames)));
        });
        beat.start();
        heart.start();
        asker.start();
        loop.exec();
        std::printf("ui stall max: %.1f ms\n", double(worst) / 1e6);
    }
    std::printf("cache peak: %.1f MiB\n", double(server.counters().cachePeak) / (1024.0 * 1024.0));
    return 0;
}
