/*
 * Checks the correction that turns sample pixel positions into lengths from a zoom table and a
 * camera setup, both in memory through Corrector and through the project database.
 * Corrector::create turns zoom rows and a Setup into an optional corrector, and correct maps one
 * position. correctAllSamples, checkZoomRows, readZoomRows and clearAllCorrections work on the
 * samples and zooms tables of the project that the ProjectDBHelper singleton has open. Each test
 * gets a fresh project file from init, and cleanup moves the singleton off it before the directory
 * is deleted. Database tests build their expected values with a Corrector made from the same rows,
 * so both paths must agree.
 */
#include "session/correction.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using correction::Corrector;
using correction::Setup;
using correction::ZoomRow;

// Needed so QFETCH and QTest::addColumn can carry lists of zoom rows as test data.
Q_DECLARE_METATYPE(QList<ZoomRow>)

namespace {

// Absolute tolerance for comparing hand-computed doubles such as 131.25 with the code's results.
constexpr double kTol = 1e-9;

// One sample's corrected values as read back from the samples table.
struct Sample
{
    qlonglong id;
    // Kept as QVariant so a NULL cell (not corrected) stays distinct from a stored 0.
    QVariant xc;
    QVariant yc;
};

// Helpers writing straight into the project file the program uses.
qlonglong addPlant(double xo, double yo)
{
    // Uses the default connection, the one the helper opened in init; returns the new row id, or
    // -1 when the insert fails.
    QSqlQuery q;
    q.prepare(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, 'p', ?, ?)"));
    q.addBindValue(xo);
    q.addBindValue(yo);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toLongLong();
}

qlonglong addSample(qlonglong plant, double x, double y, int frame)
{
    QSqlQuery q;
    // Corrected values start as NULL, so countCorrected is 0 until a correction writes them.
    q.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                             "values (NULL, ?, ?, ?, 0, ?, NULL, NULL)"));
    q.addBindValue(x);
    q.addBindValue(y);
    q.addBindValue(frame);
    q.addBindValue(plant);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toLongLong();
}

void addZoom(int start, double width, double hs, double he)
{
    QSqlQuery q;
    q.prepare(
        QStringLiteral("insert into zooms (id, startframe, width, starth, endh) values (NULL, ?, ?, ?, ?)"));
    q.addBindValue(start);
    q.addBindValue(width);
    q.addBindValue(hs);
    q.addBindValue(he);
    // A failing QVERIFY here only returns from this helper and records the failure; the calling
    // test keeps running.
    QVERIFY(q.exec());
}

Sample sampleRow(qlonglong id)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("select xc, yc from samples where id=?"));
    q.addBindValue(id);
    // A missing row or failed query gives two null variants, which the callers read as "not
    // written".
    if (!q.exec() || !q.next())
        return {id, {}, {}};
    return {id, q.value(0), q.value(1)};
}

int countCorrected()
{
    QSqlQuery q(QStringLiteral("select count(*) from samples where xc is not null or yc is not null"));
    // Gives -1 when the count query cannot run, so it never matches an expected count.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestCorrection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void workedExamples_data();
    void workedExamples();
    void nearerTipHalvesDistancesAtTheEnd();
    void nothingToCorrect_data();
    void nothingToCorrect();
    void periods_data();
    void periods();

    void correctAllWritesEveryPlant();
    void borderFrameTakesTheLaterZoom();
    void everySampleOfALargeProjectIsWritten();
    void equalStartRowIsSkippedInTheDatabase();
    void samplesBeforeFirstZoomKeepTheirValues();
    void nothingWrittenWithoutCameraHeightOrZooms();
    void unusableZoomRowsAreRefused_data();
    void unusableZoomRowsAreRefused();
    void clearEmptiesEveryPlant();
    void zoomRowsComeInStartFrameOrder();
    void cameraHeightComesFromTheSettings_data();
    void cameraHeightComesFromTheSettings();
    void zoomCellsThatAreTextAreTold_data();
    void zoomCellsThatAreTextAreTold();

private:
    // Held by pointer so init can make a new directory for every test and cleanup can drop it.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestCorrection::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QString path = dir->filePath(QStringLiteral("p.db"));
    // open returns false on success; the true flag gives a new file, so each test starts with
    // empty tables.
    QVERIFY(!ProjectDBHelper::instance()->open(path, true));
    ProjectDBHelper::instance()->createTables();
}

