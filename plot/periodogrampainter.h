#pragma once

#include "geometry/periodogram.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPaintDevice;
class QPainter;
class QRectF;

// The periodogram picture of one plant: power against period (on a
// logarithmic axis) for X above and Y below, each with the red-noise level,
// the power whose false-alarm probability is 0.05 and the peak marked with
// its period and false-alarm probability. Display-free: the window, SVG and
// PNG output and the tests share one drawing routine. The texts are English
// unless the window gives its own (setLabels), so helvora-cli's pictures
// stay English whatever the language.
class PeriodogramPainter
{
public:
    // The words of the picture. Patterns take their numbers as %1.
    struct Labels
    {
        QString x = QStringLiteral("X");
        QString y = QStringLiteral("Y");
        QString period = QStringLiteral("period");
        QString power = QStringLiteral("power");
        QString falseAlarm = QStringLiteral("false alarm 0.05");
        QString redNoise = QStringLiteral("red noise");
        QString minutes = QStringLiteral("%1 min"); // axis and peak
        QString hours = QStringLiteral("%1 h");
        QString peakFalseAlarm = QStringLiteral(", FAP %1");
        // %1 the panel's title (x or y), %2 why (statusText).
        QString noPeriodogram = QStringLiteral("%1: no periodogram: %2");
        // The numbers' format: the C locale's for helvora-cli, the window's
        // language's in the window.
        QLocale locale = QLocale::c();
        // Why a series has no periodogram; periods::statusText by default.
        std::function<QString(const periods::Result &)> statusText = periods::statusText;
    };

    PeriodogramPainter();

    void setPeriodograms(const periods::Result &x, const periods::Result &y);
    const periods::Result &x() const { return m_x; }
    const periods::Result &y() const { return m_y; }
    void setLabels(const Labels &labels) { m_labels = labels; }

    // Paints the whole picture over the painter's window of `size` pixels.
    void paint(QPainter &p, const QSize &size) const;
    // Paints over the whole device, at the device's size, on white.
    void paintPicture(QPaintDevice *device) const;
    // The picture as an SVG document of `size` pixels, and as a PNG file's
    // bytes (empty when it cannot be encoded): what helvora-cli render
    // --periodogram writes and the window saves.
    QByteArray svg(const QSize &size) const;
    QByteArray png(const QSize &size) const;

    // The period at a horizontal pixel of a panel drawn `width` pixels wide,
    // and the reverse, for the axis both panels share.
    double periodAt(double x, double width) const;
    double xOf(double period, double width) const;

    // Where the label of a peak at `peak` goes: beside it inside `plot`,
    // covering neither the peak's mark nor any of `taken` (the key, the
    // title) when one of its places allows.
    static QRectF peakLabelRect(const QRectF &plot, const QPointF &peak, const QSizeF &size,
                                const QList<QRectF> &taken);

private:
    void paintPanel(QPainter &p, const QRectF &area, const periods::Result &r, const QString &title) const;

    Labels m_labels;
    QFont m_font;
    periods::Result m_x;
    periods::Result m_y;
    double m_minPeriod = 20;
    double m_maxPeriod = 720;
};
