/*
 * Tests the export code that the dialogs and the command share: reading samples and cycle frames
 * from the fixture project, pairing cycle frames, writing sample and cycle records as delimited
 * text or a spreadsheet table, parsing command-line options and column names, and turning seconds
 * into local date text. initTestCase builds the fixture project, and every database test reads it
 * through the program's connection. cyclesWithoutSamples switches to another project, and its
 * guard rebuilds the fixture afterwards. Writer tests capture their output in a QBuffer and
 * compare exact bytes, which fixes separators, quoting, locale and empty cells. Calls that report
 * an error return true on failure, which is why most are wrapped in QVERIFY(!...).
 */
#include "export/exportdata.h"
#include "export/exportwriter.h"
#include "exportfixture.h"
#include "geometry/cycleframes.h"
#include "geometry/cyclemetrics.h"
#include "store/plants.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <limits>

// Lets std::optional<double> be a QTest data column, as cyclesWithoutSamples_data needs.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Writes plant 1's samples in frames first..last. By default all seven sample columns are ticked,
// in the order number, raw x, raw y, fixed x, fixed y, frame, date, as the locale rows show.
QByteArray samplesBytes(const ExportLayout &layout, int first, int last, const QLocale &locale,
                        SampleColumns columns = {true, true, true, true, true, true, true})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exportwriter::writeSamples(buffer, layout, columns, 1, first, last, locale);
    return buffer.data();
}

// A delimited-text layout with the given separator; headers are off unless asked for.
ExportLayout csv(const char *separator, bool headers = false)
{
    ExportLayout l;
    l.type = ExportFileType::Csv;
    l.separator = QString::fromLatin1(separator);
    l.headers = headers;
    return l;
}

// Translates two header texts into Polish, with letters outside Latin-1.
// Translates the header texts as a careless catalogue could.
class PolishHeaders : public QTranslator
{
public:
    // Returns Polish text only for sources that contain these three phrases, and an empty string
    // for the rest, which leaves those texts untranslated.
    QString translate(const char *, const char *source, const char *, int) const override
    {
        const QByteArray text(source);
        if (text.contains("Length (mm)"))
            return QString::fromLatin1(text).replace(QStringLiteral("Length"),
                                                     QStringLiteral("D\u0142ugo\u015b\u0107"));
        if (text.contains("Number"))
            return QString::fromLatin1(text).replace(QStringLiteral("Number"), QStringLiteral("Numer"));
        if (text.contains("fit failed"))
            return QString::fromLatin1(text).replace(QStringLiteral("fit failed"),
                                                     QStringLiteral("b\u0142\u0105d"));
        return QString();
    }
    // A QTranslator with nothing loaded reports itself empty, and this one loads nothing.
    bool isEmpty() const override { return false; }
};

} // namespace

// Slots that need the database read core.db, built by initTestCase; the rest build their inputs in
// memory.
class TestExportCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void samplesComeInFrameOrder();
    void localeNumbers_data();
    void localeNumbers();
    void correctedCells_data();
    void correctedCells();
    void cycleRateCells_data();
    void cycleRateCells();
    void cycleCells_data();
    void cycleCells();
    void cyclesNameTheUnitTheyAreWrittenIn_data();
    void cyclesNameTheUnitTheyAreWrittenIn();
    void headersStayEnglishUnderATranslator();
    void cyclePairsFollowTheCyclesTab_data();
    void cyclePairsFollowTheCyclesTab();
    void plantsAndResolution();
    void correctedFileNames_data();
    void correctedFileNames();
    void commandLineLayout();
    void columnNames();
    void fastDateTextMatchesQDateTime_data();
    void fastDateTextMatchesQDateTime();
    void cyclesWithoutSamples_data();
    void cyclesWithoutSamples();

private:
    QTemporaryDir m_dir;
};

void TestExportCore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Leaves core.db open as the program's connection for every database slot.
    QVERIFY(fixture::createProject(m_dir.filePath(QStringLiteral("core.db"))));
}

