#include "cli/clicommand.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "session/timestamps.h"
#include "store/plants.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "tracking/planttrack.h"
#include "tracking/trackvideo.h"
#include "video/videosource.h"

#include <QByteArray>

#include <atomic>
#include <cmath>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// "X,Y" as two finite numbers with a '.' decimal point.
bool parsePosition(const QString &text, double &x, double &y)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool okX = false;
    bool okY = false;
    x = parts[0].trimmed().toDouble(&okX);
    y = parts[1].trimmed().toDouble(&okY);
    return okX && okY && std::isfinite(x) && std::isfinite(y);
}

QByteArray number(double v)
{
    // Rounded half away from zero to 3 decimals, never "-0.000".
    const double r = std::round(v * 1000.0) / 1000.0;
    return QByteArray::number(r == 0 ? 0.0 : r, 'f', 3);
}

// Prints how a run ended; 0 when it reached its last frame, 3 when the
// tracker stopped early.
int report(const TrackOutcome &outcome, int tracked)
{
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

// track PROJECT --plant P [--from F] [--to T] [--step K]: from the plant's
// sample on frame F (its last one by default) up to T, the last frame or
// the frame before the plant's next sample, storing every position found as
// a tracked sample dated by the project's time stamps.
int trackProject(const QString &path, const QString &plant, const QString &from, const QString &to, int step)
{
    if (cli::openProject(path))
        return 1;
    ProjectDBHelper *db = ProjectDBHelper::instance();
    timestamps::FrameDates dates;
    if (cli::projectFrameDates(path, &dates))
        return 1;
    int plantId = -1;
    QString error;
    if (findPlant(plant, plantId, error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    int fromFrame = -1;
    int toFrame = -1;
    if (!from.isEmpty() && !cli::toInt(from, QStringLiteral("--from"), fromFrame))
        return 1;
    if (!to.isEmpty() && !cli::toInt(to, QStringLiteral("--to"), toFrame))
        return 1;
    if (!from.isEmpty() && fromFrame < 0)
        return cli::fail(QStringLiteral("--from must not be negative: %1").arg(fromFrame));
    if (!to.isEmpty() && toFrame < 0)
        return cli::fail(QStringLiteral("--to must not be negative: %1").arg(toFrame));

    const QString video = db->getSetting(QStringLiteral("videoPath"));
    av_log_set_level(AV_LOG_QUIET);
    QString openError;
    const std::unique_ptr<FrameSource> opened =
        video.isEmpty() ? nullptr : openFrameSource(video, &openError);
    if (!opened)
        return cli::fail(QStringLiteral("%1: the project's video does not open: %2")
                             .arg(path, video.isEmpty() ? QStringLiteral("no \"videoPath\"") : openError));
    FrameSource &source = *opened;
    TrackRequest request;
    request.step = step;
    if (planttrack::prepare(db->store()->database(), plantId, fromFrame, toFrame, source.lastFrameIndex(),
                            source.height(), &request, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(path, error));
    // Files from before tracking get their tracked column here.
    if (db->createTables())
        return cli::fail(QStringLiteral("%1: %2").arg(path, db->lastError()));

    ProjectStore *store = db->store();
    bool storeFailed = false;
    int dateless = -1; // a frame past the last photo's capture time
    int stored = 0;
    std::atomic_bool stop{false};
    const auto keep = [&](const TrackPoint &p) {
        if (p.frame == request.from || storeFailed)
            return;
        qint64 date = 0;
        if (dates.date(p.frame, &date)) {
            storeFailed = true;
            stop = true;
            dateless = p.frame;
            return;
        }
        if (planttrack::store(*store, plantId, p, source.height(), date)) {
            storeFailed = true;
            stop = true;
            return;
        }
        ++stored;
    };
    TrackOutcome outcome;
    if (trackVideo(source, request, keep, &outcome, &stop, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(video, error));
    if (dateless >= 0)
        return cli::fail(QStringLiteral("%1: frame %2 has no capture time; the folder holds more photos than "
                                        "the project recorded")
                             .arg(path)
                             .arg(dateless));
    if (storeFailed)
        return cli::fail(QStringLiteral("%1: %2").arg(path, store->errorString()));
    return report(outcome, stored + 1);
}

int runTrack(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video file."));
    const QCommandLineOption atOption(QStringLiteral("at"),
                                      QStringLiteral("The confirmed tip position on the first frame, "
                                                     "in pixels: column and row, (0,0) the centre of "
                                                     "the top-left pixel."),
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
    const QCommandLineOption plantOption(
        QStringLiteral("plant"),
        QStringLiteral("Track this plant (id or name) of the PROJECT given "
                       "instead of a video, from its sample on --from (default: "
                       "its last sample), storing the samples."),
        QStringLiteral("P"));
    parser.addOptions({atOption, fromOption, toOption, stepOption, outOption, plantOption});
    const int r = cli::parse(parser, QStringLiteral("track"),
                             QStringLiteral("Follows a shoot tip from a confirmed position through the "
                                            "following frames and writes frame,x,y,confidence per "
                                            "tracked frame. Stops before the first frame where the tip "
                                            "is not found with confidence, and says why (exit code 3)."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return cli::fail(QStringLiteral("track takes one VIDEO or PROJECT argument"));
    if (parser.isSet(plantOption)) {
        if (parser.isSet(atOption) || parser.isSet(outOption))
            return cli::fail(
                QStringLiteral("track PROJECT --plant P stores samples: --at and -o are for a VIDEO"));
        int step = 1;
        if (!cli::toInt(parser.value(stepOption), QStringLiteral("--step"), step))
            return 1;
        if (step < 1)
            return cli::fail(QStringLiteral("--step must be at least 1: %1").arg(step));
        return trackProject(pos[0], parser.value(plantOption), parser.value(fromOption),
                            parser.value(toOption), step);
    }
    if (!parser.isSet(atOption) || !parser.isSet(fromOption) || !parser.isSet(outOption))
        return cli::fail(QStringLiteral("track needs --at X,Y, --from F and -o OUT.csv"));
    TrackRequest request;
    if (!parsePosition(parser.value(atOption), request.x, request.y))
        return cli::fail(QStringLiteral("--at is not a position X,Y: %1").arg(parser.value(atOption)));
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
    if (fileio::checkOutputPath(out, {video}, &error))
        return cli::fail(error);
    av_log_set_level(AV_LOG_QUIET);
    const std::unique_ptr<FrameSource> opened = openFrameSource(video, &error);
    if (!opened)
        return cli::fail(error);
    FrameSource &source = *opened;

    fileio::SafeFile file(out);
    if (file.begin(&error))
        return cli::fail(error);
    file.write("frame,x,y,confidence\n");
    TrackOutcome outcome;
    const auto write = [&](const TrackPoint &p) {
        file.write(QByteArray::number(p.frame) + ',' + number(p.x) + ',' + number(p.y) + ',' +
                   number(p.confidence) + '\n');
    };
    if (trackVideo(source, request, write, &outcome, nullptr, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(video, error));
    if (file.commit(&error))
        return cli::fail(error);

    return report(outcome, outcome.tracked);
}

const CliRegistration reg({QStringLiteral("track"),
                           QStringLiteral("follow a shoot tip from a confirmed position, as CSV"), runTrack});

} // namespace
