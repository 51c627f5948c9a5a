// The samples the plots draw, kept in arrays that follow the samples model
// as the store changes it: added, moved and removed samples, an edit, a bulk
// removal and its undo. After each change the arrays hold what the model
// holds, the min/max pyramid brought up to date from the first change
// answers as a full search does, and both painters draw what painters set
// up afresh draw; the fit and the smoothing are worked out once per change
// of what they depend on, not per repaint.
#include "plot/minmaxpyramid.h"
#include "plot/plotsamples.h"
#include "plot/samplesplotpainter.h"
#include "plot/xyplotpainter.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

constexpr qint64 kFirstDate = 1600000000;

// What is done to the plant's samples, through the store as the window does it.
enum class Edit {
    AddAtEnd,
    AddBeforeFirst,
    AddBetween,
    MoveToAnotherFrame,
    EditValue,
    RemoveOne,
    RemoveBulk,
    RemoveBulkThenUndo,
    AddThenUndo,
    MoveThenUndoThenRedo,
};

// The entry of every model row once, keys ascending (rows of one key in
// model order), and each entry's key and values as the model reads them.
void checkFollows(const PlotSamples &s, const QAbstractItemModel &model)
{
    QCOMPARE(s.size(), model.rowCount());
    QVector<int> seen(model.rowCount(), 0);
    for (int i = 0; i < s.size(); ++i) {
        const int row = s.rowOf(i);
        QVERIFY(row >= 0 && row < model.rowCount());
        ++seen[row];
        QCOMPARE(s.indexOfRow(row), i);
        QCOMPARE(s.keys()[size_t(i)], model.index(row, s.keyColumn()).data(Qt::EditRole).toDouble());
        for (int c = 0; c < int(s.valueColumns().size()); ++c)
            QCOMPARE(s.values(c)[size_t(i)], model.index(row, s.valueColumns()[size_t(c)]).data().toDouble());
        if (i > 0) {
            QVERIFY(s.keys()[size_t(i - 1)] <= s.keys()[size_t(i)]);
            if (s.keys()[size_t(i - 1)] == s.keys()[size_t(i)])
                QVERIFY(s.rowOf(i - 1) < row);
        }
    }
    QVERIFY(std::all_of(seen.cbegin(), seen.cend(), [](int n) { return n == 1; }));
}

// The pyramid's answer for many runs against a search of every value.
void checkPyramid(const MinMaxPyramid &pyramid, const std::vector<double> &values, quint32 seed)
{
    QRandomGenerator rng(seed);
    const int n = int(values.size());
    QCOMPARE(pyramid.size(), n);
    // Every run of a short series, many of a long one.
    const int runs = n <= 40 ? (n + 1) * (n + 1) : 400;
    for (int k = 0; k < runs; ++k) {
        int a = n <= 40 ? k / (n + 1) : rng.bounded(n + 1), b = n <= 40 ? k % (n + 1) : rng.bounded(n + 1);
        if (n > 40 && k < 4) { // the whole series and its ends too
            a = k % 2 == 0 ? 0 : n / 3;
            b = k < 2 ? n : n - 1;
        }
        if (a > b)
            std::swap(a, b);
        int lowest = -1, highest = -1;
        for (int i = a; i < b; ++i) {
            if (!std::isfinite(values[size_t(i)]))
                continue;
            if (lowest < 0 || values[size_t(i)] < values[size_t(lowest)])
                lowest = i;
            if (highest < 0 || values[size_t(i)] > values[size_t(highest)])
                highest = i;
        }
        const MinMaxPyramid::Extremes e = pyramid.extremes(values, a, b);
        QVERIFY2(e.lowest == lowest && e.highest == highest,
                 qPrintable(QStringLiteral("run %1..%2: %3, %4 instead of %5, %6")
                                .arg(a)
                                .arg(b)
                                .arg(e.lowest)
                                .arg(e.highest)
                                .arg(lowest)
                                .arg(highest)));
    }
}

QImage paintSeries(const SamplesPlotPainter &settingsFrom, const QAbstractItemModel *model,
                   SamplesPlotPainter *plot = nullptr)
{
    std::unique_ptr<SamplesPlotPainter> fresh;
    if (!plot) {
        fresh = std::make_unique<SamplesPlotPainter>();
        fresh->setSettings(settingsFrom.settings());
        fresh->setRows(model);
        plot = fresh.get();
    }
    plot->resize(QSize(600, 200));
    QImage image(600, 200, QImage::Format_ARGB32);
    QPainter p(&image);
    plot->paint(p);
    return image;
}

