/*
 * Turns export data into file bytes: cycle metrics, samples, plant summaries and plain tables.
 * Each is written as delimited Latin-1 text or as an HTML table, as ExportLayout says. Record
 * collects one row's cells, quoting or wrapping them for the type, and each writer emits an
 * optional header row and then one record per item. The cycle and sample writers read the project
 * before writing anything, report progress at fixed steps and return as soon as the callback asks
 * to stop. The file also parses column, type and separator options, fixes a name's extension, and
 * formats local dates quickly through LocalDateText.
 */
#include "export/exportwriter.h"

#include "geometry/cyclemetrics.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <limits>

namespace exportwriter {
namespace {

// Translation contexts, so the column names users see or type are translated as the dialogs
// translate them.
const char *const kCyclesContext = "CyclesExportDialog";
const char *const kSamplesContext = "SamplesExportDialog";

// Texts as the dialogs show them; translated in the dialogs' contexts.
const char *const kCycleBoxes[CycleColumnCount] = {
    QT_TRANSLATE_NOOP("CyclesExportDialog", "cycle number"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "start of cycle"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "end of cycle"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "middle of cycle"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "period"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "length"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "rate"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "shape"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "angle"),
    QT_TRANSLATE_NOOP("CyclesExportDialog", "direction"),
};
// The contents of exported files are English in every language of the
// window: headers, "fit failed" and the direction words are never translated.
// They are Latin-1: "\xB0" is the degree sign.
const char *const kCycleHeaders[CycleColumnCount] = {
    "Number",      "Start of cycle",  "End of cycle", "Middle of cycle", "Period (min)",
    "Length (mm)", "Rate (mm min-1)", "Shape",        "Angle (\xB0)",    "Direction",
};
// In delimited text the quotes belong to the header texts.
const char *const kCycleCsvHeaders[CycleColumnCount] = {
    "\"Number\"",      "\"Start of cycle\"",  "\"End of cycle\"", "\"Middle of cycle\"", "\"Period (min)\"",
    "\"Length (mm)\"", "\"Rate (mm min-1)\"", "\"Shape\"",        "\"Angle (\xB0)\"",    "\"Direction\"",
};
// Length and rate of an export written in pixels (nothing was corrected, or
// not every sample of the exported cycles).
const char *const kPixelLength = "Length (px)";
const char *const kPixelRate = "Rate (px min-1)";
const char *const kPixelCsvLength = "\"Length (px)\"";
const char *const kPixelCsvRate = "\"Rate (px min-1)\"";

// The header text of cycles column c, quoted for delimited text.
const char *cycleHeader(int c, PositionUnit unit, bool csv)
{
    // Only length and rate depend on the unit; every other header is the same in pixels and
    // millimetres. c indexes the tables, so it must be below CycleColumnCount.
    if (unit == PositionUnit::Pixels && c == CycLength)
        return csv ? kPixelCsvLength : kPixelLength;
    if (unit == PositionUnit::Pixels && c == CycRate)
        return csv ? kPixelCsvRate : kPixelRate;
    return csv ? kCycleCsvHeaders[c] : kCycleHeaders[c];
}

// Index i names the same column here, in kSampleHeaders and in the SampleColumns flags.
const char *const kSampleBoxes[SampleColumnCount] = {
    QT_TRANSLATE_NOOP("SamplesExportDialog", "sample number"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "raw X"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "raw Y"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "fixed X"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "fixed Y"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "frame number"),
    QT_TRANSLATE_NOOP("SamplesExportDialog", "date"),
};
const char *const kSampleHeaders[SampleColumnCount] = {
    "Number", "Raw X", "Raw Y", "Fixed X", "Fixed Y", "Frame No", "Date",
};

// A free helper with the context given explicitly, since this namespace has no class to supply
// one.
QString tr(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

using DateText = LocalDateText;

// Six significant digits in the locale's own notation: 1.23456789 becomes "1.23457" in English and
// "1,23457" in German.
QString realText(const QLocale &locale, double v)
{
    return locale.toString(v, 'g', 6);
}

// Collects the cells of one record and turns it into bytes.
class Record
{
public:
    // The layout is held by reference, so a Record must not outlive it.
    explicit Record(const ExportLayout &layout) : m_layout(layout) {}

    // A value cell. In delimited text a value that contains the separator
    // (digit grouping or a decimal comma with the comma separator) is quoted
    // so that it stays one cell.
    void value(const QString &text)
    {
        // HTML cells are wrapped as given, without any quoting.
        if (m_layout.type == ExportFileType::Excel) {
            m_cells.append(QStringLiteral("<td>") + text + QStringLiteral("</td>"));
        } else if (!m_layout.separator.isEmpty() && text.contains(m_layout.separator)) {
            // Inner quotes are doubled before wrapping: with the comma separator, 'a"b,c' becomes
            // '"a""b,c"', and a German "1,5" becomes '"1,5"'.
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            m_cells.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            m_cells.append(text);
        }
    }

    // A cell whose text is written exactly as given (already quoted header
    // texts, or complete table cells).
    void literal(const QString &text) { m_cells.append(text); }

    QByteArray bytes() const
    {
        if (m_layout.type == ExportFileType::Excel)
            return (QStringLiteral("<tr>") + m_cells.join(QString()) + QStringLiteral("</tr>")).toLatin1();
        // Each delimited record ends in a newline; HTML rows do not. Latin-1 matches the header
        // texts, such as the degree sign.
        return (m_cells.join(m_layout.separator) + QLatin1Char('\n')).toLatin1();
    }

private:
    const ExportLayout &m_layout;
    QStringList m_cells;
};

// Reports the progress; true when the caller asked to stop, with the reason.
bool reportProgress(const ProgressFn &progress, int percent, QString *error)
{
    // No callback means the writer never stops; a callback returning false means go on.
    if (!progress || !progress(percent))
        return false;
    // The stop text gives the caller's failure a message, like any other failure.
    if (error)
        *error = stoppedText();
    return true;
}

// texts must hold at least count entries.
QStringList names(const char *context, const char *const *texts, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(tr(context, texts[i]));
    return list;
}

} // namespace

QString stoppedText()
{
    return QCoreApplication::translate("ExportDialog", "The export was stopped.");
}

// Empty for any other name, including other letter case; layoutFromOptions treats empty as an
// error.
QString separatorNamed(const QString &name)
{
    if (name == QLatin1String("comma"))
        return QStringLiteral(",");
    if (name == QLatin1String("semicolon"))
        return QStringLiteral(";");
    if (name == QLatin1String("tab"))
        return QStringLiteral("\t");
    return QString();
}

QStringList cycleColumnNames()
{
    return names(kCyclesContext, kCycleBoxes, CycleColumnCount);
}

QStringList sampleColumnNames()
{
    return names(kSamplesContext, kSampleBoxes, SampleColumnCount);
}

// The untranslated file headers, so options can name columns as the file does.
QStringList cycleHeaderNames()
{
    QStringList list;
    for (const char *header : kCycleHeaders)
        list.append(QString::fromLatin1(header));
    return list;
}

QStringList sampleHeaderNames()
{
    QStringList list;
    for (const char *header : kSampleHeaders)
        list.append(QString::fromLatin1(header));
    return list;
}

bool parseColumns(const QString &list, const QStringList &boxNames, const QStringList &headers, bool *columns,
                  int count, QString &error)
{
    // Starts with every column off, so only named columns are written; an empty list turns all
    // columns off without an error.
    std::fill(columns, columns + count, false);
    // Each name matches a box name as translated or a header, ignoring case and surrounding
    // spaces. In English, "Rate, period" turns on cycle columns 6 and 4. A repeated name is
    // harmless.
    const QStringList wanted = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : wanted) {
        const QString name = raw.trimmed();
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i) {
            if (name.compare(boxNames.value(i), Qt::CaseInsensitive) == 0 ||
                name.compare(headers.value(i), Qt::CaseInsensitive) == 0)
                found = i;
        }
        // The first unknown name ends the parse; columns set before it stay set, and the message
        // lists only the box names.
        if (found < 0) {
            error = QStringLiteral("unknown column \"%1\" (columns: %2)")
                        .arg(name, boxNames.join(QStringLiteral(", ")));
            return true;
        }
        columns[found] = true;
    }
    return false;
}

