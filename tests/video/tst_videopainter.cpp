/*
 * Checks the video view's coordinate mapping and drawing without a window. A VideoView built by
 * value maps points between widget and image and zooms by wheel steps. paintVideoView draws a grey
 * picture plus a VideoOverlay into a plain QImage. Trails come from trailAt, which reads frame, x
 * and y columns of a QStandardItemModel and returns the samples at or before a frame, nearest
 * first, shifted by an origin.
 */
#include "video/videopainter.h"
#include "video/videoview.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>

// What the video view shows over the picture, and the wheel zooming at the
// pointer, on an image without a window.
class TestVideoPainter : public QObject
{
    Q_OBJECT

private:
    // A 640x480 video in an 800x600 widget: the picture fills it.
    static VideoView view()
    {
        VideoView v;
        // Both sizes are 4:3, so the picture is scaled by 800 / 640 = 1.25 with no bars. The reset
        // check below expects exactly this fit: width 800 and left edge 0.
        v.setVideoSize(640, 480);
        v.resize(800, 600);
        return v;
    }

    // Columns frame, x, y.
    static void addSample(QStandardItemModel &m, int frame, double x, double y)
    {
        m.appendRow({new QStandardItem, new QStandardItem, new QStandardItem});
        const int r = m.rowCount() - 1;
        m.setData(m.index(r, 0), frame);
        m.setData(m.index(r, 1), x);
        m.setData(m.index(r, 2), y);
    }

    // How far a pixel leans to the trail colour (cyan) from the grey picture.
    static int trailness(QRgb c) { return qGreen(c) - qRed(c); }

private Q_SLOTS:
    void wheelKeepsThePointUnderThePointer_data()
    {
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::addColumn<QList<int>>("steps");
        // A delta of 120 is one notch in. The last row nets two notches in, so every row ends
        // zoomed and the zoom check holds.
        QTest::newRow("one step in at the centre") << 400.0 << 300.0 << QList<int>{120};
        QTest::newRow("three steps in near the top-left") << 100.0 << 80.0 << QList<int>{120, 120, 120};
        QTest::newRow("in near the bottom-right") << 700.0 << 550.0 << QList<int>{120, 120};
        QTest::newRow("in four times, out twice")
            << 250.0 << 420.0 << QList<int>{120, 120, 120, 120, -120, -120};
    }

    void wheelKeepsThePointUnderThePointer()
    {
        QFETCH(double, px);
        QFETCH(double, py);
        QFETCH(QList<int>, steps);
        VideoView v = view();
        // The result can be empty, so it is checked before use. It is the image point the wheel
        // steps must keep under the pointer.
        const auto before = v.widgetToImage(px, py);
        QVERIFY(before);
        for (int delta : steps)
            v.wheelAt(delta, px, py);
        QVERIFY(v.zoom > 1.0f);
        const auto after = v.widgetToImage(px, py);
        QVERIFY(after);
        QVERIFY2(std::abs(after->x - before->x) < 0.02 && std::abs(after->y - before->y) < 0.02,
                 qPrintable(QStringLiteral("%1,%2 became %3,%4")
                                .arg(before->x)
                                .arg(before->y)
                                .arg(after->x)
                                .arg(after->y)));
        // And the point is drawn where the pointer is.
        const VideoView::Point w = v.imageToWidget(before->x, before->y);
        // The reverse mapping is checked as well, so zooming must keep imageToWidget consistent
        // with widgetToImage.
        QVERIFY(std::abs(w.x - px) < 0.05 && std::abs(w.y - py) < 0.05);
        // Fit to window: the whole picture again.
        v.reset();
        const VideoView::Rect r = v.pictureRect();
        // Width 800 shows the zoom is back to the fit, and left 0 shows the pan from zooming at
        // the pointer is undone too.
        QCOMPARE(r.width, 800.0);
        QCOMPARE(r.left, 0.0);
    }

