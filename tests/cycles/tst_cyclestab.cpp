// The Cycles tab end to end on a generated project: cycles created by
// clicking samples, written when leaving the tab, selected, removed, asked to
// be exported; and the plot options menu.
#include "cycles/colorpickeraction.h"
#include "cycles/cyclestab.h"
#include "cycles/samplesplot.h"
#include "cycles/spinboxaction.h"
#include "cycles/xyplot.h"
#include "projectfixture.h"
#include "promptscript.h"
#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Frame f is dated kFirstDate + 600 f. The time-key tests build their expected keys from the same
// formula.
constexpr qint64 kFirstDate = 1700000000;

// Plant 1 "Sunflower": samples at frames 0, 2, ..., 98 (dated 10 minutes
// apart per frame); plant 2 "Bean": frames 0..9. No cycles.
bool writeSunflowerAndBean(const QString &path)
{
    QList<projectfixture::Sample> samples;
    // Each sample sits on an ellipse with radius 30 in x and 20 in y, at angle frame/5 radians, so
    // x and y swing up and down across the frames.
    const auto add = [&samples](int plant, int frame) {
        samples.append(
            {plant, frame, 30 * std::cos(frame / 5.0), 20 * std::sin(frame / 5.0), kFirstDate + 600 * frame});
    };
    // That makes 50 samples for plant 1, frames 0, 2, ..., 98; init checks this count.
    for (int f = 0; f <= 98; f += 2)
        add(1, f);
    for (int f = 0; f < 10; ++f)
        add(2, f);
    // True when written, the reverse of the helper's own convention.
    return projectfixture::writeProject(path, {{1, "Sunflower", 100, 20}, {2, "Bean", 50, 10}}, samples);
}

// Reads the cycle table on the default connection, which is the project file the session opened,
// sorted by frame. This lets it be compared with sorted lists.
QList<int> storedCycleFrames(int plant = 1)
{
    QList<int> frames;
    QSqlQuery q;
    q.prepare(QStringLiteral("select frame from cycles where plantid=? order by frame"));
    q.addBindValue(plant);
    q.exec();
    while (q.next())
        frames.append(q.value(0).toInt());
    return frames;
}

// Runs `act` on the next popup menu once it is shown (menus run modally).
void onNextMenu(std::function<void(QMenu *)> act)
{
    // A menu's exec() blocks, so this timer fires inside the menu's own event loop. It is left
    // without a parent and freed with deleteLater once it stops.
    auto *timer = new QTimer;
    // Shared, so that every call of the copied lambda counts against one total.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Gives up after 250 ticks of 20 ms, about five seconds, without calling act.
        if (!menu && ++*tries < 250)
            return;
        timer->stop();
        timer->deleteLater();
        if (menu)
            act(menu);
    });
    timer->start(20);
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    // Exact text match, first match wins; null when none matches. Separators have empty text.
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void choose(QMenu *menu, const QString &text)
{
    QAction *a = actionNamed(menu, text);
    // On a missing action, QVERIFY2 returns from choose only; the menu stays open until
    // onNextMenu's caller's menu loop is ended otherwise.
    QVERIFY2(a, qPrintable(text));
    menu->setActiveAction(a);
    // Return triggers the active action, which also closes the menu.
    QTest::keyClick(menu, Qt::Key_Return);
}

void closeWithoutChoice(QMenu *menu)
{
    // Escape closes the menu without triggering any action.
    QTest::keyClick(menu, Qt::Key_Escape);
}

} // namespace

class TestCyclesTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void clickInsertsCycleAtItsSortedPlace_data();
    void clickInsertsCycleAtItsSortedPlace();
    void clickOnAFrameThatStartsACycleAddsNothing();
    void pickingTurningPointsAddsCyclesAtTheirSamples();
    void appendingScrollsTheTableToTheBottom();
    void cyclesAreWrittenAtOnceAndUndone();
    void editingACycleFrameResortsAndWritesAtOnce();
    void selectingACycleHighlightsItsSpan_data();
    void selectingACycleHighlightsItsSpan();
    void selectingSamplesZoomsThePlotsOntoThem_data();
    void selectingSamplesZoomsThePlotsOntoThem();
    void theRightButtonOnASampleOnlyOpensTheMenu();
    void removingAsksForConfirmationFirst();
    void exportingCyclesAsksForTheirFrameRanges_data();
    void exportingCyclesAsksForTheirFrameRanges();
    void exportingSamplesAsksForTheirFirstAndLastFrame_data();
    void exportingSamplesAsksForTheirFirstAndLastFrame();
    void optionsMenuClosedWithoutChoiceChangesNothing();
    void optionsSpinBoxesApplyWhileTheMenuIsOpen();
    void optionsChoicesToggleAndCancelledColourKeepsBackground();
    void fitToDataShowsEverySampleAgain_data();
    void fitToDataShowsEverySampleAgain();

