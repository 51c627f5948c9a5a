// helvora-cli calibrate PROJECT SOURCE --board COLSxROWS --square MM: the
// lens calibration from pictures of a checkerboard, stored in the project
// (one undoable step, the corrected positions computed again through the
// new lens); --clear removes it.

#include "cli/clicommand.h"
#include "cli/progress.h"

#include "calibration/lenscalibrator.h"
#include "session/correction.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "video/framesource.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <exception>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// This formats a number with a fixed count of decimals, for example fixed(0.123456, 3) gives
// "0.123".
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// Size and length of the project's video, with the stored camera height.
bool projectSetup(const QString &path, correction::Setup *setup)
{
    // An empty "videoPath" setting skips opening altogether. The message then names the missing
    // setting instead of an open error. As with the other helpers, true means failure, already
    // printed.
    const QString videoPath = ProjectDBHelper::instance()->getSetting(QStringLiteral("videoPath"));
    QString error;
    const std::unique_ptr<FrameSource> video =
        videoPath.isEmpty() ? nullptr : cli::session().openFrames(videoPath, &error);
    if (!video) {
        cli::fail(QStringLiteral("%1: the project's video does not open: %2")
                      .arg(path, videoPath.isEmpty() ? QStringLiteral("no \"videoPath\"") : error));
        return true;
    }
    setup->videoWidth = video->width();
    setup->videoHeight = video->height();
    setup->lastFrame = video->lastFrameIndex();
    // Told when samples have to be corrected again.
    correction::storedCameraHeight(&setup->cameraHeight, &setup->cameraFault);
    return false;
}