namespace {

// dateText is passed in so its cached offset carries over from one record to the next.
QByteArray cycleRecord(const ExportLayout &layout, const CycleColumns &columns, const CycleMetrics &m,
                       const QLocale &locale, DateText &dateText)
{
    const bool excel = layout.type == ExportFileType::Excel;
    Record r(layout);
    // The number is written even without samples, so the row can still be identified.
    if (columns[CycNumber])
        r.value(QString::number(m.number));
    if (m.noSamples) {
        // Nothing to tell but that: no time, length or fit, and never the
        // date of a time 0.
        const QString note = excel ? QStringLiteral("<td>no samples</td>") : QStringLiteral("\"no samples\"");
        // The row keeps one cell per chosen column, so the columns stay aligned: shape and angle
        // carry the note, the others an empty cell. The loop begins at CycStart, leaving out the
        // number written above.
        for (int c = CycStart; c < CycleColumnCount; ++c) {
            if (!columns[size_t(c)])
                continue;
            if (c == CycShape || c == CycAngle)
                r.literal(note);
            else
                r.value(QString());
        }
        return r.bytes();
    }
    if (columns[CycStart])
        r.value(dateText(m.start));
    if (columns[CycEnd])
        r.value(dateText(m.end));
    if (columns[CycMiddle])
        r.value(dateText(m.middle));
    if (columns[CycPeriod])
        r.value(locale.toString(m.period));
    if (columns[CycLength])
        r.value(realText(locale, m.length));
    // A rate the metrics could not give leaves the cell empty.
    if (columns[CycRate])
        r.value(m.rate ? realText(locale, *m.rate) : QString());
    // A failed fit still fills the shape and angle cells, with a note instead of a number; as a
    // literal it is not quoted a second time.
    const QString failed = excel ? QStringLiteral("<td>fit failed</td>") : QStringLiteral("\"fit failed\"");
    if (columns[CycShape]) {
        if (m.fitFailed)
            r.literal(failed);
        else
            r.value(realText(locale, m.shape));
    }
    if (columns[CycAngle]) {
        if (m.fitFailed)
            r.literal(failed);
        else
            r.value(realText(locale, m.angle));
    }
    if (columns[CycDirection])
        r.value(directionText(m.direction));
    return r.bytes();
}

} // namespace

