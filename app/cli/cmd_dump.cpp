// helvora-cli dump: the multi-cycle frame dump of the Cycles tab without a
// window. One trajectory picture per cycle, highlighted as the tab highlights
// a selected cycle, written as a numbered SVG series or as an H.264 video.

#include "clicommand.h"

#include "cycleselection.h"
#include "framedump.h"
#include "projectdbhelper.h"
#include "samplesmodel.h"
#include "videorecorder.h"
#include "xyplotpainter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdio>
#include <memory>
#include <set>

#include <unistd.h>

namespace {

// Column indices into the samples table (frame, pixel x and y, corrected xc and yc) and into the
// cycles table (frame). The models, the plot settings and cycleSpan all address columns by these
// numbers, so the numbers must follow the table layouts.
constexpr int kSampleX = 1, kSampleY = 2, kSampleFrame = 3, kSampleXc = 6, kSampleYc = 7;
constexpr int kCycleFrame = 2;

// Finds a plant by id or, failing that, by its exact name.
bool findPlant(const QString &idOrName, int &plantId, QString &error)
{
    QSqlQuery q;
    if (!q.exec(QStringLiteral("select id, name from plants order by id"))) {
        error = QStringLiteral("cannot read the plants of the project");
        return false;
    }
    // An id match wins over any name, even a name collected earlier in the scan: with plants (1,
    // "7") and (7, "a"), the argument "7" returns id 7. A name must match exactly and belong to
    // one plant only, and two plants with that name give an error asking for the id.
    bool isNumber = false;
    const int wantedId = idOrName.toInt(&isNumber);
    QList<int> byName;
    while (q.next()) {
        const int id = q.value(0).toInt();
        if (isNumber && id == wantedId) {
            plantId = id;
            return true;
        }
        if (q.value(1).toString() == idOrName)
            byName.append(id);
    }
    if (byName.size() == 1) {
        plantId = byName.first();
        return true;
    }
    error = byName.isEmpty() ? QStringLiteral("no plant with the id or name \"%1\"").arg(idOrName)
                             : QStringLiteral("%1 plants are named \"%2\"; give the plant id instead")
                                   .arg(byName.size())
                                   .arg(idOrName);
    return false;
}

// QSqlTableModel loads rows in batches on demand. Pulling all of them here makes rowCount the true
// count, which the empty checks and the cycle range check below rely on.
void fetchAll(QSqlTableModel &model)
{
    while (model.canFetchMore())
        model.fetchMore();
}

// "all", or 1-based cycle numbers and ranges: "1,3,5-7". Gives 0-based rows,
// ascending and without repeats.
bool parseCycles(const QString &text, int cycleCount, QList<int> &rows, QString &error)
{
    // rows is appended to and never cleared, so the caller passes an empty list. For a list,
    // "5-7,3,6" with 8 cycles gives the set {2,4,5,6}, returned as rows 2, 4, 5 and 6.
    if (text == QLatin1String("all")) {
        for (int r = 0; r < cycleCount; ++r)
            rows.append(r);
        return true;
    }
    static const QRegularExpression item(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    std::set<int> chosen;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part.trimmed());
        if (!m.hasMatch()) {
            error = QStringLiteral("--cycles takes \"all\" or numbers and ranges such as 1,3,5-7, not \"%1\"")
                        .arg(text);
            return false;
        }
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        // Zero, a reversed range such as 7-5, and a number too long for int (toInt then gives 0)
        // all fail here.
        if (from < 1 || to < from) {
            error = QStringLiteral("\"%1\" is not a cycle number or range").arg(part.trimmed());
            return false;
        }
        // Only the upper end needs checking against cycleCount, because from is at most to by now.
        if (to > cycleCount) {
            error =
                QStringLiteral("cycle %1 does not exist: the plant has %2 cycles").arg(to).arg(cycleCount);
            return false;
        }
        for (int k = from; k <= to; ++k)
            chosen.insert(k - 1);
    }
    // std::set keeps the 0-based rows sorted and drops repeats, so each chosen cycle is drawn once
    // and in frame order.
    rows = QList<int>(chosen.begin(), chosen.end());
    return true;
}

