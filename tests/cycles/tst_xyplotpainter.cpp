// The trajectory picture, painted without a window: the view fitted to the
// path, zoom at the pointer, the grid anchored at the origin, colours against
// the background, the saved-picture look, the fit states
// and the empty states.
#include "plot/axistitles.h"
#include "plot/xyplotpainter.h"
#include "plotmodels.h"
#include "store/projectschema.h"
#include "svgtexts.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// Resizes the plot before painting so its layout matches the image; the magenta fill makes any
// pixel the painter leaves untouched countable afterwards.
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
    // qGray weighs green most and blue least, so a saturated blue such as (0, 0, 255) scores about
    // 39 and counts as dark, while yellow (255, 255, 0) scores about 215 and does not.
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
                // Each pixel counts at its centre, so a single dark pixel at (10, 20) gives the
                // centre (10.5, 20.5).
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
    // A null rectangle united with a 1 x 1 one becomes that one, so the result grows from the
    // first dark pixel; with no dark pixel it stays null and isEmpty() is true.
    QRect r;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isDark(image.pixel(x, y)))
                r = r.united(QRect(x, y, 1, 1));
    return r;
}

int countPixels(const QImage &image, const QRect &area, QRgb colour)
{
    // Whole QRgb values are compared, alpha included, so a blended edge pixel of a nearby colour
    // does not match.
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
            // The weakest channel must exceed 200, so Qt::lightGray, 192 in each channel, does not
            // count.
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
            // (0.4, 0.4, 1.0) is about (102, 102, 255): blue over 180, red and green equal, red
            // 153 below blue. White fails because its red is not 60 below its blue.
            n += qBlue(c) > 180 && std::abs(qRed(c) - qGreen(c)) < 30 && qRed(c) < qBlue(c) - 60;
        }
    return n;
}

QVector<QPointF> circle(int n, double radius, bool reverse = false)
{
    QVector<QPointF> pts;
    for (int i = 0; i < n; ++i) {
        // Negating the angle walks the same points in the other sense: with n = 40 and radius 4,
        // point 10 is (3, 2) forward and (3, -6) reversed.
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
    // Converting first gives qAlpha a real alpha channel, whatever format the icon has.
    const QImage img = icon.convertToFormat(QImage::Format_ARGB32);
    // The width serves as the side on both axes, so coordinates become shares of a square centred
    // on 0.
    const double side = img.width();
    double hx = 0, hy = 0, gx = 0, gy = 0;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px) {
            const double a = qAlpha(img.pixel(px, py)) / 255.0;
            const double x = (px + 0.5) / side - 0.5, y = 0.5 - (py + 0.5) / side; // y up
            const double r = std::hypot(x, y);
            // Only the head reaches beyond radius 0.42, so this opacity-weighted sum points from
            // the centre towards the head.
            if (r > 0.42) {
                hx += a * x;
                hy += a * y;
            } else if (r > 0.27 && r < 0.37) {
                // Inside the ring band each pixel pulls the sum away from its own direction,
                // weighted by opacity; the inked part of the ring mostly cancels, which leaves a
                // vector towards the gap.
                gx -= a * x / r;
                gy -= a * y / r;
            }
        }
    // Example with y up: a head at (0, 1) and a gap at (-1, 0) give 0 * 0 - 1 * (-1) = 1, which is
    // positive, and turning from the top towards the left is anticlockwise.
    const double cross = hx * gy - hy * gx;
    // A near-zero cross product means the head and the gap lie on one line through the centre, or
    // there is hardly any ink, and no sense can be read.
    if (std::abs(cross) < 1e-3)
        return RotationDirection::Unknown;
    return cross > 0 ? RotationDirection::CCW : RotationDirection::CW;
}

// A plot over `samples`, sorted by frame, columns as the Cycles tab uses them.
struct Fixture
{
    // Column 3 is both the proxy's sort column and keyColumn, so rows reach the plot in key order;
    // all three columns go in through a single setSettings call.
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
    // Reads the current settings, lets the caller edit the copy and writes it back, so each case
    // changes only the fields it names.
    template <typename Change> void change(Change c)
    {
        XYPlotPainter::Settings s = plot.settings();
        c(s);
        plot.setSettings(s);
    }
    // Members are built in this order and destroyed in reverse: the model exists before the proxy
    // is given it, and the plot is the first to go.
    GeneratedSamples model;
    QSortFilterProxyModel proxy;
    XYPlotPainter plot;
};

} // namespace

