/*
 * Implements the track command in two modes, chosen by runTrack from the options given. With a
 * VIDEO plus --at, --from and -o, trackVideo follows the tip and each point becomes a CSV row in a
 * SafeFile that is only committed once tracking has succeeded; report then prints the outcome and
 * picks exit code 0 or 3. With a PROJECT plus --plant or --all, trackProject opens the project for
 * editing and builds a TrackingController::Request. It then has the session's controller check
 * that request against the frame dates before anything is stored, and finally runs every plant in
 * one decoding pass, printing per-plant lines through plantLine. Exit code 3 marks an early stop,
 * and 4 marks a project write that failed after samples were stored.
 */
#include "cli/clicommand.h"
#include "cli/progress.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "session/timestamps.h"
#include "session/trackingcontroller.h"
#include "store/plants.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "tracking/trackvideo.h"
#include "video/videosource.h"

#include <QByteArray>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cmath>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// "X,Y" as two finite numbers with a '.' decimal point.
bool parsePosition(const QString &text, double &x, double &y)
{
    // Splitting on ',' rules out a decimal comma: "3,5,7" gives three parts and is refused, while
    // " 3.5 , 7 " is trimmed to x 3.5 and y 7.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool okX = false;
    bool okY = false;
    x = parts[0].trimmed().toDouble(&okX);
    y = parts[1].trimmed().toDouble(&okY);
    // x and y are already overwritten when false is returned, so callers must not use them after a
    // refusal.
    return okX && okY && std::isfinite(x) && std::isfinite(y);
}

QByteArray number(double v)
{
    // Rounded half away from zero to 3 decimals, never "-0.000".
    const double r = std::round(v * 1000.0) / 1000.0;
    // For example, 12.3456 becomes 12346 / 1000 = 12.346, and -0.0004 rounds to -0.0, which
    // compares equal to 0 and is replaced by 0.0 so that it prints "0.000".
    return QByteArray::number(r == 0 ? 0.0 : r, 'f', 3);
}

// Prints how a run ended; 0 when it reached its last frame, 3 when the
// tracker stopped early.
int report(const TrackOutcome &outcome, int tracked)
{
    // Only End::Stopped is reported as early; any other end counts as reaching the outcome's
    // frame.
    if (outcome.end == TrackOutcome::End::Stopped) {
        cli::out(QStringLiteral("stopped at frame %1: %2; %3 frames tracked")
                     .arg(outcome.frame)
                     .arg(describe(outcome.status))
                     .arg(tracked));
        return 3;
    }
    cli::out(QStringLiteral("reached frame %1; %2 frames tracked").arg(outcome.frame).arg(tracked));
    return 0;
}

QString plantLine(const TrackingController::PlantRun &plant)
{
    using End = TrackingController::PlantRun::End;
    // Each line is prefixed with the run's plant and name fields and ": ", so the lines printed
    // for --all can be told apart.
    const QString name = QStringLiteral("%1 %2: ").arg(plant.plant).arg(plant.name);
    const QString stored = QStringLiteral("%1 samples stored").arg(plant.stored);
    switch (plant.end) {
    case End::Reached:
    // Reaching the last frame and stopping before the plant's next sample both count as a complete
    // run, so they share one wording.
    case End::BeforeNext:
        return name + QStringLiteral("reached frame %1; %2").arg(plant.frame).arg(stored);
    case End::Stopped:
        return name +
               QStringLiteral("stopped at frame %1: %2; %3").arg(plant.frame).arg(plant.reason, stored);
    case End::Cancelled:
    // A cancelled run and one still marked Running carry no reason, only the last frame handled.
    case End::Running:
        return name + QStringLiteral("stopped after frame %1; %2").arg(plant.frame).arg(stored);
    case End::Refused:
        // A refused plant prints only its reason, with no frame or sample count.
        return name + plant.reason;
    }
    // Reached only for an end value outside the enumerators listed above.
    return name;
}

