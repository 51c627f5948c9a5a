#pragma once

#include "plot/periodogrampainter.h"

#include <QString>
#include <QWidget>

// The periodogram view of the Cycles tab: power against period for X and Y
// of the plant shown, drawn through PeriodogramPainter (the picture
// helvora-cli render --periodogram writes), in the window's language.
// Without periodograms it shows a message instead (computing, no plant).
class PeriodogramPlot : public QWidget
{
    Q_OBJECT

public:
    explicit PeriodogramPlot(QWidget *parent = nullptr);

    void setPeriodograms(const periods::Result &x, const periods::Result &y);
    // Drops the periodograms and shows `message` instead.
    void showMessage(const QString &message);
    bool hasPeriodograms() const { return shown; }
    QString message() const { return text; }

    // The drawing routine, for saving the picture and for checks.
    PeriodogramPainter &painter() { return core; }
    const PeriodogramPainter &painter() const { return core; }

    QSize sizeHint() const override { return QSize(480, 320); }

    // Why a series has no periodogram, in the window's language.
    static QString statusText(const periods::Result &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyLabels();

    PeriodogramPainter core;
    bool shown = false;
    QString text;
};