// Each slot that has a _data twin runs once for every row of that twin's table.
class TestXYPlotPainter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewIsFittedToThePathDrawn_data();
    void viewIsFittedToThePathDrawn();
    void wheelZoomsAtThePointer_data();
    void wheelZoomsAtThePointer();
    void gridStepsAreRoundAndAnchoredAtTheOrigin_data();
    void gridStepsAreRoundAndAnchoredAtTheOrigin();
    void savedPictureHasWhiteBackgroundAndGreyGrid();
    void screenColoursKeepContrastWithTheBackground_data();
    void screenColoursKeepContrastWithTheBackground();
    void fewerThanSixRowsShowUnknownIconAndNoEllipse();
    void fittedCircleShowsEllipseAndDirection();
    void directionIconShowsTheSenseSeenOnThePlot_data();
    void directionIconShowsTheSenseSeenOnThePlot();
    void emptyStatesShowTheirMessage();
    void everySampleAtTheOriginDrawsAtTheCentre();
    void highlightBeyondTheLastSampleStopsAtTheLastRow();
    void wheelNeverZoomsOutBelowOneAndOffsetsAreClamped();
    void axisTitlesNameTheCoordinateAndItsUnit_data();
    void axisTitlesNameTheCoordinateAndItsUnit();
    void labelsAndTitlesLieWholeInsideThePicture_data();
    void labelsAndTitlesLieWholeInsideThePicture();
};

void TestXYPlotPainter::viewIsFittedToThePathDrawn_data()
{
    QTest::addColumn<QVector<QPointF>>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("highlight"); // draw only rows 2 to 4
    QTest::newRow("a wide path in a tall picture")
        << QVector<QPointF>{{-40, 5}, {0, 8}, {40, 6}, {10, 4}, {-20, 7}} << QSize(300, 500) << false;
    QTest::newRow("a tall path in a wide picture")
        << QVector<QPointF>{{1, 100}, {3, 140}, {2, 180}, {1, 150}, {2, 120}} << QSize(800, 300) << false;
    QTest::newRow("far from the origin, all above it")
        << QVector<QPointF>{{500, 900}, {520, 930}, {540, 910}, {515, 905}, {530, 925}} << QSize(400, 400)
        << false;
    // Rows 0, 1 and 5 lie far out; with the highlight on rows 2 to 4, only (2, 3), (4, 2) and (3,
    // 5) should decide the view.
    QTest::newRow("a selection of the path")
        << QVector<QPointF>{{-100, -100}, {100, 100}, {2, 3}, {4, 2}, {3, 5}, {90, -80}} << QSize(400, 400)
        << true;
}

void TestXYPlotPainter::viewIsFittedToThePathDrawn()
{
    QFETCH(QVector<QPointF>, path);
    QFETCH(QSize, size);
    QFETCH(bool, highlight);
    Fixture f(samplesFrom(path));
    if (highlight)
        f.plot.setHighlight(2, 4);
    // A zoom of 3 and an offset are set first, so fitToData has to reset them, and the zoom must
    // come back to exactly 1.
    f.plot.setZoom(3);
    f.plot.setOffsetX(0.2);
    f.plot.fitToData();
    QCOMPARE(f.plot.zoom(), 1.0);
    f.plot.resize(size);
    // The fit is made before the plot has this size, and every check below runs after the resize.
    const QRectF area = f.plot.dataArea();
    // Clear of the label strips (60 px left, 30 px at the bottom).
    QVERIFY(area.left() >= 60 && area.bottom() <= size.height() - 30);
    const int first = highlight ? 2 : 0;
    const int last = highlight ? 4 : int(path.size()) - 1;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int i = first; i <= last; ++i) {
        // viewX and viewY give shares of the picture: x scales by the width, and y is flipped
        // because viewY grows upwards while pixel rows grow downwards.
        const double x = f.plot.viewX(path[i].x()) * size.width();
        const double y = (1 - f.plot.viewY(path[i].y())) * size.height();
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Inside the area, touching it on the tighter axis, centred on the other.
    QVERIFY(left >= area.left() - 1e-6 && right <= area.right() + 1e-6);
    QVERIFY(top >= area.top() - 1e-6 && bottom <= area.bottom() + 1e-6);
    // The path must touch the data area on at least one axis, within 1e-6 px, and be centred on
    // both axes.
    const bool fillsWidth = std::abs(right - left - area.width()) < 1e-6;
    const bool fillsHeight = std::abs(bottom - top - area.height()) < 1e-6;
    QVERIFY(fillsWidth || fillsHeight);
    QVERIFY(std::abs((left + right) / 2 - area.center().x()) < 1e-6);
    QVERIFY(std::abs((top + bottom) / 2 - area.center().y()) < 1e-6);
    // One scale on both axes.
    const double sx = (f.plot.viewX(1) - f.plot.viewX(0)) * size.width();
    const double sy = (f.plot.viewY(1) - f.plot.viewY(0)) * size.height();
    QVERIFY(std::abs(sx - sy) < 1e-9 && sx > 0);
}