private:
    // The box round the positions of the samples from frame `from` to `to`.
    QRectF boxOfFrames(int from, int to) const;
    void clickFrame(int frame);
    QList<int> shownCycleFrames() const;
    void selectPlantRow(int row);
    static void selectRows(QTableView *table, const QList<int> &rows);
    // A snapshot of the trajectory plot's options plus the tab's video or image choice. The
    // defaulted == lets a test compare the whole snapshot at once.
    struct Settings
    {
        bool minor, major, axes, labels, samples;
        int lineWidth, plotLineWidth, diamondSize;
        QColor bg;
        bool exportAsVideo;
        bool operator==(const Settings &) const = default;
    };
    Settings readSettings();

    // Built in the order dir, session, tab; cleanup tears them down in reverse.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ProjectSession> session;
    QAbstractItemModel *samples = nullptr;
    QAbstractItemModel *plants = nullptr;
    std::unique_ptr<CyclesTab> tab;
    SamplesPlot *xPlot = nullptr;
    XYPlot *xyPlot = nullptr;
    QTableView *cyclesTable = nullptr;
};

void TestCyclesTab::init()
{
    // Each test gets a new temporary directory and a freshly written project, so no cycles carry
    // over between tests.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeSunflowerAndBean(dir->filePath(QStringLiteral("p.db"))));
    session = std::make_unique<ProjectSession>();
    // open returns true on failure, hence the negation.
    QVERIFY2(!session->open(dir->filePath(QStringLiteral("p.db")), ProjectSession::Use::Window),
             qPrintable(session->errorString()));
    tab = std::make_unique<CyclesTab>();
    tab->resize(1300, 700);
    tab->setSession(session.get());
    // openProject returns false when it succeeded.
    QCOMPARE(tab->openProject(), false);
    // The tab's own models, as it shows them.
    samples = tab->findChild<QTableView *>(QStringLiteral("samplesTable"))->model();
    plants = tab->findChild<QTableView *>(QStringLiteral("plantsTable"))->model();
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get(), 60000));
    // Shown as active, as when the user enters the tab.
    tab->updateWidgets(true);
    xPlot = tab->findChild<SamplesPlot *>(QStringLiteral("xPlot"));
    xyPlot = tab->findChild<XYPlot *>(QStringLiteral("xyPlot"));
    cyclesTable = tab->findChild<QTableView *>(QStringLiteral("cyclesTable"));
    QVERIFY(xPlot && xyPlot && cyclesTable);
    // Row 0 is plant 1, Sunflower; choosing it fills the samples model with its 50 rows.
    selectPlantRow(0);
    QCOMPARE(samples->rowCount(), 50);
}

void TestCyclesTab::cleanup()
{
    // The tab goes first, since it holds a raw pointer to the session. The model pointers belonged
    // to the tab, so they are cleared with it. The directory goes last, after the session has
    // closed the file.
    tab.reset();
    samples = nullptr;
    plants = nullptr;
    session.reset();
    dir.reset();
}

