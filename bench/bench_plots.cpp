// Repaint cost of both plots over one plant of 1,200, 100,000 and 1,000,000
// samples, on one 1200x400 picture: the median of repaints at zoom 1 with the
// whole plant in view (the time series with its smoothed series and turning
// points, the trajectory with its fitted ellipse), and the time series'
// first repaint right after a zoom change, when nothing kept for the view
// before can be used. Prints milliseconds.
//
//   bench_plots [REPEATS]
#include "timing.h"

#include "cycles/samplesplotpainter.h"
#include "cycles/xyplotpainter.h"
#include "store/projectschema.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The median of `repeats` runs of paint, each after prepare.
template <typename Prepare, typename Paint> double medianMs(Prepare &&prepare, Paint &&paint, int repeats)
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        prepare(i);
        QPainter p(&image);
        t.push_back(bench::timeIt([&] { paint(p); }) * 1000);
    }
    return bench::percentile(t, 0.5);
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

double seriesMs(const Plant &plant, int repeats)
{
    SamplesPlotPainter plot;
    setUpSeries(plot, plant);
    return medianMs([](int) {}, [&](QPainter &p) { plot.paint(p); }, repeats);
}

double seriesAfterZoomMs(const Plant &plant, int repeats)
{
    SamplesPlotPainter plot;
    setUpSeries(plot, plant);
    QImage warm(kSize, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&warm);
        plot.paint(p);
    }
    // In and out again at the pointer: every repaint follows a new zoom.
    return medianMs([&](int i) { plot.wheelAt(i % 2 == 0 ? 120 : -120, false, QPointF(600, 200)); },
                    [&](QPainter &p) { plot.paint(p); }, repeats);
}

double trajectoryMs(const Plant &plant, int repeats)
{
    XYPlotPainter plot;
    XYPlotPainter::Settings settings;
    settings.keyColumn = SampleCol::Frame;
    settings.xColumn = SampleCol::X;
    settings.yColumn = SampleCol::Y;
    settings.fitEnabled = true;
    plot.setSettings(settings);
    plot.setRows(&plant);
    plot.resize(kSize);
    plot.fitToData();
    return medianMs([](int) {}, [&](QPainter &p) { plot.paint(p, XYPlotPainter::Style::Screen); }, repeats);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    std::printf("%dx%d pixels, median of %d repaints\n", kSize.width(), kSize.height(), repeats);
    struct Size
    {
        int n;
        const char *name;
    };
    const Size sizes[] = {{1200, "1.2k"}, {100000, "100k"}, {1000000, "1M"}};
    double afterZoom = 0;
    for (const Size &s : sizes) {
        const Plant plant(s.n);
        std::printf("time series %s: %.2f ms\n", s.name, seriesMs(plant, repeats));
        std::fflush(stdout);
        if (s.n == 1000000)
            afterZoom = seriesAfterZoomMs(plant, repeats);
    }
    for (const Size &s : sizes) {
        const Plant plant(s.n);
        std::printf("trajectory %s: %.2f ms\n", s.name, trajectoryMs(plant, repeats));
        std::fflush(stdout);
    }
    std::printf("first repaint after zoom 1M: %.2f ms\n", afterZoom);
    return 0;
}
