// helvora-cli redate PROJECT [--plant P]: dates every sample by its frame
// with the project's capture times or time stamps, as the window offers
// when they change.

#include "cli/clicommand.h"

#include "session/timestamps.h"
#include "store/plants.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

namespace {

// Opens the project for editing, resolves the plant, reads the project's frame dates and re-dates
// the samples, then prints how many changed.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption plantOption(QStringLiteral("plant"),
                                         QStringLiteral("Only the samples of this plant (id or name)."),
                                         QStringLiteral("P"));
    parser.addOption(plantOption);
    const int done = cli::parse(parser, QStringLiteral("redate"),
                                QStringLiteral("Gives every sample the date of its frame: the capture time "
                                               "of its photo when the project is on a folder of photos "
                                               "that all carry one (read from the photos and stored the "
                                               "first time), otherwise the first-frame time stamp plus the "
                                               "frame number times the frame step (the settings \"begints\" "
                                               "and \"stepts\")."),
                                args);
    if (done >= 0)
        return done;
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("redate")); fault >= 0)
        return fault;
    const QString path = parser.positionalArguments().first();

    // Opened for editing, because samples are rewritten.
    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    // The plant first: a refused command stores nothing.
    QString error;
    // -1 is passed on when no --plant is given, covering the samples of every plant.
    int plantId = -1;
    if (parser.isSet(plantOption) && findPlant(parser.value(plantOption), plantId, error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    timestamps::FrameDates dates;
    // projectFrameDates reports its own failure, so only the exit code is returned.
    if (cli::projectFrameDates(path, &dates))
        return 1;
    int changed = 0;
    int undated = 0;
    // Fills in the number of samples changed and the number left undated; a true result means
    // failure, with the reason in error.
    if (timestamps::redateSamples(*ProjectDBHelper::instance()->store(), plantId, dates, &changed, &undated,
                                  &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    // The message names capture times only when the project dates its frames by them.
    cli::out(dates.rule == timestamps::DateRule::CaptureTimes
                 ? QStringLiteral("re-dated %1 samples by capture times").arg(changed)
                 : QStringLiteral("re-dated %1 samples").arg(changed));
    // Printed only when some samples lie past the last photo.
    if (undated > 0)
        cli::out(
            QStringLiteral("%1 samples lie on frames past the last photo and keep their dates").arg(undated));
    return 0;
}

CliRegistration reg({QStringLiteral("redate"),
                     QStringLiteral("date every sample by its frame with capture times or time stamps"),
                     run});

} // namespace
