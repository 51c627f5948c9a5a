// helvora-cli dump: the multi-cycle frame dump of the Cycles tab without a
// window. One trajectory picture per cycle, highlighted as the tab highlights
// a selected cycle, written as a numbered SVG series or as an H.264 video.

#include "cli/clicommand.h"

#include "cli/trajectorycommand.h"
#include "plot/framedump.h"
#include "video/videorecorder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QPaintDevice>
#include <QRegularExpression>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <set>

#include <unistd.h>

namespace {

// "all", or 1-based cycle numbers and ranges: "1,3,5-7". Gives 0-based rows,
// ascending and without repeats. Returns true when the text is not such a
// list, with the reason in `error`.
bool parseCycles(const QString &text, int cycleCount, QList<int> &rows, QString &error)
{
    // With "all", every row from 0 to cycleCount-1 is added; with cycleCount 0 nothing is added.
    // The caller passes `rows` empty.
    if (text == QLatin1String("all")) {
        for (int r = 0; r < cycleCount; ++r)
            rows.append(r);
        return false;
    }
    // Each comma-separated item must be one number or "a-b", digits only. An empty item, as in
    // "1,,2", does not match and is reported as an error.
    static const QRegularExpression item(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    std::set<int> chosen;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part.trimmed());
        if (!m.hasMatch()) {
            error = QStringLiteral("--cycles takes \"all\" or numbers and ranges such as 1,3,5-7, not \"%1\"")
                        .arg(text);
            return true;
        }
        // A digit string too long for int makes toInt return 0, so it is caught by the `from < 1`
        // test below as "not a cycle number".
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        // Rejects cycle 0 and reversed ranges such as "5-3".
        if (from < 1 || to < from) {
            error = QStringLiteral("\"%1\" is not a cycle number or range").arg(part.trimmed());
            return true;
        }
        // Only `to` needs checking against the count, since `from <= to` is already known.
        if (to > cycleCount) {
            error =
                QStringLiteral("cycle %1 does not exist: the plant has %2 cycles").arg(to).arg(cycleCount);
            return true;
        }
        // The set sorts and drops repeats. For example, "5-7,3,6" yields rows 2, 4, 5, 6.
        for (int k = from; k <= to; ++k)
            chosen.insert(k - 1);
    }
    rows = QList<int>(chosen.begin(), chosen.end());
    return false;
}

// "WIDTHxHEIGHT" with both sides from 16 to 8192. Returns true when the text
// is not such a size.
bool parseSize(const QString &text, QSize &size)
{
    // At most five digits per side keeps toInt from overflowing before the range test.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return true;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    // `size` is assigned even when it is then rejected. "1920x1080" passes; "8x600" and "9000x100"
    // fail.
    return size.width() < 16 || size.height() < 16 || size.width() > 8192 || size.height() > 8192;
}

// Progress on standard error: one line rewritten in place on a terminal,
// one line per picture otherwise.
class ProgressLine
{
public:
    // Rewriting in place is used only when standard error is a terminal; a pipe or file gets one
    // line per message.
    ProgressLine() : m_terminal(isatty(fileno(stderr)) == 1) {}
    // Ending the open line on destruction means an early return leaves the cursor on a fresh line.
    ~ProgressLine() { end(); }
    void show(const QString &message)
    {
        // "\r" moves back to the start of the line and ESC[K clears what follows, so a shorter
        // message leaves no tail from the longer one before it.
        if (m_terminal)
            std::fprintf(stderr, "\r%s\033[K", message.toUtf8().constData());
        else
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        std::fflush(stderr);
        // Only an in-place line is left without its newline, so end() writes '\n' only then.
        m_open = m_terminal;
    }
    void end()
    {
        if (m_open)
            std::fputc('\n', stderr);
        m_open = false;
    }

private:
    bool m_terminal;
    // True while a terminal line has been written without its closing newline.
    bool m_open = false;
};

