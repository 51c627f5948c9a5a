// The plot widgets on screen: renderTo on other devices, the background
// colour, and picking with the mouse.
#include "cycles/samplesplot.h"
#include "cycles/xyplot.h"
#include "plot/periodogrampainter.h"
#include "plotmodels.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSvgGenerator>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// Sends a move event straight to the widget, synchronously, with the global position mapped from
// the widget. No button is held by default, so it drives hovering rather than a drag.
void moveMouse(QWidget *w, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::NoButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Sends only a release, with no press before it; the tests below treat this release alone as a
// click.
void releaseLeft(QWidget *w, const QPoint &pos)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Always aims at widget point (10, 10) with a vertical angle delta and no modifier; 120 is one
// wheel notch.
void wheel(QWidget *w, int delta)
{
    QWheelEvent e(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Counts the resize events a widget receives.
class ResizeCounter : public QObject
{
public:
    int resizes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A bool adds as 0 or 1, so only Resize events count. The base filter's result is
        // returned, so every event still reaches the widget.
        resizes += event->type() == QEvent::Resize;
        return QObject::eventFilter(watched, event);
    }
};

// x is a slow cosine of amplitude 10, y a sine of amplitude 100 with a period of 60 rows, the
// frame is the row, and dates run 60 s apart. For example, i = 15 gives y = 100 and i = 45 gives y
// = -100.
QVector<GeneratedSamples::Sample> sine(int n)
{
    QVector<GeneratedSamples::Sample> out;
    for (int i = 0; i < n; ++i)
        out.append(
            {10 * std::cos(i / 10.0), 100 * std::sin(2 * std::numbers::pi * i / 60), i, 1600000000 + 60 * i});
    return out;
}

// Shows the plot at 1000 x 300 with the model's y over its frames.
bool showOnScreen(SamplesPlot &plot, GeneratedSamples &model)
{
    // The model is given only after the window is exposed. When exposure times out after 60 s this
    // returns false, and the caller's QVERIFY fails.
    plot.resize(1000, 300);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot, 60000))
        return false;
    plot.setModel(&model, 3);
    plot.changePlotSource(3, 2);
    return true;
}

} // namespace

class TestPlotWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renderToTakesTheDeviceSizeAndGivesItBack();
    void renderToWritesSvg();
    void renderToLeavesTheWidgetOnScreenAlone();
    void cancelledColourKeepsTheBackground();
    void clickOnAShownMaximumReportsItsKeyAndRow();
    void extremaAloneCannotBePicked();
    void wheelReportsZoomXEvenAtOne();
    void theHoverMarkLeavesWithThePointer();
    void periodogramPeakLabelStaysClear_data();
    void periodogramPeakLabelStaysClear();
};

// The device is far larger than the 300 x 200 widget, so the checks below can tell a picture drawn
// at the device's size from one drawn at the widget's.
void TestPlotWidgets::renderToTakesTheDeviceSizeAndGivesItBack()
{
    GeneratedSamples model({{10, 0, 0, 0}, {-10, 0, 1, 0}});
    XYPlot plot;
    plot.resize(300, 200);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot, 60000));
    plot.setModel(&model, 3);
    plot.changePlotSource(3, 1, 2);
    plot.setBgColor(Qt::red);
    plot.setMinorGridVisible(false);
    plot.setMajorGridVisible(false);
    plot.setAxesVisible(false);
    plot.setHighlightRange(1, 1); // only the sample at (-10, 0), the view fitted to it

    QImage image(1024, 768, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // Draws over the whole blue fill, so no blue is expected anywhere in the data area.
    plot.renderTo(&image);
    // renderTo must give the widget back at its own size after drawing at the device's size.
    QCOMPARE(plot.size(), QSize(300, 200));
    // At 1024 x 768 the data area (clear of the label strips) runs from
    // x = 70 to 1014 and y = 10 to 728: the one sample drawn is its centre.
    QVERIFY(qGray(image.pixel(542, 369)) < 80);
    // Eight pixels left of the dot's centre the picture is light again, so the sample is drawn as
    // a small dot, not a wide mark.
    QVERIFY(qGray(image.pixel(542 - 8, 369)) > 200);
    // Both checked points lie inside the data area, and they come out white: neither the blue fill
    // nor the widget's red background shows there.
    QCOMPARE(image.pixel(1000, 100), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(500, 700), qRgb(255, 255, 255));

    // The widget itself keeps its own background.
    const QImage screen = plot.grabFramebuffer();
    // On screen the red background set above still shows near the right edge.
    QCOMPARE(screen.pixel(screen.width() - 5, screen.height() / 3), qRgb(255, 0, 0));
}

