/*
 * Holds the options that every export command shares, plus the three steps such a command goes
 * through in order. begin parses the arguments and checks the project options. prepare builds the
 * layout and the column choice, opens the project, checks the output path and finds the plant,
 * which leaves layout and plantId set for the command's own writer. write then hands that writer
 * the open temporary file.
 */
#include "cli/exportcommand.h"

#include "cli/clicommand.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "store/plants.h"
#include "store/projectdbhelper.h"

ExportCommand::ExportCommand(const QString &name, const QStringList &columnNames)
    : m_name(name),
      m_plant(QStringLiteral("plant"), QStringLiteral("Plant id or name."), QStringLiteral("ID_OR_NAME")),
      m_output({QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Output file (.csv or .xls)."),
               QStringLiteral("FILE")),
      m_type(QStringLiteral("type"), QStringLiteral("csv or excel (default: from the file's extension)."),
             QStringLiteral("TYPE")),
      m_sep(QStringLiteral("sep"), QStringLiteral("CSV separator: comma, semicolon (default) or tab."),
            QStringLiteral("SEP"), QStringLiteral("semicolon")),
      m_noHeaders(QStringLiteral("no-headers"), QStringLiteral("Leave out the header line.")),
      m_columns(
          QStringLiteral("columns"),
          QStringLiteral("Comma-separated columns to write (default all), named as in the export dialog: ") +
              columnNames.join(QStringLiteral(", ")) + QStringLiteral(". Columns always come in this order."),
          QStringLiteral("LIST")),
      m_columnNames(columnNames)
{
    // PROJECT is the only positional argument; the derived command adds its own options to parser
    // before begin is called.
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    parser.addOptions({m_plant, m_output, m_type, m_sep, m_noHeaders, m_columns});
}

int ExportCommand::begin(const QStringList &args, const QString &description)
{
    // A value of 0 or more from cli::parse is an exit code to return at once; begin passes it on
    // unchanged.
    const int done = cli::parse(parser, m_name, description, args);
    if (done >= 0)
        return done;
    // Each option is paired with its wording for the user, such as "-o FILE", which
    // checkProjectArguments uses in its messages.
    return cli::checkProjectArguments(
        parser, m_name, {{m_plant, QStringLiteral("--plant")}, {m_output, QStringLiteral("-o FILE")}});
}

int ExportCommand::prepare(const QStringList &headerNames, bool *columns, int columnCount)
{
    QString error;
    if (exportwriter::layoutFromOptions(parser.value(m_type), parser.value(m_sep), !parser.isSet(m_noHeaders),
                                        parser.value(m_output), layout, error))
        return cli::fail(error);
    // Every column starts selected, so without --columns all are written; parseColumns then
    // narrows the array to the list given.
    std::fill(columns, columns + columnCount, true);
    if (parser.isSet(m_columns) && exportwriter::parseColumns(parser.value(m_columns), m_columnNames,
                                                              headerNames, columns, columnCount, error))
        return cli::fail(error);

    const QString project = parser.positionalArguments().first();
    if (cli::openProject(project))
        return 1;
    // The output is checked against projectInputs(project), so it cannot overwrite a file the
    // project reads.
    if (fileio::checkOutputPath(parser.value(m_output), cli::projectInputs(project), &error))
        return cli::fail(error);
    if (findPlant(parser.value(m_plant), plantId, error))
        return cli::fail(error);
    return -1;
}

int ExportCommand::write(const std::function<bool(QIODevice &, QString *)> &writer)
{
    fileio::SafeFile file(parser.value(m_output));
    QString error;
    if (file.begin(&error))
        return cli::fail(error);
    // When the writer fails, the temporary is cancelled, so the target is left as it was.
    if (writer(file, &error)) {
        file.cancel();
        return cli::fail(error);
    }
    if (file.commit(&error))
        return cli::fail(error);
    return 0;
}
