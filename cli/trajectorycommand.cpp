/*
 * Holds the steps that dump and render share. begin() parses and checks the arguments, load()
 * opens the project and fills the optional trajectory, and checkOutput() vets an output path
 * against the project's inputs. Each returns -1 to go on or an exit code, and they are called in
 * that order.
 */
#include "cli/trajectorycommand.h"

#include "cli/clicommand.h"
#include "fileio/filecheck.h"
#include "store/projectdbhelper.h"

TrajectoryCommand::TrajectoryCommand(const QString &name, const QString &fitText)
    : m_name(name), m_plant(QStringLiteral("plant"), QStringLiteral("The plant, by id or by name."),
                            QStringLiteral("ID_OR_NAME")),
      m_fit(QStringLiteral("fit"), fitText)
{
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
}

int TrajectoryCommand::begin(const QStringList &args, const QString &description)
{
    // A non-negative result from cli::parse, for help or a parse error, is returned as the exit
    // code.
    const int done = cli::parse(parser, m_name, description, args);
    if (done >= 0)
        return done;
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("%1 needs exactly one PROJECT file (see --help)").arg(m_name));
    if (!parser.isSet(m_plant))
        return cli::fail(QStringLiteral("%1 needs --plant ID_OR_NAME").arg(m_name));
    return -1;
}

int TrajectoryCommand::load()
{
    const QString project = parser.positionalArguments().first();
    // A true result from cli::openProject means the project could not be opened; that gives exit
    // code 1.
    if (cli::openProject(project))
        return 1;
    // The trajectory is built only here, so trajectory() is valid only after load() went on.
    m_trajectory.emplace();
    QString error;
    // A true result means the plant was not loaded, and error holds the message.
    if (m_trajectory->load(parser.value(m_plant), error))
        return cli::fail(error);
    XYPlotPainter &plot = m_trajectory->painter();
    XYPlotPainter::Settings settings = plot.settings();
    // The painter's other settings are kept; only fitEnabled follows --fit.
    settings.fitEnabled = parser.isSet(m_fit);
    plot.setSettings(settings);
    return -1;
}

int TrajectoryCommand::checkOutput(const QString &path) const
{
    QString error;
    // The project's inputs, as cli::projectInputs gives them, are refused as an output path.
    if (fileio::checkOutputPath(path, cli::projectInputs(parser.positionalArguments().first()), &error))
        return cli::fail(error);
    return -1;
}
