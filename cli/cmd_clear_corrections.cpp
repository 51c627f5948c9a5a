// helvora-cli clear-corrections PROJECT: the "Clear all fixed values"
// operation of the perspective-correction frame.

#include "cli/clicommand.h"

#include "session/correction.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

namespace {

// Checks for one PROJECT, opens it for editing, empties every corrected position, and prints how
// many samples were cleared. A project with no corrected samples prints "cleared 0 samples".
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
    // A value of -1 means go on; any other value means the usage error was already reported.
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("clear-corrections")); fault >= 0)
        return fault;
    const QString path = parser.positionalArguments().first();

    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    int cleared = 0;
    QString error;
    // clearAllCorrections returns true on failure and fills error.
    if (correction::clearAllCorrections(*ProjectDBHelper::instance()->store(), &cleared, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    cli::out(QStringLiteral("cleared %1 samples").arg(cleared));
    return 0;
}

CliRegistration reg({QStringLiteral("clear-corrections"),
                     QStringLiteral("empty every sample's corrected position (xc, yc)"), run});

} // namespace