// The widget is never shown here, yet renderTo still writes a full SVG document with the series as
// a polyline.
void TestPlotWidgets::renderToWritesSvg()
{
    GeneratedSamples model(sine(30));
    XYPlot plot;
    plot.resize(400, 300);
    plot.setModel(&model, 3);
    plot.changePlotSource(3, 1, 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(480, 360));
    svg.setViewBox(QRect(0, 0, 480, 360));
    plot.renderTo(&svg);
    const QByteArray text = buffer.data();
    QVERIFY(text.contains("<svg"));
    QVERIFY(text.contains("polyline"));
    // The SVG is 480 x 360 and the widget 400 x 300; the widget keeps its size after drawing.
    QCOMPARE(plot.size(), QSize(400, 300));
}

void TestPlotWidgets::renderToLeavesTheWidgetOnScreenAlone()
{
    GeneratedSamples model(sine(30));
    XYPlot plot;
    plot.resize(300, 200);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot, 60000));
    plot.setModel(&model, 3);
    plot.changePlotSource(3, 1, 2);
    // The frame as drawn before renderTo, for the comparison after it.
    const QImage before = plot.grabFramebuffer();
    ResizeCounter counter;
    // The filter goes on after show, so the resizes made while showing the window are not counted.
    plot.installEventFilter(&counter);

    QImage image(1024, 768, QImage::Format_ARGB32);
    image.fill(Qt::white);
    plot.renderTo(&image);
    // No resize event reaches the widget while it draws at 1024 x 768.
    QCOMPARE(counter.resizes, 0);
    QCOMPARE(plot.view().size(), QSize(300, 200));
    QCOMPARE(plot.grabFramebuffer(), before);
    // The picture itself is drawn at the device's size: the vertical axis
    // (x = 0) lies where the view fitted at that size puts it.
    XYPlotPainter sized(plot.view());
    sized.resize(image.size());
    const int axis = int(sized.viewX(0) * image.width());
    // The axis must fall right of the 60-px value label strip and well inside the picture.
    QVERIFY(axis > 60 && axis < 1000);
    // Either of two pixel columns is accepted, since the fraction times the width may round to the
    // column beside the drawn line.
    QVERIFY(image.pixel(axis, 100) == QColor(Qt::black).rgb() ||
            image.pixel(axis - 1, 100) == QColor(Qt::black).rgb());
}

void TestPlotWidgets::cancelledColourKeepsTheBackground()
{
    XYPlot plot;
    plot.setBgColor(QColor(10, 20, 30));
    // An invalid QColor, as a cancelled colour choice gives, is ignored: the colour set before
    // stays in the view's settings.
    plot.setBgColor(QColor());
    QCOMPARE(plot.view().settings().bgColor, QColor(10, 20, 30));
}

void TestPlotWidgets::clickOnAShownMaximumReportsItsKeyAndRow()
{
    GeneratedSamples model(sine(300));
    SamplesPlot plot;
    QVERIFY(showOnScreen(plot, model));
    plot.mafRadiusChange(3);
    plot.setDrawExtrema(ShowExtrema | ShowMaxima);
    // Extrema are found during painting, so they are read only after this grab.
    plot.grabFramebuffer(); // paints: the turning points are found
    const auto &extrema = plot.view().extrema();
    // The search starts after the first record; as the painter tests show, the first and last
    // records close the list and are not turning points.
    const auto max =
        std::find_if(extrema.cbegin() + 1, extrema.cend(), [](const Extremum &e) { return e.isMaximum; });
    QVERIFY(max != extrema.cend());
    const Extremum target = *max;
    QSignalSpy clicked(&plot, &SamplesPlot::pointClicked);
    // The point lies 2 px right of and 1 px below where the maximum is drawn. x and y are
    // fractions of the width and height, with y counted up from the bottom, hence 1 - y.
    const QPoint at(int(target.x * plot.width()) + 2, int((1 - target.y) * plot.height()) + 1);
    moveMouse(&plot, at);
    // The hover must be set by the move, since the release alone picks what is hovered.
    QVERIFY(plot.view().hoverActive());
    releaseLeft(&plot, at);
    QCOMPARE(clicked.count(), 1);
    // The signal's two arguments are the key and the row of the picked point.
    QCOMPARE(clicked[0][0].toDouble(), target.key);
    QCOMPARE(clicked[0][1].toInt(), target.row);

    // Away from every point nothing is hovered and a click reports nothing.
    moveMouse(&plot, QPoint(at.x(), 150));
    QVERIFY(!plot.view().hoverActive());
    releaseLeft(&plot, QPoint(at.x(), 150));
    // The count stays at the one click from before.
    QCOMPARE(clicked.count(), 1);
}