    void trailIsTheLastSamplesAtOrBeforeTheFrame_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("xs"); // x of the samples expected, nearest first
        // Samples at frames 0, 2, 4, 6, 8 with x = 10 * frame.
        QTest::newRow("on a sampled frame, it comes first") << 4 << 20 << QList<int>{40, 20, 0};
        // Frame 5 has no sample, so the trail starts at frame 4 (x 40), and length 2 stops it
        // after frame 2 (x 20).
        QTest::newRow("between samples, the one before") << 5 << 2 << QList<int>{40, 20};
        QTest::newRow("after the last sample") << 100 << 3 << QList<int>{80, 60, 40};
        QTest::newRow("before the first sample: none") << -1 << 20 << QList<int>{};
        QTest::newRow("length 0 switches it off") << 8 << 0 << QList<int>{};
    }

    void trailIsTheLastSamplesAtOrBeforeTheFrame()
    {
        QFETCH(int, frame);
        QFETCH(int, length);
        QFETCH(QList<int>, xs);
        QStandardItemModel m;
        for (int f = 0; f <= 8; f += 2)
            addSample(m, f, 10.0 * f, -5.0);
        // Columns 0, 1 and 2 hold frame, x and y. Each point is shifted by the origin, so y -5
        // becomes 200 - 5 = 195 and x becomes 100 + x.
        const QVector<QPointF> trail = trailAt(m, 0, 1, 2, frame, length, QPointF(100, 200));
        QCOMPARE(int(trail.size()), int(xs.size()));
        for (int i = 0; i < int(xs.size()); ++i)
            QCOMPARE(trail[i], QPointF(100 + xs[i], 195));
    }

    void trailIsDrawnOnThePicture_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("20 samples") << 20 << false;
        QTest::newRow("20 samples, zoomed in") << 20 << true;
        QTest::newRow("3 samples") << 3 << false;
        QTest::newRow("off") << 0 << false;
    }

    void trailIsDrawnOnThePicture()
    {
        QFETCH(int, length);
        QFETCH(bool, zoomed);
        VideoView v = view();
        if (zoomed)
            v.wheelAt(120, 420, 280);
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(QColor(128, 128, 128));
        // A spiral of samples round the middle of the picture.
        QStandardItemModel m;
        for (int i = 0; i < 30; ++i)
            addSample(m, i, 60 * std::cos(i * 0.4) * (1 + i * 0.02), 60 * std::sin(i * 0.4) * (1 + i * 0.02));
        VideoOverlay overlay;
        // Frame 29 is the last sample and all 30 are at or before it, so the trail holds exactly
        // length points; the origin (320, 240) centres the spiral.
        overlay.trail = trailAt(m, 0, 1, 2, 29, length, QPointF(320, 240));
        QImage shown(800, 600, QImage::Format_RGB32);
        {
            QPainter p(&shown);
            paintVideoView(p, v, &picture, overlay);
        }
        // The grey picture itself leans 0, so any pixel counted here comes from the trail.
        int leaning = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                leaning += trailness(shown.pixel(x, y)) > 20;
        if (length == 0) {
            QCOMPARE(leaning, 0);
            return;
        }
        QCOMPARE(int(overlay.trail.size()), length);
        // Every sample of the trail has trail-coloured pixels at its place,
        // the nearest the strongest; samples older than the trail have none.
        for (int i = 0; i < 30; ++i) {
            const QPointF s(m.index(i, 1).data().toDouble() + 320, m.index(i, 2).data().toDouble() + 240);
            const VideoView::Point w = v.imageToWidget(s.x(), s.y());
            // Taking the strongest of the 3x3 pixels around the mapped point allows for rounding
            // the sample's position to whole pixels.
            int best = -255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::max(best, trailness(shown.pixel(int(w.x) + dx, int(w.y) + dy)));
            // With frame 29 and length n the trail covers samples 30 - n to 29, for length 3
            // samples 27, 28 and 29.
            const bool inTrail = i >= 30 - length;
            if (inTrail)
                QVERIFY2(best > 40, qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(best)));
            else
                QVERIFY2(best < 10, qPrintable(QStringLiteral("sample %1: %2").arg(i).arg(best)));
            if (i == 29)
                QVERIFY(best > 200);
        }
    }
};

QTEST_GUILESS_MAIN(TestVideoPainter)
#include "tst_videopainter.moc"
