#include "cli/clicommand.h"

#include "fileio/filecheck.h"
#include "session/timestamps.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/imagesequence.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

std::vector<CliCommand> &cliCommands()
{
    static std::vector<CliCommand> commands;
    return commands;
}

CliRegistration::CliRegistration(CliCommand command)
{
    cliCommands().push_back(std::move(command));
}

namespace cli {

int fail(const QString &message)
{
    QString line = message.simplified();
    std::fprintf(stderr, "helvora-cli: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
    return 1;
}

void out(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

int parse(QCommandLineParser &parser, const QString &command, const QString &description,
          const QStringList &args)
{
    parser.setApplicationDescription(description);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    QStringList argv{QStringLiteral("helvora-cli ") + command};
    argv += args;
    if (!parser.parse(argv))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        // Qt names the executable as it was started; name the command too.
        QString text = parser.helpText();
        const QString usage = QStringLiteral("Usage: ");
        if (text.startsWith(usage) && text.indexOf(QLatin1Char(' '), usage.size()) > 0) {
            const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
            text.replace(0, end, usage + QStringLiteral("helvora-cli ") + command);
        }
        std::fprintf(stdout, "%s", text.toUtf8().constData());
        return 0;
    }
    return -1;
}

ProjectSession &session()
{
    static ProjectSession *theSession = new ProjectSession; // lives as long as the process
    return *theSession;
}

bool openProject(const QString &path, ProjectSession::Use use)
{
    if (!session().open(path, use))
        return false;
    fail(QStringLiteral("%1: %2").arg(path, session().errorString()));
    return true;
}

bool toInt(const QString &text, const QString &what, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    if (!ok) {
        fail(QStringLiteral("%1 is not a whole number: %2").arg(what, text));
        return false;
    }
    return true;
}

bool projectTimestamps(const QString &path, QDateTime *first, QTime *step)
{
    const ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString firstText = db->getSetting(QStringLiteral("begints"));
    const QString stepText = db->getSetting(QStringLiteral("stepts"));
    *first = timestamps::parseFirstFrame(firstText);
    *step = timestamps::parseStep(stepText);
    if (!first->isValid()) {
        fail(QStringLiteral("%1: the first-frame time stamp \"begints\" is not set or not a date "
                            "(\"%2\"); set it in the program's \"Setup timestamp\"")
                 .arg(path, firstText));
        return true;
    }
    if (!step->isValid()) {
        fail(QStringLiteral("%1: the frame step \"stepts\" is not set or not HH:mm:ss (\"%2\")")
                 .arg(path, stepText));
        return true;
    }
    return false;
}

namespace {

// Reads the capture times of the project's folder of photos and stores
// them, when the project names a folder and holds none yet. Returns true on
// failure (reported).
bool takeCaptureTimes(const QString &project)
{
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QString folder = db->getSetting(QStringLiteral("videoPath"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    ImageSequence photos;
    if (photos.open(folder) != FrameSource::OpenResult::Ok) {
        fail(photos.errorString());
        return true;
    }
    QStringList files;
    QList<QDateTime> captured;
    for (const ImageHeader &h : photos.headers()) {
        files.append(h.file);
        captured.append(h.captured);
    }
    timestamps::PhotoCheck check;
    QString error;
    if (timestamps::takeFolderPhotos(*db->store(), files, captured, &check, &error)) {
        fail(QStringLiteral("%1: %2").arg(project, error));
        return true;
    }
    // Say when the folder no longer holds what the project saw.
    for (const QString &line : check.changes.describe())
        out(QStringLiteral("%1: %2").arg(folder, line));
    if (check.stored)
        out(QStringLiteral("stored the capture times of %1 of %2 photos")
                .arg(check.withTime)
                .arg(check.photos));
    if (check.outOfOrder >= 0)
        out(QStringLiteral("%1: %2 (frame %3) was taken before a photo that comes earlier by name")
                .arg(folder, check.outOfOrderFile)
                .arg(check.outOfOrder));
    return false;
}

} // namespace

bool projectFrameDates(const QString &path, timestamps::FrameDates *dates)
{
    if (takeCaptureTimes(path))
        return true;
    QString error;
    if (timestamps::readFrameDates(ProjectDBHelper::instance()->store()->database(), dates, &error)) {
        fail(QStringLiteral("%1: %2").arg(path, error));
        return true;
    }
    if (dates->rule == timestamps::DateRule::CaptureTimes)
        return false;
    QDateTime first;
    QTime step;
    if (projectTimestamps(path, &first, &step))
        return true;
    *dates = timestamps::stepDates(first, step);
    return false;
}

QStringList projectInputs(const QString &project)
{
    QStringList inputs{project};
    const QString video = ProjectDBHelper::instance()->getSetting(QStringLiteral("videoPath"));
    if (!video.isEmpty())
        inputs.append(video);
    return inputs;
}

} // namespace cli
