// The trajectory picture, painted without a window: placement of samples,
// the grid anchored at the origin, the saved-picture look, the fit states
// and the empty states.
#include "plotmodels.h"
#include "xyplotpainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

QImage paintPicture(XYPlotPainter &plot, const QSize &size, XYPlotPainter::Style style)
{
    plot.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta); // anything not painted over shows up
    QPainter p(&image);
    plot.paint(p, style);
    return image;
}

bool isDark(QRgb c)
{
    return qGray(c) < 100;
}

// Centre of the dark pixels inside a rectangle; false when there are none.
bool darkCentre(const QImage &image, const QRect &area, QPointF &centre)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isDark(image.pixel(x, y))) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n == 0)
        return false;
    centre = QPointF(sx / n, sy / n);
    return true;
}

QRect darkBounds(const QImage &image, const QRect &area)
{
    QRect r;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isDark(image.pixel(x, y)))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

int countPixels(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Near-white pixels (antialiased white lines are rarely pure white).
int countBright(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += std::min({qRed(c), qGreen(c), qBlue(c)}) > 200;
        }
    return n;
}

// Pixels near the colour of the first semi-axis (0.4, 0.4, 1.0).
int countAxisBlue(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > 180 && std::abs(qRed(c) - qGreen(c)) < 30 && qRed(c) < qBlue(c) - 60;
        }
    return n;
}

QVector<QPointF> circle(int n, double radius, bool reverse = false)
{
    QVector<QPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double t = (reverse ? -1.0 : 1.0) * 2.0 * std::numbers::pi * i / n;
        pts.append(QPointF(3 + radius * std::cos(t), -2 + radius * std::sin(t)));
    }
    return pts;
}

// Rotation sense pictured by a direction icon: an arc round the icon's
// centre with an arrow head at one end, pointing on into the gap. The head
// is the only part reaching beyond the ring; the gap lies where the ring has
// the least ink, on the far side of the head. The arrow turns from its head
// towards the gap, so the sign of their cross product gives the sense.
RotationDirection picturedSense(const QImage &icon)
{
    const QImage img = icon.convertToFormat(QImage::Format_ARGB32);
    const double side = img.width();
    double hx = 0, hy = 0, gx = 0, gy = 0;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px) {
            const double a = qAlpha(img.pixel(px, py)) / 255.0;
            const double x = (px + 0.5) / side - 0.5, y = 0.5 - (py + 0.5) / side; // y up
            const double r = std::hypot(x, y);
            if (r > 0.42) {
                hx += a * x;
                hy += a * y;
            } else if (r > 0.27 && r < 0.37) {
                gx -= a * x / r;
                gy -= a * y / r;
            }
        }
    const double cross = hx * gy - hy * gx;
    if (std::abs(cross) < 1e-3)
        return RotationDirection::Unknown;
    return cross > 0 ? RotationDirection::CCW : RotationDirection::CW;
}

// A plot over `samples`, sorted by frame, columns as the Cycles tab uses them.
struct Fixture
{
    explicit Fixture(const QVector<GeneratedSamples::Sample> &samples) : model(samples)
    {
        proxy.setSourceModel(&model);
        proxy.sort(3);
        change([](XYPlotPainter::Settings &s) {
            s.keyColumn = 3;
            s.xColumn = 1;
            s.yColumn = 2;
        });
        plot.setRows(&proxy);
    }
    template <typename Change> void change(Change c)
    {
        XYPlotPainter::Settings s = plot.settings();
        c(s);
        plot.setSettings(s);
    }
    GeneratedSamples model;
    QSortFilterProxyModel proxy;
    XYPlotPainter plot;
};

} // namespace

class TestXYPlotPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samplesSitAtTheirScaledPlaces_data();
    void samplesSitAtTheirScaledPlaces();
    void gridIsAnchoredAtTheOriginAndCoarsened();
    void savedPictureHasWhiteBackgroundAndGreyGrid();
    void fewerThanSixRowsShowUnknownIconAndNoEllipse();
    void fittedCircleShowsEllipseAndDirection();
    void directionIconShowsTheSenseSeenOnThePlot_data();
    void directionIconShowsTheSenseSeenOnThePlot();
    void emptyStatesShowTheirMessage();
    void everySampleAtTheOriginDrawsAtTheCentre();
    void highlightBeyondTheLastSampleStopsAtTheLastRow();
    void wheelNeverZoomsOutBelowOneAndOffsetsAreClamped();
};

