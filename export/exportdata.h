#pragma once

#include <QString>
#include <QVector>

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

} // namespace exportdata
