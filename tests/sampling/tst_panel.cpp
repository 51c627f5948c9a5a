/*
 * Exercises a SamplesPanel widget on its own, against a scratch project that holds two plants.
 * Each test's init builds a fresh project and a shown panel. openModels then hands the panel a
 * SamplesModel limited to one plant and a StoreTableModel of all plants, and cleanup destroys the
 * panel before those models and the project. The tests cover column and delegate setup, frame
 * ordering, and header wording through the NS-WE checkbox. They also cover how a frame number
 * selects a row and announces it through samplesTablePointSelected, and context menus whose
 * signals depend on answers scripted through PromptScript and answerNextMenu.
 */
#include "panelsupport.h"
#include "promptscript.h"
#include "sampling/samplespanel.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"
#include "ui/itemdelegates.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace panelsupport;

// QtTest runs the private slots as tests; each slot ending in _data fills the data rows for the
// test slot of the same name without that suffix.
class TestPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void formHasTheNamedChildren();
    void tablesAreSetUpForAProject();
    void samplesComeInFrameOrder();
    void headers_data();
    void headers();
    void newsWithoutProjectDoesNotFail();
    void closingTheProjectEmptiesBothTables();

    void followingTheVideo_data();
    void followingTheVideo();
    void frameWithoutSampleClearsSelectionAndMarker();
    void clickingOneRowPicksItsSample();
    void clickWithTwoRowsSelectedDoesNotPick_data();
    void clickWithTwoRowsSelectedDoesNotPick();
    void keyboardMovesThePick();

    void samplesMenuNeedsASelection();
    void removeSamplesAsksFirst_data();
    void removeSamplesAsksFirst();
    void fixTimestampAsksNothing();
    void removePlantsAsksFirst_data();
    void removePlantsAsksFirst();
    void plantsMenuNeedsASelection();

    void scrollSlotsMoveTheTable();

private:
    void openModels(qlonglong plant);
    void selectRows(int first, int last);
    QPoint rowCentre(int row, int column = 1) const;

    // Owned here and rebuilt for every test by init, so no test sees another's rows.
    std::unique_ptr<ScratchProject> project;
    std::unique_ptr<SamplesPanel> panel;
    std::unique_ptr<SamplesModel> samples;
    std::unique_ptr<StoreTableModel> plants;
    // Stay -1 until init stores the ids that addPlant returns.
    qlonglong plantA = -1;
    qlonglong plantB = -1;
    QList<qlonglong> idsA; // ids of plant A's samples, in frame order
};

void TestPanel::init()
{
    project = std::make_unique<ScratchProject>();
    QVERIFY(project->ok);
    // Plant B gets the same kind of row as plant A, so the plants table always has two rows: plant
    // A in row 0 and plant B in row 1.
    plantA = addPlant(QStringLiteral("Plant 1"), 100, 50);
    plantB = addPlant(QStringLiteral("Plant 2"), 0, 0);
    idsA.clear();
    // Inserted out of frame order on purpose.
    const QList<int> frames{30, 10, 20, 40, 50};
    // QMap keeps its keys sorted, so values() yields ids by ascending frame (10, 20, 30, 40, 50)
    // whatever the insertion order was; idsA[1] is therefore the sample at frame 20.
    QMap<int, qlonglong> byFrame;
    for (int f : frames)
        byFrame[f] = addSample(plantA, f + 0.5, -f - 0.25, f, 1367400000 + f);
    idsA = byFrame.values();
    // Plant B also has a sample at frame 10, which lets tests show that only the shown plant's
    // samples are matched.
    addSample(plantB, 1, 2, 10);
    panel = std::make_unique<SamplesPanel>();
    panel->resize(500, 700);
    panel->show();
    // Clicks are aimed with visualRect, which only gives usable positions once the window is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get(), 60000));
}

void TestPanel::cleanup()
{
    // Torn down in reverse order of need: the panel first, then the models it was handed, then the
    // project they were selected from.
    panel.reset();
    samples.reset();
    plants.reset();
    project.reset();
}

// The models have no Qt parent, so the unique_ptr members own them and the panel only receives raw
// pointers. setPlant comes before select so that the select already returns only that plant's
// rows.
void TestPanel::openModels(qlonglong plant)
{
    // As the Samples tab hands them over.
    samples = std::make_unique<SamplesModel>(nullptr, QSqlDatabase::database());
    samples->setStore(ProjectDBHelper::instance()->store());
    samples->setPlant(plant);
    QVERIFY(samples->select());
    plants = std::make_unique<StoreTableModel>(nullptr, ProjectDBHelper::instance()->store(), Table::Plants);
    QVERIFY(plants->select());
    panel->changeModels(samples.get(), plants.get());
}