void TestXYPlotPainter::samplesSitAtTheirScaledPlaces_data()
{
    QTest::addColumn<QPointF>("sample");
    QTest::addColumn<QPointF>("pixel");
    // 800 x 400: scaleX 0.5, so x = extent lies a quarter width (200 px)
    // right of the centre, and y = extent 200 px above it.
    QTest::newRow("a sample at (extent, 0) lies 200 px right of the centre")
        << QPointF(10, 0) << QPointF(600, 200);
    QTest::newRow("a sample at (0, extent) lies 200 px above the centre")
        << QPointF(0, 10) << QPointF(400, 0);
    QTest::newRow("a sample at (-extent/2, -extent/2) lies left of and below the centre")
        << QPointF(-5, -5) << QPointF(300, 300);
}

void TestXYPlotPainter::samplesSitAtTheirScaledPlaces()
{
    QFETCH(QPointF, sample);
    QFETCH(QPointF, pixel);
    // The extent comes from the largest absolute coordinate: 10.
    Fixture f(samplesFrom({sample, QPointF(-10, 0)}));
    f.change([](XYPlotPainter::Settings &s) {
        s.minorGridVisible = s.majorGridVisible = s.axesVisible = s.labelsVisible = false;
    });
    f.plot.setHighlight(0, 0); // draw only the first sample
    const QImage image = paintPicture(f.plot, QSize(800, 400), XYPlotPainter::Style::Print);
    QCOMPARE(f.plot.scaleX(), 0.5);
    QCOMPARE(f.plot.scaleY(), 1.0);

    QPointF centre;
    const QRect area =
        QRect(pixel.toPoint() - QPoint(10, 10), QSize(21, 21)).intersected(QRect(61, 0, 739, 369));
    QVERIFY(darkCentre(image, area, centre));
    QVERIFY2(std::abs(centre.x() - pixel.x()) <= 1.0, qPrintable(QString::number(centre.x())));
    // A dot on the top edge is cut in half: its visible centre is lower.
    const double tolerance = pixel.y() == 0 ? 2.0 : 1.0;
    QVERIFY2(std::abs(centre.y() - pixel.y()) <= tolerance, qPrintable(QString::number(centre.y())));
    // The other sample (-extent, 0) is not drawn, so nothing dark at 200 px left.
    QVERIFY(!darkCentre(image, QRect(190, 190, 21, 21), centre));
}

void TestXYPlotPainter::gridIsAnchoredAtTheOriginAndCoarsened()
{
    // extent 10 on 400 x 400 at zoom 1: one grid unit (0.5) is 10 px, the
    // major spacing of 20 px is below 40, so both steps are multiplied by 4.
    Fixture f(samplesFrom({QPointF(10, 0), QPointF(-10, 0)}));
    f.plot.resize(QSize(400, 400));
    const XYPlotPainter::Grid g = f.plot.grid(false);
    QCOMPARE(g.minorStep, 4);
    QCOMPARE(g.majorStep, 8);
    QVector<int> majorPixels;
    QStringList labels;
    for (const auto &l : g.lines) {
        if (!l.major)
            continue;
        majorPixels.append(int(std::lround((1 - l.position) * 400)));
        labels.append(QStringLiteral("%1").arg(l.value));
    }
    std::sort(majorPixels.begin(), majorPixels.end());
    QCOMPARE(majorPixels, (QVector<int>{40, 120, 200, 280, 360})); // every 80 px from the centre
    labels.sort();
    QCOMPARE(labels, (QStringList{"-4", "-8", "0", "4", "8"}));
    int minor = 0;
    for (const auto &l : g.lines)
        minor += !l.major;
    QCOMPARE(minor, 11); // every 40 px between -0.1 and 1.1 of the height

    // The same rule on the vertical lines, and anchored at the origin after a pan.
    f.plot.setOffsetX(0.05); // 20 px: the lattice moves with the origin
    const XYPlotPainter::Grid gx = f.plot.grid(true);
    for (const auto &l : gx.lines) {
        if (!l.major || l.value != 0)
            continue;
        QCOMPARE(int(std::lround(l.position * 400)), 180);
    }
}

