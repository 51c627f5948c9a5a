// helvora-cli demo DIR: writes the demo project (session/demoproject.h) into
// a folder.

#include "cli/clicommand.h"

#include "session/demoproject.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// runDemo reads exactly one folder argument, silences libav logging, and hands the folder to
// demoproject::write. That call reports failure through a non-empty error string and fills
// `written` for the summary line.
int runDemo(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(
        QStringLiteral("DIR"), QStringLiteral("Folder for demo.db and demo.avi; created when missing. "
                                              "An earlier demo there is replaced; other files are refused."));
    // A non-negative result from cli::parse ends the command with that code, for example after
    // help or a parse error; a negative result means carry on.
    const int early =
        cli::parse(parser, QStringLiteral("demo"),
                   QStringLiteral("Writes a demo project: a synthetic time-lapse video and a project "
                                  "with one plant, its samples, cycles and time stamps."),
                   args);
    if (early >= 0)
        return early;
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("demo needs one folder (see --help)"));

    // The encoder's own chatter would bury the one line of a failure.
    av_log_set_level(AV_LOG_QUIET);
    demoproject::Written written;
    const QString error = demoproject::write(parser.positionalArguments().at(0), &written);
    if (!error.isEmpty())
        return cli::fail(error);
    // Prints one line, such as "DIR/demo.db: 120 frames, 1 plant, 5 cycles", built from the counts
    // in `written`.
    cli::out(QStringLiteral("%1: %2 frames, %3 plant, %4 cycles")
                 .arg(written.projectPath)
                 .arg(written.frames)
                 .arg(written.plants)
                 .arg(written.cycles));
    return 0;
}

// Names the command "demo", gives its one-line summary and makes runDemo its runner; the object is
// built at static initialization.
const CliRegistration
    registration({QStringLiteral("demo"),
                  QStringLiteral("write a demo project (video, samples, cycles) into a folder"), runDemo});

} // namespace
