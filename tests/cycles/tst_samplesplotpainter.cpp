// The time-series picture, painted without a window: turning points of the
// smoothed series, picking, repaints that read no model, the scales of
// degenerate series, the cycle markers in both key modes, fit to data and
// zoom at the pointer.
#include "plot/samplesplotpainter.h"
#include "plotmodels.h"
#include "svgtexts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Holds a model over the given samples and a painter reading it, at 1000 x 300. The settings are
// set before the rows, and the size last.
struct Fixture
{
    // By default the key is column 3 (the frame) and the plotted value column 2 (y).
    explicit Fixture(const QVector<GeneratedSamples::Sample> &samples, int keyColumn = 3) : model(samples)
    {
        change([keyColumn](SamplesPlotPainter::Settings &s) {
            s.keyColumn = keyColumn;
            s.plotColumn = 2;
        });
        plot.setRows(&model);
        plot.resize(QSize(1000, 300));
    }
    // Settings change only by copying them, editing the copy and writing the whole struct back.
    template <typename Change> void change(Change c)
    {
        SamplesPlotPainter::Settings s = plot.settings();
        c(s);
        plot.setSettings(s);
    }
    QImage paint()
    {
        QImage image(plot.size(), QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        plot.paint(p);
        return image;
    }
    // The model is declared first, so it is built before the painter that reads it and outlives
    // it.
    GeneratedSamples model;
    SamplesPlotPainter plot;
};

// y = amplitude * sin(2 pi i / period) + uniform noise in [-noise, noise].
QVector<GeneratedSamples::Sample> noisySine(int n, double period, double amplitude, double noise,
                                            quint32 seed)
{
    // A fixed seed makes each data row draw the same noise every run.
    QRandomGenerator rng(seed);
    QVector<GeneratedSamples::Sample> out;
    for (int i = 0; i < n; ++i) {
        const double y =
            amplitude * std::sin(2 * std::numbers::pi * i / period) + noise * (2 * rng.generateDouble() - 1);
        // x is 0, the frame is the row, and dates run 60 s apart. For example, with period 60 and
        // no noise, row 15 gives y = amplitude.
        out.append({0, y, i, 1600000000 + 60 * i});
    }
    return out;
}

// Cycles table shape: id, plantid, frame.
void addCycles(QStandardItemModel &cycles, const QVector<int> &frames)
{
    // id, plantid and frame; the id is left empty and plantid is always 1.
    cycles.setColumnCount(3);
    for (int f : frames)
        cycles.appendRow({new QStandardItem(QString()), new QStandardItem(QStringLiteral("1")),
                          new QStandardItem(QString::number(f))});
    // The frame cells are set again as ints under EditRole, replacing the strings, so readers get
    // numbers.
    for (int r = 0; r < cycles.rowCount(); ++r)
        cycles.setData(cycles.index(r, 2), frames[r], Qt::EditRole);
}

// Pixels between the lowest and the highest value as drawn.
template <typename F> double viewSpan(F &f, double low, double high)
{
    // viewY is a fraction of the height counted upward, so the difference times the height is in
    // pixels. For example, 0.1 and 0.9 at 300 px give 240.
    return (f.plot.viewY(high) - f.plot.viewY(low)) * f.plot.size().height();
}

bool hasRed(const QImage &image, const QPoint &at)
{
    // Scans a 5 x 5 square around the point with no bounds check, so the point must lie at least 2
    // px inside the image.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QRgb c = image.pixel(at.x() + dx, at.y() + dy);
            if (qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120)
                return true;
        }
    return false;
}

} // namespace

class TestSamplesPlotPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noisySineGivesEachTurningPointOnce_data();
    void noisySineGivesEachTurningPointOnce();
    void symmetricBumpPeaksAtItsKey_data();
    void symmetricBumpPeaksAtItsKey();
    void pickingFollowsTheShownKinds_data();
    void pickingFollowsTheShownKinds();
    void pickingASampleNearThePointer();
    void repaintReadsOnlyRowsInView();
    void degenerateSeriesDrawWithoutDividingByZero_data();
    void degenerateSeriesDrawWithoutDividingByZero();
    void cycleMarkersSitOnTheirSamplesInBothKeyModes_data();
    void cycleMarkersSitOnTheirSamplesInBothKeyModes();
    void rowToOffsetsCentresAndClamps();
    void fitToDataCoversEverySampleClearOfTheLabels_data();
    void fitToDataCoversEverySampleClearOfTheLabels();
    void wheelZoomsAtThePointer_data();
    void wheelZoomsAtThePointer();
    void wheelAndPanLimits();
    void emptyStates();
    void fitToRowsFillsTheDataArea_data();
    void fitToRowsFillsTheDataArea();
    void theHoverMarkFollowsTheView_data();
    void theHoverMarkFollowsTheView();
    void labelsAndTitlesLieWholeInsideThePicture_data();
    void labelsAndTitlesLieWholeInsideThePicture();
};