void TestXYPlotPainter::savedPictureHasWhiteBackgroundAndGreyGrid()
{
    Fixture f(samplesFrom({QPointF(10, 0), QPointF(-10, 0)}));
    f.change([](XYPlotPainter::Settings &s) { s.bgColor = Qt::red; });
    const QImage print = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QCOMPARE(print.pixel(300, 60), QColor(Qt::white).rgb());      // between grid lines
    QCOMPARE(print.pixel(280, 100), QColor(Qt::darkGray).rgb());  // major line, 4 data units right
    QCOMPARE(print.pixel(240, 100), QColor(Qt::lightGray).rgb()); // minor line, 2 data units right
    QCOMPARE(countPixels(print, print.rect(), QColor(Qt::red).rgb()), 0);
    QCOMPARE(countPixels(print, print.rect(), QColor(Qt::magenta).rgb()), 0);

    const QImage screen = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    QCOMPARE(screen.pixel(300, 60), QColor(Qt::red).rgb()); // the plot's own background
}

void TestXYPlotPainter::fewerThanSixRowsShowUnknownIconAndNoEllipse()
{
    Fixture f(samplesFrom(circle(5, 4)));
    f.change([](XYPlotPainter::Settings &s) {
        s.fitEnabled = true;
        s.samplesDiamondsVisible = false;
    });
    QVERIFY(!f.plot.unknownIcon().isNull());
    const QImage image = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    QCOMPARE(f.plot.fit(0, 4).ok, false);
    QCOMPARE(&f.plot.directionIcon(f.plot.fit(0, 4).direction), &f.plot.unknownIcon());
    // The ellipse is the only white drawing in the plot area.
    QCOMPARE(countBright(image, QRect(61, 60, 330, 300)), 0);
    // The unknown-direction icon's opaque pixels are at (W - 55, 7).
    const QImage icon = f.plot.unknownIcon().convertToFormat(QImage::Format_ARGB32);
    int compared = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) {
                QCOMPARE(image.pixel(400 - 55 + x, 7 + y), icon.pixel(x, y));
                ++compared;
            }
    QVERIFY2(compared > 20, qPrintable(QString::number(compared)));
}

void TestXYPlotPainter::fittedCircleShowsEllipseAndDirection()
{
    Fixture f(samplesFrom(circle(40, 4)));
    f.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });
    const XYPlotPainter::Fit fit = f.plot.fit(0, 39);
    QVERIFY(fit.ok);
    QVERIFY(std::abs(fit.ellipse.centreX - 3) < 1e-6);
    QVERIFY(std::abs(fit.ellipse.centreY + 2) < 1e-6);
    const QImage *one = &f.plot.directionIcon(fit.direction);
    QVERIFY(one == &f.plot.cwIcon() || one == &f.plot.ccwIcon());

    const QImage screen = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    QVERIFY(countBright(screen, QRect(61, 60, 330, 300)) > 50);
    QVERIFY(countAxisBlue(screen, QRect(61, 60, 330, 300)) > 5);
    // Saved pictures show the direction but not the ellipse or its semi-axes.
    const QImage print = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QCOMPARE(countAxisBlue(print, QRect(61, 60, 330, 300)), 0);

    Fixture reversed(samplesFrom(circle(40, 4, true)));
    reversed.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });
    const QImage *other = &reversed.plot.directionIcon(reversed.plot.fit(0, 39).direction);
    QVERIFY(other == &reversed.plot.cwIcon() || other == &reversed.plot.ccwIcon());
    QVERIFY((one == &f.plot.cwIcon()) != (other == &reversed.plot.cwIcon()));
}

void TestXYPlotPainter::directionIconShowsTheSenseSeenOnThePlot_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<RotationDirection>("onScreen");
    // The plot draws y upwards: growing angle turns anticlockwise.
    QTest::newRow("growing angle: anticlockwise") << false << RotationDirection::CCW;
    QTest::newRow("falling angle: clockwise") << true << RotationDirection::CW;
}

