// helvora-cli export-cycles: the cycles export of the Cycles tab, without a
// window. Writes the same bytes as the dialog for the same choices.

#include "cli/clicommand.h"
#include "cli/exportcommand.h"

#include "export/exportdata.h"
#include "export/exportwriter.h"
#include "geometry/cycleframes.h"

#include <QLocale>

namespace {

// "all", or 1-based cycle numbers and ranges such as "1,3,5-7".
bool parseCycleList(const QString &text, int count, QVector<int> &positions, QString &error)
{
    // Unlike the dump parser, this keeps the given order and repeats: "3,1,1" gives positions 2,
    // 0, 0, and the file numbers its cycles in that order.
    positions.clear();
    if (text == QLatin1String("all")) {
        for (int i = 0; i < count; ++i)
            positions.append(i);
        return false;
    }
    // SkipEmptyParts lets "1,,2" and a trailing comma pass, while text of commas only leaves no
    // parts and is refused.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        error = QStringLiteral("no cycles given");
        return true;
    }
    for (const QString &part : parts) {
        // "5-7" splits into two ends. "-3" leaves an empty first end that fails toInt, and "1-2-3"
        // has three ends and is refused.
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        // `ok2` starts true for a lone number, since there is no second end to convert.
        bool ok1 = false, ok2 = ends.size() == 1;
        const int from = ends.first().toInt(&ok1);
        const int to = ends.size() == 2 ? ends.last().toInt(&ok2) : from;
        if (!ok1 || !ok2 || ends.size() > 2 || to < from) {
            error = QStringLiteral("not a cycle number or range: %1").arg(part.trimmed());
            return true;
        }
        // Each number is checked as it is reached, so "0-2" fails on 0. Out-of-range numbers are
        // reported with the plant's cycle count.
        for (int n = from; n <= to; ++n) {
            if (n < 1 || n > count) {
                error =
                    QStringLiteral("cycle number %1 out of range: the plant has %2 cycles").arg(n).arg(count);
                return true;
            }
            positions.append(n - 1);
        }
    }
    return false;
}

// Reads the plant's cycle start frames and its last sampled frame, turns the chosen cycles into
// start/end pairs, and writes them through the shared export path.
int run(const QStringList &args)
{
    ExportCommand command(QStringLiteral("export-cycles"), exportwriter::cycleColumnNames());
    const QCommandLineOption cycles(
        QStringLiteral("cycles"),
        QStringLiteral("\"all\" (default) or 1-based cycle numbers and ranges, e.g. 1,3,5-7. A cycle runs "
                       "from its first frame to the next cycle's; the last to the plant's last sampled "
                       "frame. The file numbers the exported cycles 1, 2, ... in the order given."),
        QStringLiteral("LIST"), QStringLiteral("all"));
    command.parser.addOption(cycles);
    int code =
        command.begin(args, QStringLiteral("Writes the cycles of one plant (start, end, middle, period, "
                                           "length, rate, shape, angle, direction) as CSV or as a "
                                           "spreadsheet table (.xls)."));
    if (code >= 0)
        return code;

    CycleColumns cols;
    // A non-negative result ends the command; otherwise `cols` now holds the chosen columns.
    code = command.prepare(exportwriter::cycleHeaderNames(), cols.data(), CycleColumnCount);
    if (code >= 0)
        return code;
    QString error;
    QVector<int> frames;
    // Overwritten by lastSampledFrame; it stays -1 only if that call fails.
    int lastFrame = -1;
    // Each reader returns true on failure with `error` set. The || skips the second read when the
    // first fails.
    if (exportdata::readCycleFrames(command.plantId, frames, &error) ||
        exportdata::lastSampledFrame(command.plantId, lastFrame, &error))
        return cli::fail(error);
    QVector<int> positions;
    // The cycle count is the number of stored cycle start frames.
    if (parseCycleList(command.parser.value(cycles), int(frames.size()), positions, error))
        return cli::fail(error);
    // Per the help text, each cycle ends at the next one's first frame and the last at
    // `lastFrame`.
    const QList<FramePair> pairs = cyclePairs(frames, lastFrame, positions);

    QList<int> withoutSamples;
    code = command.write([&](QIODevice &out, QString *writeError) {
        return exportwriter::writeCycles(out, command.layout, cols, command.plantId, pairs, QLocale::system(),
                                         {}, writeError, &withoutSamples);
    });
    // Their samples were deleted after the cycles were marked: the file
    // holds empty cells for them, and the person running this hears why.
    if (code == 0 && !withoutSamples.isEmpty()) {
        // For [2] the note reads "cycle 2 has no samples ..."; for [2, 5] it reads "cycles 2, 5
        // have no samples ...".
        QStringList numbers;
        for (int n : std::as_const(withoutSamples))
            numbers.append(QString::number(n));
        const QString which =
            withoutSamples.size() == 1 ? QStringLiteral("cycle %1 has") : QStringLiteral("cycles %1 have");
        cli::note(which.arg(numbers.join(QStringLiteral(", "))) +
                  QStringLiteral(" no samples (they were deleted): written with empty cells"));
    }
    return code;
}

// Registers "export-cycles" with its summary and runner at static initialization.
CliRegistration reg({QStringLiteral("export-cycles"),
                     QStringLiteral("export a plant's cycle parameters as CSV or spreadsheet table"), run});

} // namespace