void TestPlotWidgets::extremaAloneCannotBePicked()
{
    GeneratedSamples model(sine(300));
    SamplesPlot plot;
    QVERIFY(showOnScreen(plot, model));
    plot.mafRadiusChange(3);
    // Extrema are drawn, but neither maxima nor minima are chosen, so no kind is pickable.
    plot.setDrawExtrema(ShowExtrema);
    plot.grabFramebuffer();
    // More than the two closing records, so real turning points are tried too.
    QVERIFY(plot.view().extrema().size() > 4);
    QSignalSpy clicked(&plot, &SamplesPlot::pointClicked);
    // Each record is hovered and clicked at the exact place where it is drawn.
    for (const Extremum &e : plot.view().extrema()) {
        const QPoint at(int(e.x * plot.width()), int((1 - e.y) * plot.height()));
        moveMouse(&plot, at);
        releaseLeft(&plot, at);
    }
    // Samples themselves are not picked in this mode either.
    const QPoint sample(int(plot.view().extrema()[2].x * plot.width()) + 30, 150);
    moveMouse(&plot, sample);
    releaseLeft(&plot, sample);
    // None of the clicks, on extrema or away from them, emitted pointClicked.
    QCOMPARE(clicked.count(), 0);
}

void TestPlotWidgets::wheelReportsZoomXEvenAtOne()
{
    // No model is given and the widget is never shown; the wheel alone drives the zoom.
    SamplesPlot plot;
    plot.resize(400, 200);
    QSignalSpy zoomed(&plot, &SamplesPlot::xZoomChanged);
    // Zooming out at zoom 1 leaves it at 1 but still emits the signal with 1.0.
    wheel(&plot, -120);
    QCOMPARE(zoomed.count(), 1);
    QCOMPARE(zoomed[0][0].toDouble(), 1.0);
    wheel(&plot, 120);
    // One notch in multiplies the zoom by 1.25.
    QCOMPARE(zoomed[1][0].toDouble(), 1.25);
}

void TestPlotWidgets::theHoverMarkLeavesWithThePointer()
{
    GeneratedSamples model(sine(300));
    SamplesPlot plot;
    QVERIFY(showOnScreen(plot, model));
    plot.grabFramebuffer();
    double keyMin = 0, range = 1;
    // keyRange fills the lowest key and the key span, which viewX needs below; since the frame
    // equals the row, row 150 has key 150.
    QVERIFY(plot.view().keyRange(keyMin, range));
    const QPoint at(int(plot.view().viewX(150, keyMin, range) * plot.width()),
                    int((1 - plot.view().viewY(model.rows[150].y)) * plot.height()));
    moveMouse(&plot, at);
    QVERIFY(plot.view().hoverActive());
    QEvent leave(QEvent::Leave);
    // A Leave event, as the pointer leaving the window sends, clears the hover.
    QApplication::sendEvent(&plot, &leave);
    QVERIFY(!plot.view().hoverActive());
    // Nor does a repaint bring it back.
    plot.grabFramebuffer();
    QVERIFY(!plot.view().hoverActive());
}

void TestPlotWidgets::periodogramPeakLabelStaysClear_data()
{
    // The peak is in picture coordinates; the plot below spans x 64 to 664 and y 8 to 208.
    QTest::addColumn<QPointF>("peak");
    // A plot of 600x200 at (64, 8), its key at the top right and its title
    // at the top left, as the painter draws them.
    QTest::newRow("in the middle") << QPointF(300, 120);
    // The key occupies x 534 to 662 and y 10 to 62, so this peak lies inside it.
    QTest::newRow("high, under the key") << QPointF(560, 14);
    // Left of the key, but a 150-px label put to the peak's right would reach the key at x = 534.
    QTest::newRow("high, right of the key's left edge") << QPointF(500, 20);
    // Inside the title, which occupies x 70 to 110 and y 10 to 26.
    QTest::newRow("high, by the title") << QPointF(80, 12);
    // The peak's 8 x 8 mark reaches past the plot's right edge at 664 and above its top at 8.
    QTest::newRow("at the top right corner") << QPointF(663, 9);
    // At the plot's bottom right: the label can go neither right nor down.
    QTest::newRow("low at the right") << QPointF(650, 200);
}

// The peak's label goes where it covers neither the peak's mark, the key
// nor the title, inside the plot.
void TestPlotWidgets::periodogramPeakLabelStaysClear()
{
    QFETCH(QPointF, peak);
    const QRectF plot(64, 8, 600, 200);
    const QRectF key(plot.right() - 130, plot.top() + 2, 128, 52);
    const QRectF title(plot.left() + 6, plot.top() + 2, 40, 16);
    // The peak's mark is 8 x 8 and centred on the peak.
    const QRectF mark(peak.x() - 4, peak.y() - 4, 8, 8);
    // The rectangles to avoid are passed as a list; the label is 150 x 16.
    const QRectF label = PeriodogramPainter::peakLabelRect(plot, peak, QSizeF(150, 16), {key, title});
    // On failure, the label's top-left corner is printed.
    QVERIFY2(plot.contains(label), qPrintable(QStringLiteral("%1,%2").arg(label.x()).arg(label.y())));
    QVERIFY(!label.intersects(mark));
    QVERIFY(!label.intersects(key));
    QVERIFY(!label.intersects(title));
}

QTEST_MAIN(TestPlotWidgets)

#include "tst_plotwidgets.moc"