void TestExportCore::samplesComeInFrameOrder()
{
    // readSamples returns true and fills error on failure; the lambda logs the message and returns
    // whatever rows it got.
    const auto read = [](int plant, int first, int last) {
        QVector<ExportSampleRow> rows;
        QString error;
        if (exportdata::readSamples(plant, first, last, rows, &error))
            qWarning("%s", qPrintable(error));
        return rows;
    };
    // Frames 79..83 were inserted last to first, so the ascending frames checked here come from
    // the reader, not from the order of storage.
    const QVector<ExportSampleRow> rows = read(1, 79, 83);
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].frame, 79 + i);
    // Index 2 is frame 81, the sample whose raw x is above a thousand, dated one minute per frame
    // after kBase.
    QCOMPARE(rows[2].x, 1234.5);
    QCOMPARE(rows[2].date, fixture::kBase + 60 * 81);
    // Frame 83 has only yc, so only x is marked null.
    QVERIFY(rows[4].xcNull && !rows[4].ycNull);
    QCOMPARE(rows[4].yc, 7.5);
    // 84 samples for plant 1 and 21 for plant 2: the other plant's rows on the same frames stay
    // out.
    QCOMPARE(read(1, 0, 83).size(), 84);
    QCOMPARE(read(2, 0, 83).size(), 21);
    // A first frame above the last gives no rows.
    QVERIFY(read(1, 90, 80).isEmpty());
}

void TestExportCore::localeNumbers_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("expected");

    const QLocale german(QLocale::German, QLocale::Germany);
    // The tests run with LC_ALL=C.UTF-8: a decimal point, comma grouping.
    const QLocale english = QLocale::system();
    // Frames 81 and 82 in every column: sample numbers start again at 1, the fixed cells are empty
    // because neither frame is corrected, and the last cell is local date text. 0.000012345678
    // with six significant digits is 1.23457e-05, and the German locale writes the exponent mark
    // in capitals.
    QTest::newRow("a decimal comma with semicolons")
        << german << QByteArray(";")
        << QByteArray("1;1.234,5;12,5;;;81;2024-03-31 00:21:00\n"
                      "2;1,23457E-05;-3,25;;;82;2024-03-31 00:22:00\n");
    // A cell is quoted when it contains the separator, here because of the decimal comma.
    QTest::newRow("a decimal comma with the comma separator is quoted")
        << german << QByteArray(",")
        << QByteArray("1,\"1.234,5\",\"12,5\",,,81,2024-03-31 00:21:00\n"
                      "2,\"1,23457E-05\",\"-3,25\",,,82,2024-03-31 00:22:00\n");
    // The system locale groups thousands with a comma, so 1234.5 becomes 1,234.5, which stays bare
    // among semicolons.
    QTest::newRow("a decimal point writes 1.23457e-05, grouping with semicolons stays bare")
        << english << QByteArray(";")
        << QByteArray("1;1,234.5;12.5;;;81;2024-03-31 00:21:00\n"
                      "2;1.23457e-05;-3.25;;;82;2024-03-31 00:22:00\n");
    // The same grouped number is quoted once commas also separate the cells; 12.5 and -3.25
    // contain no comma and stay bare.
    QTest::newRow("digit grouping with the comma separator is quoted")
        << english << QByteArray(",")
        << QByteArray("1,\"1,234.5\",12.5,,,81,2024-03-31 00:21:00\n"
                      "2,1.23457e-05,-3.25,,,82,2024-03-31 00:22:00\n");
    // A tab never appears inside a number, so nothing is quoted.
    QTest::newRow("tabs never need quotes")
        << german << QByteArray("\t")
        << QByteArray("1\t1.234,5\t12,5\t\t\t81\t2024-03-31 00:21:00\n"
                      "2\t1,23457E-05\t-3,25\t\t\t82\t2024-03-31 00:22:00\n");
}

void TestExportCore::localeNumbers()
{
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, expected);
    QCOMPARE(samplesBytes(csv(separator.constData()), 81, 82, locale), expected);
}

void TestExportCore::correctedCells_data()
{
    QTest::addColumn<bool>("excel");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QByteArray>("expected");

    // Frame 0 has both corrected values, frame 82 neither, frame 83 only y.
    const fixture::Sample first = fixture::plantSamples().at(0);
    // Index 0 of plantSamples is frame 0. Its corrected values are formatted with six significant
    // digits in the system locale, the form the writer is expected to use.
    const QByteArray x = QLocale::system().toString(first.xc.toDouble(), 'g', 6).toLatin1();
    const QByteArray y = QLocale::system().toString(first.yc.toDouble(), 'g', 6).toLatin1();
    // Only fixed x, fixed y and frame are ticked; a missing corrected value gives an empty cell,
    // not a zero.
    QTest::newRow("both values in text") << false << 0 << QByteArray(x + ";" + y + ";0\n");
    QTest::newRow("both missing in text") << false << 82 << QByteArray(";;82\n");
    QTest::newRow("x missing in text") << false << 83 << QByteArray(";7.5;83\n");
    // writeSamples writes the whole file, so the record comes inside <table>; cycleRecord below
    // gives a bare <tr> row.
    QTest::newRow("both values in a table")
        << true << 0 << QByteArray("<table><tr><td>" + x + "</td><td>" + y + "</td><td>0</td></tr></table>");
    QTest::newRow("both missing in a table")
        << true << 82 << QByteArray("<table><tr><td></td><td></td><td>82</td></tr></table>");
    QTest::newRow("x missing in a table")
        << true << 83 << QByteArray("<table><tr><td></td><td>7.5</td><td>83</td></tr></table>");
}

