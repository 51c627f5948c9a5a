#pragma once

#include "geometry/cycleframes.h"
#include "geometry/cyclemetrics.h"
#include "geometry/cycleproposals.h"
#include "geometry/periodogram.h"
#include "geometry/plantsummary.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

// Reads what the exports need from the open project (Qt's default
// connection, registered by ProjectDBHelper). Rows always come in frame
// order: samples added later for earlier frames must not change the start,
// end, length or direction of a cycle.

struct ExportSampleRow
{
    double x = 0;
    double y = 0;
    int frame = 0;
    qint64 date = 0; // NULL reads as 0
    bool xcNull = true;
    bool ycNull = true;
    double xc = 0; // 0 when NULL: read xcNull, ycNull first
    double yc = 0;
};

// One line of the plants' summary: the plant's stored cycles summed up (with
// the numbers of the cycles export), and the periods its periodograms claim.
struct SummaryRow
{
    int plant = 0;
    QString name;
    CycleSummary cycles;
    // The unit of length and rate, as the cycles export of all the plant's
    // cycles writes them; none without cycles.
    std::optional<PositionUnit> unit;
    // The peak periods of X and Y in minutes, when they are claimed
    // (periods::claimsPeriod).
    std::optional<double> periodX;
    std::optional<double> periodY;
};

// What one line of the summary is made of, as read from the project: the
// cycles summed up and the plant's track. The periodograms are made from it
// by summaryRow(), which takes the time and touches no database, so that
// the window can run it off its thread.
struct SummaryInput
{
    int plant = 0;
    QString name;
    CycleSummary cycles;
    std::optional<PositionUnit> unit;
    proposals::Track track;
};

// Each read returns true when the query failed (a missing table or column,
// a locked or damaged file), with the driver's message in *error; the result
// is empty then. An export must not mistake that for a plant without data.
namespace exportdata {

// Samples of one plant with firstFrame <= frame <= lastFrame, in frame order.
bool readSamples(int plantId, int firstFrame, int lastFrame, QVector<ExportSampleRow> &rows,
                 QString *error = nullptr);

// First frames of the plant's cycles, in frame order.
bool readCycleFrames(int plantId, QVector<int> &frames, QString *error = nullptr);

// The plant's last sampled frame, -1 when it has no samples.
bool lastSampledFrame(int plantId, int &frame, QString *error = nullptr);

// The samples of one plant's cycles, read once in frame order, and each
// cycle's share of them (cycles share their boundary frame).
class CycleSamples
{
public:
    // Reads the frames the cycles span. Fails like readSamples.
    bool read(int plantId, const QList<FramePair> &cycles, QString *error = nullptr);
    // Millimetres when every sample of every cycle read has a corrected
    // position, pixels otherwise, so that one export never mixes the two.
    PositionUnit unit() const { return m_unit; }
    // The samples of a cycle, first frame to last frame, both included.
    QVector<CycleSampleRow> rows(const FramePair &cycle) const;

private:
    QVector<ExportSampleRow> m_rows;
    PositionUnit m_unit = PositionUnit::Millimetres;
};

// The values of every cycle, numbered from 1 as the cycles export numbers
// them, in the unit it writes them in. Fails like readSamples.
bool readCycleMetrics(int plantId, const QList<FramePair> &cycles, QVector<CycleMetrics> &metrics,
                      PositionUnit &unit, QString *error = nullptr);

// The plants of the project by id: their ids and names.
bool readPlantList(QVector<QPair<int, QString>> &plants, QString *error = nullptr);

// What the summary line of one plant is made of: its cycles as the cycles
// export pairs them (each to the next one's first frame, the last to the
// last sample), summed up, and its track (plantperiods::readTrack).
bool readSummaryInput(int plantId, const QString &name, SummaryInput &input, QString *error = nullptr);

// The summary line of what was read, with the periodograms made with the
// given options. Pure: any thread.
SummaryRow summaryRow(const SummaryInput &input, const periods::Options &options);

// Both: the summary line of one plant.
bool readSummaryRow(int plantId, const QString &name, const periods::Options &options, SummaryRow &row,
                    QString *error = nullptr);

} // namespace exportdata
