// helvora-cli export-cycles: the cycles export of the Cycles tab, without a
// window. Writes the same bytes as the dialog for the same choices.

#include "clicommand.h"

#include "exportdata.h"
#include "exportwriter.h"

#include <QLocale>
#include <QSaveFile>

namespace {

// "all", or 1-based cycle numbers and ranges such as "1,3,5-7".
bool parseCycleList(const QString &text, int count, QVector<int> &positions, QString &error)
{
    // Unlike parseCycles of the dump command, this returns true on failure and false on success.
    // positions keeps the order given and any repeats, so "3,1-2,3" with five cycles gives 2, 0,
    // 1, 2.
    positions.clear();
    // With zero cycles, "all" succeeds with an empty list.
    if (text == QLatin1String("all")) {
        for (int i = 0; i < count; ++i)
            positions.append(i);
        return false;
    }
    // Empty parts are skipped, so "1,,2" reads as "1,2". A text made only of commas leaves no
    // parts and is refused.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        error = QStringLiteral("no cycles given");
        return true;
    }
    for (const QString &part : parts) {
        const QStringList ends = part.trimmed().split(QLatin1Char('-'));
        // ok2 starts true for a single number and is set by toInt when a second end exists. A
        // leading minus, as in "-2", leaves an empty first end, so ok1 fails; "1-2-3" has three
        // ends and fails too.
        bool ok1 = false, ok2 = ends.size() == 1;
        const int from = ends.first().toInt(&ok1);
        const int to = ends.size() == 2 ? ends.last().toInt(&ok2) : from;
        if (!ok1 || !ok2 || ends.size() > 2 || to < from) {
            error = QStringLiteral("not a cycle number or range: %1").arg(part.trimmed());
            return true;
        }
        for (int n = from; n <= to; ++n) {
            // Each number of a range is checked on its own, so "4-9" with five cycles fails at 6
            // after appending 3 and 4. The caller then stops, so that partial list is never used.
            if (n < 1 || n > count) {
                error = QStringLiteral("cycle number %1 out of range: the plant has %2 cycles").arg(n).arg(count);
                return true;
            }
            positions.append(n - 1);
        }
    }
    return false;
}

int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption plant(QStringLiteral("plant"), QStringLiteral("Plant id or name."),
                                   QStringLiteral("ID_OR_NAME"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output file (.csv or .xls)."), QStringLiteral("FILE"));
    const QCommandLineOption type(QStringLiteral("type"),
                                  QStringLiteral("csv or excel (default: from the file's extension)."),
                                  QStringLiteral("TYPE"));
    const QCommandLineOption sep(QStringLiteral("sep"),
                                 QStringLiteral("CSV separator: comma, semicolon (default) or tab."),
                                 QStringLiteral("SEP"), QStringLiteral("semicolon"));
    const QCommandLineOption noHeaders(QStringLiteral("no-headers"), QStringLiteral("Leave out the header line."));
    const QCommandLineOption columns(
        QStringLiteral("columns"),
        QStringLiteral("Comma-separated columns to write (default all), named as in the export dialog: ")
            + exportwriter::cycleColumnNames().join(QStringLiteral(", "))
            + QStringLiteral(". Columns always come in this order."),
        QStringLiteral("LIST"));
    const QCommandLineOption cycles(
        QStringLiteral("cycles"),
        QStringLiteral("\"all\" (default) or 1-based cycle numbers and ranges, e.g. 1,3,5-7. A cycle runs "
                       "from its first frame to the next cycle's; the last to the plant's last sampled "
                       "frame. The file numbers the exported cycles 1, 2, ... in the order given."),
        QStringLiteral("LIST"), QStringLiteral("all"));
    parser.addOptions({plant, output, type, sep, noHeaders, columns, cycles});
    const int done = cli::parse(parser, QStringLiteral("export-cycles"),
                                QStringLiteral("Writes the cycles of one plant (start, end, middle, period, "
                                               "length, rate, shape, angle, direction) as CSV or as a "
                                               "spreadsheet table (.xls)."),
                                args);
    // As in the other commands, a non-negative result is returned as the exit status.
    if (done >= 0)
        return done;
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("export-cycles: give exactly one PROJECT"));
    if (!parser.isSet(plant))
        return cli::fail(QStringLiteral("export-cycles: --plant is required"));
    if (!parser.isSet(output))
        return cli::fail(QStringLiteral("export-cycles: -o FILE is required"));

    QString error;
    ExportLayout layout;
    // The layout is settled from the options, including the output name for its extension, before
    // the project is opened. A true result means failure.
    if (exportwriter::layoutFromOptions(parser.value(type), parser.value(sep), !parser.isSet(noHeaders),
                                        parser.value(output), layout, error))
        return cli::fail(error);
    CycleColumns cols;
    // Every column is on unless --columns is given. In that case parseColumns receives this same
    // array together with its size, CycleColumnCount.
    cols.fill(true);
    if (parser.isSet(columns)
        && exportwriter::parseColumns(parser.value(columns), exportwriter::cycleColumnNames(),
                                      exportwriter::cycleHeaderNames(), cols.data(), CycleColumnCount, error))
        return cli::fail(error);

    if (exportdata::openProject(parser.positionalArguments().first(), error))
        return cli::fail(error);
    int plantId = 0;
    if (exportdata::resolvePlant(parser.value(plant), plantId, error))
        return cli::fail(error);
    // The number of cycle frames read here is the cycle count the --cycles list is checked
    // against.
    const QVector<int> frames = exportdata::readCycleFrames(plantId);
    QVector<int> positions;
    if (parseCycleList(parser.value(cycles), int(frames.size()), positions, error))
        return cli::fail(error);
    // cyclePairs turns the chosen positions into frame pairs. It uses the plant's last sampled
    // frame as the end of the final cycle, as the --cycles help describes.
    const QList<FramePair> pairs =
        exportdata::cyclePairs(frames, exportdata::lastSampledFrame(plantId), positions);

    // QSaveFile writes to a temporary file, and only commit replaces the target, so a failed
    // export leaves any existing file unchanged.
    QSaveFile file(parser.value(output));
    if (!file.open(QIODevice::WriteOnly))
        return cli::fail(QStringLiteral("cannot write %1: %2").arg(parser.value(output), file.errorString()));
    // The system locale is passed on, so the output can differ between machines with different
    // locale settings.
    exportwriter::writeCycles(file, layout, cols, plantId, pairs, QLocale::system());
    if (!file.commit())
        return cli::fail(QStringLiteral("cannot write %1: %2").arg(parser.value(output), file.errorString()));
    return 0;
}

CliRegistration reg({QStringLiteral("export-cycles"),
                     QStringLiteral("export a plant's cycle parameters as CSV or spreadsheet table"), run});

} // namespace