void TestExportCore::correctedCells()
{
    QFETCH(bool, excel);
    QFETCH(int, frame);
    QFETCH(QByteArray, expected);
    ExportLayout layout = csv(";");
    if (excel)
        layout.type = ExportFileType::Excel;
    // Value-initialised, so every column starts unticked.
    SampleColumns columns{};
    columns[SmpFixedX] = true;
    columns[SmpFixedY] = true;
    columns[SmpFrameNo] = true;
    QCOMPARE(samplesBytes(layout, frame, frame, QLocale::system(), columns), expected);
}

void TestExportCore::cycleRateCells_data()
{
    QTest::addColumn<bool>("excel");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QByteArray>("expected");

    // Period, length and rate of a cycle from (0, 0) to (3, 4): length 5.
    const QByteArray rate119 = QByteArray::number(5.0 / (119.0 / 60.0), 'g', 6);
    // Only period, length and rate are ticked, in that order. 119 s gives period 1 in whole
    // minutes, and the rate is 5 / (119/60), about 2.52101, written with six significant digits.
    QTest::newRow("1 min 59 s in text: the exact minutes, not the whole one")
        << false << qint64(119) << QByteArray("1;5;" + rate119 + "\n");
    QTest::newRow("1 min 59 s in a table")
        << true << qint64(119) << QByteArray("<tr><td>1</td><td>5</td><td>" + rate119 + "</td></tr>");
    // 40 s gives period 0 but still a rate of 5 / (40/60) = 7.5; only a zero duration leaves the
    // rate cell empty.
    QTest::newRow("40 s in text: under a minute still has a rate")
        << false << qint64(40) << QByteArray("0;5;7.5\n");
    QTest::newRow("no time in text: no rate") << false << qint64(0) << QByteArray("0;5;\n");
    QTest::newRow("no time in a table")
        << true << qint64(0) << QByteArray("<tr><td>0</td><td>5</td><td></td></tr>");
}

void TestExportCore::cycleRateCells()
{
    QFETCH(bool, excel);
    QFETCH(qint64, seconds);
    QFETCH(QByteArray, expected);
    // Two rows, and only the second moves, to (3, 4); the expected length 5 takes the first row's
    // default position as (0, 0).
    QVector<CycleSampleRow> rows(2);
    rows[0].date = fixture::kBase;
    rows[1].date = fixture::kBase + seconds;
    rows[1].x = 3;
    rows[1].y = 4;
    ExportLayout layout = csv(";");
    if (excel)
        layout.type = ExportFileType::Excel;
    CycleColumns columns{};
    columns[CycPeriod] = true;
    columns[CycLength] = true;
    columns[CycRate] = true;
    // QLocale::c() writes plain digits with a decimal point and no grouping.
    QCOMPARE(exportwriter::cycleRecord(layout, columns, cycleMetrics(rows, 1), QLocale::c()), expected);
}