QByteArray cycleRecord(const ExportLayout &layout, const CycleColumns &columns, const CycleMetrics &m,
                       const QLocale &locale)
{
    // A fresh converter for each call; the writers keep one across records instead.
    DateText dateText;
    return cycleRecord(layout, columns, m, locale, dateText);
}

bool writeCycles(QIODevice &out, const ExportLayout &layout, const CycleColumns &columns, int plantId,
                 const QList<FramePair> &cycles, const QLocale &locale, const ProgressFn &progress,
                 QString *error, QList<int> *withoutSamples)
{
    // Cleared first, so the list describes only this file, even when the read fails.
    if (withoutSamples)
        withoutSamples->clear();
    // One read of the frames all cycles span, in frame order, before anything
    // is written; each cycle is then the slice of its frame range. Length and
    // rate are in millimetres only when every sample of every cycle written
    // is corrected; otherwise in pixels for all of them.
    exportdata::CycleSamples samples;
    if (samples.read(plantId, cycles, error))
        return true;
    const PositionUnit unit = samples.unit();

    const bool excel = layout.type == ExportFileType::Excel;
    // Bare table tags; each record adds its own row tags.
    if (excel)
        out.write("<table>");
    if (layout.headers) {
        Record header(layout);
        // Headers go through literal(): the CSV texts carry their own quotes and the HTML ones
        // their cell tags. The unit chosen above picks the px or the mm texts.
        for (int c = 0; c < CycleColumnCount; ++c) {
            if (!columns[size_t(c)])
                continue;
            if (excel)
                header.literal(QStringLiteral("<td>") + QString::fromLatin1(cycleHeader(c, unit, false)) +
                               QStringLiteral("</td>"));
            else
                header.literal(QString::fromLatin1(cycleHeader(c, unit, true)));
        }
        out.write(header.bytes());
    }

    const qsizetype n = cycles.size();
    DateText dateText;
    for (qsizetype i = 0; i < n; ++i) {
        // Progress every tenth cycle, as a share of the cycles started: with 25 cycles the
        // callback sees 0, 40 and 80. With no cycles the loop never runs, so n is never a divisor.
        // A stop leaves the file partly written, and the dialog then discards it.
        if (i % 10 == 0 && reportProgress(progress, int(i * 100 / n), error))
            return true;
        // Each cycle is numbered by its place in the selection and uses the unit chosen for the
        // whole file.
        const CycleMetrics metrics = cycleMetrics(samples.rows(cycles[i]), int(i + 1), unit);
        if (metrics.noSamples && withoutSamples)
            withoutSamples->append(metrics.number);
        out.write(cycleRecord(layout, columns, metrics, locale, dateText));
    }
    if (excel)
        out.write("</table>");
    return false;
}