void TestCorrection::cleanup()
{
    // Switch to a scratch file so the temporary directory can go.
    QTemporaryDir other;
    // Opening another file moves the helper's connection off p.db, so dir.reset can remove the
    // directory it lives in.
    ProjectDBHelper::instance()->open(other.filePath(QStringLiteral("x.db")), true);
    dir.reset();
}

void TestCorrection::workedExamples_data()
{
    QTest::addColumn<QList<ZoomRow>>("zooms");
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("xo");
    QTest::addColumn<double>("expectedXc");

    // Zoom rows read {startFrame, width, startHeight, endHeight}; one zoom from frame 0 at real
    // width 200 with no plant height.
    const QList<ZoomRow> one{{0, 200, 0, 0}};
    // With scale s = 200/640 = 0.3125 and k = 1: 0.3125 × (420 + 100 − 320) + 0.3125 × 320 −
    // 0.3125 × 100 = 62.5 + 100 − 31.25 = 131.25.
    QTest::newRow("one zoom at full width: x 420 with origin 100 gives 131.25")
        << one << 0 << 420.0 << 100.0 << 131.25;
    // With k = 1 the centre terms cancel and xc = s × x: −64 × 0.3125 = −20, whatever the origin.
    QTest::newRow("with k = 1 the result is the scale times x, at any frame")
        << one << 77 << -64.0 << 250.0 << -20.0;
    // Zoomed in to half the field after frame 50: pixel distances from the
    // centre count half as much as with the first zoom.
    const QList<ZoomRow> zoomIn{{0, 200, 0, 0}, {50, 100, 0, 0}};
    // From frame 50 the width 100 applies, and k = 100/200 = 0.5: 0.3125 × 0.5 × 200 + 100 − 31.25
    // = 100.
    QTest::newRow("a zoom to half the width halves distances from the centre")
        << zoomIn << 60 << 420.0 << 100.0 << (0.3125 * 0.5 * 200 + 100 - 0.3125 * 100);
    QTest::newRow("before the zoom change the first width holds") << zoomIn << 49 << 420.0 << 100.0 << 131.25;
}

void TestCorrection::workedExamples()
{
    QFETCH(QList<ZoomRow>, zooms);
    QFETCH(int, frame);
    QFETCH(double, x);
    QFETCH(double, xo);
    QFETCH(double, expectedXc);

    // Setup is video width 640, video height 480, last frame index 100 and camera height 1000.
    const auto c = Corrector::create(zooms, Setup{640, 480, 100, 1000});
    QVERIFY(c.has_value());
    // Arguments are x, y, frame, then the plant origin xo and yo; y is fixed at 30 and yo at 40
    // for the y check below.
    const auto r = c->correct(x, 30, frame, xo, 40);
    QVERIFY(r.has_value());
    QVERIFY2(std::abs(r->xc - expectedXc) < kTol, qPrintable(QString::number(r->xc, 'g', 17)));
    // y follows the same rule about the vertical centre (240).
    const double s = 200.0 / 640;
    // k is 0.5 only where the second row (width 100, from frame 50) applies; with a single row it
    // stays 1.
    const double k = (frame >= 50 && zooms.size() > 1) ? 0.5 : 1.0;
    // Same form as x with the height: s × k × (y + yo − 240) + s × 240 − s × yo.
    const double expectedYc = s * k * (30 + 40 - 240) + 0.5 * s * 480 - s * 40;
    QVERIFY2(std::abs(r->yc - expectedYc) < kTol, qPrintable(QString::number(r->yc, 'g', 17)));
}