void TestCyclesTab::selectPlantRow(int row)
{
    auto *plantsTable = tab->findChild<QTableView *>(QStringLiteral("plantsTable"));
    // Made current with ClearAndSelect on whole rows, as a click on the name cell does. This
    // switches the plant the tab shows and refills its samples model.
    plantsTable->selectionModel()->setCurrentIndex(
        plants->index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestCyclesTab::selectRows(QTableView *table, const QList<int> &rows)
{
    // Each row is selected from its first column to its last. ClearAndSelect replaces any earlier
    // selection, and the rows need not be adjacent, which gives the tests their gaps.
    QItemSelection selection;
    const QAbstractItemModel *m = table->model();
    for (int r : rows)
        selection.select(m->index(r, 0), m->index(r, m->columnCount() - 1));
    table->selectionModel()->select(selection,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestCyclesTab::clickFrame(int frame)
{
    // Linear search on column 3, the frame. A frame the plant has no sample on, such as an odd
    // frame for plant 1, fails the test.
    for (int r = 0; r < samples->rowCount(); ++r)
        if (samples->data(samples->index(r, 3)).toInt() == frame) {
            // As the plot reports a click on that sample.
            Q_EMIT xPlot->pointClicked(frame, r);
            return;
        }
    QFAIL("no sample at that frame");
}

QList<int> TestCyclesTab::shownCycleFrames() const
{
    QList<int> frames;
    const QAbstractItemModel *m = cyclesTable->model();
    // Column 2 of the cycles model holds the frame, and column 1 the plant id.
    for (int r = 0; r < m->rowCount(); ++r)
        frames.append(m->data(m->index(r, 2)).toInt());
    return frames;
}

void TestCyclesTab::clickInsertsCycleAtItsSortedPlace_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("a click before the first cycle inserts at row 0")
        << QList<int>{40, 80, 10} << QList<int>{10, 40, 80};
    QTest::newRow("a click between two cycles inserts between them")
        << QList<int>{40, 80, 60} << QList<int>{40, 60, 80};
    QTest::newRow("a click after the last cycle appends") << QList<int>{40, 80, 98} << QList<int>{40, 80, 98};
    // Includes frames 0 and 2, the plant's first two samples, and 96, next to its last.
    QTest::newRow("clicks in any order keep frame order")
        << QList<int>{50, 2, 96, 30, 70, 0} << QList<int>{0, 2, 30, 50, 70, 96};
}

void TestCyclesTab::clickInsertsCycleAtItsSortedPlace()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, expected);
    for (int f : clicks)
        clickFrame(f);
    QCOMPARE(shownCycleFrames(), expected);
    QCOMPARE(storedCycleFrames(), expected); // in the file at once
    // Each row also shows plant 1, the plant that was current when it was clicked.
    const QAbstractItemModel *m = cyclesTable->model();
    for (int r = 0; r < m->rowCount(); ++r)
        QCOMPARE(m->data(m->index(r, 1)).toInt(), 1);
}

void TestCyclesTab::clickOnAFrameThatStartsACycleAddsNothing()
{
    clickFrame(40);
    // A second click on the same frame must not add a duplicate row.
    clickFrame(40);
    QCOMPARE(shownCycleFrames(), QList<int>{40});
    // As leaving the tab and coming back: the check for an existing cycle must still hold on the
    // cycles as reloaded.
    tab->updateWidgets(false);
    tab->updateWidgets(true);
    clickFrame(40);
    QCOMPARE(shownCycleFrames(), QList<int>{40});
    QCOMPARE(storedCycleFrames(), QList<int>{40});
}

void TestCyclesTab::pickingTurningPointsAddsCyclesAtTheirSamples()
{
    // Frames are twice the rows here, so a row one off shows as a frame two off.
    for (const char *name : {"cbExtrema", "cbMinima", "cbMaxima"})
        tab->findChild<QCheckBox *>(QString::fromLatin1(name))->setChecked(true);
    // Painting is what computes the turning points, so the frame buffer is grabbed before they are
    // read.
    xPlot->grabFramebuffer(); // paints: the turning points are found
    const QVector<Extremum> extrema = xPlot->view().extrema();
    QVERIFY(extrema.size() > 4);
    QList<int> expected;
    // With frame keys, e.key is the frame of the sample, and e.row its row in the samples model.
    for (const Extremum &e : extrema) {
        // The frame of the sample drawn under the turning point.
        expected.append(int(e.key));
        Q_EMIT xPlot->pointClicked(e.key, e.row);
    }
    // Sorted and de-duplicated, because the same sample may come up more than once among the
    // turning points. A repeat click on a cycle's frame adds nothing.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(shownCycleFrames(), expected);
    QCOMPARE(storedCycleFrames(), expected);
}

void TestCyclesTab::appendingScrollsTheTableToTheBottom()
{
    // Eleven cycles (frames 0, 4, ..., 40). The next check makes sure the table is then tall
    // enough to scroll; the test means nothing otherwise.
    for (int f = 0; f <= 40; f += 4)
        clickFrame(f);
    QScrollBar *bar = cyclesTable->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    // Frame 98 comes after every cycle, so it is appended at the last row even though the view was
    // scrolled to the top.
    clickFrame(98);
    QCOMPARE(shownCycleFrames().last(), 98);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestCyclesTab::cyclesAreWrittenAtOnceAndUndone()
{
    clickFrame(30);
    clickFrame(50);
    QCOMPARE(storedCycleFrames(), (QList<int>{30, 50}));
    // Plant 2 has no cycles from the clicks on plant 1.
    QCOMPARE(storedCycleFrames(2), QList<int>());
    ProjectStore *store = ProjectDBHelper::instance()->store();
    // The undo text names the last step only, the cycle at frame 50.
    QCOMPARE(store->undoText(), QStringLiteral("add cycle at frame 50"));
    // undo and redo return false when they worked.
    QVERIFY(!store->undo());
    QCOMPARE(storedCycleFrames(), QList<int>{30});
    QCOMPARE(shownCycleFrames(), QList<int>{30});
    // Redo must update the shown table as well as the file.
    QVERIFY(!store->redo());
    QCOMPARE(shownCycleFrames(), (QList<int>{30, 50}));
}

void TestCyclesTab::editingACycleFrameResortsAndWritesAtOnce()
{
    clickFrame(20);
    clickFrame(60);
    tab->updateWidgets(false);
    tab->updateWidgets(true);
    QCOMPARE(storedCycleFrames(), (QList<int>{20, 60}));
    // As the frame editor writes the cell.
    QAbstractItemModel *m = cyclesTable->model();
    // Row 0 holds frame 20. Set to 70, it must move after 60, both in the view and in the file.
    QVERIFY(m->setData(m->index(0, 2), 70, Qt::EditRole));
    QCOMPARE(storedCycleFrames(), (QList<int>{60, 70}));
    QCOMPARE(shownCycleFrames(), (QList<int>{60, 70}));
}

void TestCyclesTab::selectingACycleHighlightsItsSpan_data()
{
    QTest::addColumn<bool>("timeKeys");
    QTest::newRow("frame keys") << false;
    QTest::newRow("date-time keys") << true;
}

void TestCyclesTab::selectingACycleHighlightsItsSpan()
{
    QFETCH(bool, timeKeys);
    // Date-time keys: the plots' horizontal axis takes sample dates instead of frames.
    if (timeKeys)
        tab->findChild<QRadioButton *>(QStringLiteral("rbTimeKey"))->setChecked(true);
    clickFrame(20);
    clickFrame(60);
    tab->updateWidgets(false);
    tab->updateWidgets(true);
    // Mirrors writeSunflowerAndBean's dating, so date keys are linear in the frame.
    auto key = [timeKeys](int frame) { return timeKeys ? double(kFirstDate + 600 * frame) : double(frame); };

    // The last cycle runs to the plant's last sampled frame, 98.
    cyclesTable->selectionModel()->setCurrentIndex(
        cyclesTable->model()->index(1, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(xyPlot->view().highlight().enabled);
    QCOMPARE(xyPlot->view().highlight().start, key(60));
    QCOMPARE(xyPlot->view().highlight().end, key(98));
    QVERIFY(xPlot->view().highlight().enabled);
    QCOMPARE(xPlot->view().highlight().start, key(60));
    QCOMPARE(xPlot->view().highlight().end, key(98));
    // The data spans frames 0 to 98, and the cycle from 60 to 98 spans 38. For it to fill half the
    // width, zoomX = 98 / (2 × 38) ≈ 1.289. Dates being linear in frames, the same holds with time
    // keys.
    QCOMPARE(xPlot->view().zoomX(), 98.0 / (2 * 38.0)); // the span fills half the width

    // An earlier cycle ends where the next begins.
    cyclesTable->selectionModel()->setCurrentIndex(
        cyclesTable->model()->index(0, 2), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(xyPlot->view().highlight().start, key(20));
    QCOMPARE(xyPlot->view().highlight().end, key(60));
    // Span 20 to 60 is 40 frames: 98 / 80 = 1.225.
    QCOMPARE(xPlot->view().zoomX(), 98.0 / (2 * 40.0));
    // The trajectory is zoomed onto the cycle's samples.
    QCOMPARE(xyPlot->view().dataBox(), boxOfFrames(20, 60));
    // Both time-series plots move together.
    auto *yPlot = tab->findChild<SamplesPlot *>(QStringLiteral("yPlot"));
    QCOMPARE(yPlot->view().zoomX(), xPlot->view().zoomX());
    QCOMPARE(yPlot->view().offsetX(), xPlot->view().offsetX());
}

void TestCyclesTab::selectingSamplesZoomsThePlotsOntoThem_data()
{
    QTest::addColumn<int>("first"); // rows selected
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("timeKeys");
    QTest::addColumn<bool>("upwards");     // picked from the last row up, with Shift+Up
    QTest::addColumn<bool>("plantsAgain"); // another plant shown first, then this one again
    QTest::newRow("rows picked downwards, frame keys") << 10 << 19 << false << false << false;
    QTest::newRow("rows picked downwards, date-time keys") << 10 << 19 << true << false << false;
    QTest::newRow("rows picked from the last up") << 10 << 19 << false << true << false;
    QTest::newRow("after another plant was shown") << 10 << 19 << true << false << true;
    // Rows 0 to 49 are frames 0 to 98, the plant's whole data.
    QTest::newRow("every sample: the view fitted to the data, none of it empty")
        << 0 << 49 << false << false << false;
}

void TestCyclesTab::selectingSamplesZoomsThePlotsOntoThem()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, timeKeys);
    QFETCH(bool, upwards);
    QFETCH(bool, plantsAgain);
    if (timeKeys)
        tab->findChild<QRadioButton *>(QStringLiteral("rbTimeKey"))->setChecked(true);
    if (plantsAgain) {
        // Bean has 10 samples; going to it and back must not leave its state on the plots.
        selectPlantRow(1);
        QCOMPARE(samples->rowCount(), 10);
        selectPlantRow(0);
        QCOMPARE(samples->rowCount(), 50);
    }
    // Both time-series plots shown, as the user looks at them.
    for (const char *box : {"cbShowX", "cbShowY"})
        tab->findChild<QCheckBox *>(QLatin1String(box))->setChecked(true);
    auto *table = tab->findChild<QTableView *>(QStringLiteral("samplesTable"));
    auto *yPlot = tab->findChild<SamplesPlot *>(QStringLiteral("yPlot"));
    // Row r holds frame 2r of the 0 to 98 the plant has.
    if (upwards) {
        // Made current at the last row; each Shift+Up then extends the selection by one row,
        // ending on first.
        table->setCurrentIndex(samples->index(last, 1));
        for (int i = first; i < last; ++i)
            QTest::keyClick(table, Qt::Key_Up, Qt::ShiftModifier);
    } else {
        table->setCurrentIndex(samples->index(first, 1));
        for (int i = first; i < last; ++i)
            QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    }
    // Example: rows 10 to 19 give 10 selected rows, frames 20 to 38.
    QCOMPARE(table->selectionModel()->selectedRows().size(), last - first + 1);
    auto key = [timeKeys](int frame) { return timeKeys ? double(kFirstDate + 600 * frame) : double(frame); };

    for (SamplesPlot *plot : {xPlot, yPlot}) {
        QVERIFY(plot->view().highlight().enabled);
        QCOMPARE(plot->view().highlight().start, key(2 * first));
        QCOMPARE(plot->view().highlight().end, key(2 * last));
        // The selected samples fill the plot's data area from edge to edge.
        double keyMin = 0, range = 0;
        QVERIFY(plot->view().keyRange(keyMin, range));
        // Waits until the plot is laid out, so its size and data area are real.
        QVERIFY(QTest::qWaitFor([plot] { return plot->view().size().width() > 100; }, 60000));
        const QRectF area = plot->view().dataArea();
        // viewX gives the key's place as a fraction of the widget width. Turned into pixels and
        // taken relative to the data area, that is 0 at the area's left edge and 1 at its right.
        const auto share = [&](double k) {
            return (plot->view().viewX(k, keyMin, range) * plot->view().size().width() - area.left()) /
                   area.width();
        };
        const double left = share(key(2 * first));
        const double right = share(key(2 * last));
        QVERIFY2(std::abs(left) < 1e-6 && std::abs(right - 1) < 1e-6,
                 qPrintable(QStringLiteral("%1 to %2").arg(left).arg(right)));
    }
    // The trajectory is fitted to the selected samples.
    QVERIFY(xyPlot->view().highlight().enabled);
    QCOMPARE(xyPlot->view().dataBox(), boxOfFrames(2 * first, 2 * last));

    // Fit to data shows every sample again.
    tab->findChild<QAction *>(QStringLiteral("actionFitToData"))->trigger();
    // Fit to data resets the horizontal zoom to 1.
    QCOMPARE(xPlot->view().zoomX(), 1.0);
}

void TestCyclesTab::theRightButtonOnASampleOnlyOpensTheMenu()
{
    auto *table = tab->findChild<QTableView *>(QStringLiteral("samplesTable"));
    // Selects rows 10 to 19, which zooms the plots in (checked by zoom > 1).
    table->setCurrentIndex(samples->index(10, 1));
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(table, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 10);
    const double zoom = xPlot->view().zoomX(), offset = xPlot->view().offsetX();
    const QRectF box = xyPlot->view().dataBox();
    QVERIFY(zoom > 1);

    // A row outside the selection, right-clicked.
    table->scrollTo(samples->index(30, 1));
    const QPoint at = table->visualRect(samples->index(30, 1)).center();
    QTest::mousePress(table->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(table->viewport(), Qt::RightButton, {}, at);
    // The menu it opens is for the rows selected; it is shut once shown.
    QStringList offered;
    // A zero timer runs once the menu's own event loop is running, then records the menu's actions
    // and closes it.
    QTimer::singleShot(0, this, [&offered] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (const QAction *a : menu->actions())
                offered.append(a->text());
            menu->close();
        }
    });
    // QTest's press and release send no context menu event, so one is sent by hand.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &menuEvent);
    QCOMPARE(offered, QStringList{QStringLiteral("Export selected")});

    // The selection, the plot zooms and the trajectory box must be as before the right-click.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 10);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 10);
    QCOMPARE(xPlot->view().zoomX(), zoom);
    QCOMPARE(xPlot->view().offsetX(), offset);
    QCOMPARE(xyPlot->view().dataBox(), box);
}

QRectF TestCyclesTab::boxOfFrames(int from, int to) const
{
    // Uses the columns the trajectory plot draws as x and y, so the box matches its dataBox.
    const XYPlotPainter::Settings &s = xyPlot->view().settings();
    double left = 1e300, right = -1e300, low = 1e300, high = -1e300;
    // Frames from and to are both included. When no sample falls in the range, the extreme seeds
    // are returned and the rectangle comes out inverted.
    for (int r = 0; r < samples->rowCount(); ++r) {
        const int frame = samples->data(samples->index(r, 3)).toInt();
        if (frame < from || frame > to)
            continue;
        const double x = samples->data(samples->index(r, s.xColumn)).toDouble();
        const double y = samples->data(samples->index(r, s.yColumn)).toDouble();
        left = std::min(left, x);
        right = std::max(right, x);
        low = std::min(low, y);
        high = std::max(high, y);
    }
    return QRectF(QPointF(left, low), QPointF(right, high));
}

void TestCyclesTab::fitToDataShowsEverySampleAgain_data()
{
    QTest::addColumn<bool>("key"); // F, or the plot options menu
    QTest::newRow("the F key") << true;
    QTest::newRow("the options menu") << false;
}

void TestCyclesTab::fitToDataShowsEverySampleAgain()
{
    QFETCH(bool, key);
    auto *yPlot = tab->findChild<SamplesPlot *>(QStringLiteral("yPlot"));
    // Moves every view off its fitted state: both time-series plots zoomed, and one panned.
    xPlot->setZoomX(6);
    xPlot->setZoomY(3);
    xPlot->setOffsetX(0.3);
    yPlot->setZoomX(6);
    // One wheel notch (angle delta 120) over the trajectory plot zooms it in.
    QWheelEvent wheel(QPointF(100, 100), xyPlot->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(xyPlot, &wheel);
    QVERIFY(xyPlot->view().zoom() > 1);
    if (key) {
        auto *button = tab->findChild<QPushButton *>(QStringLiteral("btnOptions"));
        // The key press only takes effect in an active window, so the test waits for it.
        tab->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tab.get(), 60000));
        button->setFocus();
        QTest::keyClick(button, Qt::Key_F);
    } else {
        // Armed before the click, because the click opens the menu modally and returns only after
        // it closes.
        onNextMenu([](QMenu *menu) { choose(menu, QStringLiteral("Fit to data")); });
        tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    }
    for (SamplesPlot *plot : {xPlot, yPlot}) {
        QCOMPARE(plot->view().zoomX(), 1.0);
        QCOMPARE(plot->view().zoomY(), 1.0);
        QCOMPARE(plot->view().offsetX(), 0.0);
    }
    QCOMPARE(xyPlot->view().zoom(), 1.0);
    // A range past every frame takes in all samples, so the box is the whole data.
    QCOMPARE(xyPlot->view().dataBox(), boxOfFrames(0, 1000000));
}

void TestCyclesTab::removingAsksForConfirmationFirst()
{
    for (int f : {20, 40, 60})
        clickFrame(f);
    auto selectFirstTwo = [this] {
        const QAbstractItemModel *m = cyclesTable->model();
        // Rows 0 and 1, frames 20 and 40; row 2 (frame 60) stays unselected.
        cyclesTable->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(1, 2)),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    };
    // With no answers queued, the question is answered with its default No.
    PromptScript prompts;
    selectFirstTwo();
    onNextMenu([](QMenu *menu) { choose(menu, QStringLiteral("Remove selected")); });
    // Invoked by name through the meta-object, as the view's context-menu request would call it.
    QMetaObject::invokeMethod(tab.get(), "cyclesTableCtxMenu", Q_ARG(QPoint, QPoint(5, 5)));
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::Question);
    QCOMPARE(prompts.requests[0].title, QStringLiteral("Confirm deletion"));
    QCOMPARE(prompts.requests[0].text, QStringLiteral("Are you sure you want to delete selected cycles?"));
    QCOMPARE(prompts.requests[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(prompts.requests[0].defaultButton, QMessageBox::No);
    // Answered No: nothing removed.
    QCOMPARE(shownCycleFrames(), (QList<int>{20, 40, 60}));
    QCOMPARE(storedCycleFrames(), (QList<int>{20, 40, 60}));

    // Queued before the menu opens, so the next question gets Yes.
    prompts.answerButton(QMessageBox::Yes);
    selectFirstTwo();
    onNextMenu([](QMenu *menu) { choose(menu, QStringLiteral("Remove selected")); });
    QMetaObject::invokeMethod(tab.get(), "cyclesTableCtxMenu", Q_ARG(QPoint, QPoint(5, 5)));
    // Exactly one more question, and only the unselected cycle at 60 is left.
    QCOMPARE(prompts.requests.size(), 2);
    QCOMPARE(storedCycleFrames(), QList<int>{60});
    QCOMPARE(shownCycleFrames(), QList<int>{60});
}

void TestCyclesTab::exportingCyclesAsksForTheirFrameRanges_data()
{
    QTest::addColumn<int>("plantRow");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("plantId");
    QTest::addColumn<QList<FramePair>>("expected");
    QTest::newRow("a cycle ends where the next one begins")
        << 0 << QList<int>{20, 40, 60} << QList<int>{0, 1} << 1 << QList<FramePair>{{20, 40}, {40, 60}};
    QTest::newRow("the last cycle runs to the last sampled frame")
        << 0 << QList<int>{20, 40, 60} << QList<int>{1, 2} << 1 << QList<FramePair>{{40, 60}, {60, 98}};
    // Rows 0 and 2 are selected: two cycles are exported, starting at the first selected row, so
    // 20–40 and 40–60 rather than 60–98.
    QTest::newRow("a gap in the selection: as many cycles from the first selected on")
        << 0 << QList<int>{20, 40, 60} << QList<int>{0, 2} << 1 << QList<FramePair>{{20, 40}, {40, 60}};
    // Bean's frames are 0 to 9, so its last cycle runs from 6 to 9.
    QTest::newRow("the cycles of the plant shown")
        << 1 << QList<int>{3, 6} << QList<int>{0, 1} << 2 << QList<FramePair>{{3, 6}, {6, 9}};
}

void TestCyclesTab::exportingCyclesAsksForTheirFrameRanges()
{
    QFETCH(int, plantRow);
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, plantId);
    QFETCH(QList<FramePair>, expected);
    selectPlantRow(plantRow);
    for (int f : clicks)
        clickFrame(f);
    selectRows(cyclesTable, selectedRows);
    PromptScript prompts;
    // The tab only emits a request with the plant and frame ranges; the spy records it.
    QSignalSpy spy(tab.get(), &CyclesTab::exportCyclesRequested);
    onNextMenu([](QMenu *menu) { choose(menu, QStringLiteral("Export selected")); });
    QMetaObject::invokeMethod(tab.get(), "cyclesTableCtxMenu", Q_ARG(QPoint, QPoint(5, 5)));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0][0].toInt(), plantId);
    QCOMPARE(spy[0][1].value<QList<FramePair>>(), expected);
    QCOMPARE(prompts.requests.size(), 0); // the tab itself shows nothing
}

