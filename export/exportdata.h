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
    double xc = 0; // 0 when NULL
    double yc = 0;
};

namespace exportdata {

// Samples of one plant with firstFrame <= frame <= lastFrame, in frame order.
QVector<ExportSampleRow> readSamples(int plantId, int firstFrame, int lastFrame);

// First frames of the plant's cycles, in frame order.
QVector<int> readCycleFrames(int plantId);

// The plant's last sampled frame, or -1 when it has no samples.
int lastSampledFrame(int plantId);

} // namespace exportdata
