// Plots of far more samples than pixels are drawn from what the pixels can
// show: the time series as one envelope per pixel column, the trajectory
// pixel by pixel. Checked against drawings of every sample of the same data
// (with single-sample spikes and gaps in the keys): in each pixel column the
// top and the bottom of the ink lie within a pixel of the full drawing's, on
// images and in SVG; zoomed in past the point where every sample is drawn,
// the pictures are the full drawing itself.
#include "plot/samplesplotpainter.h"
#include "plot/xyplotpainter.h"
#include "plotmodels.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

namespace {

using Ink = std::function<bool(QRgb)>;

// Ink on white: a pixel darker than `level` in red, which the grid (tinted
// red) and the red zero line are not. A quarter covered in black is at 192.
Ink darkerThan(int level)
{
    return [level](QRgb c) { return qRed(c) < level; };
}

// Ink on the black background: a pixel brighter than a quarter.
bool lit(QRgb c)
{
    return std::max({qRed(c), qGreen(c), qBlue(c)}) > 64;
}

// The first and the last inked row of each column of `area` (-1 without ink).
QVector<QPair<int, int>> inkedRows(const QImage &image, const QRect &area, const Ink &ink)
{
    QVector<QPair<int, int>> out;
    for (int x = area.left(); x <= area.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (ink(image.pixel(x, y))) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        out.append({top, bottom});
    }
    return out;
}

// Whether row y lies within a pixel of the ink of `columns` at i or a
// neighbour of i: a pixel off in any direction.
bool nearInk(const QVector<QPair<int, int>> &columns, int i, int y)
{
    for (int j = std::max(0, i - 1); j <= std::min(int(columns.size()) - 1, i + 1); ++j)
        if (columns[j].first >= 0 && y >= columns[j].first - 1 && y <= columns[j].second + 1)
            return true;
    return false;
}

// In every column, the top and the bottom of each picture's ink lie within a
// pixel of the other picture's ink: the same picture, to a pixel, spikes and
// all. Counts the columns inked in both.
void compareInk(const QImage &drawn, const QImage &full, const QRect &area, const Ink &ink, int *inkedColumns)
{
    // The columns beside the area are neighbours to its first and last.
    const QRect wide = area.adjusted(-1, 0, 1, 0);
    const auto a = inkedRows(drawn, wide, ink), b = inkedRows(full, wide, ink);
    *inkedColumns = 0;
    for (int i = 1; i + 1 < int(a.size()); ++i) {
        for (const auto &[one, other, name] :
             {std::tuple{&a, &b, "drawn"}, std::tuple{&b, &a, "every sample"}}) {
            const QPair<int, int> &ends = (*one)[i];
            if (ends.first < 0)
                continue;
            QVERIFY2(nearInk(*other, i, ends.first) && nearInk(*other, i, ends.second),
                     qPrintable(QStringLiteral("column %1, %2: ink %3..%4; drawn %5..%6, every sample %7..%8")
                                    .arg(wide.left() + i)
                                    .arg(QLatin1String(name))
                                    .arg(ends.first)
                                    .arg(ends.second)
                                    .arg(a[i].first)
                                    .arg(a[i].second)
                                    .arg(b[i].first)
                                    .arg(b[i].second)));
        }
        *inkedColumns += a[i].first >= 0 && b[i].first >= 0;
    }
}

// The picture an SVG paints, read back at its size.
QImage throughSvg(const QSize &size, const std::function<void(QPainter &)> &paint, QByteArray *text = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(), size));
    {
        QPainter p(&svg);
        paint(p);
    }
    if (text)
        *text = buffer.data();
    QSvgRenderer renderer(buffer.data());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    renderer.render(&p);
    return image;
}

// n samples of a noisy sine, one a frame, with single-sample spikes up and
// down and two gaps in the frames.
QVector<GeneratedSamples::Sample> spikyGappySeries(int n)
{
    QRandomGenerator rng(11);
    QVector<GeneratedSamples::Sample> out;
    for (int i = 0; i < n; ++i) {
        double y = 50 * std::sin(2 * std::numbers::pi * i / 150) + 5 * rng.generateDouble();
        if (i % 1733 == 500)
            y += 300;
        if (i % 2111 == 1000)
            y -= 300;
        const int frame = i + (i >= n / 3 ? n / 6 : 0) + (i >= 3 * n / 4 ? n / 3 : 0);
        out.append({0, y, frame, 1600000000 + 60 * qint64(frame)});
    }
    return out;
}