void TestCorrection::nearerTipHalvesDistancesAtTheEnd()
{
    // Plant grows from 0 to 500 under a camera at 1000 over frames 0..100.
    const auto c = Corrector::create({{0, 200, 0, 500}}, Setup{640, 480, 100, 1000});
    QVERIFY(c.has_value());
    const double s = 200.0 / 640;
    const double xo = 100, yo = 50;
    for (const auto &[frame, k] : {std::pair{0, 1.0}, std::pair{50, 0.75}, std::pair{100, 0.5}}) {
        // A tip 200 px right of and 80 px above the picture centre.
        const double x = 320 + 200 - xo, y = 240 + 80 - yo;
        const auto r = c->correct(x, y, frame, xo, yo);
        QVERIFY(r.has_value());
        // Distance from the picture centre in length units, as corrected.
        const double dx = r->xc + s * xo - s * 320;
        const double dy = r->yc + s * yo - s * 240;
        QVERIFY2(std::abs(dx - s * k * 200) < kTol, qPrintable(QStringLiteral("frame %1").arg(frame)));
        QVERIFY2(std::abs(dy - s * k * 80) < kTol, qPrintable(QStringLiteral("frame %1").arg(frame)));
    }
    // At frame 100 the example's numbers: x 420 with origin 100 lands at
    // 0.3125 * 0.5 * 200 + 100 - 31.25.
    const auto r = c->correct(420, 0, 100, 100, 0);
    QVERIFY(std::abs(r->xc - 100.0) < kTol);
}

void TestCorrection::nothingToCorrect_data()
{
    QTest::addColumn<QList<ZoomRow>>("zooms");
    QTest::addColumn<int>("videoWidth");
    QTest::addColumn<double>("camera");

    // Camera heights below 0.01 count as no height, so create gives no corrector.
    QTest::newRow("camera height 0") << QList<ZoomRow>{{0, 200, 0, 0}} << 640 << 0.0;
    QTest::newRow("camera height below a hundredth") << QList<ZoomRow>{{0, 200, 0, 0}} << 640 << 0.009;
    QTest::newRow("empty zoom table") << QList<ZoomRow>{} << 640 << 1000.0;
    // Only the first row's width is looked at here: a zero there refuses the table even though a
    // usable row follows.
    QTest::newRow("first real width 0") << QList<ZoomRow>{{0, 0, 0, 0}, {5, 200, 0, 0}} << 640 << 1000.0;
    QTest::newRow("no video open (width 0)") << QList<ZoomRow>{{0, 200, 0, 0}} << 0 << 1000.0;
}

void TestCorrection::nothingToCorrect()
{
    QFETCH(QList<ZoomRow>, zooms);
    QFETCH(int, videoWidth);
    QFETCH(double, camera);
    QVERIFY(!Corrector::create(zooms, Setup{videoWidth, 480, 100, camera}).has_value());
    // And a negative camera height is still a height.
    if (!zooms.isEmpty() && zooms.first().width != 0 && videoWidth != 0)
        QVERIFY(Corrector::create(zooms, Setup{videoWidth, 480, 100, -camera - 1}).has_value());
}

