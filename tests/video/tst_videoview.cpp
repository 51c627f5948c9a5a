#include "video/videoview.h"

#include <QTest>

#include <cmath>

namespace {

// The picture shown is the raw one enlarged by `scale` about the point
// (320, 240): a lens that is easy to work out by hand.
class Enlarged : public PictureMapping
{
public:
    explicit Enlarged(double scale) : m_scale(scale) {}
    void rawToShown(std::vector<VideoView::Point> &points) const override
    {
        for (VideoView::Point &p : points)
            p = {320 + (p.x - 320) * m_scale, 240 + (p.y - 240) * m_scale};
    }
    void shownToRaw(std::vector<VideoView::Point> &points) const override
    {
        for (VideoView::Point &p : points)
            p = {320 + (p.x - 320) / m_scale, 240 + (p.y - 240) / m_scale};
    }

private:
    double m_scale;
};

} // namespace

// The geometry of the video view: fitting, clicks, zoom, pan and marker.
class TestVideoView : public QObject
{
    Q_OBJECT

private:
    // A 640x480 video in a widget of the given size.
    static VideoView view(int w, int h, int videoW = 640, int videoH = 480)
    {
        VideoView v;
        v.setVideoSize(videoW, videoH);
        v.resize(w, h);
        return v;
    }

private Q_SLOTS:
    void fitKeepsProportionsAndTouchesTheTighterSide_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("halfW");
        QTest::addColumn<double>("halfH");
        QTest::newRow("a wide widget leaves bars left and right") << 1000 << 300 << 200.0 << 150.0;
        QTest::newRow("a tall widget leaves bars above and below") << 400 << 900 << 200.0 << 150.0;
        QTest::newRow("a widget of the video's shape is filled") << 800 << 600 << 400.0 << 300.0;
    }

    void fitKeepsProportionsAndTouchesTheTighterSide()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, halfW);
        QFETCH(double, halfH);
        const VideoView v = view(w, h);
        QCOMPARE(v.halfPictureWidth, float(halfW));
        QCOMPARE(v.halfPictureHeight, float(halfH));
        const VideoView::Rect r = v.pictureRect();
        QCOMPARE(r.left, w / 2.0 - halfW);
        QCOMPARE(r.top, h / 2.0 - halfH);
    }

    void clickBecomesImageCoordinatesFromTheBottomLeft_data()
    {
        QTest::addColumn<double>("px");
        QTest::addColumn<double>("py");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // Widget 1000x300: picture 400x300 from x = 300 to 700.
        QTest::newRow("the centre is the middle of the frame") << 500.0 << 150.0 << true << 320.0 << 240.0;
        QTest::newRow("the bottom-left corner is the origin") << 300.0 << 300.0 << true << 0.0 << 0.0;
        QTest::newRow("the right border is accepted") << 700.0 << 150.0 << true << 640.0 << 240.0;
        QTest::newRow("the top border is accepted") << 500.0 << 0.0 << true << 320.0 << 480.0;
        QTest::newRow("the left letter-box bar is ignored") << 299.0 << 150.0 << false << 0.0 << 0.0;
        QTest::newRow("the right letter-box bar is ignored") << 701.0 << 150.0 << false << 0.0 << 0.0;
    }

    void clickBecomesImageCoordinatesFromTheBottomLeft()
    {
        QFETCH(double, px);
        QFETCH(double, py);
        QFETCH(bool, inside);
        QFETCH(double, x);
        QFETCH(double, y);
        const VideoView v = view(1000, 300);
        const auto p = v.widgetToImage(px, py);
        QCOMPARE(p.has_value(), inside);
        if (inside) {
            QCOMPARE(p->x, x);
            QCOMPARE(p->y, y);
        }
    }

    void clickAndMarkerAgreeWhenZoomedAndPanned()
    {
        VideoView v = view(800, 600);
        for (int i = 0; i < 8; ++i)
            v.wheel(120);
        v.drag(-37, 21);
        const auto p = v.widgetToImage(410, 260);
        QVERIFY(p.has_value());
        const VideoView::Point gl = v.markerPosition(p->x, p->y);
        QCOMPARE(gl.x, 410.0);
        QCOMPARE(gl.y, 600.0 - 260.0);
    }

    void markerPositionFollowsTheFormula()
    {
        VideoView v = view(1000, 300);
        // Zoom 1, no pan: image (160, 120) is a quarter in from the left and bottom.
        VideoView::Point gl = v.markerPosition(160, 120);
        QCOMPARE(gl.x, 400.0);
        QCOMPARE(gl.y, 75.0);
        v.zoom = 2;
        v.panX = 10;
        v.panY = 5;
        gl = v.markerPosition(160, 120);
        QCOMPARE(gl.x, 500.0 + 20.0 - 200.0);
        QCOMPARE(gl.y, 150.0 - 150.0 - 10.0);
        // Halves are rounded away from zero.
        v = view(1000, 300);
        gl = v.markerPosition(1.0, 4.0); // 300.625 and 2.5
        QCOMPARE(gl.x, 301.0);
        QCOMPARE(gl.y, 3.0);
    }

    void wheelKeepsZoomWithinOneToTwenty()
    {
        VideoView v = view(800, 600);
        for (int i = 0; i < 10; ++i)
            v.wheel(-120);
        QCOMPARE(v.zoom, 1.0f);
        v.wheel(120);
        QCOMPARE(v.zoom, 1.1f);
        for (int i = 0; i < 100; ++i)
            v.wheel(120);
        QCOMPARE(v.zoom, 20.0f);
        v.wheel(0); // anything but a positive delta zooms out
        QCOMPARE(v.zoom, 18.0f);
    }

    void resizeCentresAgainButKeepsTheZoom()
    {
        VideoView v = view(800, 600);
        v.wheel(120);
        v.wheel(120);
        v.drag(30, 30);
        QVERIFY(v.panX != 0);
        v.resize(900, 500);
        QCOMPARE(v.panX, 0.0f);
        QCOMPARE(v.panY, 0.0f);
        QCOMPARE(v.zoom, 1.1f * 1.1f);
    }

    void panClampKeepsThePictureOnScreen()
    {
        // Wide widget: the picture is inside horizontally, so x stays centred.
        VideoView v = view(1000, 300);
        v.drag(250, 0);
        QCOMPARE(v.panX, 0.0f);
        // Zoomed in: dragging far right stops when the picture's left edge
        // reaches the widget's left border.
        v.zoom = 4;
        v.drag(10000, 0);
        QCOMPARE(v.pictureRect().left, 0.0);
        v.drag(-100000, 0);
        QCOMPARE(v.pictureRect().left + v.pictureRect().width, 1000.0);
        // Vertically the zoomed picture overflows both borders: free to move
        // until an edge would come inside.
        v.drag(0, 40);
        QCOMPARE(v.panY, 10.0f);
        v.drag(0, 10000);
        QCOMPARE(v.pictureRect().top, 0.0);
    }

    void panClampFollowsTheRuleOnOneAxis_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<float>("pan");
        QTest::addColumn<float>("expected");
        // Axis of 1000 with half picture 200 (a 640x480 video in 1000x300 is
        // 400 wide), so zoom 1 leaves it inside.
        QTest::newRow("inside: centred") << 1.0f << 120.0f << 0.0f;
        QTest::newRow("over the far border only: far edge onto it") << 2.0f << -400.0f << -50.0f;
        QTest::newRow("overflowing both borders: unchanged") << 4.0f << 10.0f << 10.0f;
        QTest::newRow("near edge inside while overflowing: near edge onto 0") << 4.0f << 100.0f << 75.0f;
    }

    void panClampFollowsTheRuleOnOneAxis()
    {
        QFETCH(float, zoom);
        QFETCH(float, pan);
        QFETCH(float, expected);
        VideoView v = view(1000, 300);
        v.zoom = zoom;
        v.panX = pan;
        v.clampPan();
        QCOMPARE(v.panX, expected);
    }

    // With another picture shown in place of the raw one, positions go in
    // and out through the mapping: the marker and the trail are drawn where
    // the picture shown has their point, a click gives the raw position of
    // the point clicked, and a click whose raw position lies outside the
    // raw picture is refused.
    void positionsGoThroughTheMapping()
    {
        VideoView plain = view(640, 480); // one widget pixel per video pixel
        VideoView mapped = plain;
        mapped.mapping = std::make_shared<const Enlarged>(2.0);
        mapped.zoom = plain.zoom = 2.0f;

        const VideoView::Point raw{400, 300};
        const VideoView::Point shown{480, 360};
        const VideoView::Point at = mapped.imageToWidget(raw.x, raw.y);
        const VideoView::Point expected = plain.imageToWidget(shown.x, shown.y);
        QCOMPARE(at.x, expected.x);
        QCOMPARE(at.y, expected.y);
        const std::vector<VideoView::Point> many = mapped.imageToWidget({raw, {320, 240}});
        QCOMPARE(many.at(0).x, expected.x);
        QCOMPARE(many.at(1).x, plain.imageToWidget(320, 240).x);
        const VideoView::Point marker = mapped.markerPosition(raw.x, raw.y);
        QCOMPARE(marker.x, plain.markerPosition(shown.x, shown.y).x);
        QCOMPARE(marker.y, plain.markerPosition(shown.x, shown.y).y);

        const auto back = mapped.widgetToImage(at.x, at.y);
        QVERIFY(back);
        QCOMPARE(back->x, raw.x);
        QCOMPARE(back->y, raw.y);
        const auto unmapped = plain.widgetToImage(at.x, at.y);
        QVERIFY(unmapped);
        QCOMPARE(unmapped->x, shown.x);

        // Shrunk: the edge of the picture shown lies outside the raw one.
        mapped.mapping = std::make_shared<const Enlarged>(0.5);
        mapped.zoom = plain.zoom = 1.0f;
        const VideoView::Point edge = plain.imageToWidget(630, 240);
        QVERIFY(plain.widgetToImage(edge.x, edge.y));
        QVERIFY(!mapped.widgetToImage(edge.x, edge.y));
        const VideoView::Point near = plain.imageToWidget(400, 240);
        const auto inside = mapped.widgetToImage(near.x, near.y);
        QVERIFY(inside);
        QCOMPARE(inside->x, 480.0);
    }
};

QTEST_GUILESS_MAIN(TestVideoView)
#include "tst_videoview.moc"
