// helvora-cli clear-corrections PROJECT: the "Clear all fixed values"
// operation of the perspective-correction frame.

#include "clicommand.h"

#include "correction.h"
#include "projectdbhelper.h"

namespace {

// Follows the command convention of this program: a non-negative result from cli::parse or
// cli::checkProject is returned at once as the exit status, and only a negative one lets the work
// go on.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const int done = cli::parse(parser, QStringLiteral("clear-corrections"),
                                QStringLiteral("Empties the corrected positions (xc, yc) of every sample "
                                               "of every plant, as \"Clear all fixed values\" does."),
                                args);
    if (done >= 0)
        return done;
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("clear-corrections: give exactly one PROJECT"));
    const QString path = parser.positionalArguments().first();

    if (const int refused = cli::checkProject(path); refused >= 0)
        return refused;
    // open and clearAllCorrections both signal failure with a true result, so each true branch
    // ends the command with an error message.
    if (ProjectDBHelper::instance()->open(path, false))
        return cli::fail(QStringLiteral("%1: not a Helvora project file").arg(path));
    int cleared = 0;
    // cleared receives the number of samples emptied, and it is printed only after the database
    // call reports success.
    if (correction::clearAllCorrections(QSqlDatabase::database(), &cleared))
        return cli::fail(QStringLiteral("%1: clearing the corrected positions failed").arg(path));
    cli::out(QStringLiteral("cleared %1 samples").arg(cleared));
    return 0;
}

// Constructing this object at static initialisation registers the command's name, its one-line
// summary and its handler.
CliRegistration reg({QStringLiteral("clear-corrections"),
                     QStringLiteral("empty every sample's corrected position (xc, yc)"), run});

} // namespace
