// helvora-cli render, run as a separate program on a generated project: its
// pictures are those the trajectory plot's renderTo draws.
#include "clirun.h"
#include "cycles/xyplot.h"
#include "dumpproject.h"
#include "plot/cycleselection.h"
#include "store/samplesmodel.h"

#include <QApplication>
#include <QImage>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the "render" subcommand before the arguments. The result carries the exit code and the
// standard error text that the tests check.
CliRun render(const QStringList &args)
{
    return runCli(QStringList{QStringLiteral("render")} + args);
}

} // namespace

class TestRenderCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pictureMatchesRenderTo_data();
    void pictureMatchesRenderTo();
    void writesSvg();
    void refusesBadArguments_data();
    void refusesBadArguments();

private:
    // The generated project and every output file live in this directory, which is removed with
    // the test object.
    QTemporaryDir dir;
    QString project;
};

void TestRenderCli::initTestCase()
{
    // Without HELVORA_CLI set, every test stops here.
    QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
    project = dir.filePath(QStringLiteral("p.db"));
    // The write counts as successful when its result is false or empty.
    QVERIFY(!dumpproject::write(project));
}

void TestRenderCli::pictureMatchesRenderTo_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<int>("cycle"); // 0: the whole plant
    QTest::addColumn<bool>("fit");
    QTest::newRow("the whole plant by name") << "Sunflower" << 0 << false;
    QTest::newRow("the whole plant by id, with the fit") << "1" << 0 << true;
    QTest::newRow("the second cycle, highlighted as on selection") << "1" << 2 << false;
    QTest::newRow("the last cycle with the fit") << "Sunflower" << 4 << true;
}

void TestRenderCli::pictureMatchesRenderTo()
{
    QFETCH(QString, plant);
    QFETCH(int, cycle);
    QFETCH(bool, fit);
    // Every data row writes the same file, replacing the one before.
    const QString out = dir.filePath(QStringLiteral("out.png"));
    QStringList args{project,
                     QStringLiteral("--plant"),
                     plant,
                     QStringLiteral("--size"),
                     QStringLiteral("500x400"),
                     QStringLiteral("-o"),
                     out};
    // Cycles are given 1-based on the command line; without --cycle the whole plant is drawn.
    if (cycle > 0)
        args << QStringLiteral("--cycle") << QString::number(cycle);
    if (fit)
        args << QStringLiteral("--fit");
    const CliRun r = render(args);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QImage picture(out);
    QCOMPARE(picture.size(), QSize(500, 400));

    // The same picture through the widget, as the Cycles tab shows the plant
    // (and the cycle, when it is selected).
    SamplesModel samples(nullptr, QSqlDatabase::database());
    samples.setPlant(1);
    samples.select();
    QSqlTableModel cycles(nullptr, QSqlDatabase::database());
    cycles.setTable(QStringLiteral("cycles"));
    cycles.setFilter(QStringLiteral("plantid=1 "));
    // Cycles are sorted on column 2, so the index passed to cycleSpan follows that order.
    cycles.setSort(2, Qt::AscendingOrder);
    cycles.select();
    XYPlot plot;
    // The widget is 320 x 240 while the picture is 500 x 400, so an exact match shows that
    // renderTo draws at the device's size.
    plot.resize(320, 240);
    plot.setModel(&samples, 3);
    plot.changePlotSource(3, 1, 2);
    plot.setFitEllipse(fit);
    if (cycle > 0) {
        // cycleSpan takes a 0-based index, hence cycle - 1.
        const CycleSpan span = cycleSpan(&samples, &cycles, cycle - 1, 3);
        QVERIFY(span.valid);
        // In the generated project, cycle c runs from frame (c - 1) * 10 to c * 10, and the fourth
        // ends at frame 39. For example, cycle 2 spans frames 10 to 20.
        QCOMPARE(span.startFrame, (cycle - 1) * 10);
        QCOMPARE(span.endFrame, cycle < 4 ? cycle * 10 : 39);
        plot.setHighlightRange(span.startKey, span.endKey);
    }
    QImage expected(500, 400, QImage::Format_ARGB32);
    // The reference starts white, like the picture the program writes.
    expected.fill(Qt::white);
    plot.renderTo(&expected);

    // The loaded PNG is converted so that pixels compare in one format.
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 500; ++x) {
            if (x < 60 && y >= 370)
                continue; // corner patch: the window colour of the desktop style
            differing += a.pixel(x, y) != expected.pixel(x, y);
        }
    // Every pixel outside the skipped patch must match exactly.
    QCOMPARE(differing, 0);
}

void TestRenderCli::writesSvg()
{
    const QString out = dir.filePath(QStringLiteral("out.svg"));
    // No --size is given, so the checks below see the default SVG size.
    const CliRun r = render({project, QStringLiteral("--plant"), QStringLiteral("1"),
                             QStringLiteral("--cycle"), QStringLiteral("1"), QStringLiteral("-o"), out});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("width=\"960"));
    // The default is 960 x 720, in both the width attribute and the viewBox.
    QVERIFY(svg.contains("viewBox=\"0 0 960 720\""));
}

void TestRenderCli::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("an unknown plant") << QStringList{"--plant", "Oak", "-o", "x.png"} << "no plant";
    QTest::newRow("a name shared by two plants")
        << QStringList{"--plant", "Bean", "-o", "x.png"} << "2 plants";
    QTest::newRow("a cycle that does not exist")
        << QStringList{"--plant", "1", "--cycle", "5", "-o", "x.png"} << "--cycle must be 1 to 4";
    QTest::newRow("an output of another kind")
        << QStringList{"--plant", "1", "-o", "x.jpg"} << ".svg or .png";
    QTest::newRow("a malformed size")
        << QStringList{"--plant", "1", "--size", "0x10", "-o", "x.png"} << "size";
}

void TestRenderCli::refusesBadArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Bare output names are moved into the temporary directory, so nothing is written beside the
    // test.
    for (QString &a : args)
        if (a.startsWith(QLatin1String("x.")))
            a = dir.filePath(a);
    const CliRun r = render(QStringList{project} + args);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    // A refusal is exactly one line on standard error.
    QCOMPARE(r.err.count('\n'), 1);
    // Only the .png output is checked for absence; the bad size and the unknown plants must leave
    // no file either.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.png"))));
}

QTEST_MAIN(TestRenderCli)

#include "tst_rendercli.moc"