void TestCyclesTab::exportingSamplesAsksForTheirFirstAndLastFrame_data()
{
    QTest::addColumn<int>("plantRow");
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("plantId");
    QTest::addColumn<int>("firstFrame");
    QTest::addColumn<int>("lastFrame");
    QTest::newRow("one sample") << 0 << QList<int>{10} << 1 << 20 << 20;
    // Rows 3 to 6 hold frames 6 to 12, since row r of plant 1 is frame 2r.
    QTest::newRow("a run of samples") << 0 << QList<int>{3, 4, 5, 6} << 1 << 6 << 12;
    // Rows 2 and 5: two samples starting at row 2, so frames 4 and 6.
    QTest::newRow("a gap in the selection: as many samples from the first selected on")
        << 0 << QList<int>{2, 5} << 1 << 4 << 6;
    // For Bean, the rows equal the frames.
    QTest::newRow("the samples of the plant shown") << 1 << QList<int>{3, 4, 5} << 2 << 3 << 5;
}

void TestCyclesTab::exportingSamplesAsksForTheirFirstAndLastFrame()
{
    QFETCH(int, plantRow);
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, plantId);
    QFETCH(int, firstFrame);
    QFETCH(int, lastFrame);
    selectPlantRow(plantRow);
    selectRows(tab->findChild<QTableView *>(QStringLiteral("samplesTable")), selectedRows);
    PromptScript prompts;
    QSignalSpy spy(tab.get(), &CyclesTab::exportSamplesRequested);
    onNextMenu([](QMenu *menu) { choose(menu, QStringLiteral("Export selected")); });
    QMetaObject::invokeMethod(tab.get(), "samplesTableCtxMenu", Q_ARG(QPoint, QPoint(5, 5)));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy[0], (QList<QVariant>{plantId, firstFrame, lastFrame}));
    QCOMPARE(prompts.requests.size(), 0);
}