void TestXYPlotPainter::directionIconShowsTheSenseSeenOnThePlot()
{
    QFETCH(bool, reverse);
    QFETCH(RotationDirection, onScreen);
    Fixture f(samplesFrom(circle(40, 4, reverse)));
    f.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });
    f.plot.resize(QSize(400, 400));

    // The path as drawn: pixel positions, y downwards; a positive shoelace
    // sum then means clockwise on the screen.
    const QVector<QPointF> pts = circle(40, 4, reverse);
    double shoelace = 0;
    for (qsizetype i = 0; i < pts.size(); ++i) {
        const QPointF &a = pts[i], &b = pts[(i + 1) % pts.size()];
        const QPointF pa(f.plot.viewX(a.x()) * 400, (1 - f.plot.viewY(a.y())) * 400);
        const QPointF pb(f.plot.viewX(b.x()) * 400, (1 - f.plot.viewY(b.y())) * 400);
        shoelace += pa.x() * pb.y() - pb.x() * pa.y();
    }
    QCOMPARE(shoelace > 0 ? RotationDirection::CW : RotationDirection::CCW, onScreen);

    // The cycles export labels the cycle by the same rotation sum.
    const XYPlotPainter::Fit fit = f.plot.fit(0, 39);
    QCOMPARE(rotationDirection(fit.rotationSum, fit.ellipse), onScreen);
    QCOMPARE(fit.direction, onScreen);
    QCOMPARE(picturedSense(f.plot.directionIcon(fit.direction)), onScreen);
}

void TestXYPlotPainter::emptyStatesShowTheirMessage()
{
    XYPlotPainter noModel;
    const QImage a = paintPicture(noModel, QSize(400, 300), XYPlotPainter::Style::Print);
    GeneratedSamples empty({});
    XYPlotPainter noRows;
    noRows.setRows(&empty);
    const QImage b = paintPicture(noRows, QSize(400, 300), XYPlotPainter::Style::Print);
    const QRect ra = darkBounds(a, a.rect());
    const QRect rb = darkBounds(b, b.rect());
    QVERIFY(!ra.isEmpty());
    QVERIFY(!rb.isEmpty());
    // Centred text, nothing else: no strips, no grid.
    QVERIFY(std::abs(ra.center().x() - 200) <= 3);
    QVERIFY(std::abs(rb.center().y() - 150) <= 3);
    QVERIFY(rb.width() > ra.width()); // "Not enough samples" is the longer text
    QCOMPARE(a.pixel(30, 150), QColor(Qt::white).rgb());

    // On screen the message is white on the background colour.
    const QImage s = paintPicture(noRows, QSize(400, 300), XYPlotPainter::Style::Screen);
    QVERIFY(countBright(s, QRect(100, 130, 200, 40)) > 10);
    QCOMPARE(s.pixel(10, 10), qRgb(0, 0, 0));
}

void TestXYPlotPainter::everySampleAtTheOriginDrawsAtTheCentre()
{
    Fixture f(samplesFrom({QPointF(0, 0), QPointF(0, 0), QPointF(0, 0)}));
    QCOMPARE(f.plot.extent(), 0.0);
    f.change(
        [](XYPlotPainter::Settings &s) { s.minorGridVisible = s.majorGridVisible = s.axesVisible = false; });
    const QImage image = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QPointF centre;
    QVERIFY(darkCentre(image, QRect(61, 0, 339, 369), centre));
    QVERIFY(std::abs(centre.x() - 200) <= 1 && std::abs(centre.y() - 200) <= 1);
    QVERIFY(!f.plot.grid(true).lines.isEmpty());
}

void TestXYPlotPainter::highlightBeyondTheLastSampleStopsAtTheLastRow()
{
    Fixture f(samplesFrom({QPointF(1, 1), QPointF(2, 2), QPointF(3, 3), QPointF(4, 4)}, 10));
    f.plot.setHighlight(20, 1e9);
    int first = -1, last = -1;
    QVERIFY(f.plot.drawnRows(first, last));
    QCOMPARE(first, 2);
    QCOMPARE(last, 3);
    f.plot.clearHighlight();
    QVERIFY(f.plot.drawnRows(first, last));
    QCOMPARE(first, 0);
    QCOMPARE(last, 3);
}

void TestXYPlotPainter::wheelNeverZoomsOutBelowOneAndOffsetsAreClamped()
{
    XYPlotPainter plot;
    plot.resize(QSize(400, 400));
    plot.setOffsetX(0.4); // as set through setOffsetX: kept until a wheel, drag or resize
    QCOMPARE(plot.offsetX(), 0.4);
    plot.wheel(-120);
    QCOMPARE(plot.zoom(), 1.0);
    QCOMPARE(plot.offsetX(), 0.25);
    plot.wheel(120);
    QVERIFY(std::abs(plot.zoom() - 1.1) < 1e-12);
    plot.pan(-4000, 0);
    QVERIFY(std::abs(plot.offsetX() - (1 - 0.5 / 1.1) / 2) < 1e-12);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestXYPlotPainter t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_xyplotpainter.moc"
