/*
 * Shared helpers for the command-line program: a registry that commands join through static
 * CliRegistration objects, output that clears the progress line before writing, option parsing
 * whose help names the command, and one project session kept for the whole process. Frames are
 * dated from the project's stored dates. When a photo folder is set in "videoPath" and no frame
 * times are stored, the photos' capture times are used instead. Otherwise the "begints" and
 * "stepts" time stamps date them. Each helper that can fail prints why through fail; all but toInt
 * then return true.
 */
#include "cli/clicommand.h"
#include "cli/progress.h"

#include "fileio/filecheck.h"
#include "session/timestamps.h"
#include "store/frametimes.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/imagesequence.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

// A function-local static, so registrations made during static initialization in other files find
// it already constructed, whatever the order of initialization.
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

// Collapses the message's whitespace onto one line and clears any progress line so the text does
// not land inside it. Returns 1, so a command can return fail(...) as its exit status.
int fail(const QString &message)
{
    QString line = message.simplified();
    Progress::clearLine();
    std::fprintf(stderr, "helvora-cli: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
    return 1;
}

void note(const QString &message)
{
    Progress::clearLine();
    std::fprintf(stderr, "helvora-cli: note: %s\n", message.simplified().toUtf8().constData());
    std::fflush(stderr);
}

// Unlike fail and note, this does not flush stdout.
void out(const QString &line)
{
    Progress::clearLine();
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

// Returns -1 when the command should go on, 0 after printing help, and 1 on a parse error.
// QCommandLineParser::parse takes the first element as the program's name, so "helvora-cli" plus
// the command stands in that place.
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
        // Replaces everything before the first space after "Usage: " (the path Qt printed), so
        // "Usage: /x/helvora-cli [options]" becomes "Usage: helvora-cli " followed by the command
        // and " [options]". With no such space, the text stays as Qt wrote it.
        if (text.startsWith(usage) && text.indexOf(QLatin1Char(' '), usage.size()) > 0) {
            const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
            text.replace(0, end, usage + QStringLiteral("helvora-cli ") + command);
        }
        std::fprintf(stdout, "%s", text.toUtf8().constData());
        return 0;
    }
    return -1;
}

// Returns -1 when the arguments are complete, otherwise fail's exit status. Required options are
// checked in order, so only the first missing one is named.
int checkProjectArguments(const QCommandLineParser &parser, const QString &command,
                          std::initializer_list<Required> required)
{
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("%1: give exactly one PROJECT").arg(command));
    for (const Required &r : required) {
        if (!parser.isSet(r.option))
            return fail(QStringLiteral("%1: %2 is required").arg(command, r.name));
    }
    return -1;
}

ProjectSession &session()
{
    // Never deleted, so the session is not torn down during static destruction at exit.
    static ProjectSession *theSession = new ProjectSession; // lives as long as the process
    return *theSession;
}

// Returns true on failure, after printing the path and the session's error; session().open returns
// false on success.
bool openProject(const QString &path, ProjectSession::Use use)
{
    if (!session().open(path, use))
        return false;
    fail(QStringLiteral("%1: %2").arg(path, session().errorString()));
    return true;
}

// Unlike the other helpers, this returns false on failure. value is assigned even then.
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

// Both settings are parsed before either is checked. If both are invalid, only the first-frame one
// is reported. On failure, *first and *step hold whatever the parsers returned.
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

// Keeps *dates when they are the photos' capture times; otherwise dates the
// frames by the project's stored time stamps. On failure prints why and
// returns true.
bool datesByStep(const QString &path, timestamps::FrameDates *dates)
{
    if (dates->rule == timestamps::DateRule::CaptureTimes)
        return false;
    QDateTime first;
    QTime step;
    if (projectTimestamps(path, &first, &step))
        return true;
    *dates = timestamps::stepDates(first, step);
    return false;
}

} // namespace

// Resets *photos first, so a project without a photo folder leaves photos->folder empty, which
// takePhotos treats as nothing to do.
bool readFrameDates(const QString &path, timestamps::FrameDates *dates, FolderPhotos *photos)
{
    *photos = FolderPhotos();
    ProjectDBHelper *db = ProjectDBHelper::instance();
    const QSqlDatabase connection = db->store()->database();
    QString error;
    if (timestamps::readFrameDates(connection, dates, &error)) {
        fail(QStringLiteral("%1: %2").arg(path, error));
        return true;
    }
    const QString folder = db->getSetting(QStringLiteral("videoPath"));
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        ImageSequence images;
        if (images.open(folder) != FrameSource::OpenResult::Ok) {
            fail(images.errorString());
            return true;
        }
        photos->folder = folder;
        for (const ImageHeader &h : images.headers()) {
            photos->files.append(h.file);
            photos->times.append(h.captured);
        }
        // The capture times replace the dates only when frametimes::read finds no stored frame
        // times.
        QStringList stored;
        QList<QVariant> storedTimes;
        if (frametimes::read(connection, &stored, &storedTimes, &error)) {
            fail(QStringLiteral("%1: %2").arg(path, error));
            return true;
        }
        // Stored now, they are the rule.
        if (stored.isEmpty())
            *dates = timestamps::withCaptureTimes(*dates, photos->times);
    }
    return datesByStep(path, dates);
}

// Returns false without output when there is no photo folder.
bool takePhotos(const QString &path, const FolderPhotos &photos)
{
    if (photos.folder.isEmpty())
        return false;
    timestamps::PhotoCheck check;
    QString error;
    if (timestamps::takeFolderPhotos(*ProjectDBHelper::instance()->store(), photos.files, photos.times,
                                     &check, &error)) {
        fail(QStringLiteral("%1: %2").arg(path, error));
        return true;
    }
    // Say when the folder no longer holds what the project saw.
    for (const QString &line : check.changes.describe())
        out(QStringLiteral("%1: %2").arg(photos.folder, line));
    if (check.stored)
        out(QStringLiteral("stored the capture times of %1 of %2 photos")
                .arg(check.withTime)
                .arg(check.photos));
    // A negative outOfOrder means there is no out-of-order photo to report.
    if (check.outOfOrder >= 0)
        out(QStringLiteral("%1: %2 (frame %3) was taken before a photo that comes earlier by name")
                .arg(photos.folder, check.outOfOrderFile)
                .arg(check.outOfOrder));
    return false;
}

// The dates are read a second time because takePhotos may have just stored capture times. Step
// dating is then applied only when capture times are not the rule.
bool projectFrameDates(const QString &path, timestamps::FrameDates *dates)
{
    FolderPhotos photos;
    if (readFrameDates(path, dates, &photos) || takePhotos(path, photos))
        return true;
    // As the project now stores it.
    QString error;
    if (timestamps::readFrameDates(ProjectDBHelper::instance()->store()->database(), dates, &error)) {
        fail(QStringLiteral("%1: %2").arg(path, error));
        return true;
    }
    return datesByStep(path, dates);
}

// The project file and, when the "videoPath" setting is not empty, that path too.
QStringList projectInputs(const QString &project)
{
    QStringList inputs{project};
    const QString video = ProjectDBHelper::instance()->getSetting(QStringLiteral("videoPath"));
    if (!video.isEmpty())
        inputs.append(video);
    return inputs;
}

} // namespace cli
