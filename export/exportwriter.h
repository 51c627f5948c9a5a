#pragma once

#include "export/exportdata.h"
#include "geometry/cycleframes.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <limits>

class QIODevice;
struct CycleMetrics;

// The two file forms of the exports: delimited text, or an HTML table that
// spreadsheet programs open as a sheet (saved as ".xls"). Every record is
// turned into Latin-1 bytes; characters outside Latin-1 become "?". Lines end
// with a single line feed; the table form has no line breaks at all.

enum class ExportFileType { Csv, Excel };

struct ExportLayout
{
    ExportFileType type = ExportFileType::Csv;
    QString separator = QStringLiteral(";");
    bool headers = true;
};

enum CycleColumn {
    CycNumber,
    CycStart,
    CycEnd,
    CycMiddle,
    CycPeriod,
    CycLength,
    CycRate,
    CycShape,
    CycAngle,
    CycDirection,
    CycleColumnCount
};
enum SampleColumn {
    SmpNumber,
    SmpRawX,
    SmpRawY,
    SmpFixedX,
    SmpFixedY,
    SmpFrameNo,
    SmpDate,
    SampleColumnCount
};

using CycleColumns = std::array<bool, CycleColumnCount>;
using SampleColumns = std::array<bool, SampleColumnCount>;
// Receives the share written in percent; returns true to stop the writing.
using ProgressFn = std::function<bool(int percent)>;

namespace exportwriter {

// Local date-time text "yyyy-MM-dd HH:mm:ss" of seconds since the epoch, as
// QDateTime gives it, but fast for long runs of nearby times.
class LocalDateText
{
public:
    QString operator()(qint64 secs);

private:
    static constexpr qint64 kBucket = 900;
    static qint64 floorDiv(qint64 a, qint64 b);
    static int offsetAt(qint64 secs);
    static void put(char *p, int v, int width);
    static void civilFromDays(qint64 days, int &y, int &m, int &d);

    qint64 m_bucket = std::numeric_limits<qint64>::min();
    bool m_uniform = false;
    int m_offset = 0;
};

// The separator texts of the CSV choices "comma", "semicolon" and "tab".
QString separatorNamed(const QString &name);

// Column names as the dialogs' check boxes show them, in file order.
QStringList cycleColumnNames();
QStringList sampleColumnNames();

// Turns a comma-separated list of column names (check-box texts such as
// "start of cycle" or header names such as "Raw X", any letter case) into
// the columns to write. Returns true on failure with the reason in error.
bool parseColumns(const QString &list, const QStringList &names, const QStringList &headers, bool *columns,
                  int count, QString &error);
QStringList cycleHeaderNames();
QStringList sampleHeaderNames();

// The reason a writer gives when its progress asked it to stop.
QString stoppedText();

// Writes the cycles export for the given (first frame, last frame) pairs of
// one plant; cycle k of the list is numbered k + 1. Length and rate are in
// corrected millimetres when every sample of every listed cycle has a
// corrected position, in pixels otherwise; the headers name the unit. progress receives
// floor(100 i / n) at every tenth cycle i. The project is read before the
// first byte is written: returns true when that read failed, with the
// driver's message in *error, and nothing written. When progress asks to
// stop it returns true with stoppedText() in *error; what was written until
// then is the caller's to discard. Errors of out itself are out's to keep
// (see fileio::SafeFile).
// A cycle without samples (they were deleted after it was marked) has empty
// cells but its number, and "no samples" in its shape and angle cells; its
// number in the file goes to *withoutSamples, for the note the caller gives.
bool writeCycles(QIODevice &out, const ExportLayout &layout, const CycleColumns &columns, int plantId,
                 const QList<FramePair> &cycles, const QLocale &locale, const ProgressFn &progress = {},
                 QString *error = nullptr, QList<int> *withoutSamples = nullptr);

// Writes the samples of one plant with firstFrame <= frame <= lastFrame, in
// frame order. progress receives floor(100 i / n) at every hundredth row i.
// Fails like writeCycles.
bool writeSamples(QIODevice &out, const ExportLayout &layout, const SampleColumns &columns, int plantId,
                  int firstFrame, int lastFrame, const QLocale &locale, const ProgressFn &progress = {},
                  QString *error = nullptr);

// The header names of the plants' summary, in file order.
QStringList summaryHeaderNames();

// The cells of one summary row as writeSummary writes them (before quoting),
// in the order of summaryHeaderNames().
QStringList summaryCells(const SummaryRow &row, const QLocale &locale);

// Writes the plants' summary, one record per row. Empty cells where there
// is nothing to report: a mean or deviation over no values, a unit without
// cycles, a period that is not claimed. Errors of out are out's to keep.
void writeSummary(QIODevice &out, const ExportLayout &layout, const QVector<SummaryRow> &rows,
                  const QLocale &locale);

// Writes a table of text cells as the exports write theirs (the summary over
// several recordings, with columns of its own around the summary's cells).
void writeTable(QIODevice &out, const ExportLayout &layout, const QStringList &headers,
                const QList<QStringList> &rows);

// One cycle's cells and record bytes, as writeCycles writes them.
QByteArray cycleRecord(const ExportLayout &layout, const CycleColumns &columns, const CycleMetrics &metrics,
                       const QLocale &locale);

} // namespace exportwriter

namespace exportwriter {

// The output path with its extension made to match the file type: the
// extension of the file name (never a dot in a directory name) is replaced
// by ".csv" or ".xls". Case matters: "data.CSV" becomes "data.csv".
QString correctedFileName(const QString &path, ExportFileType type);

} // namespace exportwriter

namespace exportwriter {

// The layout of a command-line export: the file type from typeName ("csv" or
// "excel") or, when that is empty, from the output's extension (".csv",
// ".xls", any letter case); the separator named "comma", "semicolon" or
// "tab". Returns true on failure with the reason in error.
bool layoutFromOptions(const QString &typeName, const QString &separatorName, bool headers,
                       const QString &outputPath, ExportLayout &layout, QString &error);

} // namespace exportwriter
