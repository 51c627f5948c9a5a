// helvora-cli export-samples: the samples export of the Cycles tab, without
// a window. Writes the same bytes as the dialog for the same choices.

#include "cli/clicommand.h"
#include "cli/exportcommand.h"

#include "export/exportdata.h"
#include "export/exportwriter.h"

#include <QLocale>

#include <limits>

namespace {

// Reads an optional frame range, lets ExportCommand choose columns and output, and writes the
// plant's samples between the two frames.
int run(const QStringList &args)
{
    ExportCommand command(QStringLiteral("export-samples"), exportwriter::sampleColumnNames());
    const QCommandLineOption fromFrame(QStringLiteral("from-frame"),
                                       QStringLiteral("First frame exported (default: the first)."),
                                       QStringLiteral("N"));
    const QCommandLineOption toFrame(QStringLiteral("to-frame"),
                                     QStringLiteral("Last frame exported (default: the last)."),
                                     QStringLiteral("N"));
    command.parser.addOptions({fromFrame, toFrame});
    int code = command.begin(args, QStringLiteral("Writes the samples of one plant in a range of frames, in "
                                                  "frame order, as CSV or as a spreadsheet table (.xls)."));
    if (code >= 0)
        return code;

    // Without an option, the range stays open at that end by using the extremes of int.
    int first = std::numeric_limits<int>::min();
    int last = std::numeric_limits<int>::max();
    const QCommandLineParser &parser = command.parser;
    // cli::toInt returns false on a bad number; the command then ends with 1 and prints nothing
    // more here.
    if (parser.isSet(fromFrame) &&
        !cli::toInt(parser.value(fromFrame), QStringLiteral("--from-frame"), first))
        return 1;
    if (parser.isSet(toFrame) && !cli::toInt(parser.value(toFrame), QStringLiteral("--to-frame"), last))
        return 1;

    // A non-negative result ends the command; otherwise `cols` holds the chosen columns.
    SampleColumns cols;
    code = command.prepare(exportwriter::sampleHeaderNames(), cols.data(), SampleColumnCount);
    if (code >= 0)
        return code;
    // The writer callback gets the output device and an error slot, and the result of write() is
    // the exit code.
    return command.write([&](QIODevice &out, QString *error) {
        return exportwriter::writeSamples(out, command.layout, cols, command.plantId, first, last,
                                          QLocale::system(), {}, error);
    });
}

// Registers "export-samples" with its summary and runner at static initialization.
CliRegistration reg({QStringLiteral("export-samples"),
                     QStringLiteral("export a plant's samples as CSV or spreadsheet table"), run});

} // namespace
