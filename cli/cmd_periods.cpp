// helvora-cli periods: the period of X(t) and Y(t) of each plant, from a
// Lomb-Scargle periodogram with a false-alarm probability against red noise.
#include "cli/clicommand.h"
#include "cli/periodcommand.h"
#include "cli/progress.h"

#include "export/exportdata.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "session/plantperiods.h"
#include "store/plants.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>

namespace {

// Reads the periods of each plant into two tables in memory, then writes them through SafeFile, so
// a failure part way leaves the existing outputs untouched.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption plantOpt(
        QStringLiteral("plant"), QStringLiteral("Only this plant, by id or name (default: every plant)."),
        QStringLiteral("ID_OR_NAME"));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The periods, as CSV: plant,series,period_min,power,"
                                                   "false_alarm_probability."),
                                    QStringLiteral("OUT.csv"));
    const QCommandLineOption spectrumOpt(QStringLiteral("spectrum"),
                                         QStringLiteral("Also the whole periodograms, as CSV: plant,series,"
                                                        "period_min,power."),
                                         QStringLiteral("OUT2.csv"));
    // The period options shared with the other commands; their values are read into
    // periods::Options after parsing.
    const periodcli::PeriodOptions periodOptions;
    parser.addOptions({plantOpt, outOpt, spectrumOpt});
    parser.addOptions(periodOptions.options());
    const int done = cli::parse(
        parser, QStringLiteral("periods"),
        QStringLiteral("Finds the period of X(t) and of Y(t) of each plant: a Lomb-Scargle periodogram on "
                       "the samples' dates after removing the growth trend, its peak, the peak's power and "
                       "its false-alarm probability against red noise. Positions are corrected when every "
                       "sample of the plant is, pixels otherwise. Cells are empty for a series without a "
                       "periodogram; notes on what not to trust go to standard output."),
        args);
    if (done >= 0)
        return done;
    // Checks PROJECT and makes -o required, naming it as "-o OUT.csv" in the message.
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("periods"),
                                                     {{outOpt, QStringLiteral("-o OUT.csv")}});
        fault >= 0)
        return fault;
    periods::Options options;
    // read returns true on failure and reports the problem itself, so only the exit code is
    // returned here, as with openProject.
    if (periodOptions.read(parser, options))
        return 1;

    const QString project = parser.positionalArguments().first();
    if (cli::openProject(project))
        return 1;
    const QString out = parser.value(outOpt);
    QString error;
    // The output is checked against the project's own input files.
    if (fileio::checkOutputPath(out, cli::projectInputs(project), &error))
        return cli::fail(error);
    const bool spectrum = parser.isSet(spectrumOpt);
    const QString spectrumOut = parser.value(spectrumOpt);
    // Absolute paths are compared, so "out.csv" and "./out.csv" are caught as the same file.
    if (spectrum && QFileInfo(spectrumOut).absoluteFilePath() == QFileInfo(out).absoluteFilePath())
        return cli::fail(QStringLiteral("%1: --spectrum names the same file as -o").arg(spectrumOut));
    // The spectrum file is also checked against -o, which is added to the inputs.
    if (spectrum && fileio::checkOutputPath(spectrumOut, cli::projectInputs(project) << out, &error))
        return cli::fail(error);

    QVector<QPair<int, QString>> plants;
    // With --plant, one plant id with an empty name; otherwise every plant of the project.
    if (parser.isSet(plantOpt)) {
        int plantId = 0;
        if (findPlant(parser.value(plantOpt), plantId, error))
            return cli::fail(error);
        plants.append({plantId, QString()});
    } else if (exportdata::readPlantList(plants, &error)) {
        return cli::fail(QStringLiteral("%1: %2").arg(project, error));
    }

    QByteArray table("plant,series,period_min,power,false_alarm_probability\n");
    QByteArray curves("plant,series,period_min,power\n");
    QStringList notes;
    cli::Progress progress(QStringLiteral("periods"), plants.size(), QStringLiteral("plant"));
    for (const auto &plant : plants) {
        PlantPeriods found;
        if (plantperiods::read(plant.first, options, found, &error))
            return cli::fail(QStringLiteral("%1: %2").arg(project, error));
        // Two rows per plant, X first, then Y.
        for (const bool y : {false, true}) {
            const periods::Result &r = y ? found.y : found.x;
            const QString series = periodcli::seriesName(y);
            // One plant asked for by name must have its periods.
            if (!r.ok() && parser.isSet(plantOpt))
                return cli::fail(QStringLiteral("plant %1 %2: no periodogram: %3")
                                     .arg(plant.first)
                                     .arg(series, periods::statusText(r)));
            // The head holds the plant id and series name, each followed by a comma, for example
            // "3," then the series name and a comma.
            const QString head = QString::number(plant.first) + QLatin1Char(',') + series + QLatin1Char(',');
            // A series without a periodogram still gets its row: the head plus ",," gives three
            // empty cells, so every row has five fields.
            if (r.ok())
                table += (head + periodcli::number(r.peakPeriod) + QLatin1Char(',') +
                          periodcli::number(r.peakPower) + QLatin1Char(',') +
                          periodcli::number(r.falseAlarm) + QLatin1Char('\n'))
                             .toLatin1();
            else
                table += (head + QStringLiteral(",,\n")).toLatin1();
            // Runs only with --spectrum; r.periods and r.power are read at the same index.
            for (qsizetype i = 0; spectrum && i < r.periods.size(); ++i)
                curves += (head + periodcli::number(r.periods[i]) + QLatin1Char(',') +
                           periodcli::number(r.power[i]) + QLatin1Char('\n'))
                              .toLatin1();
            // Notes are gathered here and printed only once both files have been written.
            notes.append(periodcli::notes(plant.first, y, r));
        }
        // The plant's index comes from its position in the vector, so the count runs from 1 to
        // plants.size().
        progress.update(&plant - plants.data() + 1);
    }
    progress.done();

    // Both files are complete before either replaces its target.
    fileio::SafeFile tableFile(out);
    // Without --spectrum this names -o too, but it is never begun, written or committed.
    fileio::SafeFile curvesFile(spectrum ? spectrumOut : out);
    if (tableFile.begin(&error) || (spectrum && curvesFile.begin(&error)))
        return cli::fail(error);
    tableFile.write(table);
    if (spectrum)
        curvesFile.write(curves);
    for (fileio::SafeFile *file : {&tableFile, &curvesFile})
        if (file->failed()) {
            file->commit(&error); // reports the first failure, replaces nothing
            return cli::fail(error);
        }
    // The table is committed first and the spectrum second.
    if (tableFile.commit(&error) || (spectrum && curvesFile.commit(&error)))
        return cli::fail(error);
    for (const QString &note : notes)
        cli::out(note);
    return 0;
}

CliRegistration
    reg({QStringLiteral("periods"),
         QStringLiteral("find the period of X(t) and Y(t) of each plant (Lomb-Scargle periodogram)"), run});

} // namespace
