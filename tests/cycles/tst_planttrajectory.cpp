// A plant's trajectory read from a project as helvora-cli draws it: the plant
// found by id or name, samples and cycles in frame order, the columns the
// Cycles tab would plot, and a cycle highlighted as on selection.
#include "dumpproject.h"
#include "plot/planttrajectory.h"
#include "store/projectschema.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

// Reads each row's cell in `column` through Qt::EditRole as an int, in model row order, so a test
// can compare the order the model holds against an expected list.
QList<int> column(const QAbstractItemModel &model, int column)
{
    QList<int> values;
    for (int r = 0; r < model.rowCount(); ++r)
        values.append(model.data(model.index(r, column), Qt::EditRole).toInt());
    return values;
}

// The box round every sample's position.
QRectF boxOf(const QAbstractItemModel &model, int xColumn, int yColumn)
{
    // The sentinels are replaced by the first row's values; with no rows the result runs from
    // (1e300, 1e300) to (-1e300, -1e300).
    double left = 1e300, right = -1e300, low = 1e300, high = -1e300;
    for (int r = 0; r < model.rowCount(); ++r) {
        const double x = model.data(model.index(r, xColumn), Qt::DisplayRole).toDouble();
        const double y = model.data(model.index(r, yColumn), Qt::DisplayRole).toDouble();
        left = std::min(left, x);
        right = std::max(right, x);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    return QRectF(QPointF(left, low), QPointF(right, high));
}

} // namespace

// Every test loads from the one project that initTestCase writes into `dir`, so later tests see
// the rows it adds.
class TestPlantTrajectory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadsThePlantByIdOrName_data();
    void loadsThePlantByIdOrName();
    void correctedPositionsOnlyWhenEverySampleHasThem_data();
    void correctedPositionsOnlyWhenEverySampleHasThem();
    void samplesAndCyclesComeInFrameOrder();
    void highlightsACycleAsOnSelection();
    void aCycleWithoutSpanClearsTheHighlight();
    void unknownAndSharedNamesFail_data();
    void unknownAndSharedNamesFail();

private:
    // Holds p.db for the whole run and is removed with the test object.
    QTemporaryDir dir;
};

void TestPlantTrajectory::initTestCase()
{
    // dumpproject::write returns false on success. The QSqlQuery below takes no database, so it
    // runs on the default connection.
    QVERIFY(!dumpproject::write(dir.filePath(QStringLiteral("p.db"))));
    QSqlQuery q;
    // Bean 2 has corrected positions; plant 4's rows were written out of frame order.
    QVERIFY(q.exec(QStringLiteral("update samples set xc = x / 2, yc = y / 4 where plantid = 2")));
    QVERIFY(
        q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (4, 'Pea', 0, 0)")));
    // Frames 5, 1, 3 are inserted in that order, so only a load that sorts by frame yields 1, 3,
    // 5.
    QVERIFY(q.exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) values "
                                  "(NULL, 1, 1, 5, 0, 4, NULL, NULL), (NULL, 2, 2, 1, 0, 4, NULL, NULL), "
                                  "(NULL, 3, 3, 3, 0, 4, NULL, NULL)")));
    // Cycles are inserted at frames 3 then 1 for the same reason.
    QVERIFY(
        q.exec(QStringLiteral("insert into cycles (id, plantid, frame) values (NULL, 4, 3), (NULL, 4, 1)")));
    // Plant 5's first sample is corrected, a later one is not.
    QVERIFY(
        q.exec(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (5, 'Oat', 0, 0)")));
    // Oat's samples on frames 0 and 2 are corrected but frame 1 is not, so the corrected columns
    // must not be chosen.
    QVERIFY(q.exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) values "
                                  "(NULL, 10, 20, 0, 0, 5, 1, 2), (NULL, 30, 40, 1, 0, 5, NULL, NULL), "
                                  "(NULL, 50, 60, 2, 0, 5, 5, 6)")));
}

void TestPlantTrajectory::loadsThePlantByIdOrName_data()
{
    QTest::addColumn<QString>("idOrName");
    QTest::newRow("by id") << "1";
    QTest::newRow("by name") << "Sunflower";
}

void TestPlantTrajectory::loadsThePlantByIdOrName()
{
    QFETCH(QString, idOrName);
    PlantTrajectory t;
    QString error;
    // load returns true on failure and fills `error`, which is printed if it fails.
    QVERIFY2(!t.load(idOrName, error), qPrintable(error));
    QCOMPARE(t.plantId(), dumpproject::kSunflower);
    // The Sunflower has kFramesPerCycle samples for each of its kCycles cycles.
    QCOMPARE(t.samples().rowCount(), dumpproject::kCycles * dumpproject::kFramesPerCycle);
    QCOMPARE(t.cycles().rowCount(), dumpproject::kCycles);
    // Pixel positions against frames: the plant has no corrected ones.
    const XYPlotPainter::Settings &s = t.painter().settings();
    QCOMPARE(s.keyColumn, int(SampleCol::Frame));
    QCOMPARE(s.xColumn, int(SampleCol::X));
    QCOMPARE(s.yColumn, int(SampleCol::Y));
    // The picture is fitted to the plant's whole path.
    QVERIFY(t.painter().hasDataBox());
    // The data box must equal the bounding box of X and Y over every sample, not only the first or
    // last.
    QCOMPARE(t.painter().dataBox(), boxOf(t.samples(), SampleCol::X, SampleCol::Y));
    QVERIFY(!t.painter().highlight().enabled);
}