void TestExportCore::cycleCells_data()
{
    QTest::addColumn<bool>("excel");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("expected");

    // Every column ticked, in the order number, start, end, middle, period, length, rate, shape,
    // angle, direction.
    QTest::newRow("a failed fit in text")
        << false << true << int(RotationDirection::Unknown)
        << QByteArray("7;1970-01-01 01:00:00;1970-01-09 15:12:10;1970-01-05 08:06:05;12,345;inf;;"
                      "\"fit failed\";\"fit failed\";?\n");
    QTest::newRow("a failed fit in a table")
        << true << true << int(RotationDirection::Unknown)
        << QByteArray("<tr><td>7</td><td>1970-01-01 01:00:00</td><td>1970-01-09 15:12:10</td>"
                      "<td>1970-01-05 08:06:05</td><td>12,345</td><td>inf</td><td></td>"
                      "<td>fit failed</td><td>fit failed</td><td>?</td></tr>");
    QTest::newRow("clockwise in text")
        << false << false << int(RotationDirection::CW)
        << QByteArray("7;1970-01-01 01:00:00;1970-01-09 15:12:10;1970-01-05 08:06:05;12,345;inf;;"
                      "0.123457;-89.5;CW\n");
    QTest::newRow("counter-clockwise in a table")
        << true << false << int(RotationDirection::CCW)
        << QByteArray("<tr><td>7</td><td>1970-01-01 01:00:00</td><td>1970-01-09 15:12:10</td>"
                      "<td>1970-01-05 08:06:05</td><td>12,345</td><td>inf</td><td></td>"
                      "<td>0.123457</td><td>-89.5</td><td>CCW</td></tr>");
}

void TestExportCore::cycleCells()
{
    QFETCH(bool, excel);
    QFETCH(bool, failed);
    QFETCH(int, direction);
    QFETCH(QByteArray, expected);
    CycleMetrics m;
    m.number = 7;
    m.start = 0;
    // Start, end and middle are second counts, written as local date text, so the expected strings
    // depend on the time zone the tests run in; middle is half of end.
    m.end = 742330;
    m.middle = 371165;
    // With the US English locale, period 12345 is written with grouping as 12,345, and the
    // infinite length as inf.
    m.period = 12345;
    m.length = std::numeric_limits<double>::infinity();
    // No rate: the cell is left empty.
    m.fitFailed = failed;
    // When the fit failed, the shape and angle values are not written: both cells read fit failed,
    // quoted in text, and the Unknown direction is written as ?.
    m.shape = failed ? 1.0 : 0.1234567;
    m.angle = failed ? 0.0 : -89.5;
    m.direction = RotationDirection(direction);
    ExportLayout layout = csv(";");
    if (excel)
        layout.type = ExportFileType::Excel;
    CycleColumns all;
    all.fill(true);
    // US English, so the grouping in the period cell shows.
    QCOMPARE(exportwriter::cycleRecord(layout, all, m, QLocale(QLocale::English, QLocale::UnitedStates)),
             expected);
}

void TestExportCore::cyclesNameTheUnitTheyAreWrittenIn_data()
{
    QTest::addColumn<QList<FramePair>>("cycles");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("scale"); // raw positions are ten times the corrected ones

    // Cycle A (frames 0..40) is corrected throughout; B (40..80) is not.
    const QList<FramePair> a{{0, 40}};
    // Cycle A alone uses corrected positions only; adding B brings in raw positions.
    const QList<FramePair> ab{{0, 40}, {40, 80}};
    // The length and rate headers say millimetres only when every exported cycle uses corrected
    // positions; one raw cycle switches every cycle to pixels.
    QTest::newRow("only corrected samples: millimetres")
        << a << false << QByteArray("\"Length (mm)\";\"Rate (mm min-1)\"") << 1;
    QTest::newRow("only corrected samples in a table: millimetres")
        << a << true << QByteArray("<td>Length (mm)</td><td>Rate (mm min-1)</td>") << 1;
    QTest::newRow("a cycle with raw samples: pixels for every cycle")
        << ab << false << QByteArray("\"Length (px)\";\"Rate (px min-1)\"") << 10;
    QTest::newRow("a cycle with raw samples in a table: pixels")
        << ab << true << QByteArray("<td>Length (px)</td><td>Rate (px min-1)</td>") << 10;
}

