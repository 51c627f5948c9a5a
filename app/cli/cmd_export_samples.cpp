// helvora-cli export-samples: the samples export of the Cycles tab, without
// a window. Writes the same bytes as the dialog for the same choices.

#include "clicommand.h"

#include "exportdata.h"
#include "exportwriter.h"

#include <QLocale>
#include <QSaveFile>

#include <limits>

namespace {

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
            + exportwriter::sampleColumnNames().join(QStringLiteral(", "))
            + QStringLiteral(". Columns always come in this order."),
        QStringLiteral("LIST"));
    const QCommandLineOption fromFrame(QStringLiteral("from-frame"),
                                       QStringLiteral("First frame exported (default: the first)."),
                                       QStringLiteral("N"));
    const QCommandLineOption toFrame(QStringLiteral("to-frame"),
                                     QStringLiteral("Last frame exported (default: the last)."),
                                     QStringLiteral("N"));
    parser.addOptions({plant, output, type, sep, noHeaders, columns, fromFrame, toFrame});
    const int done = cli::parse(parser, QStringLiteral("export-samples"),
                                QStringLiteral("Writes the samples of one plant in a range of frames, in "
                                               "frame order, as CSV or as a spreadsheet table (.xls)."),
                                args);
    if (done >= 0)
        return done;
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("export-samples: give exactly one PROJECT"));
    if (!parser.isSet(plant))
        return cli::fail(QStringLiteral("export-samples: --plant is required"));
    if (!parser.isSet(output))
        return cli::fail(QStringLiteral("export-samples: -o FILE is required"));

    // Absent bounds default to the extremes of int, so without --from-frame and --to-frame every
    // frame of the plant falls in the range.
    int first = std::numeric_limits<int>::min();
    int last = std::numeric_limits<int>::max();
    // When cli::toInt rejects the text, this returns 1 without printing anything itself.
    if (parser.isSet(fromFrame) && !cli::toInt(parser.value(fromFrame), QStringLiteral("--from-frame"), first))
        return 1;
    if (parser.isSet(toFrame) && !cli::toInt(parser.value(toFrame), QStringLiteral("--to-frame"), last))
        return 1;

    QString error;
    ExportLayout layout;
    // Output options are settled before the project is opened, so a bad --type or --sep is
    // reported without reading the project. A true result means failure.
    if (exportwriter::layoutFromOptions(parser.value(type), parser.value(sep), !parser.isSet(noHeaders),
                                        parser.value(output), layout, error))
        return cli::fail(error);
    SampleColumns cols;
    // All columns start on. A --columns list is parsed into this same array, whose size is
    // SampleColumnCount.
    cols.fill(true);
    if (parser.isSet(columns)
        && exportwriter::parseColumns(parser.value(columns), exportwriter::sampleColumnNames(),
                                      exportwriter::sampleHeaderNames(), cols.data(), SampleColumnCount, error))
        return cli::fail(error);

    if (exportdata::openProject(parser.positionalArguments().first(), error))
        return cli::fail(error);
    int plantId = 0;
    // Resolving the plant, like opening the project, signals failure by a true result and puts the
    // reason in error.
    if (exportdata::resolvePlant(parser.value(plant), plantId, error))
        return cli::fail(error);

    // QSaveFile leaves the target untouched until commit succeeds, so a failed write keeps any
    // existing file as it was.
    QSaveFile file(parser.value(output));
    if (!file.open(QIODevice::WriteOnly))
        return cli::fail(QStringLiteral("cannot write %1: %2").arg(parser.value(output), file.errorString()));
    // first and last are passed on exactly as parsed, together with the chosen columns, the layout
    // and the system locale.
    exportwriter::writeSamples(file, layout, cols, plantId, first, last, QLocale::system());
    if (!file.commit())
        return cli::fail(QStringLiteral("cannot write %1: %2").arg(parser.value(output), file.errorString()));
    return 0;
}

// Registers the command at static initialisation.
CliRegistration reg({QStringLiteral("export-samples"),
                     QStringLiteral("export a plant's samples as CSV or spreadsheet table"), run});

} // namespace
