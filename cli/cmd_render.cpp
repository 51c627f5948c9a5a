// helvora-cli render: the trajectory picture of one plant, or of one of its
// cycles highlighted as the Cycles tab shows it, or its periodogram, as SVG
// or PNG.
#include "cli/clicommand.h"

#include "cli/periodcommand.h"
#include "cli/trajectorycommand.h"
#include "fileio/safefile.h"
#include "plot/framedump.h"
#include "plot/periodogrampainter.h"
#include "session/plantperiods.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace {

// Checks every option before loading the plant, loads it, then builds the picture in memory and
// writes it in a single call.
int run(const QStringList &args)
{
    // TrajectoryCommand owns the parser and supplies the plant and fit options added below.
    TrajectoryCommand command(QStringLiteral("render"),
                              QStringLiteral("Fit an ellipse and show the rotation-direction icon."));
    const QCommandLineOption cycleOpt(
        QStringLiteral("cycle"),
        QStringLiteral("Draw only cycle K (1 = the plant's first cycle in frame "
                       "order), highlighted as the Cycles tab does on selection."),
        QStringLiteral("K"));
    const QCommandLineOption sizeOpt(
        QStringLiteral("size"),
        QStringLiteral("Picture size (default %1).").arg(FrameDump::defaultSizeText()), QStringLiteral("WxH"),
        FrameDump::defaultSizeText());
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output file, .svg or .png."), QStringLiteral("OUT"));
    const QCommandLineOption periodogramOpt(
        QStringLiteral("periodogram"),
        QStringLiteral("Draw the plant's periodogram instead: power against period for X and Y, the "
                       "false-alarm level and the peak with its period (see the periods command)."));
    const periodcli::PeriodOptions periodOptions;
    QCommandLineParser &parser = command.parser;
    parser.addOptions(
        {command.plantOption(), cycleOpt, command.fitOption(), periodogramOpt, sizeOpt, outOpt});
    parser.addOptions(periodOptions.options());
    const int parsed = command.begin(
        args, QStringLiteral("Draws the trajectory picture of a plant as the Cycles tab saves it, or with "
                             "--periodogram the periodogram of its X and Y."));
    if (parsed >= 0)
        return parsed;
    const bool periodogram = parser.isSet(periodogramOpt);
    // A periodogram draws no trajectory, so --cycle and --fit are refused with it.
    if (periodogram && (parser.isSet(cycleOpt) || parser.isSet(command.fitOption())))
        return cli::fail(QStringLiteral("--periodogram draws no trajectory: leave out --cycle and --fit"));
    periods::Options options;
    if (periodOptions.read(parser, options))
        return 1;

    if (!parser.isSet(outOpt))
        return cli::fail(QStringLiteral("render needs -o OUT.svg or -o OUT.png"));
    const QString out = parser.value(outOpt);
    // The suffix is lowercased, so "OUT.PNG" is accepted.
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
        return cli::fail(QStringLiteral("output must end in .svg or .png: %1").arg(out));

    // Each side takes one to five digits: "800x600" gives 800 and 600, while "800 x 600" does not
    // match and leaves both at 0.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(sizeOpt));
    const int width = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int height = m.hasMatch() ? m.captured(2).toInt() : 0;
    // Both sides must lie in 16..16384, so a size that does not match fails here as 0 by 0.
    if (width < 16 || height < 16 || width > 16384 || height > 16384)
        return cli::fail(
            QStringLiteral("size must be WxH between 16 and 16384 pixels: %1").arg(parser.value(sizeOpt)));

    int cycle = 0;
    // toInt reports its own error for a value that is not a number.
    if (parser.isSet(cycleOpt) && !cli::toInt(parser.value(cycleOpt), QStringLiteral("--cycle"), cycle))
        return 1;

    // The project is loaded only after every argument has been checked.
    const int loaded = command.load();
    if (loaded >= 0)
        return loaded;
    if (const int refused = command.checkOutput(out); refused >= 0)
        return refused;
    PlantTrajectory &trajectory = command.trajectory();
    PeriodogramPainter periodogramPicture;
    if (periodogram) {
        PlantPeriods found;
        QString error;
        // Unlike the periods command, which leaves the cells empty, both X and Y must have a
        // periodogram here.
        if (plantperiods::read(trajectory.plantId(), options, found, &error))
            return cli::fail(QStringLiteral("%1: %2").arg(parser.positionalArguments().first(), error));
        for (const bool y : {false, true}) {
            const periods::Result &r = y ? found.y : found.x;
            if (!r.ok())
                return cli::fail(QStringLiteral("plant %1 %2: no periodogram: %3")
                                     .arg(trajectory.plantId())
                                     .arg(periodcli::seriesName(y), periods::statusText(r)));
        }
        periodogramPicture.setPeriodograms(found.x, found.y);
    }
    XYPlotPainter &plot = trajectory.painter();
    plot.setWindowColor(QGuiApplication::palette().color(QPalette::Window));
    if (parser.isSet(cycleOpt)) {
        // K is counted from 1: with 5 cycles, --cycle accepts 1 to 5, and --cycle 5 highlights row
        // 4.
        const int cycles = trajectory.cycles().rowCount();
        if (cycle < 1 || cycle > cycles)
            return cli::fail(QStringLiteral("plant %1 has %2 cycles; --cycle must be 1 to %2")
                                 .arg(trajectory.plantId())
                                 .arg(cycles));
        // A cycle counted in the table but with no samples to highlight is refused.
        if (!trajectory.highlightCycle(cycle - 1).valid)
            return cli::fail(QStringLiteral("cycle %1 has no samples").arg(cycle));
    }

    QByteArray bytes;
    const QSize size(width, height);
    if (periodogram) {
        // The picture the Cycles tab's periodogram view saves.
        bytes = suffix == QLatin1String("svg") ? periodogramPicture.svg(size) : periodogramPicture.png(size);
        // An empty result is taken as a failure to encode.
        if (bytes.isEmpty())
            return cli::fail(QStringLiteral("cannot encode the picture"));
    } else if (suffix == QLatin1String("svg")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        // The view box matches the size, so one SVG unit is one pixel of the requested size.
        svg.setViewBox(QRect(0, 0, width, height));
        plot.paintPicture(&svg);
    } else {
        QImage image(width, height, QImage::Format_ARGB32);
        // Filled white first, so any area the plot leaves unpainted is white in the PNG, not
        // transparent.
        image.fill(Qt::white);
        plot.paintPicture(&image);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return cli::fail(QStringLiteral("cannot encode the PNG picture"));
    }
    QString error;
    // The whole picture is written at once, and only after it has been built in full.
    if (fileio::writeFile(out, bytes, &error))
        return cli::fail(error);
    return 0;
}

CliRegistration
    reg({QStringLiteral("render"),
         QStringLiteral("draw a plant's trajectory (or one cycle, or its periodogram) as SVG or PNG"), run});

} // namespace
