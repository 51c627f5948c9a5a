/*
 * Prints what a video or photo folder looks like when opened turned as players show it: container,
 * codec, turned size, frame counts, rate, duration, rotation and unread streams. For a photo
 * folder it adds capture times and EXIF orientation. The same facts come out either as one compact
 * JSON object or as "name: value" lines. libav logging is silenced first so only these lines reach
 * the output.
 */
#include "cli/clicommand.h"
#include "video/framesource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// A capture time with milliseconds and its offset from UTC; empty when none.
QString timeText(const QDateTime &t)
{
    if (!t.isValid())
        return QString();
    // Fixing the time at its own offset from UTC makes the ISO text carry that offset along with
    // milliseconds.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// Takes exactly one VIDEO argument and, with --json, prints a single object instead of lines.
int runInfo(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"),
                                 QStringLiteral("The video file or folder of photos."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON object."));
    parser.addOption(json);
    const int r = cli::parse(parser, QStringLiteral("info"),
                             QStringLiteral("Describes a video as Helvora reads it: container, codec, "
                                            "size, number of frames and key frames, frame rate, duration, "
                                            "the turn players give its pictures (the size is that of "
                                            "the turned pictures, as frame writes them) and the video "
                                            "streams not read; "
                                            "for a folder of photos also how many carry a capture time, "
                                            "the first and the last."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return cli::fail(QStringLiteral("info takes one VIDEO argument"));
    av_log_set_level(AV_LOG_QUIET);
    QString error;
    // As frame writes it and new projects measure it: turned as players show it.
    const std::unique_ptr<FrameSource> source = openFrameSource(pos[0], &error, Orientation::Shown);
    if (!source)
        return cli::fail(error);
    const VideoInfo i = source->info();
    if (parser.isSet(json)) {
        // Every source gets these keys plus rotation and otherStreams. The photo-only keys follow
        // under `images`.
        QJsonObject o{{"file", pos[0]},           {"container", i.container}, {"codec", i.codec},
                      {"width", i.width},         {"height", i.height},       {"frames", i.frames},
                      {"keyFrames", i.keyFrames}, {"frameRate", i.frameRate}, {"duration", i.duration}};
        o.insert(QStringLiteral("rotation"), i.rotation);
        o.insert(QStringLiteral("otherStreams"), QJsonArray::fromStringList(i.otherStreams));
        if (i.images) {
            // captureTimes counts the images with a capture time; first and last are empty text
            // when there is none.
            o.insert(QStringLiteral("captureTimes"), i.captureTimes);
            o.insert(QStringLiteral("firstCapture"), timeText(i.firstCapture));
            o.insert(QStringLiteral("lastCapture"), timeText(i.lastCapture));
            o.insert(QStringLiteral("turnedImages"), i.turnedImages);
            o.insert(QStringLiteral("orientation"), i.orientation);
        }
        // Compact output keeps the object on one line.
        cli::out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return 0;
    }
    cli::out(QStringLiteral("file: %1").arg(pos[0]));
    cli::out(QStringLiteral("container: %1").arg(i.container));
    cli::out(QStringLiteral("codec: %1").arg(i.codec));
    cli::out(QStringLiteral("size: %1x%2").arg(i.width).arg(i.height));
    cli::out(QStringLiteral("frames: %1").arg(i.frames));
    cli::out(QStringLiteral("key frames: %1").arg(i.keyFrames));
    // Six significant digits, so 29.97 prints as 29.97, not 29.970000.
    cli::out(QStringLiteral("frame rate: %1").arg(i.frameRate, 0, 'g', 6));
    cli::out(QStringLiteral("duration: %1 s").arg(i.duration, 0, 'f', 3));
    // For 90 or 270 degrees the stored size is the turned one swapped. For example, turned
    // 1080x1920 was stored as 1920x1080; at 180 both agree.
    if (i.rotation != 0)
        cli::out(QStringLiteral("rotation: %1 (players turn the pictures %1 degrees clockwise; the size is "
                                "as turned so, stored %2x%3)")
                     .arg(i.rotation)
                     .arg(i.rotation % 180 ? i.height : i.width)
                     .arg(i.rotation % 180 ? i.width : i.height));
    if (!i.otherStreams.isEmpty())
        cli::out(QStringLiteral("other video streams, not read: %1")
                     .arg(i.otherStreams.join(QStringLiteral(", "))));
    if (i.images) {
        cli::out(QStringLiteral("capture times: %1 of %2 images").arg(i.captureTimes).arg(i.frames));
        // The first and last capture lines appear only when at least one image has a capture time.
        if (i.captureTimes > 0) {
            cli::out(QStringLiteral("first capture: %1").arg(timeText(i.firstCapture)));
            cli::out(QStringLiteral("last capture: %1").arg(timeText(i.lastCapture)));
        }
        // EXIF orientation 1 is the normal one, so a value above 1 means the first image's turn is
        // applied to all pictures. Otherwise, images asking to be turned are shown as stored,
        // following the first.
        if (i.orientation > 1)
            cli::out(QStringLiteral("orientation: %1 of %2 images ask to be turned or mirrored; every "
                                    "picture is turned as the first asks (EXIF orientation %3)")
                         .arg(i.turnedImages)
                         .arg(i.frames)
                         .arg(i.orientation));
        else if (i.turnedImages > 0)
            cli::out(QStringLiteral("orientation: %1 of %2 images ask to be turned or mirrored; every "
                                    "picture is shown as stored, as the first is")
                         .arg(i.turnedImages)
                         .arg(i.frames));
    }
    return 0;
}

// Registers "info" with its summary and runner at static initialization.
const CliRegistration reg({QStringLiteral("info"),
                           QStringLiteral("describe a video: codec, size, frames, key frames, rate"),
                           runInfo});

} // namespace
