#pragma once

#include "plot/cycleselection.h"
#include "plot/xyplotpainter.h"
#include "store/samplesmodel.h"

#include <QSqlTableModel>
#include <QString>

// One plant's trajectory read from the open project and set up as the Cycles
// tab shows it: samples and cycles in frame order, frame keys, corrected
// positions when the plant has them and pixel positions otherwise. The
// helvora-cli commands that draw trajectory pictures start from it.
class PlantTrajectory
{
public:
    // Reads through the default database connection: make it once the
    // project is open.
    PlantTrajectory();

    PlantTrajectory(const PlantTrajectory &) = delete;
    PlantTrajectory &operator=(const PlantTrajectory &) = delete;

    // Loads the plant that idOrName names: its id, or a name that only one
    // plant has. Returns true when it failed, with the reason in `error`.
    bool load(const QString &idOrName, QString &error);

    int plantId() const { return m_plantId; }
    // The plant's samples and cycles, in frame order.
    const QAbstractItemModel &samples() const { return m_samples; }
    const QAbstractItemModel &cycles() const { return m_cycles; }
    // The picture of the plant, ready to draw; what else is shown (the fit,
    // the window colour) is the caller's choice.
    XYPlotPainter &painter() { return m_painter; }

    // Highlights cycle row `row` as the Cycles tab does on selecting it, or
    // clears the highlight when the cycle has no span (the plant has no
    // samples). Returns the span.
    CycleSpan highlightCycle(int row);

private:
    SamplesModel m_samples;
    QSqlTableModel m_cycles;
    XYPlotPainter m_painter;
    int m_plantId = -1;
};