void TestSamplesPlotPainter::noisySineGivesEachTurningPointOnce_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<double>("period");
    QTest::newRow("period 60, first noise draw") << 1u << 60.0;
    QTest::newRow("period 60, second noise draw") << 2u << 60.0;
    QTest::newRow("period 90, third noise draw") << 3u << 90.0;
}

void TestSamplesPlotPainter::noisySineGivesEachTurningPointOnce()
{
    QFETCH(quint32, seed);
    QFETCH(double, period);
    const int n = 600;
    // 600 rows, amplitude 100 and noise at most 0.5.
    Fixture f(noisySine(n, period, 100, 0.5, seed));
    f.change([](SamplesPlotPainter::Settings &s) {
        s.mafRadius = 3;
        s.extremaOptions = ShowExtrema | ShowMinima | ShowMaxima;
    });
    f.paint();
    // The first and the last record close the list; the turning points lie between.
    QVERIFY(f.plot.extrema().size() >= 3);
    // Drops the two closing records, leaving only the turning points.
    const QVector<Extremum> inner = f.plot.extrema().mid(1, f.plot.extrema().size() - 2);

    QVector<double> expectedMax, expectedMin;
    // Maxima of sin lie at period/4 + k * period; for period 60 that is 15, 75, ..., 555. Peaks
    // from n - 4 on are not expected, since too few samples follow them.
    for (double t = period / 4; t < n - 4; t += period)
        expectedMax.append(t);
    // Minima lie at 3 * period / 4 + k * period. For period 90 that gives 67.5 to 517.5, six of
    // them, while 607.5 is past the end.
    for (double t = 3 * period / 4; t < n - 4; t += period)
        expectedMin.append(t);
    QVector<double> foundMax, foundMin;
    for (const Extremum &e : inner)
        (e.isMaximum ? foundMax : foundMin).append(e.key);
    QCOMPARE(foundMax.size(), expectedMax.size());
    QCOMPARE(foundMin.size(), expectedMin.size());
    // Each is found once, near the true place.
    for (int i = 0; i < int(expectedMax.size()); ++i)
        QVERIFY2(std::abs(foundMax[i] - expectedMax[i]) <= 4, qPrintable(QString::number(foundMax[i])));
    for (int i = 0; i < int(expectedMin.size()); ++i)
        QVERIFY2(std::abs(foundMin[i] - expectedMin[i]) <= 4, qPrintable(QString::number(foundMin[i])));
    // Kinds alternate.
    for (int i = 1; i < int(inner.size()); ++i)
        QVERIFY(inner[i].isMaximum != inner[i - 1].isMaximum);
    // Every record, the closing one included, lies on the sample of its row.
    for (const Extremum &e : f.plot.extrema()) {
        // Each record sits on a raw sample, not on the smoothed curve: its key is that row's frame
        // and its y that row's value as drawn.
        QCOMPARE(double(f.model.rows[e.row].frame), e.key);
        QCOMPARE(f.plot.viewY(f.model.rows[e.row].y), e.y);
    }
}

void TestSamplesPlotPainter::symmetricBumpPeaksAtItsKey_data()
{
    QTest::addColumn<int>("keyColumn");
    // The existing column comment aside, 300 with key column 4 means seconds between dates.
    QTest::addColumn<int>("step"); // between the keys of neighbouring samples
    QTest::addColumn<int>("radius");
    for (int radius : {1, 2, 3, 5}) {
        QTest::addRow("frames 1 apart, radius %d", radius) << 3 << 1 << radius;
        QTest::addRow("frames 3 apart, radius %d", radius) << 3 << 3 << radius;
        QTest::addRow("date-times 300 s apart, radius %d", radius) << 4 << 300 << radius;
    }
}

