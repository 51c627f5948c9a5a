// helvora-cli correct PROJECT: the "Correct all samples" operation of the
// perspective-correction frame, over the zoom changes and the camera height
// stored in the project and the size and length of the project's video.

#include "cli/clicommand.h"

#include "session/correction.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/videosource.h"

namespace {

// The size options and the camera height are parsed and range-checked before the project is
// opened. The project's video is opened only when some of --width, --height and --last-frame are
// missing. The zoom rows are then read, the cases that would correct nothing are refused, and
// correctAllSamples writes the results.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption width(QStringLiteral("width"),
                                   QStringLiteral("Video width in pixels instead of the video's own."),
                                   QStringLiteral("PIXELS"));
    const QCommandLineOption height(QStringLiteral("height"),
                                    QStringLiteral("Video height in pixels instead of the video's own."),
                                    QStringLiteral("PIXELS"));
    const QCommandLineOption lastFrame(QStringLiteral("last-frame"),
                                       QStringLiteral("Last frame index instead of the video's own."),
                                       QStringLiteral("N"));
    const QCommandLineOption camera(
        QStringLiteral("camera-height"),
        QStringLiteral("Camera height in mm instead of the stored \"camHeight\"."), QStringLiteral("MM"));
    parser.addOptions({width, height, lastFrame, camera});
    const int done = cli::parse(
        parser, QStringLiteral("correct"),
        QStringLiteral("Computes the corrected positions (xc, yc) of every sample of every plant from "
                       "the project's zoom changes and camera height, exactly as \"Correct all "
                       "samples\" does. The video's width, height and last frame index come from the "
                       "project's video unless all three are given."),
        args);
    if (done >= 0)
        return done;
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("correct")); fault >= 0)
        return fault;
    const QString path = parser.positionalArguments().first();

    correction::Setup setup;
    // The video is skipped only when all three values are given. Otherwise it is opened, and it
    // fills only the values that were not typed; a typed value always wins.
    const bool sizeGiven = parser.isSet(width) && parser.isSet(height) && parser.isSet(lastFrame);
    if (parser.isSet(width) && !cli::toInt(parser.value(width), QStringLiteral("--width"), setup.videoWidth))
        return 1;
    if (parser.isSet(height) &&
        !cli::toInt(parser.value(height), QStringLiteral("--height"), setup.videoHeight))
        return 1;
    if (parser.isSet(lastFrame) &&
        !cli::toInt(parser.value(lastFrame), QStringLiteral("--last-frame"), setup.lastFrame))
        return 1;
    int cameraHeight = 0;
    if (parser.isSet(camera) &&
        !cli::toInt(parser.value(camera), QStringLiteral("--camera-height"), cameraHeight))
        return 1;
    // A picture has pixels and frames from 0 on; a camera is above the plants.
    if (parser.isSet(width) && setup.videoWidth < 1)
        return cli::fail(QStringLiteral("--width must be at least 1 pixel: %1").arg(setup.videoWidth));
    if (parser.isSet(height) && setup.videoHeight < 1)
        return cli::fail(QStringLiteral("--height must be at least 1 pixel: %1").arg(setup.videoHeight));
    if (parser.isSet(lastFrame) && setup.lastFrame < 0)
        return cli::fail(QStringLiteral("--last-frame must not be negative: %1").arg(setup.lastFrame));
    if (parser.isSet(camera) && cameraHeight < 1)
        return cli::fail(QStringLiteral("--camera-height must be at least 1 mm: %1").arg(cameraHeight));

    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    ProjectDBHelper *db = ProjectDBHelper::instance();

    if (!sizeGiven) {
        const QString videoPath = db->getSetting(QStringLiteral("videoPath"));
        QString openError;
        const std::unique_ptr<FrameSource> opened =
            videoPath.isEmpty() ? nullptr : cli::session().openFrames(videoPath, &openError);
        // An empty "videoPath" names the missing setting. Otherwise the message carries the open
        // error.
        if (!opened)
            return cli::fail(QStringLiteral("%1: cannot open the project's video (give --width, --height "
                                            "and --last-frame)")
                                 .arg(videoPath.isEmpty() ? QStringLiteral("videoPath") : openError));
        const FrameSource &video = *opened;
        if (!parser.isSet(width))
            setup.videoWidth = video.width();
        if (!parser.isSet(height))
            setup.videoHeight = video.height();
        if (!parser.isSet(lastFrame))
            setup.lastFrame = video.lastFrameIndex();
    }
    QString error;
    // --camera-height takes precedence over "camHeight". storedCameraHeight returns true with a
    // reason when the stored value cannot be used.
    if (parser.isSet(camera))
        setup.cameraHeight = cameraHeight;
    else if (correction::storedCameraHeight(&setup.cameraHeight, &error))
        return cli::fail(QStringLiteral("%1: %2 (\"camHeight\"; give --camera-height)").arg(path, error));

    // The zoom rows are read through Qt's default connection.
    const QSqlDatabase connection = QSqlDatabase::database();
    const QList<correction::ZoomRow> zooms = correction::readZoomRows(connection);
    // The program's button stops silently here; a script should hear why.
    if (zooms.isEmpty())
        return cli::fail(QStringLiteral("%1: the project has no zoom changes").arg(path));
    // A width given as an option is already at least 1, so 0 here can only come from the video.
    // Likewise, a camera height of 0 can only come from the stored value.
    if (setup.videoWidth == 0)
        return cli::fail(QStringLiteral("video width is 0"));
    if (setup.cameraHeight == 0)
        return cli::fail(QStringLiteral("camera height is 0 (\"camHeight\" of %1)").arg(path));
    // Rows that cannot be used are named by correctAllSamples; a first width
    // above 0 but too small to scale by is the one thing left that corrects
    // nothing.
    if (!correction::Corrector::create(zooms, setup) && !correction::checkZoomRows(zooms, setup, nullptr))
        return cli::fail(QStringLiteral("%1: the first zoom change has no real width").arg(path));
    int written = 0;
    // written receives the number of samples whose corrected position was stored.
    if (correction::correctAllSamples(*db->store(), zooms, setup, &written, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    cli::out(QStringLiteral("corrected %1 samples").arg(written));
    return 0;
}

CliRegistration reg({QStringLiteral("correct"),
                     QStringLiteral("correct every sample's position into millimetres (xc, yc)"), run});

} // namespace
