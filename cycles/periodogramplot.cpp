/*
 * Shows a plant's periodogram pictures, or a message in their place, through the shared
 * PeriodogramPainter. The labels and the reasons a series has no periodogram are written in the
 * window's language and rebuilt when it changes. setPeriodograms and showMessage switch between
 * the two states, and paintEvent draws whichever one is current.
 */
#include "cycles/periodogramplot.h"

#include <QDateTime>
#include <QEvent>
#include <QLocale>
#include <QPainter>

#include <cmath>

PeriodogramPlot::PeriodogramPlot(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(160);
    applyLabels();
}

void PeriodogramPlot::applyLabels()
{
    // Every text the painter writes comes from here, so a language change needs only this call.
    // The locale drops group separators, so 1500 min is written without a thousands separator.
    PeriodogramPainter::Labels labels;
    labels.x = tr("X");
    labels.y = tr("Y");
    labels.period = tr("period");
    labels.power = tr("power");
    labels.falseAlarm = tr("false alarm 0.05");
    labels.redNoise = tr("red noise");
    labels.minutes = tr("%1 min");
    labels.hours = tr("%1 h");
    labels.peakFalseAlarm = tr(", FAP %1");
    labels.noPeriodogram = tr("%1: no periodogram: %2");
    labels.statusText = &PeriodogramPlot::statusText;
    labels.locale = QLocale();
    labels.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    core.setLabels(labels);
}

QString PeriodogramPlot::statusText(const periods::Result &r)
{
    switch (r.status) {
    case periods::Status::Ok:
        return QString();
    case periods::Status::TooFewSamples:
        return tr("%1 samples, fewer than the %2 a period needs")
            .arg(QLocale().toString(r.samples))
            .arg(QLocale().toString(periods::minimumSamples()));
    case periods::Status::NoSpan:
        return tr("every sample has the same date (are the time stamps set?)");
    case periods::Status::TooShort:
        return tr("the samples span %1 min, too short for the periods asked for")
            .arg(QLocale().toString(r.span, 'g', 6));
    case periods::Status::NoVariation:
        return tr("the position does not change once the trend is removed");
    case periods::Status::TooCoarse:
        return tr("samples every %1 min are too far apart for periods up to %2 min (the shortest period "
                  "they show is twice that step)")
            .arg(r.step, 0, 'g', 4)
            .arg(r.maxPeriod, 0, 'g', 6);
    case periods::Status::TooSparse:
        // Start and span are counted in minutes since the epoch, so they are multiplied by 60 and
        // rounded to whole seconds; a start of 1.5 min becomes 90 s.
        return tr("the dates span %1 to %2, far more than %3 samples can resolve (is a date wrong?)")
            .arg(QDateTime::fromSecsSinceEpoch(qint64(std::llround(r.start * 60)))
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                 QDateTime::fromSecsSinceEpoch(qint64(std::llround((r.start + r.span) * 60)))
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm")))
            .arg(r.samples);
    // Bad options share the general text returned after the switch, which also covers any status
    // not listed.
    case periods::Status::BadOptions:
        break;
    }
    return tr("the period range, grid or trend cannot be used");
}

void PeriodogramPlot::setPeriodograms(const periods::Result &x, const periods::Result &y)
{
    core.setPeriodograms(x, y);
    shown = true;
    text.clear();
    update();
}

void PeriodogramPlot::showMessage(const QString &message)
{
    // The results are emptied, so the painter keeps nothing of the last plant while the message is
    // shown.
    core.setPeriodograms({}, {});
    shown = false;
    text = message;
    update();
}

void PeriodogramPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (shown) {
        core.paint(p, size());
        return;
    }
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    // The message is centred and word-wrapped, 8 pixels inside each edge.
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
}

void PeriodogramPlot::changeEvent(QEvent *event)
{
    // On a language change the labels are rebuilt and the picture repainted; the event is passed
    // on to QWidget in every case.
    if (event->type() == QEvent::LanguageChange) {
        applyLabels();
        update();
    }
    QWidget::changeEvent(event);
}
