// helvora-cli plants PROJECT: the plants of a project with their numbers of
// samples and cycles, one tab-separated line each after a header line.

#include "cli/clicommand.h"

#include "store/plants.h"

namespace {

int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const int done = cli::parse(parser, QStringLiteral("plants"),
                                QStringLiteral("Lists the plants of a project: id, name, number of "
                                               "samples and number of cycles, separated by tabs."),
                                args);
    if (done >= 0)
        return done;
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("plants")); fault >= 0)
        return fault;

    if (cli::openProject(parser.positionalArguments().first()))
        return 1;
    cli::out(QStringLiteral("id\tname\tsamples\tcycles"));
    for (const PlantSummary &p : readPlants()) {
        // A line per plant, whatever odd characters a name holds.
        const QString name = p.name.simplified();
        cli::out(QStringLiteral("%1\t%2\t%3\t%4").arg(p.id).arg(name).arg(p.samples).arg(p.cycles));
    }
    return 0;
}

CliRegistration reg({QStringLiteral("plants"),
                     QStringLiteral("list a project's plants with their numbers of samples and cycles"),
                     run});

} // namespace