// Selects whole rows from first to last inclusive and replaces any earlier selection. It does not
// move the current index; tests that need the current index set it themselves.
void TestPanel::selectRows(int first, int last)
{
    QTableView *t = panel->samplesTable();
    QItemSelection sel(t->model()->index(first, 0), t->model()->index(last, 7));
    t->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Returns a point in viewport coordinates, which is what mouse clicks on the viewport and
// customContextMenuRequested take. The default is column 1 because column 0 is hidden and so has
// no area to click.
QPoint TestPanel::rowCentre(int row, int column) const
{
    QTableView *t = panel->samplesTable();
    return t->visualRect(t->model()->index(row, column)).center();
}

// Other code, including the main-window tests, finds these widgets by object name, so the names
// and basic settings are part of the panel's contract.
void TestPanel::formHasTheNamedChildren()
{
    QVERIFY(panel->findChild<QToolButton *>(QStringLiteral("tbAddPlant")));
    QVERIFY(panel->findChild<QTableView *>(QStringLiteral("plantsTable")));
    QVERIFY(panel->findChild<QTableView *>(QStringLiteral("samplesTable")));
    QVERIFY(panel->findChild<QCheckBox *>(QStringLiteral("cbNEWS")));
    QCOMPARE(panel->windowTitle(), QStringLiteral("Samples Panel"));
    QCOMPARE(panel->findChild<QToolButton *>(QStringLiteral("tbAddPlant"))->text(),
             QStringLiteral("Add plant"));
    QCOMPARE(panel->plantsTable()->maximumHeight(), 150);
    QCOMPARE(panel->samplesTable()->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(panel->samplesTable()->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(!panel->samplesTable()->verticalHeader()->isVisible());
    QVERIFY(panel->plantsTable()->horizontalHeader()->stretchLastSection());
}

// Columns 0 and 5 are hidden. Each visible column must be wider than both its header text (in the
// header font) and row 0's value (in the cell font).
void TestPanel::tablesAreSetUpForAProject()
{
    openModels(plantA);
    QTableView *t = panel->samplesTable();
    QCOMPARE(t->model(), samples.get());
    QCOMPARE(panel->plantsTable()->model(), plants.get());
    QVERIFY(t->isColumnHidden(0));
    QVERIFY(t->isColumnHidden(5));
    for (int c : {1, 2, 3, 4, 6, 7})
        QVERIFY2(!t->isColumnHidden(c), qPrintable(QString::number(c)));
    // Every column shows its header and its values in full.
    const QFontMetrics cells(t->font());
    const QFontMetrics headers(t->horizontalHeader()->font());
    for (int c : {1, 2, 3, 4, 6, 7}) {
        const QString header = samples->headerData(c, Qt::Horizontal).toString();
        const QString value = samples->index(0, c).data().toString();
        QVERIFY2(t->columnWidth(c) > headers.horizontalAdvance(header) &&
                     t->columnWidth(c) > cells.horizontalAdvance(value),
                 qPrintable(QString::number(c)));
    }
    QVERIFY(panel->plantsTable()->isColumnHidden(0));
    QVERIFY(!panel->plantsTable()->isColumnHidden(1));
    // The cell editors: real numbers for positions, the date editor, and a
    // frame column that cannot be edited.
    for (int c : {1, 2, 6, 7})
        QVERIFY2(qobject_cast<ItemDoubleDelegate *>(t->itemDelegateForColumn(c)),
                 qPrintable(QString::number(c)));
    QVERIFY(qobject_cast<ItemNoDelegate *>(t->itemDelegateForColumn(3)));
    QVERIFY(qobject_cast<ItemDatetimeDelegate *>(t->itemDelegateForColumn(4)));
    // AllEditTriggers makes edit() open an editor whatever triggers the panel chose. The lambda
    // counts the visible direct children of the viewport, which are the open editors.
    t->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto editors = [t] {
        QList<QWidget *> found;
        for (QWidget *w : t->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                found << w;
        return found;
    };
    // Column 3 uses ItemNoDelegate, so asking to edit it must leave no editor open.
    t->edit(samples->index(0, 3));
    QVERIFY(editors().isEmpty());
    // A position typed into the table is in the file at once, as one step.
    t->edit(samples->index(0, 1));
    QCOMPARE(editors().size(), 1);
    QWidget *editor = editors().first();
    // Ctrl+A selects the old text first, so typing 12.5 replaces the value instead of adding to
    // it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("12.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits once the key press has been handled.
    QTRY_COMPARE(samples->data(samples->index(0, 1)).toDouble(), 12.5);
    // Reads the row back by the id in column 0 through the default connection, which proves the
    // value reached the database and is not only held in the model.
    QSqlQuery stored(QStringLiteral("select x from samples where id=%1")
                         .arg(samples->data(samples->index(0, 0)).toLongLong()));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toDouble(), 12.5);
    // canUndo shows that the edit went through the store as an undoable step.
    QVERIFY(ProjectDBHelper::instance()->store()->canUndo());
}

// Samples were inserted as 30, 10, 20, 40, 50, yet row r must hold frame 10·(r+1).
void TestPanel::samplesComeInFrameOrder()
{
    openModels(plantA);
    QCOMPARE(samples->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        QCOMPARE(samples->data(samples->index(r, 3)).toInt(), 10 * (r + 1));
    // And later selects keep the order.
    addSample(plantA, 0, 0, 5);
    QVERIFY(samples->select());
    QCOMPARE(samples->data(samples->index(0, 3)).toInt(), 5);
    QCOMPARE(samples->data(samples->index(5, 3)).toInt(), 50);
}

void TestPanel::headers_data()
{
    QTest::addColumn<bool>("news");
    // Column 5 is hidden, so it is left out. Frame and Date&Time read the same in both states.
    QTest::addColumn<QStringList>("texts"); // columns 1, 2, 3, 4, 6, 7
    QTest::newRow("NS-WE off gives plain axis names")
        << false
        << QStringList{"X (px)", "Y (px)", "Frame", "Date&Time", "X corrected (mm)", "Y corrected (mm)"};
    QTest::newRow("NS-WE on names the compass directions")
        << true << QStringList{"X (W-E) [px]", "Y (N-S) [px]",           "Frame",
                               "Date&Time",    "X (W-E) corrected [mm]", "Y (N-S) corrected [mm]"};
}

void TestPanel::headers()
{
    QFETCH(bool, news);
    QFETCH(QStringList, texts);
    openModels(plantA);
    auto *cb = panel->findChild<QCheckBox *>(QStringLiteral("cbNEWS"));
    // Go through the other state first so the switch itself is tested.
    cb->setChecked(!news);
    cb->setChecked(news);
    const QList<int> columns{1, 2, 3, 4, 6, 7};
    for (int i = 0; i < columns.size(); ++i) {
        QCOMPARE(samples->headerData(columns[i], Qt::Horizontal).toString(), texts[i]);
        // Asking through the view as well catches a table that shows some other model than the one
        // handed over.
        QCOMPARE(panel->samplesTable()->model()->headerData(columns[i], Qt::Horizontal).toString(), texts[i]);
    }
}

// With no models, switching the checkbox and calling changeHeaders must not fail. The last state,
// on, must then be applied once openModels provides a model.
void TestPanel::newsWithoutProjectDoesNotFail()
{
    auto *cb = panel->findChild<QCheckBox *>(QStringLiteral("cbNEWS"));
    cb->setChecked(true);
    cb->setChecked(false);
    cb->setChecked(true);
    panel->changeHeaders();
    // The choice made without a project holds when one opens.
    openModels(plantA);
    QCOMPARE(samples->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X (W-E) [px]"));
    QCOMPARE(samples->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Y (N-S) corrected [mm]"));
    cb->setChecked(false);
    QCOMPARE(samples->headerData(1, Qt::Horizontal).toString(), QStringLiteral("X (px)"));
}

void TestPanel::closingTheProjectEmptiesBothTables()
{
    openModels(plantA);
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    panel->changeModels(nullptr, nullptr);
    // After models are withdrawn, either no model or an empty one is accepted.
    QVERIFY(!panel->samplesTable()->model() || panel->samplesTable()->model()->rowCount() == 0);
    QVERIFY(!panel->plantsTable()->model() || panel->plantsTable()->model()->rowCount() == 0);
    // Nothing to follow, nothing to fail.
    panel->selectSamplesTableRowFromFrame(10);
    panel->findChild<QCheckBox *>(QStringLiteral("cbNEWS"))->toggle();
    QCOMPARE(picked.count(), 0);
    // Models destroyed by their owner leave the panel usable.
    openModels(plantA);
    // The models are deleted while the panel still holds pointers to them; the calls that follow
    // must not fail.
    samples.reset();
    plants.reset();
    panel->selectSamplesTableRowFromFrame(10);
    panel->changeHeaders();
}

void TestPanel::followingTheVideo_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("row");
    // Rows are in frame order, so frame 10 is row 0, frame 30 is row 2 and frame 50 is row 4.
    QTest::newRow("first sample") << 10 << 0;
    QTest::newRow("a middle sample") << 30 << 2;
    QTest::newRow("last sample") << 50 << 4;
}

void TestPanel::followingTheVideo()
{
    QFETCH(int, frame);
    QFETCH(int, row);
    openModels(plantA);
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    panel->selectSamplesTableRowFromFrame(frame);

    const QModelIndexList selected = panel->samplesTable()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), row);
    QVERIFY(!picked.isEmpty());
    const QList<QVariant> last = picked.last();
    // The signal carries x, y and frame in that order. For frame 30 that is 30.5, -30.25 and 30.
    QCOMPARE(last.at(0).toFloat(), float(frame + 0.5));
    QCOMPARE(last.at(1).toFloat(), float(-frame - 0.25));
    QCOMPARE(last.at(2).toInt(), frame);
    // Every announcement in between was about this sample.
    for (const QList<QVariant> &args : picked)
        QCOMPARE(args.at(2).toInt(), frame);
}

void TestPanel::frameWithoutSampleClearsSelectionAndMarker()
{
    openModels(plantA);
    panel->selectSamplesTableRowFromFrame(20);
    QCOMPARE(panel->samplesTable()->selectionModel()->selectedRows().size(), 1);
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    // Frame 2 is not a sample although "20" starts with it; plant B's frame
    // 10 does not count either once plant A is shown.
    for (int frame : {21, 2, 0}) {
        panel->selectSamplesTableRowFromFrame(frame);
        QVERIFY(panel->samplesTable()->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(picked.last().at(0).toFloat(), 0.f);
        QCOMPARE(picked.last().at(1).toFloat(), 0.f);
        QCOMPARE(picked.last().at(2).toInt(), -1);
    }
    // And back on a sample.
    panel->selectSamplesTableRowFromFrame(20);
    QCOMPARE(panel->samplesTable()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(picked.last().at(2).toInt(), 20);
}

void TestPanel::clickingOneRowPicksItsSample()
{
    openModels(plantA);
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    // Row 3 is frame 40, so the pick is 40.5, -40.25, 40.
    QTest::mouseClick(panel->samplesTable()->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QVERIFY(!picked.isEmpty());
    QCOMPARE(picked.last().at(0).toFloat(), 40.5f);
    QCOMPARE(picked.last().at(1).toFloat(), -40.25f);
    QCOMPARE(picked.last().at(2).toInt(), 40);
    // A second click on the same single row picks it again.
    picked.clear();
    QTest::mouseClick(panel->samplesTable()->viewport(), Qt::LeftButton, {}, rowCentre(3));
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.last().at(2).toInt(), 40);
}

void TestPanel::clickWithTwoRowsSelectedDoesNotPick_data()
{
    QTest::addColumn<int>("clickedRow");
    QTest::addColumn<int>("modifiers");
    // Modifiers travel as int in the data table and are cast back to Qt::KeyboardModifiers at the
    // click. The shift row extends the selection from the current row 1 to row 3.
    QTest::newRow("a click on the first selected row") << 1 << int(Qt::NoModifier);
    QTest::newRow("a click on the second selected row") << 2 << int(Qt::NoModifier);
    QTest::newRow("a click on a row outside the selection") << 4 << int(Qt::NoModifier);
    QTest::newRow("a shift click extending the selection") << 3 << int(Qt::ShiftModifier);
}

void TestPanel::clickWithTwoRowsSelectedDoesNotPick()
{
    QFETCH(int, clickedRow);
    QFETCH(int, modifiers);
    openModels(plantA);
    QTableView *t = panel->samplesTable();
    // The current index is put on row 1 without changing the selection, so a shift-click anchors
    // there rather than at some earlier current row.
    t->selectionModel()->setCurrentIndex(t->model()->index(1, 1), QItemSelectionModel::NoUpdate);
    selectRows(1, 2);
    QCOMPARE(t->selectionModel()->selectedRows().size(), 2);
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(modifiers), rowCentre(clickedRow));
    QCOMPARE(picked.count(), 0);
}

// Frame 20 is row 1; Down moves the current row to row 2, which is frame 30, and that must be
// announced as the new pick.
void TestPanel::keyboardMovesThePick()
{
    openModels(plantA);
    QTableView *t = panel->samplesTable();
    panel->selectSamplesTableRowFromFrame(20);
    t->setFocus();
    QSignalSpy picked(panel.get(), &SamplesPanel::samplesTablePointSelected);
    QTest::keyClick(t, Qt::Key_Down);
    QVERIFY(!picked.isEmpty());
    QCOMPARE(picked.last().at(2).toInt(), 30);
}

void TestPanel::samplesMenuNeedsASelection()
{
    openModels(plantA);
    PromptScript prompts;
    QSignalSpy removed(panel.get(), &SamplesPanel::removeSelectedSamples);
    QSignalSpy fixed(panel.get(), &SamplesPanel::fixTimestampForSelectedSamples);
    // The outcome records whether the hook looked for a menu, whether one was shown, and its
    // entries. Without a selection no menu may appear and nothing may be asked.
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    emit panel->samplesTable()->customContextMenuRequested(rowCentre(1));
    // Waiting on looked ensures the hook has had its chance to find a menu before shown is read.
    QVERIFY(QTest::qWaitFor([&outcome] { return outcome->looked; }, 60000));
    QVERIFY(!outcome->shown);
    QVERIFY(prompts.requests.isEmpty());
    QCOMPARE(removed.count(), 0);
    QCOMPARE(fixed.count(), 0);

    // With a selection the menu offers its two entries.
    selectRows(0, 0);
    // An empty answer chooses no entry, so the menu closes without emitting. The entries are
    // compared in menu order.
    outcome = answerNextMenu(QString());
    emit panel->samplesTable()->customContextMenuRequested(rowCentre(0));
    QVERIFY(outcome->shown);
    QCOMPARE(outcome->entries, (QStringList{"Fix timestamp", "Remove selected"}));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(fixed.count(), 0);
}

void TestPanel::removeSamplesAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("declining removes nothing") << int(QMessageBox::No) << false;
    QTest::newRow("accepting sends the selected ids") << int(QMessageBox::Yes) << true;
}

void TestPanel::removeSamplesAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, emitted);
    openModels(plantA);
    // Rows 1 to 3 are frames 20, 30 and 40, so the expected ids are idsA[1] to idsA[3].
    selectRows(1, 3);
    PromptScript prompts;
    prompts.answerButton(QMessageBox::StandardButton(answer));
    QSignalSpy removed(panel.get(), &SamplesPanel::removeSelectedSamples);
    QSignalSpy fixed(panel.get(), &SamplesPanel::fixTimestampForSelectedSamples);
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    emit panel->samplesTable()->customContextMenuRequested(rowCentre(2));
    QVERIFY(outcome->shown);

    QCOMPARE(prompts.requests.size(), 1);
    const Prompt::Request &r = prompts.requests.first();
    QCOMPARE(r.kind, Prompt::Kind::Question);
    QCOMPARE(r.parent, panel.get());
    QCOMPARE(r.title, QStringLiteral("Confirm deletion"));
    QCOMPARE(r.text, QStringLiteral("Are you sure you want to delete selected samples?"));
    QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(r.defaultButton, QMessageBox::No);
    QCOMPARE(fixed.count(), 0);
    // The panel only emits; here just the spy listens, so the declined case must also leave all
    // five rows in place.
    QCOMPARE(removed.count(), emitted ? 1 : 0);
    if (!emitted) {
        // And nothing was taken from the table either.
        QCOMPARE(samples->rowCount(), 5);
        return;
    }
    // The first argument of the one emission is a QModelIndexList of column-0 indexes. The ids are
    // sorted because the list order is not fixed.
    const auto list = removed.first().first().value<QModelIndexList>();
    QList<qlonglong> ids;
    for (const QModelIndex &i : list) {
        QCOMPARE(i.column(), 0);
        ids << i.data().toLongLong();
    }
    std::sort(ids.begin(), ids.end());
    QList<qlonglong> expected{idsA[1], idsA[2], idsA[3]};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(ids, expected);
}

void TestPanel::fixTimestampAsksNothing()
{
    openModels(plantA);
    // Rows 2 to 4 are frames 30, 40 and 50, that is idsA[2] to idsA[3] and idsA[4]. Unlike
    // removal, this entry must emit without any question.
    selectRows(2, 4);
    PromptScript prompts;
    QSignalSpy removed(panel.get(), &SamplesPanel::removeSelectedSamples);
    QSignalSpy fixed(panel.get(), &SamplesPanel::fixTimestampForSelectedSamples);
    auto outcome = answerNextMenu(QStringLiteral("Fix timestamp"));
    emit panel->samplesTable()->customContextMenuRequested(rowCentre(2));
    QVERIFY(outcome->shown);
    QVERIFY(prompts.requests.isEmpty());
    QCOMPARE(removed.count(), 0);
    QCOMPARE(fixed.count(), 1);
    const auto list = fixed.first().first().value<QModelIndexList>();
    QCOMPARE(list.size(), 3);
    QList<qlonglong> ids;
    for (const QModelIndex &i : list)
        ids << i.data().toLongLong();
    std::sort(ids.begin(), ids.end());
    QList<qlonglong> expected{idsA[2], idsA[3], idsA[4]};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(ids, expected);
}

void TestPanel::removePlantsAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("declining removes nothing") << int(QMessageBox::No) << false;
    QTest::newRow("accepting sends the selected plant ids") << int(QMessageBox::Yes) << true;
}

