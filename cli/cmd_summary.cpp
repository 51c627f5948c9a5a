// helvora-cli summary: one line per plant summing up its stored cycles and
// the periods of its X and Y, written by the export writer.
#include "cli/clicommand.h"
#include "cli/periodcommand.h"
#include "cli/progress.h"

#include "export/exportdata.h"
#include "export/exportwriter.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

namespace {

// The group columns of --groups: a CSV whose first two columns are
// "recording" and "plant" (a plant's name or id).
struct Groups
{
    // Holds the header cells after the first two, kept untrimmed.
    QStringList columns; // after recording and plant
    struct Row
    {
        QString recording;
        QString plant;
        QStringList cells;
    };
    // One entry per non-blank data line, in file order, each padded to the header's width.
    QList<Row> rows;

    // The cells of the first row for this plant of this recording: by its
    // name, failing that by its id; empty cells where none matches.
    QStringList cellsOf(const QString &recording, int plant, const QString &name) const
    {
        // The name is tried against every row before the id is tried. For example, with rows
        // ("r1", "A") and ("r1", "7"), plant 7 named "A" gets the first row's cells.
        const QString id = QString::number(plant);
        for (const QString &key : {name, id})
            for (const Row &row : rows)
                if (row.recording == recording && row.plant == key)
                    return row.cells;
        // A list of empty strings, one for each group column, so every table row has the same
        // width.
        return QList<QString>(columns.size());
    }
};

// One line of a CSV file into cells (a quoted cell keeps its commas and
// doubled quotes).
QStringList csvCells(const QString &line)
{
    // Starts with one empty cell, so an empty line yields one empty cell and "a," yields two.
    QStringList cells{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"')) {
            // Inside quotes, a doubled quote adds one quote. A quote in any other position only
            // switches quoting and is dropped: `a,"b,""c""",d` gives the cells a, b,"c" and d.
            if (quoted && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cells.last().append(c);
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            cells.append(QString());
        } else {
            cells.last().append(c);
        }
    }
    return cells;
}

// Reads --groups; returns true on failure with the reason in *error.
bool readGroups(const QString &path, Groups *groups, QString *error)
{
    // Returns true on a failed check, with the reason in error, before the file is opened.
    if (fileio::checkInputFile(path, error))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return true;
    }
    // The whole file is read as UTF-8 and split on line feeds, so a quoted cell cannot run onto
    // the next line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    int number = 0;
    bool header = true;
    for (QString line : lines) {
        ++number;
        // A carriage return before the line feed is dropped, so CRLF files read the same as LF
        // files.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Blank lines are skipped but still counted, so the line numbers in messages match the
        // file.
        if (line.trimmed().isEmpty())
            continue;
        QStringList cells = csvCells(line);
        if (header) {
            // The header names are trimmed and compared case-sensitively: "Recording" is refused.
            if (cells.size() < 2 || cells[0].trimmed() != QLatin1String("recording") ||
                cells[1].trimmed() != QLatin1String("plant")) {
                *error = QStringLiteral("%1: the first two columns must be recording and plant").arg(path);
                return true;
            }
            groups->columns = cells.mid(2);
            header = false;
            continue;
        }
        // Too many cells is an error; with a four-column header, a line of five cells is refused.
        if (cells.size() > groups->columns.size() + 2) {
            *error = QStringLiteral("%1, line %2: %3 cells, but the header names %4")
                         .arg(path)
                         .arg(number)
                         .arg(cells.size())
                         .arg(groups->columns.size() + 2);
            return true;
        }
        // A short line is padded with empty cells: with a four-column header, a line of three
        // cells gets one empty cell.
        while (cells.size() < groups->columns.size() + 2)
            cells.append(QString());
        // Only the recording and plant are trimmed, because they are matched against names; group
        // cells are kept as written.
        groups->rows.append({cells[0].trimmed(), cells[1].trimmed(), cells.mid(2)});
    }
    // Still in header mode means the file held no non-blank line.
    if (header) {
        *error = QStringLiteral("%1: no header line recording,plant,...").arg(path);
        return true;
    }
    return false;
}