void TestSamplesPlotPainter::symmetricBumpPeaksAtItsKey()
{
    QFETCH(int, keyColumn);
    QFETCH(int, step);
    QFETCH(int, radius);
    // A triangle on a flat line, its top at row 20; frames 3 apart under the
    // date-time keys too, so that neither key is the row.
    const int top = 20;
    QVector<GeneratedSamples::Sample> samples;
    for (int i = 0; i <= 2 * top; ++i) {
        // Under date keys the frames stay 3 apart, so neither the frame nor the date equals the
        // row.
        const int frame = keyColumn == 3 ? i * step : i * 3;
        // y is 10 * max(0, 8 - |i - 20|): zero outside rows 13 to 27, rising to 80 at row 20. For
        // example, row 17 gives 50.
        samples.append({0, 10.0 * std::max(0, 8 - std::abs(i - top)), frame, 1600000000 + qint64(step) * i});
    }
    Fixture f(samples, keyColumn);
    if (keyColumn == 4)
        f.plot.setKeyType(16);
    f.change([radius](SamplesPlotPainter::Settings &s) {
        s.mafRadius = radius;
        s.extremaOptions = ShowExtrema | ShowMinima | ShowMaxima;
    });
    f.paint();
    double keyMin = 0, range = 1;
    QVERIFY(f.plot.keyRange(keyMin, range));
    const double topKey = keyColumn == 3 ? samples[top].frame : double(samples[top].date);
    const double topX = f.plot.viewX(topKey, keyMin, range);

    // The smoothed series is highest around the top's key: its highest
    // points (a flat run when the window is wider than the top) are centred there.
    const QVector<SamplesPlotPainter::SmoothPoint> &line = f.plot.smoothed();
    QVERIFY(!line.isEmpty());
    double highest = line[0].y;
    for (const auto &pt : line)
        highest = std::max(highest, pt.y);
    // The starting values lie outside the 0 to 1 range, so the first point at the top replaces
    // both.
    double fromX = 2, toX = -1;
    for (const auto &pt : line)
        if (pt.y >= highest - 1e-12) {
            fromX = std::min(fromX, pt.x);
            toX = std::max(toX, pt.x);
        }
    // On failure, the offset in view fraction is turned into key units by multiplying it by the
    // range.
    QVERIFY2(
        std::abs((fromX + toX) / 2 - topX) < 1e-9,
        qPrintable(QStringLiteral("top drawn %1 key units away").arg(((fromX + toX) / 2 - topX) * range)));

    // Its one turning point is a maximum on the top's sample; the closing
    // record follows.
    const QVector<Extremum> &extrema = f.plot.extrema();
    QCOMPARE(extrema.size(), 2);
    QVERIFY(extrema[0].isMaximum);
    QCOMPARE(extrema[0].row, top);
    QCOMPARE(extrema[0].key, topKey);
    // The record's x is exactly where viewX puts the top's key.
    QCOMPARE(extrema[0].x, topX);
}

void TestSamplesPlotPainter::pickingFollowsTheShownKinds_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("pickMax");
    QTest::addColumn<bool>("expectFound");
    QTest::newRow("maxima shown: a maximum is picked") << int(ShowExtrema | ShowMaxima) << true << true;
    QTest::newRow("maxima shown: a minimum is not picked") << int(ShowExtrema | ShowMaxima) << false << false;
    QTest::newRow("minima shown: a minimum is picked") << int(ShowExtrema | ShowMinima) << false << true;
    QTest::newRow("extrema alone: a maximum is not picked") << int(ShowExtrema) << true << false;
    QTest::newRow("extrema alone: a minimum is not picked") << int(ShowExtrema) << false << false;
}

void TestSamplesPlotPainter::pickingFollowsTheShownKinds()
{
    QFETCH(int, options);
    QFETCH(bool, pickMax);
    QFETCH(bool, expectFound);
    // A fixed noisy sine with seed 7, so a maximum and a minimum are always there to target.
    Fixture f(noisySine(300, 60, 100, 0.5, 7));
    f.change([options](SamplesPlotPainter::Settings &s) {
        s.mafRadius = 3;
        s.extremaOptions = options;
    });
    f.paint();
    // Skips the first record, which closes the list, and takes the first turning point of the
    // asked kind.
    const auto target = std::find_if(f.plot.extrema().cbegin() + 1, f.plot.extrema().cend(),
                                     [&](const Extremum &e) { return e.isMaximum == pickMax; });
    QVERIFY(target != f.plot.extrema().cend());
    // 3 px right of and 2 px above the drawn point, in the fixture's 1000 x 300 picture.
    const QPoint at(int(target->x * 1000) + 3, int((1 - target->y) * 300) - 2);
    Extremum found;
    // pick returns whether anything was found and fills found when it was.
    QCOMPARE(f.plot.pick(at, found), expectFound);
    if (expectFound) {
        QCOMPARE(found.row, target->row);
        QCOMPARE(found.key, target->key);
        QCOMPARE(found.isMaximum, pickMax);
    }
}

void TestSamplesPlotPainter::pickingASampleNearThePointer()
{
    // No noise, with keys 0 to 49, so keyMin 0 and range 49 are used directly rather than read
    // from keyRange.
    Fixture f(noisySine(50, 20, 10, 0, 1));
    f.paint();
    const double keyMin = 0, range = 49;
    const int row = 17;
    // 5 px left of and 4 px below row 17's sample.
    const QPoint at(int(f.plot.viewX(row, keyMin, range) * 1000) - 5,
                    int((1 - f.plot.viewY(f.model.rows[row].y)) * 300) + 4);
    Extremum found;
    QVERIFY(f.plot.pick(at, found));
    QCOMPARE(found.row, row);
    QCOMPARE(found.key, double(row));
    // Near the top edge, either nothing is picked or some other row is.
    QVERIFY(!f.plot.pick(QPoint(at.x(), 5), found) || found.row != row);
}