TestCyclesTab::Settings TestCyclesTab::readSettings()
{
    // Reads the trajectory plot's options directly. The export choice is only visible as the
    // menu's check mark, so the menu is opened and closed without a choice.
    const XYPlotPainter::Settings &v = xyPlot->view().settings();
    Settings s{
        v.minorGridVisible, v.majorGridVisible, v.axesVisible, v.labelsVisible, v.samplesDiamondsVisible,
        v.lineWidth,        v.plotLineWidth,    v.diamondSize, v.bgColor,       false};
    // The tab's video/image choice shows as the menu's check mark.
    onNextMenu([&s](QMenu *menu) {
        s.exportAsVideo = actionNamed(menu, QStringLiteral("Export as video"))->isChecked();
        closeWithoutChoice(menu);
    });
    tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    return s;
}

void TestCyclesTab::optionsMenuClosedWithoutChoiceChangesNothing()
{
    const Settings before = readSettings();
    // QVERIFY in the test itself makes sure readSettings leaves things as they were; its opened
    // menu is also closed without a choice.
    QVERIFY(before.exportAsVideo); // a new tab writes videos
    QCOMPARE(before.lineWidth, 1);
    bool sawItems = false;
    onNextMenu([&sawItems](QMenu *menu) {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts.append(a->text());
        // The empty text is the separator after Fit to data.
        sawItems = texts == QStringList{"Fit to data",      "",
                                        "Show minor grid",  "Show major grid",
                                        "Show axes",        "Show labels",
                                        "Show samples",     "Line width",
                                        "Plot line width",  "Sample symbol size",
                                        "Background color", "Export as video"};
        closeWithoutChoice(menu);
    });
    tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    QVERIFY(sawItems);
    QVERIFY(readSettings() == before);
}