void TestPanel::removePlantsAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, emitted);
    openModels(plantA);
    QTableView *t = panel->plantsTable();
    // Plants row 1 is plant B; column 1 is used because column 0 is hidden.
    t->selectionModel()->select(t->model()->index(1, 1),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    PromptScript prompts;
    prompts.answerButton(QMessageBox::StandardButton(answer));
    QSignalSpy removed(panel.get(), &SamplesPanel::removeSelectedPlants);
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    emit t->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(outcome->shown);
    QCOMPARE(outcome->entries, QStringList{"Remove selected"});
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.first().title, QStringLiteral("Confirm deletion"));
    QCOMPARE(prompts.requests.first().text,
             QStringLiteral("Are you sure you want to delete selected plants?"));
    QCOMPARE(prompts.requests.first().defaultButton, QMessageBox::No);
    QCOMPARE(prompts.requests.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(removed.count(), emitted ? 1 : 0);
    if (emitted) {
        const auto list = removed.first().first().value<QModelIndexList>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().column(), 0);
        QCOMPARE(list.first().data().toLongLong(), plantB);
    }
    // Either way the plants model keeps both rows, because removal is left to whoever receives
    // removeSelectedPlants, and here that is only the spy.
    QCOMPARE(plants->rowCount(), 2);
}