void TestXYPlotPainter::wheelZoomsAtThePointer_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QList<int>>("steps");
    // Deltas of 120 and -120 are single wheel notches; the last row nets three notches in, so
    // every row should end with a zoom above 1.
    QTest::newRow("in at the centre") << QPointF(200, 200) << QList<int>{120, 120};
    QTest::newRow("in near a corner") << QPointF(90, 40) << QList<int>{120, 120, 120};
    QTest::newRow("in five times, out twice")
        << QPointF(330, 300) << QList<int>{120, 120, 120, 120, 120, -120, -120};
}

void TestXYPlotPainter::wheelZoomsAtThePointer()
{
    QFETCH(QPointF, pointer);
    QFETCH(QList<int>, steps);
    Fixture f(samplesFrom(circle(40, 4)));
    f.plot.resize(QSize(400, 400));
    // The data point under the pointer before the first step must still be under it after the
    // last, to within 1e-9.
    const QPointF before = f.plot.dataAt(pointer);
    for (int delta : steps)
        f.plot.wheelAt(delta, pointer);
    QVERIFY(f.plot.zoom() > 1.0);
    const QPointF after = f.plot.dataAt(pointer);
    QVERIFY2(
        std::abs(after.x() - before.x()) < 1e-9 && std::abs(after.y() - before.y()) < 1e-9,
        qPrintable(
            QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
    // And that data point is painted at the pointer.
    QVERIFY(std::abs(f.plot.viewX(before.x()) * 400 - pointer.x()) < 1e-6);
    QVERIFY(std::abs((1 - f.plot.viewY(before.y())) * 400 - pointer.y()) < 1e-6);
}

void TestXYPlotPainter::gridStepsAreRoundAndAnchoredAtTheOrigin_data()
{
    QTest::addColumn<double>("half"); // the path runs from -half to +half in x
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    // 400 x 400: the path fills 320 px; major lines at least 40 px apart.
    QTest::newRow("tens of units") << 10.0 << 5.0 << 1.0;
    QTest::newRow("tenths of a unit") << 0.1 << 0.05 << 0.01;
    QTest::newRow("thousands of units") << 1000.0 << 500.0 << 100.0;
    // Half 5 gives 320 / 10 = 32 px per unit, so a major step of 2 is 64 px and its minor step 0.5
    // is a quarter of it. With half 10, at 16 px per unit, a step of 2 would be only 32 px, which
    // is why 5 (80 px) is expected there.
    QTest::newRow("a step of two is quartered") << 5.0 << 2.0 << 0.5;
}

void TestXYPlotPainter::gridStepsAreRoundAndAnchoredAtTheOrigin()
{
    QFETCH(double, half);
    QFETCH(double, major);
    QFETCH(double, minor);
    // Two samples on y = 0 at plus and minus half; y has no extent, yet both axes are expected to
    // get the same steps.
    Fixture f(samplesFrom({QPointF(half, 0), QPointF(-half, 0)}));
    f.plot.resize(QSize(400, 400));
    for (const bool xAxis : {true, false}) {
        const XYPlotPainter::Grid g = f.plot.grid(xAxis);
        QCOMPARE(g.majorStep, major);
        QVERIFY(std::abs(g.minorStep - minor) < 1e-12);
        QVERIFY(!g.lines.isEmpty());
        bool zero = false;
        for (const auto &l : g.lines) {
            // Each line must be a whole multiple of its own step, sit exactly where the view maps
            // its value, and one major line must lie at 0.
            const double step = l.major ? major : g.minorStep;
            const double multiple = l.value / step;
            QVERIFY(std::abs(multiple - std::round(multiple)) < 1e-6);
            QVERIFY(std::abs(l.position - (xAxis ? f.plot.viewX(l.value) : f.plot.viewY(l.value))) < 1e-9);
            zero = zero || (l.major && std::abs(l.value) < 1e-12);
        }
        QVERIFY(zero);
        // Major lines a label apart.
        QVERIFY(g.unit * major * 400 >= 40);
    }
}

void TestXYPlotPainter::savedPictureHasWhiteBackgroundAndGreyGrid()
{
    Fixture f(samplesFrom({QPointF(10, 0), QPointF(-10, 0)}));
    // A red background in the settings, which the printed picture must ignore.
    f.change([](XYPlotPainter::Settings &s) { s.bgColor = Qt::red; });
    const QImage print = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    // A major and a minor vertical line right of the centre, and a place between lines.
    const XYPlotPainter::Grid g = f.plot.grid(true);
    int majorX = -1, minorX = -1;
    for (const auto &l : g.lines) {
        const int x = int(std::floor(l.position * 400));
        // With the 20-unit path the steps are 5 and 1, so 5 is a major line and 2 a minor one,
        // both right of 0.
        if (l.major && l.value == 5)
            majorX = x;
        if (!l.major && std::abs(l.value - 2) < 1e-9)
            minorX = x;
    }
    QVERIFY(majorX > 0 && minorX > 0);
    // The colours must match exactly: darkGray for a major line and lightGray for a minor one, so
    // the line is unblended at that pixel.
    QCOMPARE(print.pixel(majorX, 100), QColor(Qt::darkGray).rgb());
    QCOMPARE(print.pixel(minorX, 100), QColor(Qt::lightGray).rgb());
    // Minor lines lie 16 px apart here, so 6 px to the right of one falls between lines.
    QCOMPARE(print.pixel(minorX + 6, 113), QColor(Qt::white).rgb());
    // Neither red nor the magenta fill may remain anywhere; the print covers the whole image with
    // its own colours.
    QCOMPARE(countPixels(print, print.rect(), QColor(Qt::red).rgb()), 0);
    QCOMPARE(countPixels(print, print.rect(), QColor(Qt::magenta).rgb()), 0);

    const QImage screen = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    QCOMPARE(screen.pixel(minorX + 6, 113), QColor(Qt::red).rgb()); // the plot's own background
}

void TestXYPlotPainter::screenColoursKeepContrastWithTheBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("pale yellow") << QColor(255, 250, 210);
    QTest::newRow("dark blue") << QColor(10, 20, 80);
}

void TestXYPlotPainter::screenColoursKeepContrastWithTheBackground()
{
    QFETCH(QColor, background);
    Fixture f(samplesFrom(circle(40, 4)));
    f.change([&background](XYPlotPainter::Settings &s) {
        s.bgColor = background;
        s.fitEnabled = true;
        s.samplesDiamondsVisible = false;
    });
    const QImage image = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    // Sums the channel differences, from 0 for equal colours to 765 for black against white.
    const auto distance = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    };
    // Grid lines stay light: close to the background, the minor ones closer.
    const XYPlotPainter::Grid g = f.plot.grid(true);
    int checked[2] = {0, 0};
    for (const auto &l : g.lines) {
        const int x = int(std::floor(l.position * 400));
        const double multiple = l.value / g.majorStep;
        const bool major = std::abs(multiple - std::round(multiple)) < 1e-9;
        // The 60 px left strip lies below x = 80, and a line whose major flag disagrees with its
        // value would share a place with another line.
        if (major != l.major || x < 80 || x > 380 || std::abs(l.value) < 1e-9)
            continue; // under a major line, or the axis
        // Row 5 is near the top of the picture: a major line may differ from the background by at
        // most 159, and a minor one by at most 99.
        QVERIFY2(distance(image.pixel(x, 5), background.rgb()) < (major ? 160 : 100),
                 qPrintable(QColor(image.pixel(x, 5)).name()));
        ++checked[major];
    }
    // checked is indexed by the bool, 0 for minor and 1 for major, and each kind must have been
    // checked at least once.
    QVERIFY(checked[0] > 0 && checked[1] > 0);
    // The fitted ellipse stands out: on its leftmost point (the circle has
    // radius 4 round (3, -2)) a pixel far from the background.
    const QPoint west(int(f.plot.viewX(-1) * 400), int((1 - f.plot.viewY(-2)) * 400));
    int best = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            best = std::max(best, distance(image.pixel(west + QPoint(dx, dy)), background.rgb()));
    // The best pixel in the 5 x 5 block round that point must differ from the background by more
    // than 450 of the 765 possible, whatever the background.
    QVERIFY2(best > 450, qPrintable(QString::number(best)));
}