QImage paintTrajectory(XYPlotPainter &plot)
{
    plot.resize(QSize(500, 400));
    QImage image(500, 400, QImage::Format_ARGB32);
    QPainter p(&image);
    plot.paint(p, XYPlotPainter::Style::Screen);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestPlotSamples : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    ProjectStore *store = nullptr;
    qint64 plant = 0;
    std::unique_ptr<SamplesModel> model;
    QVector<qint64> ids; // the samples stored by fillPlant, in frame order

    // n samples on frames 0, 3, 6, ... dated a minute apart, except that
    // every 50th is dated an hour early, so that dates are not in frame order.
    void fillPlant(int n)
    {
        model.reset();
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("delete from samples")));
        QSqlDatabase::database().transaction();
        q.prepare(QStringLiteral("insert into samples (x, y, frame, date, plantid) values (?, ?, ?, ?, ?)"));
        for (int i = 0; i < n; ++i) {
            q.addBindValue(40 * std::cos(i / 9.0) + 0.01 * i);
            q.addBindValue(30 * std::sin(i / 9.0));
            q.addBindValue(3 * i);
            q.addBindValue(kFirstDate + 60 * i - (i % 50 == 49 ? 3600 : 0));
            q.addBindValue(plant);
            QVERIFY(q.exec());
        }
        QSqlDatabase::database().commit();
        store->clearHistory();
        model = std::make_unique<SamplesModel>(nullptr, QSqlDatabase::database());
        model->setStore(store);
        model->setPlant(plant);
        QVERIFY(model->select());
        ids.clear();
        for (int r = 0; r < model->rowCount(); ++r)
            ids.append(model->index(r, SampleCol::Id).data().toLongLong());
    }

    void apply(Edit edit)
    {
        const int n = int(ids.size());
        switch (edit) {
        case Edit::AddAtEnd:
            QVERIFY(!store->addSample(plant, 3 * n + 7, 900, -900, kFirstDate + 60 * n + 30));
            break;
        case Edit::AddBeforeFirst:
            // Frames start at 0: move the first one on, then add before it.
            QVERIFY(!store->setSampleValue(ids[0], SampleCol::Frame, 1));
            QVERIFY(!store->addSample(plant, 0, -500, 500, kFirstDate - 600));
            break;
        case Edit::AddBetween:
            QVERIFY(!store->addSample(plant, 3 * (n / 2) + 1, 77, 88, kFirstDate + 60 * (n / 2) + 20));
            break;
        case Edit::MoveToAnotherFrame:
            QVERIFY(!store->setSampleValue(ids[n / 4], SampleCol::Frame, 3 * (3 * n / 4) + 2));
            break;
        case Edit::EditValue:
            QVERIFY(!store->setSampleValue(ids[n / 3], SampleCol::X, 1e4)); // a spike
            break;
        case Edit::RemoveOne:
            QVERIFY(!store->removeSamples({ids[n / 5]}));
            break;
        case Edit::RemoveBulk:
        case Edit::RemoveBulkThenUndo:
            QVERIFY(!store->removeSamples(ids.mid(n / 3, 100)));
            if (edit == Edit::RemoveBulkThenUndo)
                QVERIFY(!store->undo());
            break;
        case Edit::AddThenUndo:
            QVERIFY(!store->addSample(plant, 3 * (n / 3) + 1, 500, 500, kFirstDate + 60 * (n / 3) + 1));
            QVERIFY(!store->undo());
            break;
        case Edit::MoveThenUndoThenRedo:
            QVERIFY(!store->setSampleValue(ids[n / 2], SampleCol::Frame, 3 * n + 100));
            QVERIFY(!store->undo());
            QVERIFY(!store->redo());
            break;
        }
    }

    static void editRows()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("keyColumn");
        const QList<QPair<const char *, Edit>> edits{
            {"a sample added at the end", Edit::AddAtEnd},
            {"a sample added before the first", Edit::AddBeforeFirst},
            {"a sample added between two", Edit::AddBetween},
            {"a sample moved to another frame", Edit::MoveToAnotherFrame},
            {"a value edited", Edit::EditValue},
            {"a sample removed", Edit::RemoveOne},
            {"100 samples removed at once", Edit::RemoveBulk},
            {"100 samples removed at once, then undone", Edit::RemoveBulkThenUndo},
            {"a sample added, then undone", Edit::AddThenUndo},
            {"a sample moved, undone and redone", Edit::MoveThenUndoThenRedo},
        };
        for (const auto &[name, edit] : edits) {
            QTest::addRow("%s, frame keys", name) << edit << int(SampleCol::Frame);
            QTest::addRow("%s, date keys", name) << edit << int(SampleCol::Date);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!ProjectDBHelper::instance()->open(dir.filePath(QStringLiteral("p.db")), true));
        ProjectDBHelper::instance()->createTables();
        store = ProjectDBHelper::instance()->store();
        QVERIFY(!store->addPlant(QStringLiteral("plant"), &plant));
    }

    void cleanupTestCase() { model.reset(); }

    void pyramidAnswersAsAFullSearch_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("changedFrom"); // then values from here on change
        QTest::addColumn<bool>("gaps");       // some values not finite
        QTest::newRow("no values") << 0 << 0 << false;
        QTest::newRow("one value") << 1 << 0 << false;
        QTest::newRow("less than a block") << 7 << 3 << false;
        QTest::newRow("a block and one") << 9 << 8 << true;
        QTest::newRow("many blocks, the end changed") << 1000 << 990 << true;
        QTest::newRow("many blocks, all changed") << 4097 << 0 << false;
        QTest::newRow("many blocks, the middle on changed") << 4097 << 2048 << true;
    }

    void pyramidAnswersAsAFullSearch()
    {
        QFETCH(int, size);
        QFETCH(int, changedFrom);
        QFETCH(bool, gaps);
        QRandomGenerator rng{quint32(size)};
        std::vector<double> values{};
        values.resize(size_t(size));
        // Few distinct values, so that equal extremes occur: the first wins.
        for (double &v : values)
            v = rng.bounded(20) - 10;
        if (gaps)
            for (size_t i = 3; i < values.size(); i += 7)
                values[i] = i % 2 ? std::numeric_limits<double>::quiet_NaN()
                                  : std::numeric_limits<double>::infinity();
        MinMaxPyramid pyramid;
        pyramid.build(values);
        checkPyramid(pyramid, values, 1);
        // Changed from a place on, shorter by a few: brought up to date from there.
        values.resize(size_t(std::max(changedFrom, size - 3)));
        for (size_t i = size_t(changedFrom); i < values.size(); ++i)
            values[i] = rng.bounded(40) - 20;
        pyramid.update(values, changedFrom);
        checkPyramid(pyramid, values, 2);
    }

    void arraysAndPyramidFollowTheModel_data() { editRows(); }

    void arraysAndPyramidFollowTheModel()
    {
        QFETCH(Edit, edit);
        QFETCH(int, keyColumn);
        fillPlant(500);
        PlotSamples samples;
        samples.follow(model.get(), keyColumn, {SampleCol::X, SampleCol::Y});
        checkFollows(samples, *model);
        // Dates out of frame order put entries out of model order.
        QCOMPARE(samples.inModelOrder(), keyColumn == SampleCol::Frame);
        MinMaxPyramid pyramid;
        pyramid.build(samples.values(0));
        const quint64 before = samples.revision();

        apply(edit);
        checkFollows(samples, *model);
        QVERIFY(samples.revision() > before);
        pyramid.update(samples.values(0), samples.changedSince(before));
        checkPyramid(pyramid, samples.values(0), 7);
        QCOMPARE(samples.changedSince(samples.revision()), samples.size());
    }

    void paintersDrawWhatFreshPaintersDraw_data() { editRows(); }

    void paintersDrawWhatFreshPaintersDraw()
    {
        QFETCH(Edit, edit);
        QFETCH(int, keyColumn);
        // Dense enough to be drawn as envelopes and pixel by pixel.
        fillPlant(3000);
        SamplesPlotPainter series;
        SamplesPlotPainter::Settings s;
        s.keyColumn = keyColumn;
        s.plotColumn = SampleCol::X;
        s.extremaOptions = ShowExtrema | ShowMinima | ShowMaxima;
        s.mafRadius = 2;
        series.setSettings(s);
        series.setRows(model.get());
        XYPlotPainter trajectory;
        XYPlotPainter::Settings t;
        t.keyColumn = keyColumn;
        t.xColumn = SampleCol::X;
        t.yColumn = SampleCol::Y;
        trajectory.setSettings(t);
        trajectory.setRows(model.get());
        trajectory.fitToData();
        // Pictures made before the edit, so that what is kept is kept.
        paintSeries(series, model.get(), &series);
        paintTrajectory(trajectory);
        QVERIFY(trajectory.lastPaintDense());

        apply(edit);
        // The scale and the box grow with the samples; fitted again, they
        // are those of a fresh painter.
        series.recomputeScale();
        trajectory.fitToData();
        QCOMPARE(paintSeries(series, model.get(), &series), paintSeries(series, model.get()));
        XYPlotPainter freshTrajectory;
        freshTrajectory.setSettings(t);
        freshTrajectory.setRows(model.get());
        freshTrajectory.fitToData();
        QCOMPARE(paintTrajectory(trajectory), paintTrajectory(freshTrajectory));
    }

    void theScaleGrowsWithANewSample()
    {
        fillPlant(300);
        SamplesPlotPainter series;
        SamplesPlotPainter::Settings s;
        s.keyColumn = SampleCol::Frame;
        s.plotColumn = SampleCol::X;
        series.setSettings(s);
        series.setRows(model.get());
        const double high = series.valueMax();
        QVERIFY(high < 100);
        QVERIFY(!store->addSample(plant, 10000, 250, 0, kFirstDate));
        QCOMPARE(series.valueMax(), 250.0);
        // And stays when it goes, until fitted again.
        QVERIFY(!store->undo());
        QCOMPARE(series.valueMax(), 250.0);
        series.recomputeScale();
        QCOMPARE(series.valueMax(), high);
    }

    void theFitIsMadeOncePerChangeOfItsCycle()
    {
        fillPlant(400);
        XYPlotPainter plot;
        XYPlotPainter::Settings t;
        t.keyColumn = SampleCol::Frame;
        t.xColumn = SampleCol::X;
        t.yColumn = SampleCol::Y;
        t.fitEnabled = true;
        plot.setSettings(t);
        plot.setRows(model.get());
        // A cycle: frames 300 to 600 (samples 100 to 200).
        plot.setHighlight(300, 600);
        plot.fitToData();
        const auto repaint = [&](int times) {
            for (int i = 0; i < times; ++i)
                paintTrajectory(plot);
        };
        repaint(3);
        QCOMPARE(plot.fitsMade(), 1);
        QVERIFY(plot.drawnFit().ok);
        // Panning and zooming do not fit again.
        plot.setZoom(2);
        plot.pan(30, -20);
        repaint(2);
        QCOMPARE(plot.fitsMade(), 1);
        // A sample of the cycle edited: one fit, however many repaints.
        QVERIFY(!store->setSampleValue(ids[150], SampleCol::X, 60));
        repaint(3);
        QCOMPARE(plot.fitsMade(), 2);
        // A sample after the cycle: none.
        QVERIFY(!store->setSampleValue(ids[350], SampleCol::X, 60));
        repaint(2);
        QCOMPARE(plot.fitsMade(), 2);
        // Another cycle: one.
        plot.setHighlight(600, 900);
        repaint(2);
        QCOMPARE(plot.fitsMade(), 3);
        // The fit switched off and on again: the one kept serves.
        t.fitEnabled = false;
        plot.setSettings(t);
        repaint(1);
        QVERIFY(!plot.drawnFit().ok);
        t.fitEnabled = true;
        plot.setSettings(t);
        repaint(2);
        QCOMPARE(plot.fitsMade(), 3);
        QVERIFY(plot.drawnFit().ok);
    }

    void theSmoothingIsWorkedOutOncePerChange()
    {
        fillPlant(2000);
        SamplesPlotPainter series;
        SamplesPlotPainter::Settings s;
        s.keyColumn = SampleCol::Frame;
        s.plotColumn = SampleCol::X;
        s.extremaOptions = ShowExtrema | ShowMaxima | ShowMinima;
        s.mafRadius = 3;
        series.setSettings(s);
        series.setRows(model.get());
        const auto repaint = [&](int times) {
            for (int i = 0; i < times; ++i)
                paintSeries(series, model.get(), &series);
        };
        repaint(3);
        QCOMPARE(series.smoothingsMade(), 1);
        QVERIFY(series.extrema().size() > 10);
        series.setZoomX(8);
        series.pan(-200, 0);
        series.setHighlight(1000, 2000);
        repaint(3);
        QCOMPARE(series.smoothingsMade(), 1);
        QVERIFY(!store->setSampleValue(ids[700], SampleCol::X, 20));
        repaint(3);
        QCOMPARE(series.smoothingsMade(), 2);
        s.mafRadius = 5;
        series.setSettings(s);
        repaint(2);
        QCOMPARE(series.smoothingsMade(), 3);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPlotSamples t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_plotsamples.moc"