// A project's name in the table: its file name without ".db".
QString recordingName(const QString &project)
{
    QString name = QFileInfo(project).fileName();
    // The suffix is matched case-insensitively, so "Run1.DB" gives "Run1", while "run1.sqlite" is
    // kept whole.
    if (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name.chop(3);
    return name;
}

// Reads one summary row per plant from each project in turn, then writes either the single-project
// summary or a table with a recording column and the group columns.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project files (.db)."),
                                 QStringLiteral("PROJECT..."));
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
    const QCommandLineOption groupsOpt(
        QStringLiteral("groups"),
        QStringLiteral("A CSV file whose first two columns are recording and plant (its name or id); its "
                       "other columns are added to the matching rows, empty where none matches."),
        QStringLiteral("FILE"));
    const periodcli::PeriodOptions periodOptions;
    parser.addOptions({outOpt, typeOpt, sepOpt, noHeadersOpt, groupsOpt});
    parser.addOptions(periodOptions.options());
    const int done = cli::parse(
        parser, QStringLiteral("summary"),
        QStringLiteral("Writes one line per plant: plant,name,cycles,period_mean_min,period_sd_min,"
                       "length_mean,rate_mean,shape_mean,angle_mean_deg,ccw,cw,unit,periodogram_x_min,"
                       "periodogram_y_min. The cycle values are those of the cycles export of all the "
                       "plant's cycles (the period from their exact durations, the angle an axial mean); "
                       "the periodogram columns hold the periods claimed at a false-alarm probability of "
                       "0.05 or less. Empty cells where there is nothing to report. Over several projects, "
                       "or with --groups, a first column recording (each project's file name without .db) "
                       "comes before them and the group columns after. Written as the exports "
                       "are: numbers in the system's locale, CSV or a spreadsheet table (.xls)."),
        args);
    if (done >= 0)
        return done;
    const QStringList projects = parser.positionalArguments();
    if (projects.isEmpty())
        return cli::fail(QStringLiteral("summary: give at least one PROJECT"));
    if (!parser.isSet(outOpt))
        return cli::fail(QStringLiteral("summary: -o FILE is required"));
    ExportLayout layout;
    QString error;
    // Builds the layout from --type, --sep, the header flag and the output's extension; true means
    // failure, with the reason in error.
    if (exportwriter::layoutFromOptions(parser.value(typeOpt), parser.value(sepOpt),
                                        !parser.isSet(noHeadersOpt), parser.value(outOpt), layout, error))
        return cli::fail(error);
    periods::Options options;
    if (periodOptions.read(parser, options))
        return 1;
    // Two projects with the same file name, such as a/run.db and b/run.db, would share a recording
    // name, so they are refused.
    QMap<QString, QString> names; // recording -> project
    for (const QString &project : projects) {
        const QString name = recordingName(project);
        if (names.contains(name))
            return cli::fail(
                QStringLiteral("%1 and %2 are both recording %3: give projects of different names")
                    .arg(names.value(name), project, name));
        names.insert(name, project);
    }
    Groups groups;
    const bool grouped = parser.isSet(groupsOpt);
    if (grouped && readGroups(parser.value(groupsOpt), &groups, &error))
        return cli::fail(error);
    const QString out = parser.value(outOpt);
    // Collects the groups file and every project's inputs, so the output can be checked against
    // all of them once the projects have been read.
    QStringList inputs;
    if (grouped)
        inputs.append(parser.value(groupsOpt));

    // One project without groups: the table of one project, as before.
    const bool table = projects.size() > 1 || grouped;
    QVector<SummaryRow> rows;
    QList<QStringList> cells;
    cli::Progress progress(QStringLiteral("summary"), projects.size(), QStringLiteral("project"));
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const QString &project = projects[i];
        // Each project is opened in turn and closed at the end of its pass, before the next one
        // opens.
        if (cli::openProject(project))
            return 1;
        inputs.append(cli::projectInputs(project));
        QVector<QPair<int, QString>> plants;
        if (exportdata::readPlantList(plants, &error))
            return cli::fail(QStringLiteral("%1: %2").arg(project, error));
        for (const auto &plant : plants) {
            SummaryRow row;
            if (exportdata::readSummaryRow(plant.first, plant.second, options, row, &error))
                return cli::fail(QStringLiteral("%1: %2").arg(project, error));
            rows.append(row);
            // Cells are built only for the table form: the recording, the summary cells in the
            // system locale, then the plant's group cells.
            if (table) {
                const QString recording = recordingName(project);
                cells.append(QStringList{recording} + exportwriter::summaryCells(row, QLocale::system()) +
                             groups.cellsOf(recording, row.plant, row.name));
            }
        }
        cli::session().close();
        progress.update(i + 1);
    }
    progress.done();
    // The output is checked only now, because the projects' inputs are known only after each one
    // has been opened.
    if (fileio::checkOutputPath(out, inputs, &error))
        return cli::fail(error);

    fileio::SafeFile file(out);
    if (file.begin(&error))
        return cli::fail(error);
    // The table's header is recording, the summary headers, then the group columns, matching the
    // order of the cells.
    if (table)
        exportwriter::writeTable(file, layout,
                                 QStringList{QStringLiteral("recording")} +
                                     exportwriter::summaryHeaderNames() + groups.columns,
                                 cells);
    else
        exportwriter::writeSummary(file, layout, rows, QLocale::system());
    if (file.commit(&error))
        return cli::fail(error);
    return 0;
}

CliRegistration
    reg({QStringLiteral("summary"),
         QStringLiteral("one line per plant of one or more projects: its cycles summed up and its periods"),
         run});

} // namespace