void TestCyclesTab::optionsSpinBoxesApplyWhileTheMenuIsOpen()
{
    const Settings before = readSettings();
    int seenWhileOpen = 0, seenDiamond = 0;
    onNextMenu([&](QMenu *menu) {
        auto *width = qobject_cast<SpinboxAction *>(actionNamed(menu, QStringLiteral("Line width")));
        auto *diamond =
            qobject_cast<SpinboxAction *>(actionNamed(menu, QStringLiteral("Sample symbol size")));
        if (!width || !diamond) {
            closeWithoutChoice(menu);
            return;
        }
        width->spinBox()->setValue(3);
        diamond->spinBox()->setValue(4);
        // Read while the menu is still open: spin box changes reach the plot at once.
        seenWhileOpen = xyPlot->view().settings().lineWidth;
        seenDiamond = xyPlot->view().settings().diamondSize;
        // QSpinBox clamps this to its minimum, so the line width ends at 1, its value before.
        width->spinBox()->setValue(0); // below the minimum of 1
        closeWithoutChoice(menu);
    });
    tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    QCOMPARE(seenWhileOpen, 3);
    QCOMPARE(seenDiamond, 4);
    Settings after = readSettings();
    QCOMPARE(after.lineWidth, 1);
    QCOMPARE(after.diamondSize, 4);
    // Only the symbol size may differ; with it put back, every other option must be unchanged.
    after.diamondSize = before.diamondSize;
    QVERIFY(after == before);
}

