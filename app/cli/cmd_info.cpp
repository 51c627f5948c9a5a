/*
 * Prints a video's properties as VideoSource reads them, either as labelled lines or, with --json,
 * as one compact JSON object. runInfo opens the video and reports an open failure through
 * source.errorString(). Both output forms take every value from the same VideoInfo.
 */
#include "clicommand.h"
#include "videosource.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int runInfo(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video file."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Print one JSON object."));
    parser.addOption(json);
    const int r = cli::parse(parser, QStringLiteral("info"),
                             QStringLiteral("Describes a video as Helvora reads it: container, codec, "
                                            "size, number of frames and key frames, frame rate, duration."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return cli::fail(QStringLiteral("info takes one VIDEO argument"));
    // As in the frame command, silences the library's logging so only this command's output is
    // printed.
    av_log_set_level(AV_LOG_QUIET);
    VideoSource source;
    const VideoSource::OpenResult opened = source.open(pos[0]);
    if (opened != VideoSource::OpenResult::Ok)
        return cli::fail(source.errorString());
    const VideoInfo i = source.info();
    if (parser.isSet(json)) {
        // Compact output puts the whole object on a single output line, with fixed camelCase keys.
        const QJsonObject o{{"file", pos[0]},           {"container", i.container}, {"codec", i.codec},
                            {"width", i.width},         {"height", i.height},       {"frames", i.frames},
                            {"keyFrames", i.keyFrames}, {"frameRate", i.frameRate}, {"duration", i.duration}};
        cli::out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        return 0;
    }
    cli::out(QStringLiteral("file: %1").arg(pos[0]));
    cli::out(QStringLiteral("container: %1").arg(i.container));
    cli::out(QStringLiteral("codec: %1").arg(i.codec));
    cli::out(QStringLiteral("size: %1x%2").arg(i.width).arg(i.height));
    cli::out(QStringLiteral("frames: %1").arg(i.frames));
    cli::out(QStringLiteral("key frames: %1").arg(i.keyFrames));
    // The frame rate keeps up to six significant digits, so 30000/1001 shows as 29.97. The
    // duration always gets three decimals, so 12.5 prints as 12.500 s.
    cli::out(QStringLiteral("frame rate: %1").arg(i.frameRate, 0, 'g', 6));
    cli::out(QStringLiteral("duration: %1 s").arg(i.duration, 0, 'f', 3));
    return 0;
}

const CliRegistration reg({QStringLiteral("info"),
                           QStringLiteral("describe a video: codec, size, frames, key frames, rate"),
                           runInfo});

} // namespace