void TestCorrection::periods_data()
{
    QTest::addColumn<QList<ZoomRow>>("zooms");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("expectedStart"); // start of the period used, -1 for none

    // Periods start at frames 10, 40 and 70; the last one runs to the Setup's last frame index,
    // 100.
    const QList<ZoomRow> three{{10, 200, 0, 0}, {40, 100, 0, 0}, {70, 50, 0, 0}};
    QTest::newRow("frame before the first zoom change has none") << three << 9 << -1;
    QTest::newRow("first frame of the first zoom") << three << 10 << 10;
    QTest::newRow("inside the middle zoom") << three << 55 << 40;
    QTest::newRow("a border frame belongs to the later zoom") << three << 40 << 40;
    QTest::newRow("the last frame index is inside the last zoom") << three << 100 << 70;
    QTest::newRow("frames past the last index have none") << three << 101 << -1;

    // Two rows start at frame 30; only the one listed later (width 100) becomes a period.
    const QList<ZoomRow> equal{{0, 200, 0, 0}, {30, 400, 0, 0}, {30, 100, 0, 0}};
    QTest::newRow("a row starting where the next starts is skipped") << equal << 30 << 30;
    QTest::newRow("frames before the doubled start stay with the first zoom") << equal << 29 << 0;
}

void TestCorrection::periods()
{
    QFETCH(QList<ZoomRow>, zooms);
    QFETCH(int, frame);
    QFETCH(int, expectedStart);
    const auto c = Corrector::create(zooms, Setup{640, 480, 100, 1000});
    QVERIFY(c.has_value());
    // periodFor gives an index into periods(), or −1 when the frame falls before the first start
    // or after the last frame index.
    const int p = c->periodFor(frame);
    if (expectedStart < 0) {
        QCOMPARE(p, -1);
        return;
    }
    QVERIFY(p >= 0);
    QCOMPARE(c->periods().at(p).startFrame, expectedStart);
    // The skipped row (width 400) never makes a period.
    for (const auto &period : c->periods())
        QVERIFY(period.width != 400);
}

void TestCorrection::correctAllWritesEveryPlant()
{
    const qlonglong a = addPlant(100, 20);
    const qlonglong b = addPlant(300, 200);
    QList<std::tuple<qlonglong, double, double, int, double, double>> rows;
    // Eleven frames (0, 10, …, 100) for each of two plants: 22 samples, all inside the frame
    // range.
    for (int f = 0; f <= 100; f += 10) {
        rows.append({addSample(a, 420 - f, 30 + f, f), 420.0 - f, 30.0 + f, f, 100.0, 20.0});
        rows.append({addSample(b, -f, f * 0.5, f), -double(f), f * 0.5, f, 300.0, 200.0});
    }
    addZoom(0, 200, 0, 300);
    // From frame 60 the width is 150 and the plant height runs from 50 to 400, so both k factors
    // change within one project.
    addZoom(60, 150, 50, 400);
    const Setup setup{640, 480, 100, 1000};

    int written = 0;
    // correctAllSamples returns false on success and reports the number of samples it wrote.
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()), setup,
                                           &written));
    QCOMPARE(written, rows.size());

    // Built from the same rows and setup, so every stored value must match the in-memory
    // correction.
    const auto c = Corrector::create({{0, 200, 0, 300}, {60, 150, 50, 400}}, setup);
    for (const auto &[id, x, y, frame, xo, yo] : rows) {
        const Sample s = sampleRow(id);
        const auto expected = c->correct(x, y, frame, xo, yo);
        QVERIFY(expected.has_value());
        QVERIFY(!s.xc.isNull() && !s.yc.isNull());
        QVERIFY2(std::abs(s.xc.toDouble() - expected->xc) < kTol, qPrintable(QString::number(id)));
        QVERIFY2(std::abs(s.yc.toDouble() - expected->yc) < kTol, qPrintable(QString::number(id)));
    }
    // The worked example's sample, through the database.
    const qlonglong p = addPlant(100, 0);
    const qlonglong w = addSample(p, 420, 0, 0);
    {
        // The inner scope ends the delete query before the new zoom is added.
        QSqlQuery q(QStringLiteral("delete from zooms"));
    }
    addZoom(0, 200, 0, 0);
    // Corrects every sample again under the one-row table; the new sample at frame 0 gives the
    // worked 131.25.
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()), setup));
    QVERIFY(std::abs(sampleRow(w).xc.toDouble() - 131.25) < kTol);
}