QStringList summaryHeaderNames()
{
    // Plain names for tools that read the summary; summaryCells must give its fourteen cells in
    // this same order.
    return {QStringLiteral("plant"),
            QStringLiteral("name"),
            QStringLiteral("cycles"),
            QStringLiteral("period_mean_min"),
            QStringLiteral("period_sd_min"),
            QStringLiteral("length_mean"),
            QStringLiteral("rate_mean"),
            QStringLiteral("shape_mean"),
            QStringLiteral("angle_mean_deg"),
            QStringLiteral("ccw"),
            QStringLiteral("cw"),
            QStringLiteral("unit"),
            QStringLiteral("periodogram_x_min"),
            QStringLiteral("periodogram_y_min")};
}

QStringList summaryCells(const SummaryRow &row, const QLocale &locale)
{
    // Missing values become empty cells rather than 0.
    const auto number = [&](const std::optional<double> &v) { return v ? realText(locale, *v) : QString(); };
    return {QString::number(row.plant),
            // One line per plant, whatever a name holds.
            row.name.simplified(), QString::number(row.cycles.cycles), number(row.cycles.periodMean),
            number(row.cycles.periodSd), number(row.cycles.lengthMean), number(row.cycles.rateMean),
            number(row.cycles.shapeMean), number(row.cycles.angleMean), QString::number(row.cycles.ccw),
            QString::number(row.cycles.cw),
            !row.unit
                ? QString()
                : (*row.unit == PositionUnit::Millimetres ? QStringLiteral("mm") : QStringLiteral("px")),
            number(row.periodX), number(row.periodY)};
}

void writeSummary(QIODevice &out, const ExportLayout &layout, const QVector<SummaryRow> &rows,
                  const QLocale &locale)
{
    const bool excel = layout.type == ExportFileType::Excel;
    if (excel)
        out.write("<table>");
    if (layout.headers) {
        Record header(layout);
        // Unlike the cycle headers, these names go through value(), so they are quoted only when
        // they contain the separator.
        for (const QString &name : summaryHeaderNames())
            header.value(name);
        out.write(header.bytes());
    }
    for (const SummaryRow &row : rows) {
        Record r(layout);
        for (const QString &cell : summaryCells(row, locale))
            r.value(cell);
        out.write(r.bytes());
    }
    if (excel)
        out.write("</table>");
}

// Headers and cells go out as given, each cell quoted only when it holds the separator; a row may
// have fewer or more cells than headers.
void writeTable(QIODevice &out, const ExportLayout &layout, const QStringList &headers,
                const QList<QStringList> &rows)
{
    const bool excel = layout.type == ExportFileType::Excel;
    if (excel)
        out.write("<table>");
    if (layout.headers) {
        Record header(layout);
        for (const QString &name : headers)
            header.value(name);
        out.write(header.bytes());
    }
    for (const QStringList &row : rows) {
        Record r(layout);
        for (const QString &cell : row)
            r.value(cell);
        out.write(r.bytes());
    }
    if (excel)
        out.write("</table>");
}

