// Repaints both plot kinds over one plant with 100,000 samples, at zoom 1 and
// at zoom 50, from a computed model (counting the rows read) and from the
// samples model over a project database. Prints milliseconds per repaint.
//
//   bench_plots [ROWS]
#include "timing.h"

#include "cycles/samplesplotpainter.h"
#include "cycles/xyplotpainter.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/samplesmodel.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A samples table whose cells are computed: a slow circling drift.
class Computed : public QAbstractTableModel
{
public:
    explicit Computed(int n) : rows(n), read(n, false) {}
    void resetCount()
    {
        std::fill(read.begin(), read.end(), false);
        distinct = 0;
    }
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : SampleCol::Count; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        if (!read[i.row()]) {
            read[i.row()] = true;
            ++distinct;
        }
        const int f = i.row();
        switch (i.column()) {
        case SampleCol::X:
            return 40 * std::cos(f / 37.0) + f * 0.001;
        case SampleCol::Y:
            return 30 * std::sin(f / 37.0) + f * 0.0005;
        case SampleCol::Frame:
            return f;
        case SampleCol::Date:
            return qint64(1700000000) + 60 * f;
        default:
            return 0;
        }
    }
    int rows;
    mutable std::vector<bool> read;
    mutable int distinct = 0;
};

constexpr QSize kSize(1200, 400);

template <typename Paint> double msPerRepaint(Paint &&paint, int repeats)
{
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        QPainter p(&image);
        t.push_back(bench::timeIt([&] { paint(p); }) * 1000);
    }
    return bench::percentile(t, 0.5);
}

void runSeries(const char *label, const QAbstractItemModel *model, Computed *counter)
{
    for (double zoom : {1.0, 50.0}) {
        SamplesPlotPainter plot;
        SamplesPlotPainter::Settings settings;
        settings.keyColumn = SampleCol::Frame;
        settings.plotColumn = SampleCol::X;
        settings.extremaOptions = ShowExtrema | ShowMinima | ShowMaxima;
        settings.mafRadius = 3;
        plot.setSettings(settings);
        plot.setRows(model);
        plot.resize(kSize);
        plot.setZoomX(zoom);
        plot.setOffsetX(zoom > 1 ? 0.3 : 0);
        if (counter)
            counter->resetCount();
        const double ms = msPerRepaint([&](QPainter &p) { plot.paint(p); }, 5);
        std::printf("%-10s time series, zoom %4.0f: %8.2f ms per repaint", label, zoom, ms);
        if (counter)
            std::printf(", %6lld distinct rows read (view %d..%d)", qlonglong(counter->distinct),
                        plot.lastFirstRow(), plot.lastEndRow());
        std::printf("\n");
    }
}

void runTrajectory(const char *label, const QAbstractItemModel *source, Computed *counter)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(const_cast<QAbstractItemModel *>(source));
    proxy.sort(3);
    struct Case
    {
        double zoom;
        bool cycle;
        const char *what;
    };
    for (const Case c :
         {Case{1.0, false, "whole plant"}, Case{50.0, false, "whole plant"}, Case{1.0, true, "one cycle"}}) {
        XYPlotPainter plot;
        XYPlotPainter::Settings settings;
        settings.keyColumn = SampleCol::Frame;
        settings.xColumn = SampleCol::X;
        settings.yColumn = SampleCol::Y;
        settings.fitEnabled = true;
        plot.setSettings(settings);
        plot.setRows(&proxy);
        plot.resize(kSize);
        plot.setZoom(c.zoom);
        if (c.cycle)
            plot.setHighlight(50000, 50232); // about one turn
        if (counter)
            counter->resetCount();
        const double ms = msPerRepaint([&](QPainter &p) { plot.paint(p, XYPlotPainter::Style::Screen); }, 3);
        std::printf("%-10s trajectory,  zoom %4.0f, %-11s: %8.2f ms per repaint", label, c.zoom, c.what, ms);
        if (counter)
            std::printf(", %6lld distinct rows read", qlonglong(counter->distinct));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;

    Computed computed(n);
    std::printf("%d samples, %dx%d pixels\n", n, kSize.width(), kSize.height());
    runSeries("computed", &computed, &computed);
    runTrajectory("computed", &computed, &computed);

    QTemporaryDir dir;
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    if (helper->open(dir.filePath(QStringLiteral("bench.db")), true))
        return 1;
    helper->createTables();
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q;
    q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                             "values (NULL, ?, ?, ?, ?, 1, NULL, NULL)"));
    for (int f = 0; f < n; ++f) {
        q.addBindValue(computed.data(computed.index(f, SampleCol::X), Qt::DisplayRole));
        q.addBindValue(computed.data(computed.index(f, SampleCol::Y), Qt::DisplayRole));
        q.addBindValue(f);
        q.addBindValue(qint64(1700000000) + 60 * f);
        q.exec();
    }
    db.commit();
    SamplesModel samples(nullptr, db);
    samples.setPlant(1);
    samples.select();
    runSeries("database", &samples, nullptr);
    runTrajectory("database", &samples, nullptr);
    return 0;
}