void TestPanel::plantsMenuNeedsASelection()
{
    openModels(plantA);
    PromptScript prompts;
    QSignalSpy removed(panel.get(), &SamplesPanel::removeSelectedPlants);
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    // No plant is selected, so the request must not bring up a menu or a question.
    emit panel->plantsTable()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(QTest::qWaitFor([&outcome] { return outcome->looked; }, 60000));
    QVERIFY(!outcome->shown);
    QCOMPARE(removed.count(), 0);
    QVERIFY(prompts.requests.isEmpty());
}

void TestPanel::scrollSlotsMoveTheTable()
{
    // 200 more samples at frames 100 to 299 give 205 rows, far more than the 700-pixel-high panel
    // shows at once.
    for (int f = 100; f < 300; ++f)
        addSample(plantA, 0, 0, f);
    openModels(plantA);
    QTableView *t = panel->samplesTable();
    QCOMPARE(samples->rowCount(), 205);
    // A row counts as shown when the centre of its column-1 cell lies inside the viewport.
    auto rowShown = [t](int row) {
        return t->viewport()->rect().contains(t->visualRect(t->model()->index(row, 1)).center());
    };
    panel->scrollSamplesTableBottom();
    QVERIFY(rowShown(204));
    QVERIFY(!rowShown(0));
    panel->scrollSamplesTableTop();
    QVERIFY(rowShown(0));
    QVERIFY(!rowShown(204));
    // Row 120 holds frame 215, since rows 0 to 4 are frames 10 to 50 and row 5 onward is frame 100
    // onward.
    panel->scrollSamplesTableTo(samples->index(120, 3));
    QVERIFY(rowShown(120));
    QVERIFY(!rowShown(0));
}

// Q_OBJECT in a .cpp file needs its moc output included here; QTEST_MAIN supplies main and runs
// the slots.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