void TestExportCore::cyclesNameTheUnitTheyAreWrittenIn()
{
    QFETCH(QList<FramePair>, cycles);
    QFETCH(bool, excel);
    QFETCH(QByteArray, header);
    QFETCH(int, scale);
    ExportLayout layout = csv(";", true);
    if (excel)
        layout.type = ExportFileType::Excel;
    CycleColumns columns{};
    columns[CycLength] = true;
    columns[CycRate] = true;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // writeCycles returns false on success and fills error otherwise; the empty braces are an
    // argument left at its empty value.
    QVERIFY2(!exportwriter::writeCycles(buffer, layout, columns, 1, cycles, QLocale::c(), {}, &error),
             qPrintable(error));
    const QByteArray bytes = buffer.data();
    QVERIFY2(bytes.contains(header), bytes.constData());

    // Cycle A's length from its corrected positions, scaled to what was written.
    double length = 0;
    // Indices 0..40 are frames 0..40; the 40 steps between corrected positions add up to cycle A's
    // length in millimetres.
    const QVector<fixture::Sample> samples = fixture::plantSamples();
    for (int f = 1; f <= 40; ++f)
        length += std::hypot(samples[f].xc.toDouble() - samples[f - 1].xc.toDouble(),
                             samples[f].yc.toDouble() - samples[f - 1].yc.toDouble());
    // Scale 10: once cycle B is part of the export, A's length is taken from its raw positions,
    // which are ten times the corrected ones.
    length *= scale;
    // The rate divides by cycle A's 40 minutes, since frames are one minute apart; the two cells
    // are adjacent because only length and rate are ticked.
    const QByteArray cells = QLocale::c().toString(length, 'g', 6).toLatin1() + (excel ? "</td><td>" : ";") +
                             QLocale::c().toString(length / 40.0, 'g', 6).toLatin1();
    QVERIFY2(bytes.contains(cells), bytes.constData());
}

void TestExportCore::headersStayEnglishUnderATranslator()
{
    PolishHeaders polish;
    QCoreApplication::installTranslator(&polish);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    CycleColumns columns{};
    columns[CycNumber] = true;
    columns[CycLength] = true;
    // An empty list of cycles writes only the header line.
    exportwriter::writeCycles(buffer, csv(";", true), columns, 1, {}, QLocale::c());
    QBuffer samples;
    samples.open(QIODevice::WriteOnly);
    SampleColumns sampleColumns{};
    sampleColumns[SmpNumber] = true;
    // Frames 0..-1 hold no sample, so only the header is written.
    exportwriter::writeSamples(samples, csv(";", true), sampleColumns, 1, 0, -1, QLocale::c());
    // Removed before the comparisons: a failing QCOMPARE returns at once and would leave the
    // translator installed after polish is destroyed.
    QCoreApplication::removeTranslator(&polish);
    // The headers stay English, and quoted, although the translator would have turned Number and
    // Length into Polish.
    QCOMPARE(buffer.data(), QByteArray("\"Number\";\"Length (mm)\"\n"));
    QCOMPARE(samples.data(), QByteArray("\"Number\"\n"));
}

void TestExportCore::cyclePairsFollowTheCyclesTab_data()
{
    QTest::addColumn<QVector<int>>("frames");
    QTest::addColumn<int>("lastFrame");
    QTest::addColumn<QVector<int>>("positions");
    QTest::addColumn<QList<FramePair>>("expected");

    // The cycle at each chosen position ends at the frame of the next cycle in the full list, and
    // the last cycle ends at lastFrame.
    QTest::newRow("each cycle ends where the next begins, the last at the last sample")
        << QVector<int>{0, 40, 80} << 83 << QVector<int>{0, 1, 2}
        << QList<FramePair>{{0, 40}, {40, 80}, {80, 83}};
    // Positions 2 then 0 keep the order they are given in, and each cycle keeps the end it has in
    // the full list.
    QTest::newRow("a chosen few keep their own ends")
        << QVector<int>{0, 40, 80} << 83 << QVector<int>{2, 0} << QList<FramePair>{{80, 83}, {0, 40}};
    // The cycle at 10 is followed in the list by one at 5, which starts earlier, so its end
    // becomes 90, the last sample; 5 is last in the list and also ends at 90.
    QTest::newRow("a successor that starts earlier sends the end to the last sample")
        << QVector<int>{10, 5} << 90 << QVector<int>{0, 1} << QList<FramePair>{{10, 90}, {5, 90}};
    // Frame 100 lies after the last sample, 83; the pair (100, 83) keeps its end before its start
    // and so spans no frames.
    QTest::newRow("a cycle after the last sample stays empty")
        << QVector<int>{0, 100} << 83 << QVector<int>{1} << QList<FramePair>{{100, 83}};
    // With one cycle, positions -1 and 1 are out of range and only position 0 is paired.
    QTest::newRow("positions outside the list are left out")
        << QVector<int>{0} << 10 << QVector<int>{-1, 1, 0} << QList<FramePair>{{0, 10}};
}

void TestExportCore::cyclePairsFollowTheCyclesTab()
{
    QFETCH(QVector<int>, frames);
    QFETCH(int, lastFrame);
    QFETCH(QVector<int>, positions);
    QFETCH(QList<FramePair>, expected);
    QCOMPARE(cyclePairs(frames, lastFrame, positions), expected);
}