void TestXYPlotPainter::fewerThanSixRowsShowUnknownIconAndNoEllipse()
{
    // Five samples with fitting switched on must yield no usable fit.
    Fixture f(samplesFrom(circle(5, 4)));
    f.change([](XYPlotPainter::Settings &s) {
        s.fitEnabled = true;
        s.samplesDiamondsVisible = false;
    });
    QVERIFY(!f.plot.unknownIcon().isNull());
    const QImage image = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    QCOMPARE(f.plot.fit(0, 4).ok, false);
    // Compares addresses: directionIcon must hand back the very image that unknownIcon returns.
    QCOMPARE(&f.plot.directionIcon(f.plot.fit(0, 4).direction), &f.plot.unknownIcon());
    // The ellipse is the only white drawing in the plot area.
    QCOMPARE(countBright(image, QRect(61, 60, 330, 300)), 0);
    // The unknown-direction icon's opaque pixels are at (W - 55, 7).
    const QImage icon = f.plot.unknownIcon().convertToFormat(QImage::Format_ARGB32);
    int compared = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) {
                // Only fully opaque icon pixels are compared, because partly transparent ones
                // blend with whatever lies beneath them.
                QCOMPARE(image.pixel(400 - 55 + x, 7 + y), icon.pixel(x, y));
                ++compared;
            }
    // More than 20 opaque pixels must have matched, so the comparison cannot pass on an almost
    // empty icon.
    QVERIFY2(compared > 20, qPrintable(QString::number(compared)));
}

