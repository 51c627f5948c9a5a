/*
 * Makes the translated titles of the plots' axes and keeps tick label boxes within an axis.
 */
#include "plot/axistitles.h"

#include "store/projectschema.h"

#include <QCoreApplication>

QString positionAxisTitle(int sampleColumn)
{
    // Only Xc and Yc count as corrected (millimetres); any column other than Y or Yc is titled X.
    const bool corrected = sampleColumn == SampleCol::Xc || sampleColumn == SampleCol::Yc;
    const bool y = sampleColumn == SampleCol::Y || sampleColumn == SampleCol::Yc;
    const QString unit = corrected ? QCoreApplication::translate("PlotAxes", "mm")
                                   : QCoreApplication::translate("PlotAxes", "px");
    return QStringLiteral("%1 (%2)").arg(y ? QStringLiteral("Y") : QStringLiteral("X"), unit);
}

QString frameAxisTitle()
{
    return QCoreApplication::translate("PlotAxes", "frame");
}

QString timeAxisTitle()
{
    return QCoreApplication::translate("PlotAxes", "time");
}

QString dateAxisTitle()
{
    return QCoreApplication::translate("PlotAxes", "date");
}

QRectF keptWithin(QRectF box, double from, double to)
{
    // Moving right first and left last leaves a box wider than [from, to] starting at from.
    if (box.right() > to)
        box.moveRight(to);
    if (box.left() < from)
        box.moveLeft(from);
    return box;
}