void TestSamplesPlotPainter::repaintReadsOnlyRowsInView()
{
    // 100,000 rows with a period of 500 rows.
    Fixture f(noisySine(100000, 500, 100, 1, 3));
    f.change(
        [](SamplesPlotPainter::Settings &s) { s.extremaOptions = ShowExtrema | ShowMaxima | ShowMinima; });
    f.plot.setZoomX(50);
    // Zoom 50 shows 2% of the keys, about 2,000 rows. At offset 0.2 the view is centred near 70%
    // of the keys, about row 70,000.
    f.plot.setOffsetX(0.2);
    f.paint();
    // 1/50 of the range fills the data area; the label strip and the margins
    // show a little more: about 2,200 rows around 70% of the keys.
    const int last = 99999;
    // lastFirstRow and lastEndRow bound the rows the last paint drew; the bounds allow 1.2% of the
    // keys either side of 70%.
    QVERIFY(f.plot.lastFirstRow() > 0.688 * last && f.plot.lastEndRow() < 0.712 * last);
    QVERIFY(f.plot.lastEndRow() - f.plot.lastFirstRow() < 2300);
    // The samples were read once, when the model was given: repaints, zoomed
    // or panned, read no cell of it.
    f.model.readRows.clear();
    f.paint();
    f.plot.setZoomX(3);
    // A pan of 40 px left and 10 px down after the zoom change, then one more paint.
    f.plot.pan(-40, 10);
    f.paint();
    QVERIFY2(f.model.readRows.isEmpty(), qPrintable(QString::number(f.model.readRows.size())));
}

void TestSamplesPlotPainter::degenerateSeriesDrawWithoutDividingByZero_data()
{
    QTest::addColumn<QVector<GeneratedSamples::Sample>>("samples");
    // One sample: no key span and no value span at all.
    QTest::newRow("one sample") << QVector<GeneratedSamples::Sample>{{0, 5, 7, 1600000000}};
    // Three samples at key 3: no key span but three values.
    QTest::newRow("every sample at one key")
        << QVector<GeneratedSamples::Sample>{{0, 1, 3, 0}, {0, 2, 3, 0}, {0, 3, 3, 0}};
    // Three keys with every value 0: no value span.
    QTest::newRow("every value zero")
        << QVector<GeneratedSamples::Sample>{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}};
}

void TestSamplesPlotPainter::degenerateSeriesDrawWithoutDividingByZero()
{
    QFETCH(QVector<GeneratedSamples::Sample>, samples);
    Fixture f(samples);
    const QImage image = f.paint();
    double keyMin = 0, range = 0;
    QVERIFY(f.plot.keyRange(keyMin, range));
    // Even with every key equal, the painter reports a positive range and a finite lowest key.
    QVERIFY(range > 0 && std::isfinite(keyMin));
    // The middle sample is drawn as a dot inside the picture.
    const auto &s = samples[samples.size() / 2];
    const double x = f.plot.viewX(s.frame, keyMin, range);
    const double y = f.plot.viewY(s.y);
    QVERIFY(std::isfinite(x) && std::isfinite(y));
    QVERIFY(x > 0 && x < 1 && y >= 0 && y <= 1);
    // A y fraction of 0 would land at row 300, outside the 300-px image, so it is kept to 299.
    const QPoint at(int(x * 1000), std::min(int((1 - y) * 300), 299));
    int darkest = 255;
    // Rows outside the image are skipped.
    for (int dy = -3; dy <= 3; ++dy)
        if (at.y() + dy >= 0 && at.y() + dy < 300)
            darkest = std::min(darkest, qGray(image.pixel(at.x(), at.y() + dy)));
    QVERIFY2(darkest < 100, qPrintable(QString::number(darkest)));

    // Smoothing, zooming and picking over the same rows finish too.
    f.change(
        [](SamplesPlotPainter::Settings &s) { s.extremaOptions = ShowExtrema | ShowMaxima | ShowMinima; });
    // Three notches of key zoom over the degenerate keys.
    for (int i = 0; i < 3; ++i)
        f.plot.wheel(120, false);
    f.paint();
    Extremum found;
    // The result is not checked; the call only has to return.
    f.plot.pick(at, found);
}

void TestSamplesPlotPainter::cycleMarkersSitOnTheirSamplesInBothKeyModes_data()
{
    QTest::addColumn<int>("keyColumn");
    QTest::newRow("frame keys") << 3;
    QTest::newRow("date-time keys") << 4;
}

