// Repaint cost of both plots over one plant of 1,200, 100,000 and 1,000,000
// samples, on one 1200x400 picture: the median of repaints at zoom 1 with the
// whole plant in view (the time series with its smoothed series and turning
// points, the trajectory with its fitted ellipse), and each plot's first
// repaint right after a zoom change, when nothing kept for the view before
// can be used. Prints milliseconds of processor time (all threads of
// the process), which a machine shared with other work does not inflate as
// it does the time on the clock.
//
//   bench_plots [REPEATS]
#include "timing.h"

#include "plot/samplesplotpainter.h"
#include "plot/xyplotpainter.h"
#include "store/projectschema.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One plant's samples in memory, shaped as the samples table: a slow
// circling drift, one sample a minute.
class Plant : public QAbstractTableModel
{
public:
    explicit Plant(int n)
    {
        x.reserve(n);
        y.reserve(n);
        for (int f = 0; f < n; ++f) {
            x.push_back(40 * std::cos(f / 37.0) + f * 0.001);
            y.push_back(30 * std::sin(f / 37.0) + f * 0.0005);
        }
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(x.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : SampleCol::Count; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const int f = i.row();
        switch (i.column()) {
        case SampleCol::X:
            return x[size_t(f)];
        case SampleCol::Y:
            return y[size_t(f)];
        case SampleCol::Frame:
            return f;
        case SampleCol::Date:
            return qint64(1700000000) + 60 * f;
        default:
            return 0;
        }
    }
    std::vector<double> x, y;
};

constexpr QSize kSize(1200, 400);

// Processor milliseconds f takes.
template <typename F> double cpuMs(F &&f)
{
    const std::clock_t start = std::clock();
    f();
    return double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
}

// One picture measured: what comes before each repaint, and the repaint.
struct Case
{
    const char *name;
    std::function<void(int)> prepare;
    std::function<void(QPainter &)> paint;
    std::vector<double> ms;
};

// The cases' repaints taken in turn, `repeats` rounds, so that whatever
// else the machine does falls on all of them alike; the median of each.
void measure(std::vector<Case> &cases, int repeats)
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (Case &c : cases) {
        // Once unmeasured: whatever is worked out once, before repaints.
        c.prepare(-1);
        QPainter p(&image);
        c.paint(p);
    }
    for (int i = 0; i < repeats; ++i) {
        for (Case &c : cases) {
            c.prepare(i);
            QPainter p(&image);
            c.ms.push_back(cpuMs([&] { c.paint(p); }));
        }
    }
}

void setUpSeries(SamplesPlotPainter &plot, const Plant &plant)
{
    SamplesPlotPainter::Settings settings;
    settings.keyColumn = SampleCol::Frame;
    settings.plotColumn = SampleCol::X;
    settings.extremaOptions = ShowExtrema | ShowMinima | ShowMaxima;
    settings.mafRadius = 3;
    plot.setSettings(settings);
    plot.setRows(&plant);
    plot.resize(kSize);
}

void setUpTrajectory(XYPlotPainter &plot, const Plant &plant)
{
    XYPlotPainter::Settings settings;
    settings.keyColumn = SampleCol::Frame;
    settings.xColumn = SampleCol::X;
    settings.yColumn = SampleCol::Y;
    settings.fitEnabled = true;
    plot.setSettings(settings);
    plot.setRows(&plant);
    plot.resize(kSize);
    plot.fitToData();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    struct Size
    {
        int n;
        const char *name;
    };
    const Size sizes[] = {{1200, "1.2k"}, {100000, "100k"}, {1000000, "1M"}};
    std::vector<std::unique_ptr<Plant>> plants;
    std::vector<std::unique_ptr<SamplesPlotPainter>> series;
    std::vector<std::unique_ptr<XYPlotPainter>> trajectories;
    std::vector<Case> cases;
    std::vector<std::string> names;
    for (const Size &s : sizes) {
        plants.push_back(std::make_unique<Plant>(s.n));
        series.push_back(std::make_unique<SamplesPlotPainter>());
        setUpSeries(*series.back(), *plants.back());
        trajectories.push_back(std::make_unique<XYPlotPainter>());
        setUpTrajectory(*trajectories.back(), *plants.back());
    }
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SamplesPlotPainter *plot = series[i].get();
        names.push_back(std::string("time series ") + sizes[i].name);
        cases.push_back({nullptr, [](int) {}, [plot](QPainter &p) { plot->paint(p); }, {}});
    }
    for (size_t i = 0; i < std::size(sizes); ++i) {
        XYPlotPainter *plot = trajectories[i].get();
        names.push_back(std::string("trajectory ") + sizes[i].name);
        cases.push_back(
            {nullptr, [](int) {}, [plot](QPainter &p) { plot->paint(p, XYPlotPainter::Style::Screen); }, {}});
    }
    // A zoom in or out before each repaint, never back to a zoom shown
    // before: nothing kept for an earlier view serves. Painters of their
    // own, so that the others keep zoom 1.
    const auto newZoom = [](int i) { return (i % 2 == 0 ? 1.25 : 1.0) * (1 + 0.01 * (i + 2)); };
    auto zoomedSeries = std::make_unique<SamplesPlotPainter>();
    setUpSeries(*zoomedSeries, *plants.back());
    SamplesPlotPainter *zs = zoomedSeries.get();
    names.push_back("first repaint after zoom 1M");
    cases.push_back({nullptr,
                     [zs, newZoom](int i) { zs->setZoomX(newZoom(i)); },
                     [zs](QPainter &p) { zs->paint(p); },
                     {}});
    auto zoomedTrajectory = std::make_unique<XYPlotPainter>();
    setUpTrajectory(*zoomedTrajectory, *plants.back());
    XYPlotPainter *zt = zoomedTrajectory.get();
    names.push_back("first trajectory repaint after zoom 1M");
    cases.push_back({nullptr,
                     [zt, newZoom](int i) { zt->setZoom(newZoom(i)); },
                     [zt](QPainter &p) { zt->paint(p, XYPlotPainter::Style::Screen); },
                     {}});

    measure(cases, repeats);
    std::printf("%dx%d pixels, median of %d repaints, processor time\n", kSize.width(), kSize.height(),
                repeats);
    for (size_t i = 0; i < cases.size(); ++i)
        std::printf("%s: %.2f ms\n", names[i].c_str(), bench::percentile(cases[i].ms, 0.5));
    return 0;
}
