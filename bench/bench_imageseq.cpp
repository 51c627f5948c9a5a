// Measures a folder of photos as frames:
//   opening a folder of 10,000 small JPEGs with capture times (headers only,
//   files in the page cache; hard links of ten photos), target <= 2 s
//   stepping through 1920x1080 JPEGs  vs  ffmpeg -i %05d.jpg -f null -,
//   target >= 0.8 times the tool's rate
//
// Usage: bench_imageseq [PHOTOS]   (10,000 by default)

#include "ffmpegtool.h"
#include "photofolder.h"
#include "timing.h"
#include "video/imagesequence.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // Opening: ten photos with capture times, linked under `count` names.
    const QString seeds = dir.filePath("seeds");
    const QString many = dir.filePath("many");
    if (!photos::make(seeds, "s%d.jpg", 10, {"-q:v", "5"}, QStringLiteral("640x480"), 0))
        return 1;
    for (int i = 0; i < 10; ++i)
        photos::setExif(
            QDir(seeds).filePath(QStringLiteral("s%1.jpg").arg(i)),
            {{"Exif.Photo.DateTimeOriginal", QStringLiteral("2024:05:01 10:%1:00").arg(i, 2, 10, QChar('0'))},
             {"Exif.Photo.SubSecTimeOriginal", "25"}});
    QDir().mkpath(many);
    for (int i = 0; i < count; ++i) {
        const QString from = QDir(seeds).filePath(QStringLiteral("s%1.jpg").arg(i % 10));
        const QString to = QDir(many).filePath(QStringLiteral("IMG_%1.jpg").arg(i + 1));
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to))
            return 1;
    }
    std::vector<double> opens;
    std::vector<double> cpu; // processor time of the open, which other programs on the machine do not stretch
    int times = 0;
    for (int round = 0; round < 4; ++round) {
        ImageSequence seq;
        const std::clock_t cpuStart = std::clock();
        const double t = bench::timeIt([&] { seq.open(many); });
        cpu.push_back(double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        if (!seq.isOpen() || seq.frameCount() != count) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(seq.errorString()));
            return 1;
        }
        times = seq.info().captureTimes;
        if (round > 0) // the first round fills the page cache
            opens.push_back(t);
    }
    std::printf("open %d photos (headers, capture times of %d): median %.3f s, max %.3f s, processor %.3f s "
                "(target <= 2 s)\n",
                count, times, bench::percentile(opens, 0.5), bench::percentile(opens, 1.0),
                bench::percentile(cpu, 0.5));

    // Stepping through full-HD photos against the tool's decode of them.
    const QString hd = dir.filePath("hd");
    const int frames = 200;
    if (!photos::make(hd, "%05d.jpg", frames, {"-q:v", "3"}, QStringLiteral("1920x1080"), 0))
        return 1;
    const QString pattern = QDir(hd).filePath("%05d.jpg");
    bench::runTool({"-i", pattern, "-f", "null", "-"}); // page cache
    std::vector<double> tool;
    std::vector<double> ours;
    for (int round = 0; round < 3; ++round) {
        tool.push_back(bench::runTool({"-i", pattern, "-f", "null", "-"}));
        ours.push_back(bench::timeIt([&] {
            ImageSequence seq;
            if (seq.open(hd) != FrameSource::OpenResult::Ok)
                return;
            while (!seq.step()) {
            }
        }));
    }
    const double toolFps = frames / bench::percentile(tool, 0.5);
    const double ourFps = frames / bench::percentile(ours, 0.5);
    std::printf("step %d 1920x1080 JPEGs: %.1f frames/s, ffmpeg %.1f frames/s: %.2fx (target >= 0.8x)\n",
                frames, ourFps, toolFps, ourFps / toolFps);
    return 0;
}