void TestExportCore::plantsAndResolution()
{
    QVector<int> frames;
    // The cycles were inserted at 80, 0 and 40; the reader returns them in ascending frame order.
    QVERIFY(!exportdata::readCycleFrames(1, frames));
    QCOMPARE(frames, (QVector<int>{0, 40, 80}));
    int last = 0;
    QVERIFY(!exportdata::lastSampledFrame(1, last));
    QCOMPARE(last, 83);
    // A plant without samples still succeeds and reports -1 as its last frame.
    QVERIFY(!exportdata::lastSampledFrame(42, last));
    QCOMPARE(last, -1);
    // Given no positions, cyclePairs pairs every cycle.
    QCOMPARE(cyclePairs(frames, 83), fixture::plantCycles());

    const QVector<PlantSummary> plants = readPlants();
    QCOMPARE(plants.size(), 2);
    QCOMPARE(plants[0].name, QStringLiteral("Plant 1"));
    QCOMPARE(plants[0].samples, 84);
    QCOMPARE(plants[0].cycles, 3);
    QCOMPARE(plants[1].samples, 21);
    QCOMPARE(plants[1].cycles, 1);

    int id = 0;
    QString error;
    // findPlant takes a numeric id or an exact name. The name match respects letter case, so plant
    // 1 fails, and the message repeats what was asked for.
    QVERIFY(!findPlant(QStringLiteral("2"), id, error));
    QCOMPARE(id, 2);
    QVERIFY(!findPlant(QStringLiteral("Plant 1"), id, error));
    QCOMPARE(id, 1);
    QVERIFY(findPlant(QStringLiteral("plant 1"), id, error));
    QVERIFY(error.contains(QStringLiteral("plant 1")));
    // 7 is read as an id, and no plant has it.
    QVERIFY(findPlant(QStringLiteral("7"), id, error));
}

void TestExportCore::correctedFileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QString>("expected");
    QTest::newRow("txt to csv") << "data.txt" << false << "data.csv";
    QTest::newRow("csv to xls") << "/a/data.csv" << true << "/a/data.xls";
    QTest::newRow("upper-case extension is replaced") << "data.CSV" << false << "data.csv";
    QTest::newRow("no extension gets one") << "/a/data" << true << "/a/data.xls";
    QTest::newRow("a dot in the directory is left alone") << "/a/v1.2/data" << false << "/a/v1.2/data.csv";
    QTest::newRow("a dot in a Windows directory is left alone")
        << "C:\\a.b\\data" << false << "C:\\a.b\\data.csv";
    // A trailing dot is dropped before .csv is added.
    QTest::newRow("a trailing dot goes") << "/a/data." << false << "/a/data.csv";
    QTest::newRow("only the last extension goes") << "/a/run.7.txt" << true << "/a/run.7.xls";
}

void TestExportCore::correctedFileNames()
{
    QFETCH(QString, path);
    QFETCH(bool, excel);
    QFETCH(QString, expected);
    QCOMPARE(exportwriter::correctedFileName(path, excel ? ExportFileType::Excel : ExportFileType::Csv),
             expected);
}

void TestExportCore::commandLineLayout()
{
    ExportLayout l;
    QString error;
    // The arguments are type, separator name, headers flag and output path. An empty type comes
    // from the extension, matched without regard to letter case.
    QVERIFY(!exportwriter::layoutFromOptions(QString(), QStringLiteral("tab"), false, QStringLiteral("x.XLS"),
                                             l, error));
    QCOMPARE(l.type, ExportFileType::Excel);
    QCOMPARE(l.separator, QStringLiteral("\t"));
    QVERIFY(!l.headers);
    // An explicit type overrides the .xls extension; l keeps its values from the previous call
    // until they are set again.
    QVERIFY(!exportwriter::layoutFromOptions(QStringLiteral("csv"), QStringLiteral("comma"), true,
                                             QStringLiteral("x.xls"), l, error));
    QCOMPARE(l.type, ExportFileType::Csv);
    QCOMPARE(l.separator, QStringLiteral(","));
    // .txt names no type and none was given, so this fails; ods is not a type the function knows
    // either.
    QVERIFY(exportwriter::layoutFromOptions(QString(), QStringLiteral("comma"), true, QStringLiteral("x.txt"),
                                            l, error));
    QVERIFY(exportwriter::layoutFromOptions(QStringLiteral("ods"), QStringLiteral("comma"), true,
                                            QStringLiteral("x.csv"), l, error));
    // An unknown separator name fails, with a message that names it.
    QVERIFY(exportwriter::layoutFromOptions(QStringLiteral("csv"), QStringLiteral("pipe"), true,
                                            QStringLiteral("x.csv"), l, error));
    QVERIFY(error.contains(QStringLiteral("pipe")));
}

