// helvora-cli summary: one line per plant summing up its stored cycles and
// the periods of its X and Y, written by the export writer.
#include "cli/clicommand.h"
#include "cli/periodcommand.h"

#include "export/exportdata.h"
#include "export/exportwriter.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"

#include <QCommandLineParser>
#include <QLocale>

namespace {

int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output file (.csv or .xls)."), QStringLiteral("FILE"));
    const QCommandLineOption typeOpt(QStringLiteral("type"),
                                     QStringLiteral("csv or excel (default: from the file's extension)."),
                                     QStringLiteral("TYPE"));
    const QCommandLineOption sepOpt(QStringLiteral("sep"),
                                    QStringLiteral("CSV separator: comma, semicolon (default) or tab."),
                                    QStringLiteral("SEP"), QStringLiteral("semicolon"));
    const QCommandLineOption noHeadersOpt(QStringLiteral("no-headers"),
                                          QStringLiteral("Leave out the header line."));
    const periodcli::PeriodOptions periodOptions;
    parser.addOptions({outOpt, typeOpt, sepOpt, noHeadersOpt});
    parser.addOptions(periodOptions.options());
    const int done = cli::parse(
        parser, QStringLiteral("summary"),
        QStringLiteral("Writes one line per plant: plant,name,cycles,period_mean_min,period_sd_min,"
                       "length_mean,rate_mean,shape_mean,angle_mean_deg,ccw,cw,unit,periodogram_x_min,"
                       "periodogram_y_min. The cycle values are those of the cycles export of all the "
                       "plant's cycles (the period from their exact durations, the angle an axial mean); "
                       "the periodogram columns hold the periods claimed at a false-alarm probability of "
                       "0.05 or less. Empty cells where there is nothing to report. Written as the exports "
                       "are: numbers in the system's locale, CSV or a spreadsheet table (.xls)."),
        args);
    if (done >= 0)
        return done;
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("summary"),
                                                     {{outOpt, QStringLiteral("-o FILE")}});
        fault >= 0)
        return fault;
    ExportLayout layout;
    QString error;
    if (exportwriter::layoutFromOptions(parser.value(typeOpt), parser.value(sepOpt),
                                        !parser.isSet(noHeadersOpt), parser.value(outOpt), layout, error))
        return cli::fail(error);
    periods::Options options;
    if (periodOptions.read(parser, options))
        return 1;

    const QString project = parser.positionalArguments().first();
    if (cli::openProject(project))
        return 1;
    const QString out = parser.value(outOpt);
    if (fileio::checkOutputPath(out, cli::projectInputs(project), &error))
        return cli::fail(error);
    QVector<QPair<int, QString>> plants;
    if (exportdata::readPlantList(plants, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(project, error));
    QVector<SummaryRow> rows;
    for (const auto &plant : plants) {
        SummaryRow row;
        if (exportdata::readSummaryRow(plant.first, plant.second, options, row, &error))
            return cli::fail(QStringLiteral("%1: %2").arg(project, error));
        rows.append(row);
    }

    fileio::SafeFile file(out);
    if (file.begin(&error))
        return cli::fail(error);
    exportwriter::writeSummary(file, layout, rows, QLocale::system());
    if (file.commit(&error))
        return cli::fail(error);
    return 0;
}

CliRegistration reg({QStringLiteral("summary"),
                     QStringLiteral("one line per plant: its cycles summed up and its periods"), run});

} // namespace
