// Times the perspective correction over a large project: 100,000 samples of
// five plants under three zoom changes. Reports the correction alone, the
// whole "Correct all samples" button (pending edits written first, the shown
// plant's samples reloaded after) and "Clear all fixed values".

#include "timing.h"

#include "sampling/perspectivecorr.h"
#include "session/correction.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

namespace {

// Five plants of 20,000 samples each (100,000 / 5), one sample per frame, frames 0 to 19,999.
constexpr int kPlants = 5;
constexpr int kSamples = 100000;
constexpr int kFrames = kSamples / kPlants;
// Each timing is taken five times and printed as median and worst.
constexpr int kRuns = 5;

bool fillProject()
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction around all inserts, committed at the end; a failed insert returns before the
    // commit.
    db.transaction();
    QSqlQuery plant;
    plant.prepare(QStringLiteral("insert into plants (id, name, xorigin, yorigin) values (NULL, ?, ?, ?)"));
    QSqlQuery sample;
    sample.prepare(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                                  "values (NULL, ?, ?, ?, ?, ?, NULL, NULL)"));
    for (int p = 0; p < kPlants; ++p) {
        plant.addBindValue(QStringLiteral("Plant %1").arg(p + 1));
        // Plant origins step by 150: x is 100, 250, 400, 550 and 700, with y 200 for all of them.
        plant.addBindValue(100.0 + 150 * p);
        plant.addBindValue(200.0);
        if (!plant.exec())
            return false;
        const qlonglong id = plant.lastInsertId().toLongLong();
        for (int f = 0; f < kFrames; ++f) {
            // x swings on a sine of period 100π frames (about 314), and y adds a drift of 0.01 per
            // frame; xc and yc are inserted empty, so every sample is left to correct.
            sample.bindValue(0, 20.0 * std::sin(f / 50.0));
            sample.bindValue(1, 0.01 * f + 15.0 * std::cos(f / 50.0));
            sample.bindValue(2, f);
            // Dates are one minute apart from a fixed start.
            sample.bindValue(3, 1367400000 + 60 * f);
            sample.bindValue(4, id);
            if (!sample.exec())
                return false;
        }
    }
    QSqlQuery zoom;
    for (const char *sql : {"insert into zooms values (NULL, 0, 300, 0, 50)",
                            "insert into zooms values (NULL, 7000, 250, 50, 120)",
                            "insert into zooms values (NULL, 14000, 280, 120, 200)"})
        zoom.exec(QLatin1String(sql));
    return db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform so the widget and the clicked button need no display; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    // A true result from open is treated as failure.
    if (!dir.isValid() || ProjectDBHelper::instance()->open(dir.filePath(QStringLiteral("bench.db")), true)) {
        std::fprintf(stderr, "cannot create the project\n");
        return 1;
    }
    ProjectDBHelper::instance()->createTables();
    const double fillTime = bench::timeIt([] {
        if (!fillProject())
            std::fprintf(stderr, "filling the project failed\n");
    });
    std::printf("project: %d samples of %d plants, 3 zoom changes (filled in %.2f s)\n", kSamples, kPlants,
                fillTime);

    // Video 1920 × 1080, last frame 19,999 (kFrames − 1) and camera height 1500; the widget below
    // is given the same values.
    const correction::Setup setup{1920, 1080, kFrames - 1, 1500};
    const QSqlDatabase db = QSqlDatabase::database();
    ProjectStore *store = ProjectDBHelper::instance()->store();

    std::vector<double> core, clear, undo, button;
    int written = 0;
    // Each run corrects every sample, clears the corrections and undoes the clearing. clearHistory
    // then empties the undo history, so every run starts from the same state.
    for (int i = 0; i < kRuns; ++i) {
        core.push_back(bench::timeIt(
            [&] { correction::correctAllSamples(*store, correction::readZoomRows(db), setup, &written); }));
        clear.push_back(bench::timeIt([&] { correction::clearAllCorrections(*store); }));
        undo.push_back(bench::timeIt([&] { store->undo(); }));
        store->clearHistory();
    }

    // The button as the program has it: the zooms model and the shown
    // plant's samples, which follow the store.
    StoreTableModel zooms(nullptr, store, Table::Zooms);
    zooms.setSort(ZoomCol::StartFrame, Qt::AscendingOrder);
    zooms.select();
    SamplesModel samples(nullptr, db);
    samples.setStore(store);
    samples.setPlant(1);
    samples.select();
    PerspectiveCorr frame;
    frame.setZoomsModel(&zooms);
    frame.setVideoSize(setup.videoWidth, setup.videoHeight);
    frame.maxFrameChanged(setup.lastFrame);
    frame.setCameraHeight(int(setup.cameraHeight));
    // The button is found by its object name; a click on it runs the whole command.
    auto *correctButton = frame.findChild<QPushButton *>(QStringLiteral("btnCorrectAll"));
    for (int i = 0; i < kRuns; ++i) {
        // Changes one X per run (rows 0 to 4, values 1 to 5), so the button always has a pending
        // edit to write before it corrects.
        samples.setData(samples.index(i, SampleCol::X), 1.0 + i);
        button.push_back(bench::timeIt([&] { QTest::mouseClick(correctButton, Qt::LeftButton); }));
        store->clearHistory();
    }
    // Counts the samples that have a corrected x after the clicks; the count goes into the
    // printout.
    QSqlQuery check(QStringLiteral("select count(*) from samples where xc is not null"));
    check.next();

    std::printf("correction alone:        median %.3f s, worst %.3f s (%d samples written)\n",
                bench::percentile(core, 0.5), bench::percentile(core, 1.0), written);
    std::printf(
        "\"Correct all samples\":   median %.3f s, worst %.3f s (with the shown plant's %d rows reloaded; "
        "%d samples corrected)\n",
        bench::percentile(button, 0.5), bench::percentile(button, 1.0), samples.rowCount(),
        check.value(0).toInt());
    std::printf("\"Clear all fixed values\": median %.3f s, worst %.3f s\n", bench::percentile(clear, 0.5),
                bench::percentile(clear, 1.0));
    std::printf("undo of the clearing:    median %.3f s, worst %.3f s\n", bench::percentile(undo, 0.5),
                bench::percentile(undo, 1.0));
    return 0;
}