bool parseSize(const QString &text, QSize &size)
{
    // At most five digits per side keeps toInt from overflowing. The range test then limits each
    // side to 16 through 8192, so "800x600" passes while "8x600" and "9000x600" fail.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= 16 && size.height() >= 16 && size.width() <= 8192 && size.height() <= 8192;
}

// Progress on standard error: one line rewritten in place on a terminal,
// one line per picture otherwise.
class ProgressLine
{
public:
    // isatty chooses the mode once per object. When standard error goes to a file or pipe, the
    // output gets plain lines without carriage returns or escape codes.
    ProgressLine() : m_terminal(isatty(fileno(stderr)) == 1) {}
    // The destructor calls end(), so an early return still leaves the cursor on a fresh line.
    ~ProgressLine() { end(); }
    void show(const QString &message)
    {
        // On a terminal, the carriage return moves back to the start of the line, and the escape
        // sequence erases whatever a longer earlier message left behind.
        if (m_terminal)
            std::fprintf(stderr, "\r%s\033[K", message.toUtf8().constData());
        else
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        std::fflush(stderr);
        // m_open records that a terminal line was left without a newline, so end() adds exactly
        // one. Non-terminal lines already end with a newline.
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
    bool m_open = false;
};

int runDump(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption plantOpt(QStringLiteral("plant"), QStringLiteral("The plant, by id or by name."),
                                      QStringLiteral("ID_OR_NAME"));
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
                                     QStringLiteral("Picture size in pixels (default 800x600); video "
                                                    "frames are raised to multiples of 8."),
                                     QStringLiteral("WxH"), QStringLiteral("800x600"));
    const QCommandLineOption fitOpt(QStringLiteral("fit"),
                                    QStringLiteral("Fit an ellipse to each cycle and show its "
                                                   "rotation direction."));
    parser.addOptions({plantOpt, cyclesOpt, videoOpt, svgOpt, sizeOpt, fitOpt});
    const int parsed =
        cli::parse(parser, QStringLiteral("dump"),
                   QStringLiteral("Saves a trajectory picture of each cycle of a plant, highlighted as the "
                                  "Cycles tab shows a selected cycle, as numbered SVG files or as a video. "
                                  "Progress is reported on standard error."),
                   args);
    // A non-negative result from cli::parse is the exit status; only a negative one lets the
    // command go on.
    if (parsed >= 0)
        return parsed;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return cli::fail(QStringLiteral("dump needs exactly one PROJECT file"));
    if (!parser.isSet(plantOpt))
        return cli::fail(QStringLiteral("dump needs --plant ID_OR_NAME"));
    // Both set or both unset compare equal, so this single test demands exactly one output kind.
    if (parser.isSet(videoOpt) == parser.isSet(svgOpt))
        return cli::fail(QStringLiteral("dump needs exactly one of --video OUT.avi and --svg-dir DIR"));
    QSize size;
    // The size is validated before the project is opened, so a bad --size fails without reading
    // the project.
    if (!parseSize(parser.value(sizeOpt), size))
        return cli::fail(QStringLiteral("--size takes WIDTHxHEIGHT between 16 and 8192, not \"%1\"")
                             .arg(parser.value(sizeOpt)));

    const QString projectPath = positional.first();
    if (!QFileInfo(projectPath).isFile())
        return cli::fail(QStringLiteral("the project %1 does not exist").arg(projectPath));
    // A true result from open means failure.
    if (ProjectDBHelper::instance()->open(projectPath, false))
        return cli::fail(QStringLiteral("%1 cannot be opened as a project").arg(projectPath));

    int plantId = -1;
    QString error;
    if (!findPlant(parser.value(plantOpt), plantId, error))
        return cli::fail(error);
    // The same plant filter serves both the samples table and the cycles table.
    const QString filter = QStringLiteral("plantid=%1 ").arg(plantId);

