/*
 * Writes one frame of a video as a PNG file. runFrame takes three positional arguments, opens the
 * video with VideoSource and checks the frame number against 0 through lastFrameIndex. It then
 * seeks and converts before taking source.image(). The picture goes through QImageWriter into a
 * QSaveFile, so the target is replaced only when both the encoding and the commit succeed.
 */
#include "clicommand.h"
#include "videosource.h"

#include <QImageWriter>
#include <QSaveFile>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int runFrame(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"), QStringLiteral("The video file."));
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Frame number, from 0."));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The picture to write."));
    const int r = cli::parse(parser, QStringLiteral("frame"),
                             QStringLiteral("Writes frame N of a video as a PNG picture, exactly as "
                                            "Helvora shows it."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 3)
        return cli::fail(QStringLiteral("frame takes VIDEO N OUT.png"));
    int n = 0;
    // A frame number that parses but is negative is refused by the range check below.
    if (!cli::toInt(pos[1], QStringLiteral("frame number"), n))
        return 1;
    // Silences the decoding library's own log, so only this command's messages appear.
    av_log_set_level(AV_LOG_QUIET);
    VideoSource source;
    const VideoSource::OpenResult opened = source.open(pos[0]);
    if (opened != VideoSource::OpenResult::Ok)
        return cli::fail(QStringLiteral("%1: %2").arg(pos[0], VideoSource::describe(opened)));
    if (n < 0 || n > source.lastFrameIndex())
        return cli::fail(QStringLiteral("frame number %1 is out of range: %2 has frames 0 to %3")
                             .arg(n)
                             .arg(pos[0])
                             .arg(source.lastFrameIndex()));
    // The || stops at a failing seek, so convert runs only after a successful seek; a true result
    // from either ends the command.
    if (source.seek(n) || source.convert())
        return cli::fail(QStringLiteral("%1: frame %2 does not decode").arg(pos[0]).arg(n));

    QSaveFile file(pos[2]);
    if (!file.open(QIODevice::WriteOnly))
        return cli::fail(QStringLiteral("%1: cannot write: %2").arg(pos[2], file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(source.image())) {
        // cancelWriting makes the QSaveFile discard what was written, so a failed encoding never
        // replaces the target.
        file.cancelWriting();
        return cli::fail(QStringLiteral("%1: cannot write: %2").arg(pos[2], writer.errorString()));
    }
    if (!file.commit())
        return cli::fail(QStringLiteral("%1: cannot write: %2").arg(pos[2], file.errorString()));
    return 0;
}

const CliRegistration reg({QStringLiteral("frame"),
                           QStringLiteral("write one frame of a video as a PNG picture"), runFrame});

} // namespace
