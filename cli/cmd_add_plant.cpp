// helvora-cli add-plant PROJECT NAME --origin COL,ROW [--tip COL,ROW [--frame F]]:
// a plant with its origin and a clicked tip, as the Samples tab adds them.
#include "cli/clicommand.h"
#include "session/samplecapture.h"
#include "store/projectdbhelper.h"

#include <QSize>

#include <cmath>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// "COL,ROW" as two finite numbers with a '.' decimal point.
bool parsePixel(const QString &text, PixelPoint &p)
{
    // The text must split into exactly two parts at commas, so "12.5,40" is accepted and "12,5,40"
    // is refused. Each part is trimmed, so "12.5, 40" also passes.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    bool okCol = false;
    bool okRow = false;
    p.col = parts[0].trimmed().toDouble(&okCol);
    p.row = parts[1].trimmed().toDouble(&okRow);
    return okCol && okRow && std::isfinite(p.col) && std::isfinite(p.row);
}

// All option checks run before the project is opened, so a usage error writes nothing. After that
// the project is opened for editing and its frames are opened to learn the picture size. When
// there is a tip, the frames are dated, and then SampleCapture::addPlant stores the plant.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("The new plant's name."));
    const QString pixels = QStringLiteral("in pixels of the picture as frame writes it and track VIDEO reads "
                                          "it: column and row, (0,0) the centre of the top-left pixel, y "
                                          "downwards");
    const QCommandLineOption originOpt(QStringLiteral("origin"),
                                       QStringLiteral("The plant's origin (its base), %1.").arg(pixels),
                                       QStringLiteral("COL,ROW"));
    const QCommandLineOption tipOpt(
        QStringLiteral("tip"),
        QStringLiteral("The shoot tip on frame F, stored as a clicked sample, %1.").arg(pixels),
        QStringLiteral("COL,ROW"));
    const QCommandLineOption frameOpt(QStringLiteral("frame"),
                                      QStringLiteral("The frame of --tip (default 0)."), QStringLiteral("F"),
                                      QStringLiteral("0"));
    parser.addOptions({originOpt, tipOpt, frameOpt});
    const int done = cli::parse(
        parser, QStringLiteral("add-plant"),
        QStringLiteral(
            "Adds a plant with its origin and, with --tip, a clicked sample on frame F dated by the "
            "project's rule, as one undoable step, and prints the new plant's id. Refused with a "
            "reason: a position outside the picture, a frame past the end, a name already "
            "taken."),
        args);
    // A value of 0 or above means help was shown or a usage error was already reported.
    if (done >= 0)
        return done;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 2)
        return cli::fail(QStringLiteral("add-plant takes PROJECT NAME"));
    if (!parser.isSet(originOpt))
        return cli::fail(QStringLiteral("add-plant: --origin COL,ROW is required"));
    // frameOpt has the default "0", so isSet is true only when --frame was typed. A --frame
    // without --tip would otherwise be silently ignored.
    if (parser.isSet(frameOpt) && !parser.isSet(tipOpt))
        return cli::fail(QStringLiteral("add-plant: --frame is the frame of --tip, which is not given"));
    PixelPoint origin;
    PixelPoint tip;
    if (!parsePixel(parser.value(originOpt), origin))
        return cli::fail(
            QStringLiteral("--origin is not a position COL,ROW: %1").arg(parser.value(originOpt)));
    if (parser.isSet(tipOpt) && !parsePixel(parser.value(tipOpt), tip))
        return cli::fail(QStringLiteral("--tip is not a position COL,ROW: %1").arg(parser.value(tipOpt)));
    int frame = 0;
    // The value is the default "0" when --frame is absent. toInt reports a bad value itself, so
    // only the exit code is returned.
    if (!cli::toInt(parser.value(frameOpt), QStringLiteral("--frame"), frame))
        return 1;
    if (frame < 0)
        return cli::fail(QStringLiteral("--frame must not be negative: %1").arg(frame));

    const QString project = pos[0];
    // openProject has already printed the file and the reason when it returns true.
    if (cli::openProject(project, ProjectSession::Use::Edit))
        return 1;
    // The picture the positions are measured on, as the project measures it.
    QString error;
    // This silences libav's own logging, so the command's one-line messages are all that reach
    // standard error.
    av_log_set_level(AV_LOG_QUIET);
    const std::unique_ptr<FrameSource> frames = cli::session().openFrames(&error);
    if (!frames)
        return cli::fail(QStringLiteral("%1: the project's video does not open: %2").arg(project, error));
    // The size is that of the pictures as the session's frame source delivers them. Its height is
    // later used to turn pixel rows, which run downwards, into picture points.
    const QSize size(frames->width(), frames->height());

    // A tip needs its frame's date: a folder of photos seen for the first
    // time has its capture times stored, as when the window opens it.
    if (parser.isSet(tipOpt)) {
        timestamps::FrameDates dates;
        // This step may store the folder's photo names and capture times as a separate undoable
        // step before the plant is added. Without --tip, no dates are read or stored.
        if (cli::projectFrameDates(project, &dates))
            return 1;
    }
    // The session's dates are reloaded, so any capture times just stored are the ones
    // SampleCapture dates the tip with.
    cli::session().reloadDates();

    SampleCapture capture(&cli::session());
    // The picture size and frame count are the bounds that addPlant checks the positions and the
    // frame against.
    capture.setPicture(size, frames->frameCount());
    qint64 plant = -1;
    // Without --tip the frame passed is -1, and the tip is the untouched default PixelPoint. On
    // success, the plant receives the new id.
    const SampleCapture::Result result = capture.addPlant(
        pos[1], picturepoint::fromPixel(origin, size.height()), parser.isSet(tipOpt) ? frame : -1,
        picturepoint::fromPixel(tip, size.height()), &plant);
    // result.message carries the refusal reason, such as a position outside the picture or a name
    // already taken.
    if (!result.stored())
        return cli::fail(QStringLiteral("%1: %2").arg(project, result.message));
    // Only the id is printed, so a script can capture it directly.
    cli::out(QString::number(plant));
    return 0;
}

// This static object adds the command to cliCommands() when the program loads.
CliRegistration reg({QStringLiteral("add-plant"),
                     QStringLiteral("add a plant with its origin and a clicked tip, as one undoable step"),
                     run});

} // namespace
