/*
 * Tests findKeyRow, which looks up a key in a sorted numeric column of a table model and returns
 * the matching row or -1, also writing a nearby position through an optional pointer. ColumnModel
 * serves that column and logs every row it is asked for, so the tests can bound how many cells one
 * search reads and check that no read falls outside the rows. Small fixed cases pin exact answers,
 * including how near a real must be to match and what happens below or above every key. Random
 * sorted columns with gaps and repeats then check that every present key is found and every
 * missing one lands beside its place.
 */
#include "store/keysearch.h"

#include <QAbstractTableModel>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One column of numbers; remembers every cell that was read.
class ColumnModel : public QAbstractTableModel
{
public:
    explicit ColumnModel(std::vector<double> values) : values(std::move(values)) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Top-level only; child indexes have no rows.
        return parent.isValid() ? 0 : int(values.size());
    }
    // Column 0 holds text, column 1 the numbers.
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Logged before any check, so an invalid or out-of-range read still counts against the
        // search.
        reads.push_back(index.row());
        // Only Qt::EditRole returns a value; a search asking for another role sees every cell
        // empty.
        if (!index.isValid() || index.row() >= int(values.size()) || role != Qt::EditRole)
            return {};
        // Column 0 holds text, so a search on the wrong column would notice.
        if (index.column() == 0)
            return QStringLiteral("row %1").arg(index.row());
        return values[size_t(index.row())];
    }

    std::vector<double> values;
    // Mutable because data() is const.
    mutable std::vector<int> reads;
};

constexpr int kCol = 1;

} // namespace

class TestKeySearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty model needs no read and must leave nearest as it was.
    void emptyModelLeavesNearestRowUntouched()
    {
        ColumnModel model({});
        int nearest = 42;
        QCOMPARE(findKeyRow(&model, 3.0, kCol, &nearest), -1);
        QCOMPARE(nearest, 42);
        QVERIFY(model.reads.empty());
    }

    void nullModelFindsNothing()
    {
        int nearest = 7;
        QCOMPARE(findKeyRow(nullptr, 1.0, kCol, &nearest), -1);
        QCOMPARE(nearest, 7);
    }

    // Each row gives a column, a key, the row expected back and the expected nearest position; for
    // a missing key nearest is where it belongs, so 12 in {10} gives 1 and 8 gives 0, though below
    // a longer column it may be -1, as the 5, 6, 7 row shows.
    void smallModels_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("nearest");

        const QList<double> ten{10};
        QTest::newRow("one row holding 10 finds 10 at row 0") << ten << 10.0 << 0 << 0;
        QTest::newRow("one row: 12 is missing and belongs after row 0") << ten << 12.0 << -1 << 1;
        QTest::newRow("one row: 8 is missing and belongs at row 0") << ten << 8.0 << -1 << 0;

        const QList<double> two{0, 10};
        QTest::newRow("two rows find the first, which holds 0") << two << 0.0 << 0 << 0;
        QTest::newRow("two rows find the second, which holds 10") << two << 10.0 << 1 << 1;
        QTest::newRow("two rows: a key above both is one past the end") << two << 11.0 << -1 << 2;

        const QList<double> odd{1, 3, 5, 7};
        QTest::newRow("rows 1 3 5 7 find 5 at row 2") << odd << 5.0 << 2 << 2;
        QTest::newRow("rows 1 3 5 7 find 1 at row 0") << odd << 1.0 << 0 << 0;
        QTest::newRow("rows 1 3 5 7 find 7 at row 3") << odd << 7.0 << 3 << 3;

        const QList<double> three{5, 6, 7};
        QTest::newRow("three rows: a key below all is at -1") << three << 1.0 << -1 << -1;

        const QList<double> tiny{1e-300, 1};
        // Key 0 misses 1e-300 while 2.0 matches 2.0 + 1e-14 below, so a tiny absolute difference
        // alone does not make a match.
        QTest::newRow("key 0 does not match 1e-300") << tiny << 0.0 << -1 << 0;
        const QList<double> zero{0, 1e-300};
        QTest::newRow("key 0 matches an exact 0") << zero << 0.0 << 0 << 0;

        const QList<double> close{1.0, 2.0 + 1e-14, 3.0};
        QTest::newRow("values that differ in their last bits match") << close << 2.0 << 1 << 1;
    }

    void smallModels()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, key);
        QFETCH(int, row);
        QFETCH(int, nearest);
        ColumnModel model(std::vector<double>(values.begin(), values.end()));
        // Preset to -99 so the comparison proves the search wrote it.
        int found = -99;
        QCOMPARE(findKeyRow(&model, key, kCol, &found), row);
        QCOMPARE(found, nearest);
    }

    void missingKeyLandsNextToItsPlace()
    {
        ColumnModel model({1, 3, 5, 7});
        int nearest = -99;
        QCOMPARE(findKeyRow(&model, 4.0, kCol, &nearest), -1);
        // 4 belongs between rows 1 (3) and 2 (5).
        QVERIFY2(nearest == 1 || nearest == 2, qPrintable(QString::number(nearest)));
    }

    void readerDecidesTheOrder()
    {
        // Stored in tenths; the reader turns them into whole units.
        ColumnModel model({10, 20, 30, 40, 50});
        // Every read is divided by 10, so the column reads 1 to 5: key 4 is row 3, and key 40, the
        // raw value there, matches nothing.
        const KeyReader tenths = [](const QVariant &v) { return v.toDouble() / 10.0; };
        QCOMPARE(findKeyRow(&model, 4.0, kCol, nullptr, tenths), 3);
        QCOMPARE(findKeyRow(&model, 40.0, kCol, nullptr, tenths), -1);
    }

    void everyPresentKeyIsFoundInRandomSortedModels()
    {
        // Fixed seed, so a failing n and column come back on every run.
        QRandomGenerator rng(20130501);
        for (int trial = 0; trial < 400; ++trial) {
            const int n = 1 + int(rng.bounded(700));
            std::vector<double> values(static_cast<size_t>(n));
            // Frame-like integers with gaps and repeats, sometimes real numbers.
            const bool real = trial % 3 == 0;
            // Integer columns grow by 0 to 3 a row, giving repeats; where a value repeats, any row
            // holding it is accepted.
            double v = real ? rng.generateDouble() * 1e6 - 5e5 : double(rng.bounded(3));
            for (auto &x : values) {
                x = v;
                v += real ? rng.generateDouble() * 100.0 : double(rng.bounded(4));
            }
            ColumnModel model(values);
            // Example: n = 700 allows ceil(9.45) + 2 = 12 reads, n = 1 allows 2.
            const int maxReads = int(std::ceil(std::log2(double(n)))) + 2;
            for (int i = 0; i < n; ++i) {
                model.reads.clear();
                int nearest = -99;
                const int row = findKeyRow(&model, values[size_t(i)], kCol, &nearest);
                QVERIFY2(row >= 0, qPrintable(QStringLiteral("n=%1 row %2 not found").arg(n).arg(i)));
                QCOMPARE(values[size_t(row)], values[size_t(i)]);
                QCOMPARE(nearest, row);
                QVERIFY(int(model.reads.size()) <= maxReads);
                for (int r : model.reads)
                    QVERIFY(r >= 0 && r < n);
            }
        }
    }

    void missingKeysGiveANearbyRowAndStayInside()
    {
        QRandomGenerator rng(7);
        for (int trial = 0; trial < 200; ++trial) {
            const int n = 1 + int(rng.bounded(300));
            std::vector<double> values(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                values[size_t(i)] = 2.0 * i; // even numbers; odd keys are missing
            ColumnModel model(values);
            for (int k = -1; k <= 2 * n + 1; k += 2) {
                model.reads.clear();
                int nearest = -99;
                QCOMPARE(findKeyRow(&model, double(k), kCol, &nearest), -1);
                // The insertion place of k is row (k + 1) / 2, at most n.
                const int place = std::min((k + 1) / 2, n);
                // The position may be off by one either way.
                QVERIFY2(std::abs(nearest - place) <= 1,
                         qPrintable(QStringLiteral("n=%1 key %2 nearest %3").arg(n).arg(k).arg(nearest)));
                // Above all keys the position may run two rows past the end.
                QVERIFY(nearest >= -1 && nearest <= n + 1);
                for (int r : model.reads)
                    QVERIFY(r >= 0 && r < n);
            }
        }
    }
};

QTEST_APPLESS_MAIN(TestKeySearch)
#include "tst_keysearch.moc"
