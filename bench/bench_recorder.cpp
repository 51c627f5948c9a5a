// Frames per second of the video frame dump at 1280 x 720: each frame is a
// trajectory picture painted for one cycle (highlighted as the dump does),
// converted and encoded to H.264 by VideoRecorder.
//
// Usage: bench_recorder [FRAMES] [SAMPLES]  (defaults 250 and 20000)

#include "plot/xyplotpainter.h"
#include "store/projectschema.h"
#include "timing.h"
#include "video/videorecorder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Rows per revolution in the generated path, and also the span that each highlighted cycle covers.
constexpr int kFramesPerCycle = 100;

// A shoot tip circling on drifting ellipses: one sample per frame.
void fillSamples(QStandardItemModel &model, int count)
{
    // Only X, Y and Frame are filled; the other columns stay empty.
    model.setColumnCount(SampleCol::Count);
    model.setRowCount(count);
    for (int r = 0; r < count; ++r) {
        // t grows by 2π every 100 rows: row 25 is a quarter turn, at π/2.
        const double t = 2 * 3.141592653589793 * r / kFramesPerCycle;
        // The drift grows by 0.01 a row. Over 20,000 rows that is 200 units, against a radius of
        // 40.
        const double drift = r * 0.01;
        const double x = 40 * std::cos(t) + drift;
        const double y = 25 * std::sin(t) + 0.5 * drift;
        model.setData(model.index(r, SampleCol::X), x);
        model.setData(model.index(r, SampleCol::Y), y);
        model.setData(model.index(r, SampleCol::Frame), r);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // A non-numeric argument gives 0, which the check below rejects.
    const int frames = args.size() > 1 ? args.at(1).toInt() : 250;
    const int samples = args.size() > 2 ? args.at(2).toInt() : 20000;
    // At least one full cycle is needed. Otherwise cycles below would be 0, and frame % cycles
    // would divide by zero.
    if (frames < 1 || samples < kFramesPerCycle) {
        std::fprintf(stderr, "usage: bench_recorder [FRAMES>=1] [SAMPLES>=%d]\n", kFramesPerCycle);
        return 2;
    }

    QStandardItemModel model;
    fillSamples(model, samples);
    XYPlotPainter plot;
    XYPlotPainter::Settings settings;
    settings.keyColumn = SampleCol::Frame;
    settings.xColumn = SampleCol::X;
    settings.yColumn = SampleCol::Y;
    plot.setSettings(settings);
    plot.setRows(&model);
    plot.resize(QSize(kWidth, kHeight));
    // 20,000 samples give 200 cycles. Samples after the last full cycle are never highlighted.
    const int cycles = samples / kFramesPerCycle;
    const auto showCycle = [&](int frame) {
        // Frames wrap around the cycles: with 200 cycles, frame 250 shows cycle 50, rows 5000 to
        // 5100.
        const int c = frame % cycles;
        plot.setHighlight(c * kFramesPerCycle, (c + 1) * kFramesPerCycle);
    };

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.avi"));
    double paintSeconds = 0;
    double encodeSeconds = 0;
    double finishSeconds = 0;
    const auto start = bench::Clock::now();
    const std::clock_t cpuStart = std::clock();
    {
        VideoRecorder recorder(path, kWidth, kHeight, 25, 1048576);
        if (recorder.failed()) {
            std::fprintf(stderr, "recorder failed: %s\n", qPrintable(recorder.errorString()));
            return 1;
        }
        for (int f = 0; f < frames; ++f) {
            paintSeconds += bench::timeIt([&] {
                showCycle(f);
                // The painter paints straight into the recorder. It ends with the lambda, before
                // addFrame takes the picture.
                QPainter p(&recorder);
                plot.paint(p, XYPlotPainter::Style::Print);
            });
            encodeSeconds += bench::timeIt([&] { recorder.addFrame(); });
        }
        finishSeconds = bench::timeIt([&] { recorder.finish(); });
    }
    // The recorder is destroyed at the end of the block above, so its teardown counts in this
    // total.
    const double total = bench::secondsSince(start);
    // Processor time of all threads: on a busy machine it shows what the
    // dump costs better than the wall clock does.
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;

    std::printf("video frame dump, %d x %d, %d frames, %d samples (%d per cycle), %d threads max\n", kWidth,
                kHeight, frames, samples, kFramesPerCycle, QThread::idealThreadCount());
    std::printf("  painting           %8.2f ms/frame\n", 1000 * paintSeconds / frames);
    std::printf("  convert + encode   %8.2f ms/frame (encoder may work ahead on other threads)\n",
                1000 * encodeSeconds / frames);
    std::printf("  closing + drain    %8.2f ms\n", 1000 * finishSeconds);
    // The closing frames are counted with the painted ones, since finish() encodes them too.
    std::printf("  overall            %8.1f frames per second (painting included)\n",
                (frames + VideoRecorder::closingFrames) / total);
    std::printf("  processor time     %8.2f ms/frame, all threads\n",
                1000 * cpuSeconds / (frames + VideoRecorder::closingFrames));
    return 0;
}
