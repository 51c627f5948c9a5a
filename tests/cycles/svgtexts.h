#pragma once

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <QXmlStreamReader>

// The texts a painting routine draws, read back from an SVG picture of it:
// what each says and the box it takes on the picture (measured with the
// routine's font on the picture's resolution).
struct DrawnText
{
    QString text;
    QRectF box;
};

template <typename Paint> QList<DrawnText> drawnTexts(const QSize &size, const QFont &font, Paint paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(96);
    {
        QPainter p(&svg);
        paint(p);
    }
    const QFontMetricsF metrics(font, &svg);
    static const QRegularExpression matrix(
        QStringLiteral(R"(matrix\(([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+),([-\d.e]+)\))"));
    QList<DrawnText> texts;
    QList<QPointF> shifts{QPointF()}; // the translation of each open group
    QXmlStreamReader xml(buffer.data());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("g")) {
            QPointF shift = shifts.last();
            const QRegularExpressionMatch m = matrix.match(xml.attributes().value("transform").toString());
            if (m.hasMatch())
                shift += QPointF(m.captured(5).toDouble(), m.captured(6).toDouble());
            shifts.append(shift);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
            shifts.removeLast();
        } else if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
            const QPointF at(xml.attributes().value("x").toDouble(), xml.attributes().value("y").toDouble());
            const QString text = xml.readElementText();
            const QPointF baseline = at + shifts.last();
            texts.append(
                {text, QRectF(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                              metrics.ascent() + metrics.descent())});
        }
    }
    return texts;
}

// Why the texts are not each whole inside the picture and clear of one
// another; empty when they are.
inline QString textsOutOfPlace(const QList<DrawnText> &texts, const QSize &size)
{
    const QRectF picture = QRectF(QPointF(0, 0), size).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (int i = 0; i < texts.size(); ++i) {
        const DrawnText &t = texts[i];
        if (!picture.contains(t.box))
            return QStringLiteral("\"%1\" is cut: %2,%3 to %4,%5")
                .arg(t.text)
                .arg(t.box.left())
                .arg(t.box.top())
                .arg(t.box.right())
                .arg(t.box.bottom());
        for (int j = 0; j < i; ++j)
            if (t.box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(texts[j].box.adjusted(0.5, 0.5, -0.5, -0.5)))
                return QStringLiteral("\"%1\" covers \"%2\"").arg(t.text, texts[j].text);
    }
    return {};
}

inline QStringList textsSaid(const QList<DrawnText> &texts)
{
    QStringList said;
    for (const DrawnText &t : texts)
        said.append(t.text);
    return said;
}