void TestCorrection::everySampleOfALargeProjectIsWritten()
{
    // More samples than one write holds, and not a multiple of it.
    QSqlDatabase::database().transaction();
    QList<std::tuple<qlonglong, double, double, int, double, double>> rows;
    for (int p = 0; p < 3; ++p) {
        const double xo = 50.0 * p, yo = 7.0 * p;
        const qlonglong plant = addPlant(xo, yo);
        for (int f = 0; f < 259; ++f) {
            const double x = f * 0.75 - p, y = 100 - f * 0.5;
            rows.append({addSample(plant, x, y, f), x, y, f, xo, yo});
        }
    }
    QVERIFY(QSqlDatabase::database().commit());
    addZoom(0, 180, 0, 100);
    addZoom(100, 90, 100, 200);
    // Last frame index 258 keeps frames 0..258 inside the two periods, so all 777 samples are
    // written.
    const Setup setup{720, 576, 258, 800};
    int written = 0;
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()), setup,
                                           &written));
    QCOMPARE(written, 3 * 259);
    const auto c = Corrector::create({{0, 180, 0, 100}, {100, 90, 100, 200}}, setup);
    QSqlQuery q(QStringLiteral("select id, xc, yc from samples"));
    QMap<qlonglong, std::pair<double, double>> stored;
    while (q.next()) {
        QVERIFY(!q.value(1).isNull());
        stored.insert(q.value(0).toLongLong(), {q.value(1).toDouble(), q.value(2).toDouble()});
    }
    QCOMPARE(stored.size(), rows.size());
    for (const auto &[id, x, y, frame, xo, yo] : rows) {
        const auto expected = c->correct(x, y, frame, xo, yo);
        // The stored value is compared directly with the Corrector's, so the database path must
        // give the same result.
        QCOMPARE(stored.value(id).first, expected->xc);
        QCOMPARE(stored.value(id).second, expected->yc);
    }
}

void TestCorrection::borderFrameTakesTheLaterZoom()
{
    const qlonglong p = addPlant(0, 0);
    // x 520 is 200 px right of the centre and y 240 is on the vertical centre, so yc is s × 240 =
    // 75.
    const qlonglong border = addSample(p, 520, 240, 50);
    addZoom(0, 200, 0, 0);
    addZoom(50, 100, 0, 0);
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}));
    // 200 px right of the centre under the second zoom (k = 0.5): 31.25 mm
    // right of the centre, which is at 100 mm.
    QVERIFY(std::abs(sampleRow(border).xc.toDouble() - 131.25) < kTol);
    QVERIFY(std::abs(sampleRow(border).yc.toDouble() - 75.0) < kTol);
}

void TestCorrection::equalStartRowIsSkippedInTheDatabase()
{
    const qlonglong p = addPlant(0, 0);
    const qlonglong at30 = addSample(p, 520, 240, 30);
    const qlonglong at29 = addSample(p, 520, 240, 29);
    addZoom(0, 200, 0, 0);
    addZoom(30, 400, 0, 0);
    addZoom(30, 100, 0, 0);
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}));
    // The row of width 400 never applies; whichever order the two rows of
    // start 30 come in, the frame-30 sample ends under one of them, and the
    // program's table decides which: the one listed last.
    const QList<ZoomRow> rows = correction::readZoomRows(QSqlDatabase::database());
    QCOMPARE(rows.size(), 3);
    const double lastWidth = rows.at(2).width;
    // k is the last start-30 row's width over the first width 200: 0.5 for width 100, 2 for width
    // 400.
    const double k = lastWidth / 200.0;
    QVERIFY(std::abs(sampleRow(at30).xc.toDouble() - (0.3125 * k * 200 + 100)) < kTol);
    // Frame 29 stays under the first zoom: 0.3125 × 200 + 100 = 162.5.
    QVERIFY(std::abs(sampleRow(at29).xc.toDouble() - (0.3125 * 200 + 100)) < kTol);
}

