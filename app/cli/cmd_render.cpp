// helvora-cli render: the trajectory picture of one plant, or of one of its
// cycles highlighted as the Cycles tab shows it, as SVG or PNG.
#include "clicommand.h"

#include "cycleselection.h"
#include "projectdbhelper.h"
#include "samplesmodel.h"
#include "xyplotpainter.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QSvgGenerator>

namespace {

// Column of the samples table that orders the rows: the samples model and the proxy sort by it,
// the plot keys on it, and cycleSpan looks up cycle bounds in it.
constexpr int kFrameColumn = 3;

// QSqlTableModel loads rows in batches, so rowCount() can be lower than the real count until every
// batch is fetched. The --cycle range check and cycleSpan both need the full count.
void fetchAll(QSqlTableModel &model)
{
    while (model.canFetchMore())
        model.fetchMore();
}

// The plant id named by a number (an existing id) or by a name; -1 with the
// reason in `error` when there is no such plant or the name is not unique.
int findPlant(const QString &idOrName, QString &error)
{
    // A number is tried as an id first. If no plant has that id, the same text is looked up as a
    // name, so a plant named "12" is still found when no plant has id 12.
    bool isNumber = false;
    const int id = idOrName.toInt(&isNumber);
    if (isNumber) {
        QSqlQuery q;
        q.prepare(QStringLiteral("select id from plants where id=:id"));
        q.bindValue(QStringLiteral(":id"), id);
        if (q.exec() && q.next())
            return id;
    }
    QSqlQuery q;
    q.prepare(QStringLiteral("select id from plants where name=:name"));
    q.bindValue(QStringLiteral(":name"), idOrName);
    QList<int> ids;
    if (q.exec())
        while (q.next())
            ids.append(q.value(0).toInt());
    // Only one match is accepted. For two plants named "A" the error reads "2 plants are named A;
    // give the id". With no match, or a failed query, it reads "no plant with id or name A".
    if (ids.size() == 1)
        return ids.first();
    error = ids.isEmpty()
                ? QStringLiteral("no plant with id or name %1").arg(idOrName)
                : QStringLiteral("%1 plants are named %2; give the id").arg(ids.size()).arg(idOrName);
    return -1;
}

// Returns the process exit status: 0 after the file is written, the value of cli::fail or 2 on any
// error, and a non-negative result of cli::parse unchanged.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("Project database file."));
    const QCommandLineOption plantOpt(QStringLiteral("plant"), QStringLiteral("Plant id or name."),
                                      QStringLiteral("ID_OR_NAME"));
    const QCommandLineOption cycleOpt(
        QStringLiteral("cycle"),
        QStringLiteral("Draw only cycle K (1 = the plant's first cycle in frame "
                       "order), highlighted as the Cycles tab does on selection."),
        QStringLiteral("K"));
    const QCommandLineOption fitOpt(QStringLiteral("fit"),
                                    QStringLiteral("Fit an ellipse and show the rotation-direction icon."));
    const QCommandLineOption sizeOpt(QStringLiteral("size"),
                                     QStringLiteral("Picture size (default 960x720)."), QStringLiteral("WxH"),
                                     QStringLiteral("960x720"));
    const QCommandLineOption outOpt({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Output file, .svg or .png."), QStringLiteral("OUT"));
    parser.addOptions({plantOpt, cycleOpt, fitOpt, sizeOpt, outOpt});
    const int parsed = cli::parse(
        parser, QStringLiteral("render"),
        QStringLiteral("Draws the trajectory picture of a plant as the Cycles tab saves it."), args);
    if (parsed >= 0)
        return parsed;

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        return cli::fail(QStringLiteral("render needs exactly one PROJECT file (see --help)"));
    if (!parser.isSet(plantOpt))
        return cli::fail(QStringLiteral("render needs --plant ID_OR_NAME"));
    if (!parser.isSet(outOpt))
        return cli::fail(QStringLiteral("render needs -o OUT.svg or -o OUT.png"));
    const QString out = parser.value(outOpt);
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (suffix != QLatin1String("svg") && suffix != QLatin1String("png"))
        return cli::fail(QStringLiteral("output must end in .svg or .png: %1").arg(out));

    // Each side may have 1 to 5 digits. "960x720" gives 960 and 720. A text that does not match,
    // such as "960*720" or "100000x10", gives 0, which the range check below rejects.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(parser.value(sizeOpt));
    const int width = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int height = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (width < 16 || height < 16 || width > 16384 || height > 16384)
        return cli::fail(
            QStringLiteral("size must be WxH between 16 and 16384 pixels: %1").arg(parser.value(sizeOpt)));

    // Stays 0 when --cycle is absent. The range check for a set --cycle happens only after the
    // cycles table is loaded.
    int cycle = 0;
    if (parser.isSet(cycleOpt) && !cli::toInt(parser.value(cycleOpt), QStringLiteral("--cycle"), cycle))
        return 2;

    const QString project = positional.first();
    if (!QFileInfo::exists(project))
        return cli::fail(QStringLiteral("no such project file: %1").arg(project));
    // A true result from open counts as failure here.
    if (ProjectDBHelper::instance()->open(project, false))
        return cli::fail(QStringLiteral("cannot open project %1").arg(project));

    QString error;
    const int plantId = findPlant(parser.value(plantOpt), error);
    if (plantId < 0)
        return cli::fail(error);
    // One filter restricts both the samples and the cycles models to this plant.
    const QString filter = QStringLiteral("plantid=%1 ").arg(plantId);

    SamplesModel samples(nullptr, QSqlDatabase::database());
    samples.setTable(QStringLiteral("samples"));
    samples.setFilter(filter);
    samples.setSort(kFrameColumn, Qt::AscendingOrder);
    samples.select();
    fetchAll(samples);
    QSqlTableModel cycles(nullptr, QSqlDatabase::database());
    cycles.setTable(QStringLiteral("cycles"));
    cycles.setFilter(filter);
    // Row K-1 of this sorted model is what --cycle K selects.
    cycles.setSort(2, Qt::AscendingOrder);
    cycles.select();
    fetchAll(cycles);

    // The plot reads the samples through this proxy, in ascending order of the frame column.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&samples);
    proxy.sort(kFrameColumn, Qt::AscendingOrder);

    // The same choices the Cycles tab makes: corrected positions when the
    // plant has them, frame keys.
    XYPlotPainter plot;
    // Only the first sample row is checked. A null column 6 switches the plot to columns 1 and 2
    // for x and y. With no samples at all, index(0, 6) is invalid, data() is null, and the pixel
    // columns are used.
    const bool pixels = samples.data(samples.index(0, 6)).isNull();
    XYPlotPainter::Settings settings;
    settings.keyColumn = kFrameColumn;
    settings.xColumn = pixels ? 1 : 6;
    settings.yColumn = pixels ? 2 : 7;
    settings.fitEnabled = parser.isSet(fitOpt);
    plot.setSettings(settings);
    plot.setRows(&proxy);
    plot.setWindowColor(QGuiApplication::palette().color(QPalette::Window));
    if (parser.isSet(cycleOpt)) {
        // Checked against the fully fetched count. A plant with no cycles rejects every K with
        // "has 0 cycles; --cycle must be 1 to 0".
        if (cycle < 1 || cycle > cycles.rowCount())
            return cli::fail(QStringLiteral("plant %1 has %2 cycles; --cycle must be 1 to %2")
                                 .arg(plantId)
                                 .arg(cycles.rowCount()));
        // --cycle counts from 1 and rows count from 0, so --cycle 1 reads row 0.
        const CycleSpan span = cycleSpan(&samples, &cycles, cycle - 1, kFrameColumn);
        if (!span.valid)
            return cli::fail(QStringLiteral("cycle %1 has no samples").arg(cycle));
        plot.setHighlight(span.startKey, span.endKey);
    }
    plot.resize(QSize(width, height));

    // The picture is built in memory first, so an encoding failure returns before the output file
    // is touched.
    QByteArray bytes;
    if (suffix == QLatin1String("svg")) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        // The painter is declared after the generator and the buffer, so it is destroyed first and
        // ends the SVG document while both still exist.
        QPainter p(&svg);
        plot.paint(p, XYPlotPainter::Style::Print);
    } else {
        QImage image(width, height, QImage::Format_ARGB32);
        // Format_ARGB32 leaves the pixels uninitialised, so the PNG gets a white background.
        image.fill(Qt::white);
        {
            QPainter p(&image);
            plot.paint(p, XYPlotPainter::Style::Print);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return cli::fail(QStringLiteral("cannot encode the PNG picture"));
    }
    QSaveFile file(out);
    // A failed open, a short write or a failed commit all report an error. QSaveFile writes to a
    // temporary file and replaces the output only on commit, so an earlier file is left as it was
    // on failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return cli::fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    return 0;
}

// A namespace-scope object whose constructor receives the command name, its one-line summary and
// run as the entry point.
CliRegistration reg({QStringLiteral("render"),
                     QStringLiteral("draw a plant's trajectory (or one cycle) as SVG or PNG"), run});

} // namespace
