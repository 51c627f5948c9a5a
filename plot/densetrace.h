#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QSize>

#include <algorithm>
#include <vector>

// Colours along a path: vertex i takes the colour of the last run starting
// at or before it.
struct ColourRuns
{
    struct Run
    {
        int start;
        QRgb rgb; // opaque
    };
    std::vector<Run> runs; // ascending starts, the first at vertex 0

    // One colour for every vertex.
    static ColourRuns single(QRgb rgb) { return ColourRuns{{Run{0, rgb}}}; }
};

// A trajectory of far more samples than its picture has pixels, drawn pixel
// by pixel instead of segment by segment: the path as a pen of the given
// width swept along it in steps of at most a pixel (each pixel the colour of
// the last segment over it, covered as much as the steps over it cover it
// together), then the dots stamped at the samples, as many as fall on each
// whole pixel at once (each pixel as opaque as the dots over it make it
// together, in the colour of the latest of them). The work follows the
// samples once and then the pixels, so a million samples draw in a few
// milliseconds; the picture is that of drawing every segment and dot with
// QPainter to within a pixel at the edges of the ink.
class DenseTrace
{
public:
    explicit DenseTrace(const QSize &size = QSize());
    // Blank again at this size, keeping the memory of earlier pictures.
    void reset(const QSize &size);
    // Added to every point drawn.
    void setOrigin(const QPointF &origin) { m_origin = origin; }

    // The path through pts[0..count), segment i (from vertex i - 1 to i) in
    // the colour of vertex i + firstColour.
    void drawPath(const QPointF *pts, int count, const ColourRuns &colours, double width,
                  int firstColour = 0);
    // A dot at every vertex whose centre lies in the picture, of opacity
    // `alpha`: `mask`'s alpha placed as QPainter::drawImage places it, with
    // its centre on the vertex. Later vertices show over earlier ones: the
    // calls go in vertex order. Stamped by stampDots().
    void addDots(const QPointF *pts, int count, const ColourRuns &colours, int firstColour = 0);
    void stampDots(const QImage &mask, double alpha);
    // The path, the dots over it; transparent elsewhere.
    QImage image() const;

private:
    void splat(double x, double y, double width, QRgb rgb);
    // splat() of a pen one pixel wide: four pixels at most, shared bilinearly.
    void splatPixel(double x, double y, QRgb rgb)
    {
        const double left = x - 0.5, top = y - 0.5;
        if (!(left > -1 && top > -1 && left < m_width && top < m_height))
            return;
        const int ix = int(left + 1) - 1, iy = int(top + 1) - 1; // floor, as left > -1
        const double fx = left - ix, fy = top - iy;
        cover(ix, iy, (1 - fx) * (1 - fy), rgb);
        cover(ix + 1, iy, fx * (1 - fy), rgb);
        cover(ix, iy + 1, (1 - fx) * fy, rgb);
        cover(ix + 1, iy + 1, fx * fy, rgb);
    }
    void cover(int px, int py, double share, QRgb rgb)
    {
        const int c = int(share * 255 + 0.5);
        if (c <= 0 || px < 0 || py < 0 || px >= m_width || py >= m_height)
            return;
        const size_t at = size_t(py) * size_t(m_width) + size_t(px);
        m_pathRgb[at] = rgb;
        m_pathCover[at] = quint8(std::min(255, m_pathCover[at] + c));
    }

    int m_width = 0, m_height = 0;
    QPointF m_origin;
    std::vector<QRgb> m_pathRgb, m_dotRgb;
    std::vector<quint8> m_pathCover;
    // Per pixel: how many dots' masks start there (their top left), the
    // colour and order of the latest; then how much the stamps over it hide
    // (the sum of -log(1 - opacity)) and the order of the latest over it.
    std::vector<int> m_placeCount, m_placeOrder, m_dotOrder;
    std::vector<QRgb> m_placeRgb;
    std::vector<float> m_dotDepth;
    int m_maskWidth = 0, m_maskHeight = 0;
};