    SamplesModel samples(nullptr, QSqlDatabase::database());
    samples.setTable(QStringLiteral("samples"));
    samples.setFilter(filter);
    samples.setSort(kSampleFrame, Qt::AscendingOrder);
    if (!samples.select())
        return cli::fail(QStringLiteral("cannot read the samples of the project"));
    fetchAll(samples);
    QSqlTableModel cycles(nullptr, QSqlDatabase::database());
    cycles.setTable(QStringLiteral("cycles"));
    cycles.setFilter(filter);
    cycles.setSort(kCycleFrame, Qt::AscendingOrder);
    if (!cycles.select())
        return cli::fail(QStringLiteral("cannot read the cycles of the project"));
    fetchAll(cycles);
    if (samples.rowCount() == 0)
        return cli::fail(QStringLiteral("plant %1 has no samples").arg(parser.value(plantOpt)));
    if (cycles.rowCount() == 0)
        return cli::fail(QStringLiteral("plant %1 has no cycles").arg(parser.value(plantOpt)));
    QList<int> rows;
    // cycles.rowCount is the count the 1-based list is checked against. The resulting rows index
    // the cycles model, which is sorted by frame.
    if (!parseCycles(parser.value(cyclesOpt), cycles.rowCount(), rows, error))
        return cli::fail(error);

    // The trajectory as the Cycles tab draws it: frame keys, corrected
    // positions when the plant has them, otherwise pixel positions.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&samples);
    sorted.sort(kSampleFrame, Qt::AscendingOrder);
    // The first sample by frame decides for the whole plant. If its xc is null, the plot uses the
    // pixel columns x and y for every sample; otherwise it uses the corrected columns.
    const bool corrected = !samples.data(samples.index(0, kSampleXc)).isNull();
    XYPlotPainter plot;
    XYPlotPainter::Settings settings;
    settings.keyColumn = kSampleFrame;
    settings.xColumn = corrected ? kSampleXc : kSampleX;
    settings.yColumn = corrected ? kSampleYc : kSampleY;
    settings.fitEnabled = parser.isSet(fitOpt);
    plot.setSettings(settings);
    plot.setRows(&sorted);

    const bool video = parser.isSet(videoOpt);
    const QString target = video ? parser.value(videoOpt) : parser.value(svgOpt);
    // For video, the size passes through FrameDump::videoFrameSize. That result, not the requested
    // size, becomes both the picture size and the size reported at the end.
    const QSize pictureSize = video ? FrameDump::videoFrameSize(size) : size;

    // The encoder's own chatter would bury the progress line.
    av_log_set_level(AV_LOG_ERROR);
    // Declared before dump so it outlives dump. The lambdas below capture it, plot, samples and
    // cycles by reference, and all of these are destroyed after dump.
    ProgressLine progressLine;
    FrameDump dump(video ? FrameDump::Output::Video : FrameDump::Output::SvgSeries, target, pictureSize);
    // For a given row, sets the plot's highlight to the cycle's key span. When cycleSpan finds no
    // valid span it clears the highlight instead, so no earlier cycle's highlight is left
    // standing.
    dump.showCycle = [&](int row) {
        const CycleSpan span = cycleSpan(&samples, &cycles, row, kSampleFrame);
        if (span.valid)
            plot.setHighlight(span.startKey, span.endKey);
        else
            plot.clearHighlight();
    };
    // Every picture is painted by the same plot onto the device FrameDump supplies, so it shows
    // the highlight that showCycle set last.
    dump.render = [&](QPaintDevice *device) { plot.paintPicture(device); };
    dump.progress = [&](const QString &message) { progressLine.show(message); };
    // open returns true on failure and puts the reason in errorString.
    if (dump.open())
        return cli::fail(dump.errorString());
    const FrameDump::Result result = dump.run(rows);
    // Closes any unfinished terminal progress line before the result is checked and the summary
    // printed.
    progressLine.end();
    if (result != FrameDump::Result::Completed)
        return cli::fail(dump.errorString());
    // The video frame count adds VideoRecorder::closingFrames to the pictures written; these are
    // the closing copies of the last picture named in the --video help.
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

// Registers the command at static initialisation, as the other commands do.
static CliRegistration reg({QStringLiteral("dump"),
                            QStringLiteral("save a trajectory picture per cycle as SVG files or a video"),
                            runDump});