void TestCorrection::samplesBeforeFirstZoomKeepTheirValues()
{
    const qlonglong p = addPlant(10, 10);
    // The only zoom starts at frame 5, so frames 3 and 4 are before any period and frame 101 is
    // past the last index 100; only frame 5 is corrected.
    const qlonglong early = addSample(p, 1, 2, 4);
    const qlonglong fixed = addSample(p, 1, 2, 3);
    const qlonglong late = addSample(p, 1, 2, 5);
    const qlonglong pastEnd = addSample(p, 1, 2, 101);
    QSqlQuery q;
    q.prepare(QStringLiteral("update samples set xc=7.5, yc=-2.5 where id=?"));
    q.addBindValue(fixed);
    QVERIFY(q.exec());
    addZoom(5, 200, 0, 0);
    // Starts at −1 so the later 1 proves the count was set.
    int written = -1;
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}, &written));
    QCOMPARE(written, 1);
    QVERIFY(sampleRow(early).xc.isNull());
    // A value written before the run is left as it was, not cleared, on a sample with no period.
    QCOMPARE(sampleRow(fixed).xc.toDouble(), 7.5);
    QCOMPARE(sampleRow(fixed).yc.toDouble(), -2.5);
    QVERIFY(!sampleRow(late).xc.isNull());
    QVERIFY(sampleRow(pastEnd).xc.isNull());
}

void TestCorrection::nothingWrittenWithoutCameraHeightOrZooms()
{
    const qlonglong p = addPlant(10, 10);
    for (int f = 0; f < 5; ++f)
        addSample(p, f, f, f);
    int written = -1;
    // With an empty zoom table the run returns no error and writes nothing.
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}, &written));
    QCOMPARE(written, 0);
    QCOMPARE(countCorrected(), 0);

    // A plant of height 0 reaches a camera at height 0.
    addZoom(0, 200, 0, 0);
    QString error;
    // Camera height 0 with a plant start height 0 is refused with an error, and nothing is
    // written.
    QVERIFY(correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                          correction::readZoomRows(QSqlDatabase::database()),
                                          Setup{640, 480, 100, 0}, &written, &error));
    QCOMPARE(error,
             QStringLiteral("Zoom change at frame 0: the plant start height 0 reaches the camera height 0"));
    QCOMPARE(written, 0);
    QCOMPARE(countCorrected(), 0);

    // The same table with a camera height does correct: the stops above were real.
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}, &written));
    // All five samples (frames 0..4) fall after the zoom at frame 0.
    QCOMPARE(written, 5);
    QCOMPARE(countCorrected(), 5);
}

void TestCorrection::unusableZoomRowsAreRefused_data()
{
    QTest::addColumn<QList<ZoomRow>>("zooms");
    QTest::addColumn<QString>("error"); // empty: the rows are usable

    // Heights of 999.5 stay below the camera at 1000 and a width of 0.5 is above 0, so both rows
    // are usable.
    QTest::newRow("complete rows below the camera")
        << QList<ZoomRow>{{0, 200, 0, 999.5}, {40, 0.5, 999.5, 0}} << QString();
    QTest::newRow("a later row without a real width")
        << QList<ZoomRow>{{0, 200, 0, 0}, {120, 0, 0, 0}}
        << "Zoom change at frame 120: the real width 0 is not above 0";
    QTest::newRow("a negative real width")
        << QList<ZoomRow>{{7, -5, 0, 0}} << "Zoom change at frame 7: the real width -5 is not above 0";
    QTest::newRow("a start height at the camera")
        << QList<ZoomRow>{{0, 200, 1000, 0}}
        << "Zoom change at frame 0: the plant start height 1000 reaches the camera height 1000";
    QTest::newRow("an end height above the camera")
        << QList<ZoomRow>{{0, 200, 0, 10}, {50, 200, 10, 1200.5}}
        << "Zoom change at frame 50: the plant end height 1200.5 reaches the camera height 1000";
    // Only the first unusable row (frame 30) is named; the bad width at frame 60 is not reported.
    QTest::newRow("the first unusable row is named")
        << QList<ZoomRow>{{0, 200, 0, 0}, {30, 200, 0, 1000}, {60, 0, 0, 0}}
        << "Zoom change at frame 30: the plant end height 1000 reaches the camera height 1000";
}