void TestSamplesPlotPainter::cycleMarkersSitOnTheirSamplesInBothKeyModes()
{
    QFETCH(int, keyColumn);
    // Frames 0, 5, 10, ... dated a minute apart; cycles start at frames 20 and 60.
    QVector<GeneratedSamples::Sample> samples;
    // Frames 0, 5, ..., 145, so frame 20 is row 4 and frame 60 is row 12. Under date keys row 4 is
    // dated 1600000240.
    for (int i = 0; i < 30; ++i)
        samples.append({0, 50.0 * std::sin(i / 3.0), i * 5, 1600000000 + 60 * i});
    Fixture f(samples, keyColumn);
    if (keyColumn == 4)
        f.plot.setKeyType(16);
    QStandardItemModel cycles;
    addCycles(cycles, {20, 60});
    // CycleCol::Frame says which cycles column holds the starting frame.
    f.plot.setCycles(&cycles, CycleCol::Frame);
    const QImage image = f.paint();
    double keyMin = 0, range = 1;
    f.plot.keyRange(keyMin, range);
    for (int row : {4, 12}) {
        const double key = keyColumn == 3 ? samples[row].frame : double(samples[row].date);
        const QPoint at(int(f.plot.viewX(key, keyMin, range) * 1000),
                        int((1 - f.plot.viewY(samples[row].y)) * 300));
        QVERIFY2(hasRed(image, at), qPrintable(QStringLiteral("row %1").arg(row)));
    }
    // No marker elsewhere.
    const QPoint other(int(f.plot.viewX(keyColumn == 3 ? 40.0 : 1600000000.0 + 480, keyMin, range) * 1000),
                       int((1 - f.plot.viewY(samples[8].y)) * 300));
    QVERIFY(!hasRed(image, other));
    f.change([](SamplesPlotPainter::Settings &s) { s.cyclesMarkerEnabled = false; });
    const QImage off = f.paint();
    // The same place as row 4's marker, which must be gone now.
    const QPoint at(int(f.plot.viewX(keyColumn == 3 ? 20.0 : 1600000240.0, keyMin, range) * 1000),
                    int((1 - f.plot.viewY(samples[4].y)) * 300));
    QVERIFY(!hasRed(off, at));
}

void TestSamplesPlotPainter::rowToOffsetsCentresAndClamps()
{
    // 101 rows, so keys run 0 to 100 and row r sits at fraction r / 100.
    Fixture f(noisySine(101, 50, 10, 0, 1));
    double x = 1, y = 1;
    QVERIFY(f.plot.rowToOffsets(80, x, y));
    QCOMPARE(x, 0.0); // at zoom 1 the view cannot move
    QCOMPARE(y, 0.0);
    f.plot.setZoomX(10);
    f.plot.setZoomY(2);
    QVERIFY(f.plot.rowToOffsets(80, x, y));
    // At zoom 10, row 80 at 0.8 needs offset 0.8 - 0.5 = 0.3. Offsets are limited to (1 - 1/zoom)
    // / 2: 0.45 at zoom 10 and 0.25 at the value zoom of 2.
    QVERIFY(std::abs(x - 0.3) < 1e-12);
    const double share = (f.model.rows[80].y - f.plot.valueMin()) / (f.plot.valueMax() - f.plot.valueMin());
    QVERIFY(std::abs(y - std::clamp(share - 0.5, -0.25, 0.25)) < 1e-12);
    QVERIFY(f.plot.rowToOffsets(100, x, y));
    QVERIFY(std::abs(x - 0.45) < 1e-12); // clamped to 0.5 (1 - 1/10)
    // A row past the end gives false.
    QVERIFY(!f.plot.rowToOffsets(500, x, y));
}

void TestSamplesPlotPainter::fitToDataCoversEverySampleClearOfTheLabels_data()
{
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("dates");
    QTest::newRow("far above zero") << 500.0 << 20.0 << false;
    QTest::newRow("far below zero, date-time keys") << -300.0 << 5.0 << true;
    QTest::newRow("mostly above zero") << 40.0 << 50.0 << false;
    // Amplitude 0: every sample has the value 7.
    QTest::newRow("one value") << 7.0 << 0.0 << true;
}

