// helvora-cli redate PROJECT [--plant P]: dates every sample by its frame
// with the project's capture times or time stamps, as the window offers
// when they change.

#include "clicommand.h"

#include "frametimes.h"
#include "imagesequence.h"
#include "plants.h"
#include "projectdbhelper.h"
#include "projectstore.h"
#include "timestamps.h"

#include <QFileInfo>

namespace {

// Reads the capture times of the project's folder of photos and stores
// them, when the project names a folder and holds none yet. Returns true on
// failure (reported).
bool takeCaptureTimes(const QString &project)
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString folder = db->getSetting(QStringLiteral("videoPath"));
    // Without a videoPath setting that names an existing directory there is nothing to read. That
    // counts as success, not failure.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    QStringList files;
    QList<QVariant> times;
    QString error;
    if (frametimes::read(db->store()->database(), &files, &times, &error)) {
        cli::fail(QStringLiteral("%1: %2").arg(project, error));
        return true;
    }
    // Times already stored are kept as they are. The folder is only listed and compared, and each
    // difference is printed as a message, not as an error.
    if (!files.isEmpty()) {
        // Say when the folder no longer holds what the project saw.
        QStringList now;
        // listImages signals failure by a true result, so the comparison runs only when the folder
        // could be listed.
        if (!ImageSequence::listImages(folder, &now)) {
            const QStringList changes = frametimes::compare(files, times, now, {}).describe();
            for (const QString &line : changes)
                cli::out(QStringLiteral("%1: %2").arg(folder, line));
        }
        return false;
    }
    ImageSequence photos;
    // Only reached when the project holds no stored capture times. Each photo header gives a file
    // name and a capture time, appended in the same order.
    if (photos.open(folder) != FrameSource::OpenResult::Ok) {
        cli::fail(photos.errorString());
        return true;
    }
    QList<QDateTime> captured;
    for (const ImageHeader &h : photos.headers()) {
        files.append(h.file);
        captured.append(h.captured);
    }
    if (timestamps::storeCaptureTimes(*db->store(), files, captured)) {
        cli::fail(QStringLiteral("%1: %2").arg(project, db->store()->errorString()));
        return true;
    }
    QList<QVariant> ms;
    for (const QDateTime &t : std::as_const(captured))
        ms.append(t.isValid() ? QVariant(t.toMSecsSinceEpoch()) : QVariant());
    const int disorder = frametimes::firstOutOfTimeOrder(ms);
    cli::out(QStringLiteral("stored the capture times of %1 of %2 photos")
                 .arg(ms.size() - ms.count(QVariant()))
                 .arg(ms.size()));
    // disorder is used both as the index into files and as the frame number printed.
    if (disorder >= 0)
        cli::out(QStringLiteral("%1: %2 (frame %3) was taken before a photo that comes earlier by name")
                     .arg(folder, files.at(disorder))
                     .arg(disorder));
    return false;
}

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
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("redate: give exactly one PROJECT"));
    const QString path = parser.positionalArguments().first();

    if (cli::openProject(path))
        return 1;
    // Runs before readFrameDates, so capture times stored on this run are already in the database
    // when the dating rule is read.
    if (takeCaptureTimes(path))
        return 1;
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    timestamps::FrameDates dates;
    QString error;
    if (timestamps::readFrameDates(db->store()->database(), &dates, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    // Only the first-frame-and-step rule needs the project's time stamps. A true result from
    // cli::projectTimestamps ends the command with status 1.
    if (dates.rule == timestamps::DateRule::FirstFrameAndStep) {
        QDateTime first;
        QTime step;
        if (cli::projectTimestamps(path, &first, &step))
            return 1;
    }

    // plantId stays -1 when --plant is absent and is passed to redateSamples as -1. A true result
    // from findPlant is treated as failure.
    int plantId = -1;
    if (parser.isSet(plantOption) && findPlant(parser.value(plantOption), plantId, error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    int changed = 0;
    int undated = 0;
    if (timestamps::redateSamples(*ProjectDBHelper::instance()->store(), plantId, dates, &changed, &undated,
                                  &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    cli::out(dates.rule == timestamps::DateRule::CaptureTimes
                 ? QStringLiteral("re-dated %1 samples by capture times").arg(changed)
                 : QStringLiteral("re-dated %1 samples").arg(changed));
    // Printed only when some samples were counted as undated, after the count of changed samples.
    if (undated > 0)
        cli::out(
            QStringLiteral("%1 samples lie on frames past the last photo and keep their dates").arg(undated));
    return 0;
}

// Registers the command at static initialisation.
CliRegistration reg({QStringLiteral("redate"),
                     QStringLiteral("date every sample by its frame with capture times or time stamps"),
                     run});

} // namespace