// Order: parse options, check the output choice and size, load the project, then pick cycles. This
// way, bad options fail before the project is read. After that, the dump is wired up and run.
int runDump(const QStringList &args)
{
    TrajectoryCommand command(
        QStringLiteral("dump"),
        QStringLiteral("Fit an ellipse to each cycle and show its rotation direction."));
    const QCommandLineOption cyclesOpt(
        QStringLiteral("cycles"),
        QStringLiteral("The cycles to draw: all (default), or cycle numbers and ranges counted "
                       "from 1 in frame order, such as 1,3,5-7."),
        QStringLiteral("all|LIST"), QStringLiteral("all"));
    const QCommandLineOption videoOpt(QStringLiteral("video"),
                                      QStringLiteral("Write an H.264 video in AVI: one frame per "
                                                     "cycle, then five closing copies of the last."),
                                      QStringLiteral("OUT.avi"));
    const QCommandLineOption svgOpt(QStringLiteral("svg-dir"),
                                    QStringLiteral("Write one SVG file per cycle into this existing "
                                                   "directory, named by cycle number (00001.svg)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption sizeOpt(QStringLiteral("size"),
                                     QStringLiteral("Picture size in pixels (default %1, as the window's "
                                                    "dump frame and render); video frames are raised to "
                                                    "multiples of 8.")
                                         .arg(FrameDump::defaultSizeText()),
                                     QStringLiteral("WxH"), FrameDump::defaultSizeText());
    QCommandLineParser &parser = command.parser;
    parser.addOptions({command.plantOption(), cyclesOpt, videoOpt, svgOpt, sizeOpt, command.fitOption()});
    const int parsed = command.begin(
        args, QStringLiteral("Saves a trajectory picture of each cycle of a plant, highlighted as the "
                             "Cycles tab shows a selected cycle, as numbered SVG files or as a video. "
                             "Progress is reported on standard error."));
    if (parsed >= 0)
        return parsed;

    // Both set or neither set are refused alike.
    if (parser.isSet(videoOpt) == parser.isSet(svgOpt))
        return cli::fail(QStringLiteral("dump needs exactly one of --video OUT.avi and --svg-dir DIR"));
    QSize size;
    if (parseSize(parser.value(sizeOpt), size))
        return cli::fail(QStringLiteral("--size takes WIDTHxHEIGHT between 16 and 8192, not \"%1\"")
                             .arg(parser.value(sizeOpt)));

    const int loaded = command.load();
    if (loaded >= 0)
        return loaded;
    PlantTrajectory &trajectory = command.trajectory();
    const QString plant = parser.value(command.plantOption());
    if (trajectory.samples().rowCount() == 0)
        return cli::fail(QStringLiteral("plant %1 has no samples").arg(plant));
    if (trajectory.cycles().rowCount() == 0)
        return cli::fail(QStringLiteral("plant %1 has no cycles").arg(plant));
    QList<int> rows;
    QString error;
    // The cycle count comes from the trajectory's cycles model, so "all" covers every stored
    // cycle.
    if (parseCycles(parser.value(cyclesOpt), trajectory.cycles().rowCount(), rows, error))
        return cli::fail(error);

    const bool video = parser.isSet(videoOpt);
    const QString target = video ? parser.value(videoOpt) : parser.value(svgOpt);
    // For video, the summary reports this adjusted size, not the one asked for.
    const QSize pictureSize = video ? FrameDump::videoFrameSize(size) : size;

    // The encoder's own chatter would bury the progress line.
    av_log_set_level(AV_LOG_ERROR);
    // Declared before `dump`, so it is destroyed after the dump whose progress lambda refers to
    // it.
    ProgressLine progressLine;
    FrameDump dump(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, target, pictureSize);
    // These lambdas capture `trajectory` and `progressLine` by reference; both outlive `dump` in
    // this scope.
    dump.showCycle = [&](int row) { trajectory.highlightCycle(row); };
    dump.render = [&](QPaintDevice *device) { trajectory.painter().paintPicture(device); };
    dump.progress = [&](const QString &message) { progressLine.show(message); };
    dump.inputs = cli::projectInputs(parser.positionalArguments().first());
    // open() and run() signal failure here; the reason is read from errorString().
    if (dump.open())
        return cli::fail(dump.errorString());
    const FrameDump::Result result = dump.run(rows);
    // Closes the progress line so the summary or failure message starts on a line of its own.
    progressLine.end();
    if (result != FrameDump::Result::Completed)
        return cli::fail(dump.errorString());
    if (video)
        cli::out(QStringLiteral("%1: %2 frames, %3 x %4")
                     .arg(QDir::toNativeSeparators(target))
                     .arg(dump.picturesWritten() + VideoRecorder::closingFrames)
                     .arg(pictureSize.width())
                     .arg(pictureSize.height()));
    else
        cli::out(QStringLiteral("%1: %2 SVG files, %3 x %4")
                     .arg(QDir::toNativeSeparators(target))
                     .arg(dump.picturesWritten())
                     .arg(pictureSize.width())
                     .arg(pictureSize.height()));
    return 0;
}

} // namespace

static CliRegistration reg({QStringLiteral("dump"),
                            QStringLiteral("save a trajectory picture per cycle as SVG files or a video"),
                            runDump});