// track PROJECT (--plant P | --all) [--from F] [--to T] [--step K]: from
// each plant's sample on frame F (its last one by default) up to T, the last
// frame or the frame before the plant's next sample, storing every position
// found as a tracked sample dated by the project's stored rule; every plant
// in one decoding pass.
int trackProject(const QString &path, const QString &plant, bool all, const QString &from, const QString &to,
                 int step)
{
    // The project is opened for editing because tracked samples are stored into it; when the open
    // fails, 1 is returned at once.
    if (cli::openProject(path, ProjectSession::Use::Edit))
        return 1;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    // Everything that can refuse the run is asked before anything is
    // written: the command stores nothing, or runs.
    TrackingController::Request request;
    request.step = step;
    QString error;
    if (all) {
        // With --all, every plant id comes from the plants table in ascending order, and the
        // request lists them in that order.
        QSqlQuery query(db->store()->database());
        if (!query.exec(QStringLiteral("select id from plants order by id")))
            return cli::fail(QStringLiteral("%1: %2").arg(path, query.lastError().text()));
        while (query.next())
            request.plants.append(query.value(0).toLongLong());
        // An empty project is refused rather than run with no plant.
        if (request.plants.isEmpty())
            return cli::fail(QStringLiteral("%1: the project has no plant").arg(path));
    } else {
        int plantId = -1;
        // findPlant takes --plant as an id or a name and returns true, with its reason in error,
        // when it cannot resolve it.
        if (findPlant(plant, plantId, error))
            return cli::fail(QStringLiteral("%1: %2").arg(path, error));
        request.plants = {plantId};
    }
    // -1 stands for "no --from", which the request reads as each plant's own last sample.
    int fromFrame = -1;
    if (!from.isEmpty() && !cli::toInt(from, QStringLiteral("--from"), fromFrame))
        return 1;
    if (!to.isEmpty() && !cli::toInt(to, QStringLiteral("--to"), request.to))
        return 1;
    // The range checks come after both conversions, so a malformed --to is reported before a
    // negative --from.
    if (!from.isEmpty() && fromFrame < 0)
        return cli::fail(QStringLiteral("--from must not be negative: %1").arg(fromFrame));
    if (!to.isEmpty() && request.to < 0)
        return cli::fail(QStringLiteral("--to must not be negative: %1").arg(request.to));
    // request.from holds one start per plant, all equal here: with --from 40 and three plants it
    // becomes {40, 40, 40}, and without --from it is {-1, -1, -1}.
    for (qsizetype i = 0; i < request.plants.size(); ++i)
        request.from.append(fromFrame);

    // The video path comes from the project's videoPath setting; an empty setting skips opening
    // altogether and is named in the error.
    const QString video = db->getSetting(QStringLiteral("videoPath"));
    av_log_set_level(AV_LOG_QUIET);
    QString openError;
    const std::unique_ptr<FrameSource> opened =
        video.isEmpty() ? nullptr : cli::session().openFrames(video, &openError);
    if (!opened)
        return cli::fail(QStringLiteral("%1: the project's video does not open: %2")
                             .arg(path, video.isEmpty() ? QStringLiteral("no \"videoPath\"") : openError));
    FrameSource &source = *opened;
    // The last frame index bounds every plant's run and also sizes the progress total below.
    request.lastFrame = source.lastFrameIndex();
    request.pictureHeight = source.height();

    // Dates come from the session; this reads the rule as it will be once a
    // folder of photos seen for the first time has its capture times
    // stored, and refuses a project that cannot date its frames.
    timestamps::FrameDates dates;
    cli::FolderPhotos photos;
    // The photos read here are only stored by takePhotos, after the check below has accepted the
    // run.
    if (cli::readFrameDates(path, &dates, &photos))
        return 1;
    TrackingController *tracking = cli::session().tracking();
    // check returns true when the run is refused; with --all, the per-plant runs it leaves in
    // tracking->plants() are printed before one message is chosen.
    if (tracking->check(request, dates, &error)) {
        if (all) {
            QStringList reasons;
            for (const TrackingController::PlantRun &run : tracking->plants()) {
                cli::out(plantLine(run));
                reasons.append(run.reason);
            }
            // When every plant has the same reason, exactly one distinct entry remains and can
            // become the final message.
            reasons.removeDuplicates();
            // Plants that have a sample to start from, each on a frame at or
            // past --to: the cause is --to.
            int earliest = -1;
            // The --to diagnosis is only attempted when --to was given.
            bool allBeforeTo = !to.isEmpty();
            if (allBeforeTo) {
                QSqlQuery starts(db->store()->database());
                // With --from, each plant that has a sample on that frame starts from --from
                // itself; without it, each plant starts from its latest sample frame.
                starts.exec(fromFrame >= 0 ? QStringLiteral("select plantid, %1 from samples where frame=%1 "
                                                            "group by plantid")
                                                 .arg(fromFrame)
                                           : QStringLiteral("select plantid, max(frame) from samples group "
                                                            "by plantid"));
                while (starts.next()) {
                    if (!request.plants.contains(starts.value(0).toLongLong()))
                        continue;
                    const int start = starts.value(1).toInt();
                    // allBeforeTo stays true only while every start is at or past --to, and
                    // earliest keeps the smallest start. With starts 40 and 55 and --to 30 it
                    // stays true with earliest 40; with --to 50, the start at 40 makes it false.
                    allBeforeTo = allBeforeTo && start >= request.to;
                    if (earliest < 0 || start < earliest)
                        earliest = start;
                }
                // When no start is found, earliest stays -1 and --to is not blamed.
                allBeforeTo = allBeforeTo && earliest >= 0;
            }
            if (allBeforeTo)
                error = QStringLiteral("--to %1 is not after any plant's sample to start from (the earliest "
                                       "is on frame %2)")
                            .arg(request.to)
                            .arg(earliest);
            else if (reasons.size() == 1 && !reasons.first().isEmpty())
                error = reasons.first();
        }
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    }
    // Storing the photos' capture times is the first write, and it happens only once the run has
    // been accepted.
    if (cli::takePhotos(path, photos))
        return 1;
    // The total is lastFrame + 1 frames and each progress signal reports frame + 1, so finishing
    // frame 0 shows as 1 of the total.
    cli::Progress progress(QStringLiteral("track"), request.lastFrame + 1);
    QObject::connect(tracking, &TrackingController::progress,
                     [&](int frame, int) { progress.update(frame + 1); });
    // run returns true when nothing was tracked, with the reason in error. A single plant fails at
    // once, while --all first prints its plant lines below.
    const bool nothing = tracking->run(source, request, &error);
    progress.done();
    if (nothing && !all)
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    // A single plant refused during the run is reported against the video path, not the project
    // path.
    if (!all && !tracking->plants().empty()) {
        const TrackingController::PlantRun &run = tracking->plants().front();
        if (run.end == TrackingController::PlantRun::End::Refused)
            return cli::fail(QStringLiteral("%1: %2").arg(video, run.reason));
    }
    // A failed store takes precedence over the per-plant ends. For example, two plants that stored
    // 12 and 0 samples give stored 12 and exit code 4.
    if (!tracking->storeError().isEmpty()) {
        // Say what each plant has stored; 1 is kept for a run that could
        // not start, 4 says samples were stored before a write failed.
        int stored = 0;
        for (const TrackingController::PlantRun &run : tracking->plants()) {
            if (all)
                cli::out(plantLine(run));
            stored += run.stored;
        }
        cli::fail(QStringLiteral("%1: %2 (%3 samples were stored before)")
                      .arg(path, tracking->storeError())
                      .arg(stored));
        return stored > 0 ? 4 : 1;
    }
    if (all) {
        // early flags any plant whose end is neither Reached nor BeforeNext, so a single stopped,
        // cancelled or refused plant makes the exit code 3.
        bool early = false;
        for (const TrackingController::PlantRun &run : tracking->plants()) {
            cli::out(plantLine(run));
            early = early || (run.end != TrackingController::PlantRun::End::Reached &&
                              run.end != TrackingController::PlantRun::End::BeforeNext);
        }
        // Even when nothing was tracked, the per-plant lines are printed before the failure.
        if (nothing)
            return cli::fail(QStringLiteral("%1: %2").arg(path, error));
        return early ? 3 : 0;
    }
    const TrackingController::PlantRun &run = tracking->plants().front();
    const QString stored = QStringLiteral("%1 samples stored").arg(run.stored);
    if (run.end == TrackingController::PlantRun::End::Stopped) {
        cli::out(QStringLiteral("stopped at frame %1: %2; %3 frames tracked; %4")
                     .arg(run.frame)
                     .arg(run.reason)
                     .arg(run.stored + 1)
                     .arg(stored));
        return 3;
    }
    cli::out(QStringLiteral("reached frame %1; %2 frames tracked; %3")
                 .arg(run.frame)
                 .arg(run.stored + 1)
                 .arg(stored));
    return 0;
}