// Removes the stored lens. A project without one is not an error: it prints a line and exits 0.
// The project's video is needed only when some sample already has a corrected position.
int clear(const QString &path)
{
    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    std::optional<LensCalibration> stored;
    QString error;
    // read returns true on failure. When the project has no calibration, stored is left empty.
    if (lenscalibration::read(db->store()->database(), &stored, &error))
        return cli::fail(QStringLiteral("%1: reading the lens calibration failed: %2").arg(path, error));
    if (!stored) {
        cli::out(QStringLiteral("the project holds no lens calibration"));
        return 0;
    }
    // The video's size and length matter only to samples corrected again.
    QSqlQuery corrected(db->store()->database());
    // This counts samples with either corrected coordinate set. When the count is zero, setup
    // stays default-constructed and projectSetup is skipped. A project whose video no longer opens
    // can then still have its calibration cleared.
    if (!corrected.exec(
            QStringLiteral("select count(*) from samples where xc is not null or yc is not null")) ||
        !corrected.next())
        return cli::fail(QStringLiteral("%1: reading the samples failed: %2")
                             .arg(path, corrected.lastError().databaseText()));
    const bool anyCorrected = corrected.value(0).toLongLong() > 0;
    // The count query is finished before storeCalibration writes through the same database.
    corrected.finish();
    correction::Setup setup;
    if (anyCorrected && projectSetup(path, &setup))
        return 1;
    int recorrected = 0;
    // Passing std::nullopt as the lens removes the calibration. recorrected receives how many
    // samples were corrected again without it.
    if (correction::storeCalibration(*db->store(), std::nullopt, setup, &recorrected, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    cli::out(QStringLiteral("removed the lens calibration"));
    if (recorrected > 0)
        cli::out(QStringLiteral("corrected %1 samples again, as an ideal lens").arg(recorrected));
    return 0;
}

// After the options are checked, the project is opened for editing and the project's video gives
// the setup. SOURCE is opened through the session, so its pictures take the project's orientation.
// The board is then searched for and solved with progress shown. The results are printed, and
// finally the lens is stored together with the re-corrected samples.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    parser.addPositionalArgument(
        QStringLiteral("SOURCE"),
        QStringLiteral("A video or a folder of photos of the checkerboard, taken with the camera and "
                       "zoom of the project's video."));
    const QCommandLineOption board(
        QStringLiteral("board"),
        QStringLiteral("The board's inner corners (where four squares meet), columns x rows, e.g. 9x6."),
        QStringLiteral("COLSxROWS"));
    const QCommandLineOption square(QStringLiteral("square"),
                                    QStringLiteral("The side of one square in millimetres."),
                                    QStringLiteral("MM"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("The first frame (default 0)."),
                                  QStringLiteral("F"), QStringLiteral("0"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("The last frame (default: the last)."),
                                QStringLiteral("T"));
    const QCommandLineOption step(QStringLiteral("step"),
                                  QStringLiteral("Look at every K-th frame (default 1)."),
                                  QStringLiteral("K"), QStringLiteral("1"));
    const QCommandLineOption clearOption(QStringLiteral("clear"),
                                         QStringLiteral("Remove the project's lens calibration."));
    parser.addOptions({board, square, from, to, step, clearOption});
    const int done = cli::parse(
        parser, QStringLiteral("calibrate"),
        QStringLiteral("Measures the lens from pictures of a checkerboard (OpenCV's model: camera matrix, "
                       "k1, k2, p1, p2, k3) and stores it in the project; the perspective correction then "
                       "takes every position to where an ideal lens would have shown it. Prints the frames "
                       "in which the board was found, those used and the RMS reprojection error. Samples "
                       "already corrected are corrected again through the new lens, in the same step."),
        args);
    if (done >= 0)
        return done;
    const QStringList positional = parser.positionalArguments();
    // --clear goes down its own path. Because --from and --step have defaults, isSet is true for
    // them only when they were typed, so defaults never trigger the "no other option" refusal.
    if (parser.isSet(clearOption)) {
        if (positional.size() != 1)
            return cli::fail(QStringLiteral("calibrate --clear takes exactly one PROJECT"));
        if (parser.isSet(board) || parser.isSet(square) || parser.isSet(from) || parser.isSet(to) ||
            parser.isSet(step))
            return cli::fail(QStringLiteral("calibrate --clear takes no other option"));
        return clear(positional.first());
    }
    if (positional.size() != 2)
        return cli::fail(QStringLiteral("calibrate: give a PROJECT and a SOURCE"));
    if (!parser.isSet(board) || !parser.isSet(square))
        return cli::fail(QStringLiteral("calibrate needs --board COLSxROWS and --square MM"));
    const QString path = positional.at(0);
    const QString sourcePath = positional.at(1);

    calibration::Board target;
    QString error;
    // parseBoardSize returns true on failure and fills error with the reason.
    if (calibration::parseBoardSize(parser.value(board), &target.columns, &target.rows, &error))
        return cli::fail(QStringLiteral("--board: %1").arg(error));
    bool ok = false;
    target.squareMm = parser.value(square).toDouble(&ok);
    // The negated comparison also refuses NaN, and isfinite refuses infinities. The lower bound
    // itself is excluded, so "0" is refused.
    if (!ok || !std::isfinite(target.squareMm) || !(target.squareMm > 0))
        return cli::fail(QStringLiteral("--square is not a length above 0: %1").arg(parser.value(square)));
    // OpenCV computes in single precision: a square it cannot hold is refused.
    if (target.squareMm < calibration::kMinSquareMm || target.squareMm > calibration::kMaxSquareMm)
        return cli::fail(QStringLiteral("--square must be from %1 to %2 mm, not %3")
                             .arg(calibration::kMinSquareMm)
                             .arg(calibration::kMaxSquareMm)
                             .arg(parser.value(square)));
    // range.to is written only when --to is given. Otherwise it keeps ScanRange's own default.
    calibration::ScanRange range;
    if (!cli::toInt(parser.value(from), QStringLiteral("--from"), range.from) ||
        !cli::toInt(parser.value(step), QStringLiteral("--step"), range.step))
        return 1;
    if (parser.isSet(to) && !cli::toInt(parser.value(to), QStringLiteral("--to"), range.to))
        return 1;
    if (range.step < 1)
        return cli::fail(QStringLiteral("--step must be at least 1: %1").arg(range.step));
    if (range.from < 0)
        return cli::fail(QStringLiteral("--from must not be negative: %1").arg(range.from));
    if (parser.isSet(to) && range.to < 0)
        return cli::fail(QStringLiteral("--to must not be negative: %1").arg(range.to));

    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    av_log_set_level(AV_LOG_QUIET);
    correction::Setup setup;
    // The setup's video size, not SOURCE's, is passed as the picture size to calibrate for. The
    // lens therefore matches the project's video.
    if (projectSetup(path, &setup))
        return 1;
    // The board's pictures in the project's orientation, as its video's.
    const std::unique_ptr<FrameSource> source = cli::session().openFrames(sourcePath, &error);
    if (!source)
        return cli::fail(error);

    calibration::Result result;
    // The progress starts with a total of 0. The callback sets the real total on every call before
    // updating the count.
    cli::Progress progress(QStringLiteral("calibrate"), 0);
    // failed starts true, so an exception thrown inside calibrateSource leaves the command
    // failing, with the error set in the catch below.
    bool failed = true;
    try {
        failed = calibration::calibrateSource(*source, target, range,
                                              cv::Size(setup.videoWidth, setup.videoHeight), &result, &error,
                                              [&](int done, int total) {
                                                  progress.setTotal(total);
                                                  progress.update(done);
                                                  return false;
                                              });
    } catch (const std::exception &e) {
        // OpenCV's exceptions among them: one line, never an abort.
        error =
            QStringLiteral("the calibration failed: %1").arg(QString::fromLocal8Bit(e.what()).simplified());
    }
    // The progress is closed on both the failure and the success path, before any result line is
    // printed.
    progress.done();
    if (failed)
        return cli::fail(QStringLiteral("%1: %2").arg(sourcePath, error));
    const LensCalibration &lens = result.lens;
    // For example, a board found in 12 of 300 scanned frames prints "found in 12 of 300 frames:"
    // followed by frameList's listing of those frames.
    cli::out(QStringLiteral("board %1 found in %2 of %3 frames: %4")
                 .arg(target.sizeText())
                 .arg(result.foundFrames.size())
                 .arg(result.scanned)
                 .arg(calibration::frameList(result.foundFrames)));
    if (result.undecodable > 0)
        cli::out(QStringLiteral("%1 frames did not decode").arg(result.undecodable));
    cli::out(QStringLiteral("views used: %1: %2")
                 .arg(result.usedFrames.size())
                 .arg(calibration::frameList(result.usedFrames)));
    cli::out(QStringLiteral("RMS reprojection error: %1 px").arg(fixed(lens.rms, 3)));
    cli::out(QStringLiteral("camera matrix: fx %1 fy %2 cx %3 cy %4 px")
                 .arg(fixed(lens.fx, 2), fixed(lens.fy, 2), fixed(lens.cx, 2), fixed(lens.cy, 2)));
    cli::out(QStringLiteral("distortion: k1 %1 k2 %2 p1 %3 p2 %4 k3 %5")
                 .arg(fixed(lens.k1, 5), fixed(lens.k2, 5), fixed(lens.p1, 5), fixed(lens.p2, 5),
                      fixed(lens.k3, 5)));
    // coverage is a fraction, so 0.634 is printed as "63%".
    cli::out(QStringLiteral("the board's corners reach %1% of the picture")
                 .arg(std::lround(result.coverage * 100)));

    int recorrected = 0;
    // The lens and the samples corrected again through it are stored together. A failure here
    // leaves the project as it was before.
    if (correction::storeCalibration(*ProjectDBHelper::instance()->store(), lens, setup, &recorrected,
                                     &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    cli::out(QStringLiteral("stored the lens calibration in %1").arg(path));
    if (recorrected > 0)
        cli::out(QStringLiteral("corrected %1 samples again through the new lens").arg(recorrected));
    return 0;
}

CliRegistration reg({QStringLiteral("calibrate"),
                     QStringLiteral("measure the lens from pictures of a checkerboard, or --clear it"), run});

} // namespace
