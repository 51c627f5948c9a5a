// Time from a click to the sample stored (committed to disk) and the samples
// panel showing it, on a large project; and the cost of undoing a bulk
// removal. Run by hand: build/bench/bench_store
#include "timing.h"

#include "sampling/samplespanel.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kShown = 60000; // samples of the plant the panel shows
constexpr int kOther = 20000; // samples of a second plant
constexpr int kClicks = 400;
constexpr int kRemoved = 10000;

bool fillProject()
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q;
    q.exec(QStringLiteral("insert into plants values (1, 'Plant 1', 400, 300)"));
    q.exec(QStringLiteral("insert into plants values (2, 'Plant 2', 800, 300)"));
    q.prepare(QStringLiteral("insert into samples values (NULL, ?, ?, ?, ?, ?, NULL, NULL)"));
    for (int i = 0; i < kShown + kOther; ++i) {
        const bool shown = i < kShown;
        const int frame = 2 * (shown ? i : i - kShown);
        q.addBindValue(0.25 * i);
        q.addBindValue(-0.5 * i);
        q.addBindValue(frame);
        q.addBindValue(qint64(1700000000) + 60 * frame);
        q.addBindValue(shown ? 1 : 2);
        if (!q.exec())
            return false;
    }
    return db.commit();
}

void report(const char *what, std::vector<double> &t)
{
    std::printf("%-48s median %7.3f ms, 95th %7.3f ms, worst %7.3f ms (%zu runs)\n", what,
                1000 * bench::percentile(t, 0.5), 1000 * bench::percentile(t, 0.95),
                1000 * bench::percentile(t, 1.0), t.size());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // On the disk the program works on, not in memory: each step waits for
    // its commit to reach the disk.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-store-XXXXXX"));
    ProjectDBHelper *helper = ProjectDBHelper::instance();
    if (!dir.isValid() || helper->open(dir.filePath(QStringLiteral("bench.db")), true) ||
        helper->createTables() || helper->useWriteAheadLog() || !fillProject()) {
        std::fprintf(stderr, "cannot create the project\n");
        return 1;
    }
    std::printf("project: %d samples of the shown plant, %d of another\n", kShown, kOther);
    ProjectStore *store = helper->store();

    // The samples panel as the Samples tab hands it the models.
    SamplesModel samples(nullptr, QSqlDatabase::database());
    samples.setStore(store);
    samples.setPlant(1);
    samples.select();
    StoreTableModel plants(nullptr, store, Table::Plants);
    plants.select();
    SamplesPanel panel;
    panel.changeModels(&samples, &plants);
    panel.resize(400, 800);
    panel.show();
    QCoreApplication::processEvents();

    // A click stores the sample, the video moves on to the next frame and the
    // panel follows it.
    const auto click = [&](int frame) {
        qint64 id = 0;
        store->addSample(1, frame, 12.5, -3.25, qint64(1700000000) + 60 * frame, &id);
        panel.scrollSamplesTableTo(samples.index(samples.rowOfId(id), SampleCol::Frame));
        panel.selectSamplesTableRowFromFrame(frame + 1);
        QCoreApplication::processEvents();
    };
    std::vector<double> append, middle;
    const int last = 2 * (kShown - 1);
    for (int i = 0; i < kClicks; ++i)
        append.push_back(bench::timeIt([&] { click(last + 1 + i); }));
    for (int i = 0; i < kClicks; ++i)
        middle.push_back(bench::timeIt([&] { click(2 * (kShown / 2 + i) + 1); }));
    report("click after the last sample", append);
    report("click between two samples (middle of the plant)", middle);

    std::vector<double> undoClick;
    for (int i = 0; i < 100; ++i)
        undoClick.push_back(bench::timeIt([&] {
            store->undo();
            QCoreApplication::processEvents();
        }));
    report("undo of one click", undoClick);
    store->clearHistory();

    QList<qint64> ids;
    {
        QSqlQuery q(
            QStringLiteral("select id from samples where plantid=1 order by frame limit %1").arg(kRemoved));
        while (q.next())
            ids.append(q.value(0).toLongLong());
    }
    std::vector<double> removal, undo, redo;
    for (int run = 0; run < 3; ++run) {
        removal.push_back(bench::timeIt([&] {
            store->removeSamples(ids);
            QCoreApplication::processEvents();
        }));
        undo.push_back(bench::timeIt([&] {
            store->undo();
            QCoreApplication::processEvents();
        }));
        store->clearHistory();
    }
    report("removing 10,000 samples (with compaction)", removal);
    report("undoing that removal", undo);
    if (samples.rowCount() != kShown + 2 * kClicks - 100) {
        std::fprintf(stderr, "unexpected row count %d\n", samples.rowCount());
        return 1;
    }
    return 0;
}