void TestCorrection::unusableZoomRowsAreRefused()
{
    QFETCH(QList<ZoomRow>, zooms);
    QFETCH(QString, error);
    const Setup setup{640, 480, 100, 1000};
    const qlonglong p = addPlant(10, 10);
    // Ten samples at frames 0, 10, …, 90, all inside the range when the first row starts at 0.
    for (int f = 0; f < 100; f += 10)
        addSample(p, f, f, f);

    QString checked;
    // checkZoomRows returns true when the rows are unusable and writes the reason.
    QCOMPARE(correction::checkZoomRows(zooms, setup, &checked), !error.isEmpty());
    QCOMPARE(checked, error);
    // Correct all, the button's and helvora-cli's operation, refuses the same
    // rows before writing anything.
    int written = -1;
    QString refused;
    QCOMPARE(correction::correctAllSamples(*ProjectDBHelper::instance()->store(), zooms, setup, &written,
                                           &refused),
             !error.isEmpty());
    QCOMPARE(refused, error);
    // A usable table corrects all 10 samples; a refused one leaves every sample NULL.
    QCOMPARE(countCorrected(), error.isEmpty() ? 10 : 0);
    QCOMPARE(written, countCorrected());
}

void TestCorrection::clearEmptiesEveryPlant()
{
    const qlonglong a = addPlant(0, 0);
    const qlonglong b = addPlant(5, 5);
    // Two plants with four samples each: 8 samples in all.
    for (int f = 0; f < 4; ++f) {
        addSample(a, f, f, f);
        addSample(b, f, f, f);
    }
    addZoom(0, 200, 0, 0);
    QVERIFY(!correction::correctAllSamples(*ProjectDBHelper::instance()->store(),
                                           correction::readZoomRows(QSqlDatabase::database()),
                                           Setup{640, 480, 100, 1000}));
    QCOMPARE(countCorrected(), 8);
    int cleared = 0;
    // Returns false on success and gives the number of samples whose corrected values were
    // cleared.
    QVERIFY(!correction::clearAllCorrections(*ProjectDBHelper::instance()->store(), &cleared));
    QCOMPARE(cleared, 8);
    QCOMPARE(countCorrected(), 0);
    // Positions themselves stay.
    QSqlQuery q(QStringLiteral("select count(*) from samples where x is not null and y is not null"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 8);
}

void TestCorrection::zoomRowsComeInStartFrameOrder()
{
    // Inserted out of order on purpose: readZoomRows must sort them to 0, 20, 40.
    addZoom(40, 1, 2, 3);
    addZoom(0, 4, 5, 6);
    addZoom(20, 7, 8, 9);
    const QList<ZoomRow> rows = correction::readZoomRows(QSqlDatabase::database());
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).startFrame, 0);
    // The values 4, 5, 6 of the frame-0 row check which column fills which field.
    QCOMPARE(rows.at(0).width, 4.0);
    QCOMPARE(rows.at(0).startHeight, 5.0);
    QCOMPARE(rows.at(0).endHeight, 6.0);
    QCOMPARE(rows.at(1).startFrame, 20);
    QCOMPARE(rows.at(2).startFrame, 40);
}