void TestXYPlotPainter::fittedCircleShowsEllipseAndDirection()
{
    Fixture f(samplesFrom(circle(40, 4)));
    f.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });
    // Forty samples on a circle of radius 4 round (3, -2); the fitted centre must match to within
    // 1e-6.
    const XYPlotPainter::Fit fit = f.plot.fit(0, 39);
    QVERIFY(fit.ok);
    QVERIFY(std::abs(fit.ellipse.centreX - 3) < 1e-6);
    QVERIFY(std::abs(fit.ellipse.centreY + 2) < 1e-6);
    const QImage *one = &f.plot.directionIcon(fit.direction);
    QVERIFY(one == &f.plot.cwIcon() || one == &f.plot.ccwIcon());

    const QImage screen = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Screen);
    // The fitted ellipse and its semi-axes must show on screen: more than 50 near-white pixels and
    // some of the semi-axis blue within the plot area.
    QVERIFY(countBright(screen, QRect(61, 60, 330, 300)) > 50);
    QVERIFY(countAxisBlue(screen, QRect(61, 60, 330, 300)) > 5);
    // Saved pictures show the ellipse and its semi-axes as the plot does,
    // dark on their white; without the fit, neither.
    const QImage print = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QVERIFY(countAxisBlue(print, QRect(61, 60, 330, 300)) > 5);
    // Switching the fit off must remove every semi-axis pixel; it is switched back on before f's
    // icons are compared below.
    f.change([](XYPlotPainter::Settings &s) { s.fitEnabled = false; });
    const QImage plain = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QCOMPARE(countAxisBlue(plain, QRect(61, 60, 330, 300)), 0);
    f.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });

    // The same circle, walked the other way.
    Fixture reversed(samplesFrom(circle(40, 4, true)));
    reversed.change([](XYPlotPainter::Settings &s) { s.fitEnabled = true; });
    const QImage *other = &reversed.plot.directionIcon(reversed.plot.fit(0, 39).direction);
    QVERIFY(other == &reversed.plot.cwIcon() || other == &reversed.plot.ccwIcon());
    // Exactly one of the two fits maps to the clockwise icon, so opposite paths get opposite
    // icons.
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
        // Pixel coordinates as painted, with y flipped, so the sense worked out here is the one a
        // viewer sees.
        const QPointF pa(f.plot.viewX(a.x()) * 400, (1 - f.plot.viewY(a.y())) * 400);
        const QPointF pb(f.plot.viewX(b.x()) * 400, (1 - f.plot.viewY(b.y())) * 400);
        // Over a closed loop the shoelace sum is twice the signed area; with y pointing down, a
        // clockwise loop makes it positive.
        shoelace += pa.x() * pb.y() - pb.x() * pa.y();
    }
    QCOMPARE(shoelace > 0 ? RotationDirection::CW : RotationDirection::CCW, onScreen);

    // The cycles export labels the cycle by the same rotation sum.
    const XYPlotPainter::Fit fit = f.plot.fit(0, 39);
    // The export's rotationDirection, the fit's own direction and the sense read off the icon
    // image must all agree with what the screen shows.
    QCOMPARE(rotationDirection(fit.rotationSum, fit.ellipse), onScreen);
    QCOMPARE(fit.direction, onScreen);
    QCOMPARE(picturedSense(f.plot.directionIcon(fit.direction)), onScreen);
}

