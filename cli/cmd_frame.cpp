/*
 * Writes one frame of a video, photo folder or project's video as a PNG file. A project is
 * recognised as a regular file that is an SQLite database; it is then opened read-only and its
 * frames come from the session in the orientation the project measures. Any other input is opened
 * turned as players show it. The frame number is checked against the source, the frame is decoded
 * and encoded into memory, and only then is the file written.
 */
#include "cli/clicommand.h"
#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "session/projectsession.h"
#include "video/framesource.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int runFrame(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"),
                                 QStringLiteral("The video file or folder of photos, or a project "
                                                "(its video as the project measures it)."));
    parser.addPositionalArgument(QStringLiteral("N"), QStringLiteral("Frame number, from 0."));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The picture to write."));
    const int r = cli::parse(parser, QStringLiteral("frame"),
                             QStringLiteral("Writes frame N of a video as a PNG picture, exactly as "
                                            "Helvora shows it: turned as players show it (a phone "
                                            "video's turn, a folder's EXIF orientation), as new "
                                            "projects measure it; of a PROJECT given instead of a "
                                            "video, as that project measures it (projects made before "
                                            "pictures were turned measure them as stored)."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 3)
        return cli::fail(QStringLiteral("frame takes VIDEO N OUT.png"));
    int n = 0;
    if (!cli::toInt(pos[1], QStringLiteral("frame number"), n))
        return 1;
    QString error;
    // A project stands for its video, in the orientation it measures in.
    // Only a regular file is read to tell (a FIFO would wait for a writer).
    const bool project = QFileInfo(pos[0]).isFile() && fileio::isSqliteDatabase(pos[0]);
    // openProject returns true on failure; the command then ends with 1.
    if (project && cli::openProject(pos[0]))
        return 1;
    const QString video = project ? cli::session().videoPath() : pos[0];
    // The output path is checked against the inputs being read (the project's inputs, or the video
    // itself) before anything is decoded.
    if (fileio::checkOutputPath(pos[2], project ? cli::projectInputs(pos[0]) : QStringList{pos[0]}, &error))
        return cli::fail(error);
    // Only the .png ending is accepted, whatever its case.
    if (!pos[2].endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return cli::fail(
            QStringLiteral("cannot write %1: frame writes PNG pictures, to a name ending in .png")
                .arg(pos[2]));
    av_log_set_level(AV_LOG_QUIET);
    // The session opens the project's video in the project's own orientation, while a plain video
    // is opened as Orientation::Shown.
    const std::unique_ptr<FrameSource> opened =
        project ? cli::session().openFrames(&error) : openFrameSource(video, &error, Orientation::Shown);
    if (!opened)
        return cli::fail(
            project ? QStringLiteral("%1: the project's video does not open: %2").arg(pos[0], error) : error);
    FrameSource &source = *opened;
    // Frames are numbered from 0 to lastFrameIndex(); for example, a 100-frame video accepts 0 to
    // 99.
    if (n < 0 || n > source.lastFrameIndex())
        return cli::fail(QStringLiteral("frame number %1 is out of range: %2 has frames 0 to %3")
                             .arg(n)
                             .arg(video)
                             .arg(source.lastFrameIndex()));
    // seek() and convert() return true on failure. When the source gives no message, a generic one
    // naming the frame is used.
    if (source.seek(n) || source.convert())
        return cli::fail(source.frameError().isEmpty()
                             ? QStringLiteral("%1: frame %2 does not decode").arg(video).arg(n)
                             : source.frameError());

    // Encoded in memory first: the PNG library would print its own message
    // about a failed write.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(source.image()))
        return cli::fail(
            QStringLiteral("%1: cannot encode frame %2: %3").arg(video).arg(n).arg(writer.errorString()));
    // The encoded bytes go to disk in one call; failure is reported through `error`.
    if (fileio::writeFile(pos[2], png, &error))
        return cli::fail(error);
    return 0;
}

// Registers "frame" with its summary and runner at static initialization.
const CliRegistration reg({QStringLiteral("frame"),
                           QStringLiteral("write one frame of a video as a PNG picture"), runFrame});

} // namespace