void TestExportCore::columnNames()
{
    CycleColumns cols;
    QString error;
    // Names match without regard to letter case or the spaces after commas; "start of cycle" is
    // accepted from one of the two name lists passed along.
    QVERIFY(!exportwriter::parseColumns(QStringLiteral("Direction, start of cycle,SHAPE"),
                                        exportwriter::cycleColumnNames(), exportwriter::cycleHeaderNames(),
                                        cols.data(), CycleColumnCount, error));
    CycleColumns expected{};
    expected[CycStart] = expected[CycShape] = expected[CycDirection] = true;
    QCOMPARE(cols, expected);
    // One unknown name fails the whole list.
    QVERIFY(exportwriter::parseColumns(QStringLiteral("start,colour"), exportwriter::cycleColumnNames(),
                                       exportwriter::cycleHeaderNames(), cols.data(), CycleColumnCount,
                                       error));
    QVERIFY(error.contains(QStringLiteral("start")));

    SampleColumns s;
    // Sample columns run number, raw x, raw y, fixed x, fixed y, frame, date, so raw X and Frame
    // No tick positions 1 and 5.
    QVERIFY(!exportwriter::parseColumns(QStringLiteral("raw X,Frame No"), exportwriter::sampleColumnNames(),
                                        exportwriter::sampleHeaderNames(), s.data(), SampleColumnCount,
                                        error));
    QCOMPARE(s, (SampleColumns{false, true, false, false, false, true, false}));
}

void TestExportCore::fastDateTextMatchesQDateTime_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<int>("count");
    // The tests run in Europe/Warsaw.
    QTest::newRow("across the spring change, every 7 seconds")
        << qint64(1711846800 - 5000) << qint64(7) << 2000;
    // Each row starts near the instant its name refers to and takes count steps; 2000 steps of 13
    // s cover about 7.2 hours around it.
    QTest::newRow("across the autumn change, every 13 seconds")
        << qint64(1729990800 - 9000) << qint64(13) << 2000;
    QTest::newRow("backwards across the autumn change") << qint64(1729990800 + 9000) << qint64(-11) << 2000;
    // Negative second counts, stepping by just under an hour.
    QTest::newRow("before 1970") << qint64(-86400 * 400 - 7) << qint64(3599) << 500;
    QTest::newRow("years apart") << qint64(-2000000000) << qint64(40000001) << 200;
    // Three steps of a thousand million seconds each, in years not written with four digits.
    QTest::newRow("outside four-digit years") << qint64(-62200000000) << qint64(1000000000) << 3;
}

void TestExportCore::fastDateTextMatchesQDateTime()
{
    QFETCH(qint64, from);
    QFETCH(qint64, step);
    QFETCH(int, count);
    // One object serves every instant in a row, so any state it keeps between calls is checked
    // against QDateTime at every step, across the zone changes as well.
    exportwriter::LocalDateText text;
    for (int i = 0; i < count; ++i) {
        const qint64 secs = from + step * i;
        const QString expected =
            QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(text(secs), expected);
    }
}