// n samples circling with a slow drift, with single-sample spikes and two
// jumps.
QVector<GeneratedSamples::Sample> spikyGappyPath(int n)
{
    QVector<GeneratedSamples::Sample> out;
    for (int i = 0; i < n; ++i) {
        double x = 40 * std::cos(i / 37.0) + i * 0.004, y = 30 * std::sin(i / 37.0) + i * 0.002;
        if (i % 1999 == 700)
            x += 150;
        if (i % 2503 == 900)
            y -= 120;
        if (i >= n / 2)
            x += 60;
        if (i >= 4 * n / 5)
            y += 50;
        out.append({x, y, i, 1600000000 + 60 * qint64(i)});
    }
    return out;
}

struct Series
{
    explicit Series(const QVector<GeneratedSamples::Sample> &samples, int options) : model(samples)
    {
        SamplesPlotPainter::Settings s;
        s.keyColumn = 3;
        s.plotColumn = 2;
        s.extremaOptions = options;
        s.mafRadius = 4;
        plot.setSettings(s);
        plot.setRows(&model);
        plot.resize(size);
    }
    QImage paint(bool everySample)
    {
        plot.setDrawEverySample(everySample);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        plot.paint(p);
        return image;
    }
    // Clear of the label strips, and of the column beside them.
    QRect area() const { return QRect(62, 0, size.width() - 64, size.height() - 16); }
    const QSize size{1000, 300};
    GeneratedSamples model;
    SamplesPlotPainter plot;
};

struct Trajectory
{
    explicit Trajectory(const QVector<GeneratedSamples::Sample> &samples) : model(samples)
    {
        XYPlotPainter::Settings s;
        s.keyColumn = 3;
        s.xColumn = 1;
        s.yColumn = 2;
        s.minorGridVisible = s.majorGridVisible = s.axesVisible = s.labelsVisible = false;
        plot.setSettings(s);
        plot.setRows(&model);
        plot.resize(size);
        plot.fitToData();
    }
    QImage paint(bool everySample, XYPlotPainter::Style style)
    {
        plot.setDrawEverySample(everySample);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        QPainter p(&image);
        plot.paint(p, style);
        return image;
    }
    // Clear of the label strips, and of the column beside them.
    QRect area() const { return QRect(62, 0, size.width() - 64, size.height() - 31); }
    const QSize size{700, 500};
    GeneratedSamples model;
    XYPlotPainter plot;
};

} // namespace