int runTrack(const QStringList &args)
{
    // One parser serves both modes; after parsing, which of --plant, --all, --at, --from and -o
    // are set decides the mode.
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video file."));
    const QCommandLineOption atOption(QStringLiteral("at"),
                                      QStringLiteral("The confirmed tip position on the first frame, "
                                                     "in pixels of the picture as frame writes it "
                                                     "(turned as players show it): column and row, "
                                                     "(0,0) the centre of the top-left pixel."),
                                      QStringLiteral("X,Y"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("The first frame."),
                                        QStringLiteral("F"));
    const QCommandLineOption toOption(QStringLiteral("to"),
                                      QStringLiteral("The last frame to track (default: the last)."),
                                      QStringLiteral("T"));
    const QCommandLineOption stepOption(QStringLiteral("step"),
                                        QStringLiteral("Track every K-th frame (default 1)."),
                                        QStringLiteral("K"), QStringLiteral("1"));
    const QCommandLineOption outOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                       QStringLiteral("The CSV file to write."), QStringLiteral("OUT.csv"));
    const QCommandLineOption allOption(QStringLiteral("all"),
                                       QStringLiteral("Track every plant of the PROJECT given instead of a "
                                                      "video that has a sample on --from (default: each "
                                                      "from its own last sample), in one pass."));
    const QCommandLineOption plantOption(
        QStringLiteral("plant"),
        QStringLiteral("Track this plant (id or name) of the PROJECT given "
                       "instead of a video, from its sample on --from (default: "
                       "its last sample), storing the samples."),
        QStringLiteral("P"));
    parser.addOptions({atOption, fromOption, toOption, stepOption, outOption, plantOption, allOption});
    // A value of 0 or more from cli::parse is an exit code to return at once; a negative value
    // means the command goes on.
    const int r = cli::parse(parser, QStringLiteral("track"),
                             QStringLiteral("Follows a shoot tip from a confirmed position through the "
                                            "following frames and writes frame,x,y,confidence per "
                                            "tracked frame. Stops before the first frame where the tip "
                                            "is not found with confidence, and says why (exit code 3). "
                                            "Exit code 4: writing to the project failed after samples "
                                            "were stored."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return cli::fail(QStringLiteral("track takes one VIDEO or PROJECT argument"));
    // Either project option selects project mode, where samples are stored in the project instead
    // of written to a CSV.
    if (parser.isSet(plantOption) || parser.isSet(allOption)) {
        if (parser.isSet(plantOption) && parser.isSet(allOption))
            return cli::fail(QStringLiteral("track takes --plant P or --all, not both"));
        // --at and -o belong to video mode and are refused here rather than silently ignored.
        if (parser.isSet(atOption) || parser.isSet(outOption))
            return cli::fail(
                QStringLiteral("track PROJECT --plant P stores samples: --at and -o are for a VIDEO"));
        // --step defaults to "1", and its range is checked here because trackProject takes the
        // value as given.
        int step = 1;
        if (!cli::toInt(parser.value(stepOption), QStringLiteral("--step"), step))
            return 1;
        if (step < 1)
            return cli::fail(QStringLiteral("--step must be at least 1: %1").arg(step));
        return trackProject(pos[0], parser.value(plantOption), parser.isSet(allOption),
                            parser.value(fromOption), parser.value(toOption), step);
    }
    // Video mode needs all three of these options; --to and --step are optional.
    if (!parser.isSet(atOption) || !parser.isSet(fromOption) || !parser.isSet(outOption))
        return cli::fail(QStringLiteral("track needs --at X,Y, --from F and -o OUT.csv"));
    TrackRequest request;
    if (!parsePosition(parser.value(atOption), request.x, request.y))
        return cli::fail(QStringLiteral("--at is not a position X,Y: %1").arg(parser.value(atOption)));
    // --from and --step are converted in one condition, so the first malformed value returns 1
    // straight away.
    if (!cli::toInt(parser.value(fromOption), QStringLiteral("--from"), request.from) ||
        !cli::toInt(parser.value(stepOption), QStringLiteral("--step"), request.step))
        return 1;
    if (parser.isSet(toOption) && !cli::toInt(parser.value(toOption), QStringLiteral("--to"), request.to))
        return 1;
    if (request.step < 1)
        return cli::fail(QStringLiteral("--step must be at least 1: %1").arg(request.step));
    if (parser.isSet(toOption) && request.to < 0)
        return cli::fail(QStringLiteral("--to must not be negative: %1").arg(request.to));

    const QString video = pos[0];
    const QString out = parser.value(outOption);
    QString error;
    // The output path is checked against the video before anything is opened or written.
    if (fileio::checkOutputPath(out, {video}, &error))
        return cli::fail(error);
    av_log_set_level(AV_LOG_QUIET);
    // As players show it, as a new project measures it and frame writes it.
    const std::unique_ptr<FrameSource> opened = openFrameSource(video, &error, Orientation::Shown);
    if (!opened)
        return cli::fail(error);
    FrameSource &source = *opened;

    // If tracking fails below, commit is never reached, so the target file is not replaced.
    fileio::SafeFile file(out);
    if (file.begin(&error))
        return cli::fail(error);
    // The header line is written first, so even a run that tracks no frame leaves a CSV with its
    // column names.
    file.write("frame,x,y,confidence\n");
    TrackOutcome outcome;
    // Here the progress total is the video's frame count, and each written point moves progress to
    // that point's frame + 1.
    cli::Progress progress(QStringLiteral("track"), source.frameCount());
    // trackVideo calls this once per tracked point. For example, frame 12 at 104.25, 33.1 with
    // confidence 0.9 becomes the line "12,104.250,33.100,0.900".
    const auto write = [&](const TrackPoint &p) {
        progress.update(p.frame + 1);
        file.write(QByteArray::number(p.frame) + ',' + number(p.x) + ',' + number(p.y) + ',' +
                   number(p.confidence) + '\n');
    };
    // trackVideo returns true on failure, with the reason in error. Losing the tip is not a
    // failure; it is an outcome that report turns into exit code 3.
    const bool failed = trackVideo(source, request, write, &outcome, nullptr, &error);
    progress.done();
    if (failed)
        return cli::fail(QStringLiteral("%1: %2").arg(video, error));
    if (file.commit(&error))
        return cli::fail(error);

    // report prints the outcome with outcome.tracked as the frame count and returns 0 or 3.
    return report(outcome, outcome.tracked);
}

// This namespace-scope object is constructed before main runs and passes the track name, its
// summary and runTrack to CliRegistration.
const CliRegistration reg({QStringLiteral("track"),
                           QStringLiteral("follow a shoot tip from a confirmed position, as CSV"), runTrack});

} // namespace