void TestXYPlotPainter::emptyStatesShowTheirMessage()
{
    // Two empty states: a plot never given rows, and a plot given a model with no samples.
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
    // Pixel (30, 150) would lie in the left label strip; in print it must be plain white.
    QCOMPARE(a.pixel(30, 150), QColor(Qt::white).rgb());

    // On screen the message is white on the background colour.
    const QImage s = paintPicture(noRows, QSize(400, 300), XYPlotPainter::Style::Screen);
    QVERIFY(countBright(s, QRect(100, 130, 200, 40)) > 10);
    // No background colour was set on noRows, so the corner shows the default screen background,
    // opaque black.
    QCOMPARE(s.pixel(10, 10), qRgb(0, 0, 0));
}

void TestXYPlotPainter::everySampleAtTheOriginDrawsAtTheCentre()
{
    // Three identical samples give a data box of zero size that still counts as present.
    Fixture f(samplesFrom({QPointF(0, 0), QPointF(0, 0), QPointF(0, 0)}));
    QVERIFY(f.plot.hasDataBox());
    QCOMPARE(f.plot.dataBox().size(), QSizeF(0, 0));
    f.change(
        [](XYPlotPainter::Settings &s) { s.minorGridVisible = s.majorGridVisible = s.axesVisible = false; });
    const QImage image = paintPicture(f.plot, QSize(400, 400), XYPlotPainter::Style::Print);
    QPointF centre;
    // The search covers x 61 to 399 and y 0 to 368: right of the 60 px left strip and above the 30
    // px bottom strip.
    QVERIFY(darkCentre(image, QRect(61, 0, 339, 369), centre));
    const QPointF expected = f.plot.dataArea().center();
    QVERIFY(std::abs(centre.x() - expected.x()) <= 1 && std::abs(centre.y() - expected.y()) <= 1);
    // Even for a zero-size box the grid still offers lines, though they are hidden here.
    QVERIFY(!f.plot.grid(true).lines.isEmpty());
}

void TestXYPlotPainter::highlightBeyondTheLastSampleStopsAtTheLastRow()
{
    Fixture f(samplesFrom({QPointF(1, 1), QPointF(2, 2), QPointF(3, 3), QPointF(4, 4)}, 10));
    // A highlight from 20 with an upper end of 1e9; drawnRows must report rows 2 to 3, so the end
    // stops at the last of the four rows.
    f.plot.setHighlight(20, 1e9);
    int first = -1, last = -1;
    QVERIFY(f.plot.drawnRows(first, last));
    QCOMPARE(first, 2);
    QCOMPARE(last, 3);
    // Clearing the highlight brings back every row, 0 to 3.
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
    // Zooming out at zoom 1 leaves the zoom at 1 but clamps the offset: 0.4 becomes 0.25, which is
    // (1 - 0.5 / 1) / 2.
    QCOMPARE(plot.offsetX(), 0.25);
    plot.wheel(120);
    // One notch in from zoom 1 gives a zoom of 1.1.
    QVERIFY(std::abs(plot.zoom() - 1.1) < 1e-12);
    plot.pan(-4000, 0);
    // A pan of -4000 px runs far past the edge, so the offset stops at (1 - 0.5 / 1.1) / 2, about
    // 0.2727; this is the same form that gave 0.25 at zoom 1.
    QVERIFY(std::abs(plot.offsetX() - (1 - 0.5 / 1.1) / 2) < 1e-12);
}