bool writeSamples(QIODevice &out, const ExportLayout &layout, const SampleColumns &columns, int plantId,
                  int firstFrame, int lastFrame, const QLocale &locale, const ProgressFn &progress,
                  QString *error)
{
    QVector<ExportSampleRow> rows;
    // The whole range is read before anything is written.
    if (exportdata::readSamples(plantId, firstFrame, lastFrame, rows, error))
        return true;

    const bool excel = layout.type == ExportFileType::Excel;
    if (excel)
        out.write("<table>");
    if (layout.headers) {
        Record header(layout);
        for (int c = 0; c < SampleColumnCount; ++c) {
            if (!columns[size_t(c)])
                continue;
            const QString name = QString::fromLatin1(kSampleHeaders[c]);
            if (excel)
                header.literal(QStringLiteral("<td>") + name + QStringLiteral("</td>"));
            else if (c == SmpNumber)
                header.literal(QStringLiteral("\"Number\""));
            else
                header.literal(QLatin1Char('"') + name + QLatin1Char('"'));
        }
        out.write(header.bytes());
    }

    const qsizetype n = rows.size();
    DateText dateText;
    // Records collect in a buffer that is flushed every 100 rows, just before each progress
    // report, and once more after the loop.
    QByteArray buffer;
    for (qsizetype i = 0; i < n; ++i) {
        if (i % 100 == 0) {
            out.write(buffer);
            buffer.clear();
            // With 250 rows progress is reported at 0, 40 and 80; a stop returns with the rows
            // before it already written.
            if (reportProgress(progress, int(i * 100 / n), error))
                return true;
        }
        const ExportSampleRow &s = rows[i];
        Record r(layout);
        // The number counts rows in this export from 1; it is not a stored id.
        if (columns[SmpNumber])
            r.value(QString::number(i + 1));
        if (columns[SmpRawX])
            r.value(realText(locale, s.x));
        if (columns[SmpRawY])
            r.value(realText(locale, s.y));
        // A missing corrected value is an empty cell: 0 is a real position.
        if (columns[SmpFixedX])
            r.value(s.xcNull ? QString() : realText(locale, s.xc));
        if (columns[SmpFixedY])
            r.value(s.ycNull ? QString() : realText(locale, s.yc));
        if (columns[SmpFrameNo])
            r.value(QString::number(s.frame));
        // One converter for all rows, so dates in the same quarter hour reuse the looked-up
        // offset.
        if (columns[SmpDate])
            r.value(dateText(s.date));
        buffer += r.bytes();
    }
    out.write(buffer);
    if (excel)
        out.write("</table>");
    return false;
}

} // namespace exportwriter

namespace exportwriter {

QString correctedFileName(const QString &path, ExportFileType type)
{
    // The last separator of either kind splits folder from name, so both slash styles work. With
    // none, slash is -1 and dir is empty.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString dir = path.left(slash + 1);
    QString name = path.mid(slash + 1);
    // Only the last dot-separated piece is dropped: "run.1.txt" becomes "run.1" and then
    // "run.1.csv". A name without a dot is kept whole: "notes" becomes "notes.csv".
    QStringList pieces = name.split(QLatin1Char('.'));
    if (pieces.size() > 1) {
        pieces.removeLast();
        name = pieces.join(QLatin1Char('.'));
    }
    const QString ext = type == ExportFileType::Csv ? QStringLiteral(".csv") : QStringLiteral(".xls");
    // A name that still ends in the extension is not extended again: "data.csv.txt" with CSV gives
    // "data.csv".
    if (!name.endsWith(ext))
        name += ext;
    return dir + name;
}

} // namespace exportwriter