void TestSamplesPlotPainter::fitToDataCoversEverySampleClearOfTheLabels()
{
    QFETCH(double, base);
    QFETCH(double, amplitude);
    QFETCH(bool, dates);
    QVector<GeneratedSamples::Sample> samples = noisySine(200, 70, amplitude, 0, 1);
    for (auto &sample : samples)
        sample.y += base;
    Fixture f(samples, dates ? 4 : 3);
    if (dates)
        f.plot.setKeyType(16);
    // Wherever the view was, fit to data brings every sample back.
    f.plot.setZoomX(8);
    f.plot.setZoomY(3);
    f.plot.pan(-300, 40);
    f.plot.fitToData();
    QCOMPARE(f.plot.zoomX(), 1.0);
    QCOMPARE(f.plot.zoomY(), 1.0);
    double low = samples[0].y, high = samples[0].y;
    for (const auto &sample : samples) {
        low = std::min(low, sample.y);
        high = std::max(high, sample.y);
    }
    // The value scale is exactly the data's lowest and highest value.
    QCOMPARE(f.plot.valueMin(), low);
    QCOMPARE(f.plot.valueMax(), high);
    // Fitted to the data, not to a range symmetric about 0.
    if (amplitude > 0)
        QVERIFY(std::abs(viewSpan(f, low, high) - f.plot.dataArea().height()) < 1e-6);
    double keyMin = 0, range = 1;
    QVERIFY(f.plot.keyRange(keyMin, range));
    const QRectF area = f.plot.dataArea();
    // The value labels take 60 px on the left, the key labels 15 (dates: 28) at the bottom.
    QVERIFY(area.left() >= 60 && area.bottom() <= 300 - (dates ? 28 : 15));
    for (const auto &sample : samples) {
        const double key = dates ? double(sample.date) : double(sample.frame);
        const double x = f.plot.viewX(key, keyMin, range) * 1000;
        const double y = (1 - f.plot.viewY(sample.y)) * 300;
        // Every sample lies inside the data area, within 1e-6 px.
        QVERIFY(x >= area.left() - 1e-6 && x <= area.right() + 1e-6);
        QVERIFY(y >= area.top() - 1e-6 && y <= area.bottom() + 1e-6);
    }
    // Every sample is drawn where it should be: a dark pixel at each of a few.
    const QImage image = f.paint();
    for (int row : {0, 57, 123, 199}) {
        const double key = dates ? double(samples[row].date) : double(samples[row].frame);
        const QPoint at(int(f.plot.viewX(key, keyMin, range) * 1000),
                        int((1 - f.plot.viewY(samples[row].y)) * 300));
        int darkest = 255;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                darkest = std::min(darkest, qGray(image.pixel(at + QPoint(dx, dy))));
        // Within 2 px of each sample chosen, some pixel is dark enough to be the drawn line.
        QVERIFY2(darkest < 160, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(darkest)));
    }
}

void TestSamplesPlotPainter::wheelZoomsAtThePointer_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<bool>("values"); // the modifier: zoom the value axis
    QTest::addColumn<QList<int>>("steps");
    QTest::newRow("keys, in near the left") << QPointF(120, 150) << false << QList<int>{120, 120};
    QTest::newRow("keys, in near the right") << QPointF(950, 60) << false << QList<int>{120, 120, 120};
    QTest::newRow("keys, in three times, out once")
        << QPointF(400, 200) << false << QList<int>{120, 120, 120, -120};
    QTest::newRow("values, in near the top") << QPointF(500, 30) << true << QList<int>{120, 120};
    QTest::newRow("values, in near the bottom") << QPointF(300, 260) << true << QList<int>{120, 120, 120};
}

void TestSamplesPlotPainter::wheelZoomsAtThePointer()
{
    QFETCH(QPointF, pointer);
    QFETCH(bool, values);
    QFETCH(QList<int>, steps);
    // A clean sine of amplitude 40, so the values under the pointer are exact.
    Fixture f(noisySine(300, 60, 40, 0, 1));
    double keyMin = 0, range = 1;
    QVERIFY(f.plot.keyRange(keyMin, range));
    // The key and value under the pointer before zooming, which must stay there.
    const double keyBefore = f.plot.keyAt(pointer.x(), keyMin, range);
    const double valueBefore = f.plot.valueAt(pointer.y());
    for (int delta : steps)
        QCOMPARE(f.plot.wheelAt(delta, values, pointer), !values);
    QVERIFY((values ? f.plot.zoomY() : f.plot.zoomX()) > 1.0);
    // After every step the same key and value lie under the pointer, within 1e-9.
    QVERIFY2(std::abs(f.plot.keyAt(pointer.x(), keyMin, range) - keyBefore) < 1e-9,
             qPrintable(QString::number(f.plot.keyAt(pointer.x(), keyMin, range) - keyBefore)));
    QVERIFY(std::abs(f.plot.valueAt(pointer.y()) - valueBefore) < 1e-9);
}

void TestSamplesPlotPainter::wheelAndPanLimits()
{
    // A painter with no rows at all.
    SamplesPlotPainter plot;
    plot.resize(QSize(800, 200));
    QVERIFY(plot.wheel(-120, false)); // zoom X: reported even when it stays at 1
    QCOMPARE(plot.zoomX(), 1.0);
    // The value zoom reports false, and one notch takes zoomY from 1 to 1.25 while zoomX stays at
    // 1.
    QVERIFY(!plot.wheel(120, true));
    QCOMPARE(plot.zoomY(), 1.25);
    QCOMPARE(plot.zoomX(), 1.0);
    plot.pan(-100000, 0);
    QCOMPARE(plot.offsetX(), 0.125); // an eighth of the range past the end
    plot.pan(200000, -100000);
    // A pan the other way stops at the same limit mirrored.
    QCOMPARE(plot.offsetX(), -0.125);
    // At zoomY 1.25 the value offset is limited to (1 - 1/1.25) / 2 = 0.1.
    QVERIFY(std::abs(plot.offsetY() + 0.1) < 1e-12); // dragging up moves the view down
}