// Cycles whose samples were deleted after they were marked: written with
// empty cells and "no samples" where the fit goes, told to the caller, left
// out of the summary's means, and never dated 1970.
void TestExportCore::cyclesWithoutSamples_data()
{
    QTest::addColumn<QString>("deleted"); // which samples of plant 1 go
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QList<int>>("withoutSamples");
    QTest::addColumn<QByteArray>("emptyRecord"); // of the first cycle without samples
    // The mean period over the cycles that still have samples, or none at all. For the last row it
    // is (40 + 40 + 3) / 3, about 27.67 minutes.
    QTest::addColumn<std::optional<double>>("periodMean");

    // Ten cells: the number, six empty cells for start, end, middle, period, length and rate, the
    // two fit cells, then an empty direction.
    const QByteArray csvRecord = "2;;;;;;;\"no samples\";\"no samples\";\n";
    // Left: A on frames 0..39 (39 min), C on 81..83 (2 min).
    QTest::newRow("every sample of the second cycle deleted")
        << "frame between 40 and 80" << false << QList<int>{2} << csvRecord << std::optional<double>(20.5);
    // The mean of A's 39 and C's 2 minutes, (39 + 2) / 2 = 20.5; B is left out of it.
    QTest::newRow("the same in a spreadsheet table")
        << "frame between 40 and 80" << true << QList<int>{2}
        << QByteArray(
               "<tr><td>2</td><td></td><td></td><td></td><td></td><td></td><td></td><td>no samples</td>"
               "<td>no samples</td><td></td></tr>")
        << std::optional<double>(20.5);
    // With all of plant 1's samples deleted, cycles 1 to 3 are all reported and there is no mean.
    QTest::newRow("every sample of the plant deleted")
        << "1" << false << QList<int>{1, 2, 3} << QByteArray("1;;;;;;;\"no samples\";\"no samples\";\n")
        << std::optional<double>();
    // B keeps frames 40 and 80, which it shares with A and C.
    QTest::newRow("a cycle keeping only its end samples is not without samples")
        << "frame between 41 and 79" << false << QList<int>{} << QByteArray()
        << std::optional<double>((40 + 40 + 3) / 3.0);
}

void TestExportCore::cyclesWithoutSamples()
{
    QFETCH(QString, deleted);
    QFETCH(bool, excel);
    QFETCH(QList<int>, withoutSamples);
    QFETCH(QByteArray, emptyRecord);
    QFETCH(std::optional<double>, periodMean);
    const QString core = m_dir.filePath(QStringLiteral("core.db"));
    // The other tests read the untouched project.
    const auto restore = qScopeGuard([core] { QVERIFY(fixture::createProject(core)); });
    // A new file for every row, so deletions never add up across rows; createProject also makes it
    // the program's connection.
    QVERIFY(fixture::createProject(m_dir.filePath(QStringLiteral("deleted.db"))));
    QSqlQuery q;
    // The row's condition is put into the where clause; "1" matches every sample of plant 1.
    QVERIFY(q.exec(QStringLiteral("delete from samples where plantid = 1 and (%1)").arg(deleted)));

    // The cycles as the Cycles tab and helvora-cli export-cycles pair them.
    QVector<int> frames;
    int lastFrame = -1;
    QString error;
    // Both readers return false on success; with every sample deleted, lastFrame comes back as -1.
    QVERIFY(!exportdata::readCycleFrames(1, frames, &error));
    QVERIFY(!exportdata::lastSampledFrame(1, lastFrame, &error));
    const QList<FramePair> cycles = cyclePairs(frames, lastFrame);
    // There are still three cycles however many samples were deleted, because the pairs come from
    // the cycle frames.
    QCOMPARE(cycles.size(), 3);

    ExportLayout layout = csv(";");
    if (excel)
        layout.type = ExportFileType::Excel;
    CycleColumns all;
    all.fill(true);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Starts as 99, so the comparison shows that writeCycles replaces the list instead of
    // appending to it.
    QList<int> told{99};
    QVERIFY2(!exportwriter::writeCycles(buffer, layout, all, 1, cycles, QLocale::c(), {}, &error, &told),
             qPrintable(error));
    const QByteArray bytes = buffer.data();
    QCOMPARE(told, withoutSamples);
    QVERIFY2(!bytes.contains("1970"), bytes.constData());
    // Two "no samples" cells for each reported cycle.
    QCOMPARE(bytes.count("no samples"), 2 * withoutSamples.size());
    if (!emptyRecord.isEmpty())
        QVERIFY2(bytes.contains(emptyRecord), bytes.constData());

    periods::Options options;
    // Only the cycle count and the mean period of the summary row are checked below.
    options.surrogates = 0;
    SummaryRow row;
    QVERIFY(!exportdata::readSummaryRow(1, QStringLiteral("Plant 1"), options, row, &error));
    // The summary still counts three cycles, but takes the mean only over the cycles that have
    // samples.
    QCOMPARE(row.cycles.cycles, 3);
    QCOMPARE(row.cycles.periodMean.has_value(), periodMean.has_value());
    if (periodMean)
        QCOMPARE(*row.cycles.periodMean, *periodMean);
}

// A core application is enough here, since no widget is created.
QTEST_GUILESS_MAIN(TestExportCore)
#include "tst_exportcore.moc"