class TestPlotDecimation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timeSeriesEnvelopesKeepEveryColumnsInk_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("options");
        QTest::newRow("the whole series") << 1.0 << 0.0 << 0;
        QTest::newRow("the whole series, smoothed, its turning points")
            << 1.0 << 0.0 << int(ShowExtrema | ShowMinima | ShowMaxima);
        QTest::newRow("zoomed in on a gap") << 3.0 << -0.12 << 0;
        QTest::newRow("zoomed in on spikes, smoothed") << 6.0 << 0.3 << int(ShowExtrema);
    }

    void timeSeriesEnvelopesKeepEveryColumnsInk()
    {
        QFETCH(double, zoom);
        QFETCH(double, offset);
        QFETCH(int, options);
        Series f(spikyGappySeries(40000), options);
        f.plot.setZoomX(zoom);
        f.plot.setOffsetX(offset);
        const QImage full = f.paint(true);
        const QImage drawn = f.paint(false);
        // Drawn as envelopes: more rows in view than two per column.
        QVERIFY(f.plot.lastEndRow() - f.plot.lastFirstRow() > 2 * f.size.width());
        // With the smoothing shown the samples are faint (where their
        // strokes overlap, darker): any ink counts then.
        int inked = 0;
        compareInk(drawn, full, f.area(), darkerThan(options ? 240 : 160), &inked);
        QVERIFY2(inked > f.area().width() / 2, qPrintable(QString::number(inked)));
    }

    void timeSeriesSpikesReachTheirPixel()
    {
        // The envelope of a column holding a spike reaches the spike's pixel.
        const QVector<GeneratedSamples::Sample> samples = spikyGappySeries(40000);
        Series f(samples, 0);
        const QImage drawn = f.paint(false);
        double keyMin = 0, range = 1;
        QVERIFY(f.plot.keyRange(keyMin, range));
        int checked = 0;
        for (int i = 500; i < int(samples.size()); i += 1733) {
            const int x = int(f.plot.viewX(samples[i].frame, keyMin, range) * f.size.width());
            const int y = int((1 - f.plot.viewY(samples[i].y)) * f.size.height());
            if (x <= f.area().left() || x >= f.area().right() || y < 1)
                continue;
            QVERIFY2(qRed(drawn.pixel(x, y)) < 160,
                     qPrintable(QStringLiteral("spike at %1, %2").arg(x).arg(y)));
            ++checked;
        }
        QVERIFY(checked >= 10);
    }

    void timeSeriesZoomedPastEnvelopesIsTheFullDrawing()
    {
        Series f(spikyGappySeries(40000), int(ShowExtrema | ShowMinima | ShowMaxima));
        f.plot.setZoomX(40);
        f.plot.setOffsetX(0.2);
        const QImage drawn = f.paint(false);
        QVERIFY(f.plot.lastEndRow() - f.plot.lastFirstRow() <= 2 * f.size.width());
        QCOMPARE(drawn, f.paint(true));
    }

    void timeSeriesSvgDrawsTheSameEnvelopes()
    {
        Series f(spikyGappySeries(40000), 0);
        const QImage full = f.paint(true);
        QByteArray text;
        const QImage svg = throughSvg(
            f.size, [&](QPainter &p) { f.plot.paint(p); }, &text);
        // Drawn from what the pixels show, not sample by sample.
        QVERIFY2(text.size() < 2000000, qPrintable(QString::number(text.size())));
        int inked = 0;
        compareInk(svg, full, f.area(), darkerThan(160), &inked);
        QVERIFY(inked > f.area().width() / 2);
    }

    void trajectoryPixelByPixelKeepsEveryColumnsInk_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("pan");
        QTest::newRow("on screen, the whole path") << false << 1.0 << QPointF();
        QTest::newRow("on screen, zoomed in on a jump") << false << 3.0 << QPointF(-120, 40);
        QTest::newRow("saved look, the whole path") << true << 1.0 << QPointF();
        QTest::newRow("saved look, zoomed in on a spike") << true << 2.5 << QPointF(-200, 0);
    }

    void trajectoryPixelByPixelKeepsEveryColumnsInk()
    {
        QFETCH(bool, print);
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        Trajectory f(spikyGappyPath(60000));
        f.plot.setZoom(zoom);
        f.plot.pan(int(pan.x()), int(pan.y()));
        const XYPlotPainter::Style style = print ? XYPlotPainter::Style::Print : XYPlotPainter::Style::Screen;
        const QImage full = f.paint(true, style);
        QVERIFY(!f.plot.lastPaintDense());
        const QImage drawn = f.paint(false, style);
        QVERIFY(f.plot.lastPaintDense());
        int inked = 0;
        const Ink ink = print ? darkerThan(160) : Ink(lit);
        compareInk(drawn, full, f.area(), ink, &inked);
        QVERIFY2(inked > f.area().width() / 3, qPrintable(QString::number(inked)));
        // A pan within the picture's margin moves it; a pan back shows it as it was.
        f.plot.pan(40, -30);
        const QImage moved = f.paint(false, style);
        QVERIFY(f.plot.lastPaintDense());
        compareInk(moved, f.paint(true, style), f.area(), ink, &inked);
        f.plot.pan(-40, 30);
        QCOMPARE(f.paint(false, style), drawn);
    }

    void trajectoryZoomedPastPixelByPixelIsTheFullDrawing()
    {
        Trajectory f(spikyGappyPath(60000));
        f.plot.setZoom(300);
        const QImage drawn = f.paint(false, XYPlotPainter::Style::Screen);
        QVERIFY(!f.plot.lastPaintDense());
        QCOMPARE(drawn, f.paint(true, XYPlotPainter::Style::Screen));
    }

    void trajectorySvgDrawsTheSamePicture()
    {
        Trajectory f(spikyGappyPath(60000));
        const QImage full = f.paint(true, XYPlotPainter::Style::Print);
        f.plot.setDrawEverySample(false);
        QByteArray text;
        const QImage svg = throughSvg(
            f.size, [&](QPainter &p) { f.plot.paint(p, XYPlotPainter::Style::Print); }, &text);
        QVERIFY(f.plot.lastPaintDense());
        QVERIFY2(text.size() < 4000000, qPrintable(QString::number(text.size())));
        int inked = 0;
        compareInk(svg, full, f.area(), darkerThan(160), &inked);
        QVERIFY(inked > f.area().width() / 3);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPlotDecimation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_plotdecimation.moc"