void TestCorrection::cameraHeightComesFromTheSettings_data()
{
    // The setting is stored as text and read back as a double in millimetres.
    QTest::addColumn<QString>("stored"); // null: no "camHeight" setting
    QTest::addColumn<double>("height");
    QTest::addColumn<QString>("error");
    QTest::newRow("not set") << QString() << 0.0 << QString();
    QTest::newRow("whole millimetres") << "1234" << 1234.0 << QString();
    QTest::newRow("a fraction, with spaces") << " 1234.5 " << 1234.5 << QString();
    QTest::newRow("empty") << "" << 0.0 << QString();
    // Text that does not parse as a finite number is an error, and the height read back is 0.
    QTest::newRow("text") << "abc" << 0.0 << "camera height 'abc' is not a number";
    QTest::newRow("a number followed by a unit")
        << "1500mm" << 0.0 << "camera height '1500mm' is not a number";
    QTest::newRow("infinity") << "inf" << 0.0 << "camera height 'inf' is not a number";
}

void TestCorrection::cameraHeightComesFromTheSettings()
{
    QFETCH(QString, stored);
    QFETCH(double, height);
    QFETCH(QString, error);
    // setSetting returns false on success; a null string leaves the setting absent.
    if (!stored.isNull())
        QVERIFY(!ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), stored));
    double read = -1;
    QString why;
    QCOMPARE(correction::storedCameraHeight(&read, &why), !error.isEmpty());
    // The read height is 0 both when unset or empty and when the text is refused.
    QCOMPARE(read, height);
    QCOMPARE(why, error);
}

// A zoom cell that holds text is told as it is, never read as 0; nothing is
// written.
void TestCorrection::zoomCellsThatAreTextAreTold_data()
{
    // Inserted as raw SQL values, so quoted words stay text cells in the zooms table.
    QTest::addColumn<QString>("row"); // startframe, width, starth, endh
    QTest::addColumn<QString>("error");
    QTest::newRow("a real width") << "12, 'abc', 0, 0"
                                  << "Zoom change at frame 12: the real width 'abc' is not a number";
    QTest::newRow("both plant heights") << "12, 200, 'low', 'high'"
                                        << "Zoom change at frame 12: the plant start height 'low' is not a "
                                           "number, the plant end height 'high' "
                                           "is not a number";
    // A text start frame is named by its raw text in place of the frame number.
    QTest::newRow("the start frame") << "'first', 200, 0, 0"
                                     << "Zoom change at frame first: the start frame 'first' is not a number";
    // A NULL width reads as 0 and gets the ordinary width message, not the text message.
    QTest::newRow("empty cells are not entered yet")
        << "12, NULL, 0, 0"
        << "Zoom change at frame 12: the real width 0 is not above 0";
}

void TestCorrection::zoomCellsThatAreTextAreTold()
{
    QFETCH(QString, row);
    QFETCH(QString, error);
    const qlonglong p = addPlant(10, 10);
    addSample(p, 1, 1, 20);
    QSqlQuery q;
    // A usable row at frame 0 comes first, so any refusal comes from the second row.
    QVERIFY(q.exec(
        QStringLiteral("insert into zooms (startframe, width, starth, endh) values (0, 200, 0, 0), (%1)")
            .arg(row)));
    const QList<ZoomRow> rows = correction::readZoomRows(QSqlDatabase::database());
    // Rows with text cells are still read, not dropped, so the check can name them.
    QCOMPARE(rows.size(), 2);
    QString why;
    // Every cell that is text in the row is listed in one message, joined by commas.
    QVERIFY(correction::checkZoomRows(rows, Setup{640, 480, 100, 1000}, &why));
    QCOMPARE(why, error);
    int written = -1;
    why.clear();
    QVERIFY(correction::correctAllSamples(*ProjectDBHelper::instance()->store(), rows,
                                          Setup{640, 480, 100, 1000}, &written, &why));
    QCOMPARE(why, error);
    // The sample at frame 20 would be corrected under the first row, but the refused table writes
    // nothing.
    QCOMPARE(written, 0);
    QCOMPARE(countCorrected(), 0);
}

QTEST_GUILESS_MAIN(TestCorrection)
#include "tst_correction.moc"