void TestPlantTrajectory::correctedPositionsOnlyWhenEverySampleHasThem_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("corrected");
    QTest::newRow("every sample corrected") << "2" << true;
    QTest::newRow("first sample corrected, a later one not") << "Oat" << false;
    QTest::newRow("none corrected") << "Pea" << false;
}

void TestPlantTrajectory::correctedPositionsOnlyWhenEverySampleHasThem()
{
    QFETCH(QString, plant);
    QFETCH(bool, corrected);
    PlantTrajectory t;
    QString error;
    QVERIFY2(!t.load(plant, error), qPrintable(error));
    // Picks the columns the painter should plot and the box should be taken over: Xc/Yc only for
    // plant 2.
    const int x = corrected ? SampleCol::Xc : SampleCol::X;
    const int y = corrected ? SampleCol::Yc : SampleCol::Y;
    QCOMPARE(t.painter().settings().xColumn, x);
    QCOMPARE(t.painter().settings().yColumn, y);
    QCOMPARE(t.painter().dataBox(), boxOf(t.samples(), x, y));
}

void TestPlantTrajectory::samplesAndCyclesComeInFrameOrder()
{
    PlantTrajectory t;
    QString error;
    QVERIFY2(!t.load(QStringLiteral("Pea"), error), qPrintable(error));
    QCOMPARE(column(t.samples(), SampleCol::Frame), (QList<int>{1, 3, 5}));
    QCOMPARE(column(t.cycles(), CycleCol::Frame), (QList<int>{1, 3}));
    int first = -1, last = -1;
    // Without a highlight the drawn rows span the whole model, rows 0 to 2 for Pea's three
    // samples.
    QVERIFY(t.painter().drawnRows(first, last));
    QCOMPARE(first, 0);
    QCOMPARE(last, 2);
}

void TestPlantTrajectory::highlightsACycleAsOnSelection()
{
    PlantTrajectory t;
    QString error;
    QVERIFY2(!t.load(QStringLiteral("1"), error), qPrintable(error));
    // Cycle 1's span runs from its own frame, 10, to the next cycle's, 20.
    const CycleSpan span = t.highlightCycle(1);
    QVERIFY(span.valid);
    QCOMPARE(span.startFrame, 10);
    QCOMPARE(span.endFrame, 20);
    QVERIFY(t.painter().highlight().enabled);
    QCOMPARE(t.painter().highlight().start, 10.0);
    QCOMPARE(t.painter().highlight().end, 20.0);
    int first = -1, last = -1;
    QVERIFY(t.painter().drawnRows(first, last));
    // In this project row r holds frame r, so the drawn rows match the span's frames.
    QCOMPARE(first, 10);
    QCOMPARE(last, 20);

    // The last cycle runs to the last sampled frame.
    QVERIFY(t.highlightCycle(3).valid);
    // The last cycle has no next cycle, so its span stops at the last sampled frame, 39, rather
    // than 40.
    QCOMPARE(t.painter().highlight().start, 30.0);
    QCOMPARE(t.painter().highlight().end, 39.0);
}

void TestPlantTrajectory::aCycleWithoutSpanClearsTheHighlight()
{
    PlantTrajectory t;
    QString error;
    QVERIFY2(!t.load(QStringLiteral("1"), error), qPrintable(error));
    QVERIFY(t.highlightCycle(0).valid);
    QVERIFY(t.painter().highlight().enabled);
    // kCycles is one past the last cycle index. The span is invalid, and it turns off the
    // highlight that cycle 0 turned on.
    QVERIFY(!t.highlightCycle(dumpproject::kCycles).valid);
    QVERIFY(!t.painter().highlight().enabled);
}

void TestPlantTrajectory::unknownAndSharedNamesFail_data()
{
    QTest::addColumn<QString>("idOrName");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name no plant has") << "Oak"
                                         << "no plant";
    QTest::newRow("an id no plant has") << "17"
                                        << "no plant";
    // Two plants in the project are named "Bean", so a name lookup is ambiguous and must fail
    // rather than pick one.
    QTest::newRow("a name two plants share") << "Bean"
                                             << "2 plants";
}

void TestPlantTrajectory::unknownAndSharedNamesFail()
{
    QFETCH(QString, idOrName);
    QFETCH(QString, reason);
    PlantTrajectory t;
    QString error;
    // The load must fail. The message must give the reason and repeat the id or name it was given.
    QVERIFY(t.load(idOrName, error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(error.contains(idOrName));
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestPlantTrajectory t;
    // qExec returns zero only if every test passes, so its result is the process exit status.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_planttrajectory.moc"