void TestCyclesTab::optionsChoicesToggleAndCancelledColourKeepsBackground()
{
    PromptScript prompts;
    auto pick = [this](const QString &text) {
        onNextMenu([text](QMenu *menu) { choose(menu, text); });
        tab->findChild<QPushButton *>(QStringLiteral("btnOptions"))->click();
    };
    const Settings before = readSettings();
    pick(QStringLiteral("Export as video"));
    QCOMPARE(readSettings().exportAsVideo, false);
    pick(QStringLiteral("Export as video"));
    QCOMPARE(readSettings().exportAsVideo, true);
    // Toggles only the major grid; the minor grid stays on.
    pick(QStringLiteral("Show major grid"));
    QCOMPARE(xyPlot->view().settings().majorGridVisible, false);
    QCOMPARE(xyPlot->view().settings().minorGridVisible, true);

    // Cancelled colour dialog: the background stays.
    pick(QStringLiteral("Background color"));
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests[0].kind, Prompt::Kind::Color);
    QCOMPARE(prompts.requests[0].parent, nullptr);
    QCOMPARE(prompts.requests[0].initialColor, before.bg);
    QCOMPARE(xyPlot->view().settings().bgColor, before.bg);
    // Queued before the next pick, so the dialog returns this colour.
    prompts.answerColor(QColor(200, 10, 10));
    pick(QStringLiteral("Background color"));
    QCOMPARE(xyPlot->view().settings().bgColor, QColor(200, 10, 10));
}

// Creates the application object the widget tests need, then runs every private slot as a test,
// with init and cleanup around each.
QTEST_MAIN(TestCyclesTab)

#include "tst_cyclestab.moc"