namespace exportwriter {

bool layoutFromOptions(const QString &typeName, const QString &separatorName, bool headers,
                       const QString &outputPath, ExportLayout &layout, QString &error)
{
    // An explicit type wins over the path, and type names must be lower case. Without one, the
    // path's extension decides in any case: "OUT.CSV" gives CSV.
    if (typeName == QLatin1String("csv")) {
        layout.type = ExportFileType::Csv;
    } else if (typeName == QLatin1String("excel")) {
        layout.type = ExportFileType::Excel;
    } else if (!typeName.isEmpty()) {
        error = QStringLiteral("unknown file type \"%1\" (csv or excel)").arg(typeName);
        return true;
    } else if (outputPath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        layout.type = ExportFileType::Csv;
    } else if (outputPath.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) {
        layout.type = ExportFileType::Excel;
    } else {
        error = QStringLiteral("cannot tell the file type from %1; name it .csv or .xls or give --type")
                    .arg(outputPath);
        return true;
    }
    // A valid separator is required for both types, although HTML output never uses it.
    layout.separator = separatorNamed(separatorName);
    if (layout.separator.isEmpty()) {
        error = QStringLiteral("unknown separator \"%1\" (comma, semicolon or tab)").arg(separatorName);
        return true;
    }
    // On an error the layout may already hold the type; it is complete only when false is
    // returned.
    layout.headers = headers;
    return false;
}

} // namespace exportwriter

namespace exportwriter {

// Converting every sample through the time-zone rules is slow (it dominated
// large exports), so the UTC offset is looked up once per quarter hour of
// time and reused while it is the same at both ends of that quarter; the
// text is then built from the shifted seconds directly. Zone transitions
// fall on quarter hours; a quarter that holds one takes the full path.
QString LocalDateText::operator()(qint64 secs)
{
    // floorDiv keeps times before 1970 in the right bucket: -1 falls in bucket -1, not 0.
    const qint64 bucket = floorDiv(secs, kBucket);
    if (bucket != m_bucket) {
        m_bucket = bucket;
        // The offsets at the first and the last second of the bucket. When they are equal, every
        // later time in this bucket skips the zone lookup.
        const int before = offsetAt(bucket * kBucket);
        const int after = offsetAt(bucket * kBucket + kBucket - 1);
        m_uniform = before == after;
        m_offset = before;
    }
    // In a bucket whose two ends differ, each time is looked up on its own.
    const qint64 local = secs + (m_uniform ? m_offset : offsetAt(secs));
    // Local seconds split into whole days since 1970 and seconds of the day, both floored: local
    // -1 gives day -1 and 86399, which is 23:59:59.
    const qint64 days = floorDiv(local, 86400);
    const qint64 rest = local - days * 86400;
    int y, m, d;
    civilFromDays(days, y, m, d);
    // put writes exactly four year digits, so years outside 1000 to 9999 use QDateTime's own
    // formatting instead.
    if (y < 1000 || y > 9999)
        return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The 19 characters of "yyyy-MM-dd HH:mm:ss" plus one spare byte; no terminator is needed,
    // since the length is passed.
    char buf[20];
    put(buf, y, 4);
    buf[4] = '-';
    put(buf + 5, m, 2);
    buf[7] = '-';
    put(buf + 8, d, 2);
    buf[10] = ' ';
    // rest lies in 0 to 86399, so the hour stays below 24.
    put(buf + 11, int(rest / 3600), 2);
    buf[13] = ':';
    put(buf + 14, int(rest / 60 % 60), 2);
    buf[16] = ':';
    put(buf + 17, int(rest % 60), 2);
    return QString::fromLatin1(buf, 19);
}

qint64 LocalDateText::floorDiv(qint64 a, qint64 b)
{
    // Integer division truncates toward zero, so one is subtracted when there is a remainder and
    // the signs differ. floorDiv(-1, 86400) = 0 - 1 = -1, and floorDiv(86401, 86400) = 1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int LocalDateText::offsetAt(qint64 secs)
{
    // The system zone's offset at that instant, in seconds east of UTC.
    return QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc();
}

void LocalDateText::put(char *p, int v, int width)
{
    // Fills width digits from the right, zero-padded: put(p, 7, 2) writes "07". Higher digits are
    // dropped, so v must fit the width.
    for (int i = width - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
}

// Proleptic Gregorian date of a day count from 1970-01-01.
void LocalDateText::civilFromDays(qint64 z, int &y, int &m, int &d)
{
    // Traced for day 0: z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10. That gives day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    z += 719468;
    // For a negative z the numerator is lowered first, so the era rounds down, not toward zero.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February; those months add one to
    // the year below.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

} // namespace exportwriter