void TestSamplesPlotPainter::emptyStates()
{
    SamplesPlotPainter plot;
    plot.resize(QSize(300, 100));
    QImage a(300, 100, QImage::Format_ARGB32);
    {
        QPainter p(&a);
        plot.paint(p);
    }
    // First with no model, then with a model of no rows.
    GeneratedSamples empty({});
    plot.setRows(&empty);
    QImage b(300, 100, QImage::Format_ARGB32);
    {
        QPainter p(&b);
        plot.paint(p);
    }
    // The horizontal extent of the pixels darker than mid grey; with none, the result is negative.
    auto inkWidth = [](const QImage &img) {
        int lo = img.width(), hi = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return hi - lo;
    };
    QVERIFY(inkWidth(a) > 10);
    // With an empty model, the dark pixels drawn stretch wider than with no model.
    QVERIFY(inkWidth(b) > inkWidth(a));
    // The top-left corner is white in the picture with no model.
    QCOMPARE(a.pixel(5, 5), qRgb(255, 255, 255));
}

void TestSamplesPlotPainter::fitToRowsFillsTheDataArea_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("dateKeys");
    QTest::newRow("ten rows in the middle") << 200 << 209 << false;
    QTest::newRow("every row: the view fitted to the data") << 0 << 599 << false;
    // Rows given in either order fit the same span.
    QTest::newRow("rows given last first") << 450 << 300 << false;
    QTest::newRow("ten rows, date keys") << 200 << 209 << true;
}

void TestSamplesPlotPainter::fitToRowsFillsTheDataArea()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, dateKeys);
    Fixture f(noisySine(600, 60, 100, 0.5, 7), dateKeys ? 4 : 3);
    if (dateKeys)
        f.plot.setKeyType(16);
    QVERIFY(f.plot.fitToRows(first, last));
    // The range is normalised, so that from is never above to.
    const int from = std::min(first, last), to = std::max(first, last);
    double keyMin = 0, range = 1;
    QVERIFY(f.plot.keyRange(keyMin, range));
    const QRectF area = f.plot.dataArea();
    const double W = f.plot.size().width(), H = f.plot.size().height();
    // Reads the key straight from the model's key column, frame or date.
    const auto keyOf = [&](int row) {
        return f.model.data(f.model.index(row, dateKeys ? 4 : 3), Qt::EditRole).toDouble();
    };
    // The first row's key lands on the data area's left edge and the last row's on its right.
    QVERIFY(std::abs(f.plot.viewX(keyOf(from), keyMin, range) * W - area.left()) < 1e-6);
    QVERIFY(std::abs(f.plot.viewX(keyOf(to), keyMin, range) * W - area.right()) < 1e-6);
    double low = f.model.rows[from].y, high = low;
    for (int r = from; r <= to; ++r) {
        low = std::min(low, f.model.rows[r].y);
        high = std::max(high, f.model.rows[r].y);
    }
    // The lowest value in the rows lies on the bottom edge and the highest on the top.
    QVERIFY(std::abs((1 - f.plot.viewY(low)) * H - area.bottom()) < 1e-6);
    QVERIFY(std::abs((1 - f.plot.viewY(high)) * H - area.top()) < 1e-6);
    // Only fitting every row gives back zoom 1 on both axes.
    if (from == 0 && to == 599) {
        QCOMPARE(f.plot.zoomX(), 1.0);
        QCOMPARE(f.plot.zoomY(), 1.0);
    }
}

void TestSamplesPlotPainter::theHoverMarkFollowsTheView_data()
{
    QTest::addColumn<int>("change"); // 0 a pan, 1 a zoom, 2 the pointer leaves
    QTest::newRow("a pan moves the sample away from the pointer") << 0;
    QTest::newRow("a zoom moves it") << 1;
    QTest::newRow("the pointer leaves the picture") << 2;
}

