// Times the two exports on a large project: 1,000 cycles of 200 samples each
// (plant 1) and 100,000 samples (plant 2), written as CSV and as a table.

#include "export/exportdata.h"
#include "export/exportwriter.h"
#include "geometry/cycleframes.h"
#include "store/projectdbhelper.h"
#include "timing.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

// Plant 1 gets 1,000 × 200 = 200,000 samples split into cycles; plant 2 gets 100,000 samples with
// no cycles.
constexpr int kCycles = 1000;
constexpr int kPerCycle = 200;
constexpr int kSamples = 100000;

bool fillProject()
{
    // A fixed seed gives the same noise, and so the same data, on every run.
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 0.3);
    QSqlDatabase::database().transaction();
    QSqlQuery q;
    // The placeholders are named, but the values are bound below by position, in the order the
    // placeholders appear.
    q.prepare(QStringLiteral("insert into samples (x, y, frame, date, plantid, xc, yc) "
                             "values (:x, :y, :f, :d, :p, :xc, :yc)"));
    auto insert = [&](int plant, int frame, double x, double y) {
        q.bindValue(0, x);
        q.bindValue(1, y);
        q.bindValue(2, frame);
        // Dates are 300 s apart per frame. xc and yc are a tenth of x and y, so the corrected
        // columns have values to write.
        q.bindValue(3, qint64(1700000000) + 300 * qint64(frame));
        q.bindValue(4, plant);
        q.bindValue(5, x * 0.1);
        q.bindValue(6, y * 0.1);
        return q.exec();
    };
    for (int f = 0; f < kCycles * kPerCycle; ++f) {
        // t goes once round every 200 frames, tracing an ellipse of radii 40 and 20 about (300,
        // 200) plus noise with deviation 0.3.
        const double t = 2 * 3.141592653589793 * (f % kPerCycle) / kPerCycle;
        if (!insert(1, f, 300 + 40 * std::cos(t) + noise(gen), 200 + 20 * std::sin(t) + noise(gen)))
            return false;
    }
    for (int f = 0; f < kSamples; ++f) {
        // Plant 2 scatters with deviation 50 about (100, 1500), over frames 0 to 99,999.
        if (!insert(2, f, 100 + noise(gen) * 50, 1500 + noise(gen) * 50))
            return false;
    }
    QSqlQuery c;
    c.prepare(QStringLiteral("insert into cycles (plantid, frame) values (1, :f)"));
    for (int k = 0; k < kCycles; ++k) {
        // Cycles start every 200 frames: 0, 200, …, 199,800.
        c.bindValue(0, k * kPerCycle);
        if (!c.exec())
            return false;
    }
    return QSqlDatabase::database().commit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // A true result from open is treated as failure.
    if (!dir.isValid() || db->open(dir.filePath(QStringLiteral("bench.db")), true)) {
        std::fprintf(stderr, "cannot create the project\n");
        return 1;
    }
    db->createTables();
    const double fillTime = bench::timeIt([] {
        if (!fillProject())
            std::fprintf(stderr, "filling the project failed\n");
    });
    std::printf("project with %d cycle samples and %d samples filled in %.2f s\n", kCycles * kPerCycle,
                kSamples, fillTime);

    // The system locale decides how the numbers in the files are written.
    const QLocale locale = QLocale::system();
    CycleColumns cycleColumns;
    // Every column is switched on, which gives the largest output.
    cycleColumns.fill(true);
    SampleColumns sampleColumns;
    sampleColumns.fill(true);

    for (ExportFileType type : {ExportFileType::Csv, ExportFileType::Excel}) {
        ExportLayout layout;
        layout.type = type;
        const char *name = type == ExportFileType::Csv ? "CSV" : "table";
        std::vector<double> cycleTimes, sampleTimes, cycleCpu, sampleCpu;
        // Processor time as well: on a busy machine the wall-clock figures
        // include the time other processes had the cores.
        auto cpuSeconds = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
        // Three runs per file type; only the medians are printed.
        for (int run = 0; run < 3; ++run) {
            // clock() gives the processor time of this process, so it is read before and after
            // each timed call and the difference is kept.
            double cpu = cpuSeconds();
            cycleTimes.push_back(bench::timeIt([&] {
                // As the command does it: pair the cycles, then write.
                QVector<int> frames;
                int lastFrame = -1;
                // Plant 1's 1,000 cycle starts and its last sampled frame (199,999) are read
                // inside the timing, then passed together to cyclePairs.
                exportdata::readCycleFrames(1, frames);
                exportdata::lastSampledFrame(1, lastFrame);
                const QList<FramePair> pairs = cyclePairs(frames, lastFrame);
                // Opening with WriteOnly truncates the file, so each run replaces the previous
                // run's output.
                QFile out(dir.filePath(QStringLiteral("cycles.out")));
                out.open(QIODevice::WriteOnly);
                exportwriter::writeCycles(out, layout, cycleColumns, 1, pairs, locale);
            }));
            cycleCpu.push_back(cpuSeconds() - cpu);
            cpu = cpuSeconds();
            sampleTimes.push_back(bench::timeIt([&] {
                QFile out(dir.filePath(QStringLiteral("samples.out")));
                out.open(QIODevice::WriteOnly);
                exportwriter::writeSamples(out, layout, sampleColumns, 2, 0, kSamples, locale);
            }));
            sampleCpu.push_back(cpuSeconds() - cpu);
        }
        std::printf("%s: %d cycles of %d samples: median %.3f s (processor %.3f s); "
                    "%d samples: median %.3f s (processor %.3f s)\n",
                    name, kCycles, kPerCycle, bench::percentile(cycleTimes, 0.5),
                    bench::percentile(cycleCpu, 0.5), kSamples, bench::percentile(sampleTimes, 0.5),
                    bench::percentile(sampleCpu, 0.5));
    }
    return 0;
}