void TestXYPlotPainter::axisTitlesNameTheCoordinateAndItsUnit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("title");
    QTest::newRow("x in pixels") << int(SampleCol::X) << "X (px)";
    QTest::newRow("y in pixels") << int(SampleCol::Y) << "Y (px)";
    QTest::newRow("corrected x, in the zoom widths' millimetres") << int(SampleCol::Xc) << "X (mm)";
    QTest::newRow("corrected y") << int(SampleCol::Yc) << "Y (mm)";
}

void TestXYPlotPainter::axisTitlesNameTheCoordinateAndItsUnit()
{
    QFETCH(int, column);
    QFETCH(QString, title);
    // Raw columns are titled in px and corrected ones in mm, each after the coordinate's letter.
    QCOMPARE(positionAxisTitle(column), title);
}

void TestXYPlotPainter::labelsAndTitlesLieWholeInsideThePicture_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("wheelAt"); // where the wheel zooms in, as shares of the picture
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("print");
    QTest::newRow("fitted, on screen") << 1.0 << QPointF(0.5, 0.5) << QSize(600, 400) << false;
    QTest::newRow("fitted, a saved picture") << 1.0 << QPointF(0.5, 0.5) << QSize(960, 720) << true;
    QTest::newRow("zoomed in at the top right") << 3.0 << QPointF(0.97, 0.03) << QSize(600, 400) << false;
    QTest::newRow("zoomed in at the bottom left") << 5.0 << QPointF(0.12, 0.9) << QSize(760, 264) << false;
    QTest::newRow("a small picture") << 1.0 << QPointF(0.5, 0.5) << QSize(250, 180) << false;
}

void TestXYPlotPainter::labelsAndTitlesLieWholeInsideThePicture()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, wheelAt);
    QFETCH(QSize, size);
    QFETCH(bool, print);
    QVector<QPointF> path;
    // Two hundred points: x runs from -37.3 to 143.4, and y is a sine of amplitude 12.9 falling
    // 3.1 per row, to about -618 at the end.
    for (int i = 0; i < 200; ++i)
        path.append(QPointF(-37.3 + 180.7 * i / 199.0, 12.9 * std::sin(i / 9.0) - 3.1 * i));
    Fixture f(samplesFrom(path));
    f.plot.resize(size);
    // Wheel steps go at the chosen share of the picture until the zoom reaches the target, so it
    // may end a little above it.
    while (f.plot.zoom() < zoom)
        f.plot.wheelAt(120, QPointF(wheelAt.x() * size.width(), wheelAt.y() * size.height()));
    // drawnTexts paints a picture of this size with a 9-point Arial font and returns the texts
    // painted; the plot is painted in the style the row asks for.
    const QList<DrawnText> texts =
        drawnTexts(size, QFont(QStringLiteral("Arial"), 9), [&f, print](QPainter &p) {
            f.plot.paint(p, print ? XYPlotPainter::Style::Print : XYPlotPainter::Style::Screen);
        });
    const QStringList said = textsSaid(texts);
    QVERIFY2(said.contains(QStringLiteral("X (px)")) && said.contains(QStringLiteral("Y (px)")),
             qPrintable(said.join(QLatin1Char('|'))));
    // Both axis titles and at least six texts in all must appear; on failure the message lists
    // every text said.
    QVERIFY2(said.size() >= 6, qPrintable(said.join(QLatin1Char('|'))));
    // textsOutOfPlace must return an empty string; anything else it returns becomes the failure
    // message.
    const QString wrong = textsOutOfPlace(texts, size);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

int main(int argc, char **argv)
{
    // Fonts and text painting need a QGuiApplication, so this file has its own main instead of a
    // GUI-less one.
    QGuiApplication app(argc, argv);
    TestXYPlotPainter t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_xyplotpainter.moc"