void TestSamplesPlotPainter::theHoverMarkFollowsTheView()
{
    QFETCH(int, change);
    Fixture f(noisySine(600, 60, 100, 0.5, 3));
    // At zoom 4 there is room for both the pan and the zoom to move the view.
    f.plot.setZoomX(4);
    f.paint();
    double keyMin = 0, range = 1;
    QVERIFY(f.plot.keyRange(keyMin, range));
    const double W = f.plot.size().width(), H = f.plot.size().height();
    const auto placeOf = [&](int row) {
        return QPointF(f.plot.viewX(f.model.rows[row].frame, keyMin, range) * W,
                       (1 - f.plot.viewY(f.model.rows[row].y)) * H);
    };
    // The pointer is put exactly on row 300's sample.
    const QPoint pointer = placeOf(300).toPoint();
    f.plot.hoverAt(pointer);
    QVERIFY(f.plot.hoverActive());
    QCOMPARE(f.plot.hovered().row, 300);
    if (change == 0)
        f.plot.pan(200, 0);
    else if (change == 1)
        f.plot.wheelAt(120, false, QPointF(f.plot.dataArea().left() + 10, H / 2));
    else
        f.plot.clearHover();
    f.paint();
    if (change == 2) {
        QVERIFY(!f.plot.hoverActive());
        return;
    }
    // Sample 300 has left the pointer: the mark is on the point now under
    // it, where that point is drawn, or on none.
    QVERIFY(QLineF(placeOf(300), pointer).length() > 20);
    if (f.plot.hoverActive()) {
        const Extremum &h = f.plot.hovered();
        QVERIFY(h.row != 300);
        // A remaining mark sits exactly on its own sample, and that sample lies within 20 px of
        // the pointer.
        QVERIFY(QLineF(placeOf(h.row), QPointF(h.x * W, (1 - h.y) * H)).length() < 1e-6);
        QVERIFY(QLineF(placeOf(h.row), pointer).length() <= 20);
    }
}

void TestSamplesPlotPainter::labelsAndTitlesLieWholeInsideThePicture_data()
{
    QTest::addColumn<bool>("dateKeys");
    QTest::addColumn<double>("zoomX");
    QTest::addColumn<double>("offsetX");
    QTest::addColumn<double>("zoomY");
    QTest::addColumn<double>("offsetY");
    QTest::addColumn<QSize>("size");
    QTest::newRow("frame keys, every sample") << false << 1.0 << 0.0 << 1.0 << 0.0 << QSize(1000, 300);
    QTest::newRow("frame keys, zoomed in at the last samples")
        << false << 7.3 << 0.5 << 2.3 << 0.31 << QSize(1000, 300);
    QTest::newRow("frame keys, zoomed in at the first samples")
        << false << 5.7 << -0.5 << 3.1 << -0.27 << QSize(1000, 300);
    QTest::newRow("frame keys, a small picture") << false << 1.7 << 0.13 << 1.0 << 0.0 << QSize(330, 170);
    QTest::newRow("date keys, every sample") << true << 1.0 << 0.0 << 1.0 << 0.0 << QSize(1000, 300);
    QTest::newRow("date keys, zoomed in at the first samples")
        << true << 9.1 << -0.5 << 1.9 << 0.2 << QSize(1000, 300);
    QTest::newRow("date keys, zoomed in at the last samples")
        << true << 3.3 << 0.5 << 1.0 << 0.0 << QSize(760, 264);
}

void TestSamplesPlotPainter::labelsAndTitlesLieWholeInsideThePicture()
{
    QFETCH(bool, dateKeys);
    QFETCH(double, zoomX);
    QFETCH(double, offsetX);
    QFETCH(double, zoomY);
    QFETCH(double, offsetY);
    QFETCH(QSize, size);
    Fixture f(noisySine(600, 60, 100, 0.5, 5), dateKeys ? 4 : 3);
    if (dateKeys)
        f.plot.setKeyType(16);
    // The size is set before the zoom and offsets, so the row's size is the one drawn.
    f.plot.resize(size);
    f.plot.setZoomX(zoomX);
    f.plot.setOffsetX(offsetX);
    f.plot.setZoomY(zoomY);
    f.plot.setOffsetY(offsetY);
    // Records every text the painter draws with Arial at 9 points, together with where it is
    // drawn.
    const QList<DrawnText> texts =
        drawnTexts(size, QFont(QStringLiteral("Arial"), 9), [&f](QPainter &p) { f.plot.paint(p); });
    // Only the strings of the drawn texts.
    const QStringList said = textsSaid(texts);
    // The titles, and labels on both axes besides.
    QVERIFY2(said.contains(QStringLiteral("Y (px)")), qPrintable(said.join(QLatin1Char('|'))));
    const QStringList keyTitles = dateKeys ? QStringList{"time", "date"} : QStringList{"frame"};
    for (const QString &title : keyTitles)
        QVERIFY2(said.contains(title), qPrintable(said.join(QLatin1Char('|'))));
    // Besides the titles, at least five labels must be drawn.
    QVERIFY2(said.size() >= keyTitles.size() + 5, qPrintable(said.join(QLatin1Char('|'))));
    // An empty string means that no text reaches outside the picture.
    const QString wrong = textsOutOfPlace(texts, size);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

int main(int argc, char **argv)
{
    // A QGuiApplication suffices: the painter draws on QImage with no widget.
    QGuiApplication app(argc, argv);
    TestSamplesPlotPainter t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_samplesplotpainter.moc"
