/*
 * Tests the perspective-correction pop-up frame against a scratch project database, and checks
 * that the command-line tool's "correct" and "clear-corrections" commands agree with it. QtTest
 * calls init before every test function, which builds a fresh ScratchProject and a new
 * PerspectiveCorr, and calls cleanup after, which frees them. A typical test seeds plants, samples
 * and zoom rows through helpers, then calls openZooms to give the frame a StoreTableModel over the
 * zooms table. It then gives the frame a video size, last frame and camera height, presses its
 * buttons and reads the outcome back with SQL or through a second connection. The ProjectStore's
 * undo history confirms that each action is exactly one step. Closing behaviour is exercised by
 * putting the frame in a Tab with a checkable opener.
 */
#include "clirun.h"
#include "ffmpegrun.h"
#include "panelsupport.h"
#include "promptscript.h"
#include "sampling/perspectivecorr.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "store/storetablemodel.h"
#include "video/videosource.h"

#include <QColor>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>

#include <cmath>

using namespace panelsupport;

namespace {

// xc, yc of every sample by id, read through a connection of its own.
QMap<qlonglong, std::pair<QVariant, QVariant>> correctedValues(const QString &file)
{
    // Keyed by sample id, each value keeps the raw QVariants of xc and yc, so a NULL stays
    // distinguishable from a stored 0.
    QMap<qlonglong, std::pair<QVariant, QVariant>> values;
    // The connection name comes from the file path, so reading the project and its copy uses two
    // separate connections, both apart from the default connection the tests write through.
    const QString name = QStringLiteral("read-") + file;
    {
        // The inner scope destroys db and the query before removeDatabase is called, since Qt
        // reports a connection as still in use while a QSqlDatabase copy of it is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // If the file cannot be opened the map stays empty, and the callers' size and key
        // comparisons then fail.
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("select id, xc, yc from samples"));
            while (q.next())
                values.insert(q.value(0).toLongLong(), {q.value(1), q.value(2)});
        }
        db.close();
    }
    // Drops the named connection so that a later call with the same file can add it again without
    // a duplicate-name clash.
    QSqlDatabase::removeDatabase(name);
    return values;
}

// Counts samples whose given column is NULL on the default connection. It returns -1 when the
// query yields no row, so a comparison against an expected count fails rather than matching 0. The
// column name is spliced into the SQL text, and this file only passes "xc" and "yc".
int countNull(const QString &column)
{
    QSqlQuery q(QStringLiteral("select count(*) from samples where %1 is null").arg(column));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

// Groups the slots into three sets: the frame's widgets and pop-up behaviour, the correct and
// clear buttons, and agreement between the command line and the buttons. It holds one project, one
// frame and an optional zooms model per test.
class TestPerspectiveCorr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function; the QVERIFY stops the test at once when the scratch project
    // could not be made.
    void init();
    // Runs after each test function and frees everything the test used, in an order that matters
    // (see its body).
    void cleanup();

    void formHasTheNamedChildren();
    void zoomsTableLayout();
    void showAndHideAreAnnounced();
    void howThePopupCloses_data();
    void howThePopupCloses();
    void cameraHeightIsStored_data();
    void cameraHeightIsStored();
    void aZoomCellBeingEditedIsStoredBeforeCorrecting();
    void addZoomAtCurrentFrame();
    void withoutProjectButtonsDoNothing();
    void removeZoomRows_data();
    void removeZoomRows();
    void zoomMenuNeedsASelection();

    void correctAllShowsAtOnceAndIsOneStep();
    void correctAllStops_data();
    void correctAllStops();
    void correctAllTellsTextThatIsNoNumber_data();
    void correctAllTellsTextThatIsNoNumber();
    void clearAllEmptiesEveryPlant();

    void cliAndButtonGiveIdenticalValues();
    void cliClearAndButtonClearAgree();
    void cliReportsWhatIsWrong_data();
    void cliReportsWhatIsWrong();

private:
    // Builds the zooms model as the Samples tab does and hands it to the frame; tests that skip it
    // leave the frame with no model at all.
    void openZooms();
    // Finds a button by object name among the frame's children; callers dereference the result
    // directly, so the name must exist in the form.
    QPushButton *button(const char *name) const
    {
        return frame->findChild<QPushButton *>(QLatin1String(name));
    }
    // Returns the clip path, or an empty string when ffmpeg could not make it.
    QString makeVideo(const QString &name);
    // The frame in a tab beside its checkable opener and another button, as
    // the Samples tab holds it; shown by its opener.
    struct Tab
    {
        // The frame goes back to the test, which deletes it.
        ~Tab()
        {
            // The widget member is destroyed after this body runs, and with it all its children;
            // detaching the frame first keeps it from being deleted there as well as by the test's
            // unique_ptr.
            if (frame)
                frame->setParent(nullptr);
        }
        PerspectiveCorr *frame = nullptr;
        QWidget widget;
        // The opener and outside buttons are children of widget and are freed with it.
        QPushButton *opener = nullptr;
        QPushButton *outside = nullptr;
    };
    // Returns null when the tab window does not become active in time; otherwise it returns the
    // tab with the frame already shown by one click on the opener.
    std::unique_ptr<Tab> showInTab();

    std::unique_ptr<ScratchProject> project;
    // Created anew in init; it only has a zooms model after openZooms.
    std::unique_ptr<PerspectiveCorr> frame;
    // Empty unless the test called openZooms.
    std::unique_ptr<StoreTableModel> zooms;
};

void TestPerspectiveCorr::init()
{
    project = std::make_unique<ScratchProject>();
    QVERIFY(project->ok);
    // A new frame per test, so no model, size or height carries over between tests.
    frame = std::make_unique<PerspectiveCorr>();
}

void TestPerspectiveCorr::cleanup()
{
    // The frame goes first because it was given a raw pointer to the zooms model, and the model
    // goes before the project whose store it reads.
    frame.reset();
    zooms.reset();
    project.reset();
}

void TestPerspectiveCorr::openZooms()
{
    // As the Samples tab sets the zooms model up, with its long headers.
    zooms = std::make_unique<StoreTableModel>(nullptr, ProjectDBHelper::instance()->store(), Table::Zooms);
    // The long headers let zoomsTableLayout check that the frame widens columns to fit header
    // text.
    const QStringList headers{"Id", "Start frame", "Real width", "Plant start height of the zoom",
                              "Plant end height of the zoom"};
    for (int c = 0; c < headers.size(); ++c)
        zooms->setHeaderData(c, Qt::Horizontal, headers.at(c));
    // Sorting on column 1, the start frame, is what puts rows in start-frame order in
    // addZoomAtCurrentFrame and gives removeZoomRows its row-to-frame mapping.
    zooms->setSort(1, Qt::AscendingOrder);
    // A failed QVERIFY only returns from this helper, but the failure is already recorded, so the
    // calling test fails.
    QVERIFY(zooms->select());
    frame->setZoomsModel(zooms.get());
}

QString TestPerspectiveCorr::makeVideo(const QString &name)
{
    // Odd sizes, so the picture centre falls between pixels.
    const QString path = project->dir.filePath(name);
    // Writes an MJPEG clip with the full-range 4:4:4 pixel format through ffmpeg; a failure is
    // reported by the caller.
    if (!ffmpegrun::testClip(path, QStringLiteral("testsrc=size=321x241:rate=10"), 40,
                             {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p"}))
        return {};
    return path;
}

void TestPerspectiveCorr::formHasTheNamedChildren()
{
    // Every child is found by object name, so renaming a widget in the form fails these lookups.
    QCOMPARE(frame->windowTitle(), QStringLiteral("Frame"));
    QVERIFY(frame->autoFillBackground());
    auto *cam = frame->findChild<QSpinBox *>(QStringLiteral("camHeight"));
    QVERIFY(cam);
    QCOMPARE(cam->maximum(), 999999);
    QCOMPARE(frame->findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Camera height (mm)"));
    QVERIFY(frame->findChild<QTableView *>(QStringLiteral("zoomsTable")));
    QCOMPARE(button("btnAddZoom")->text(), QStringLiteral("Add zoom change at current frame"));
    QCOMPARE(button("btnClearAll")->text(), QStringLiteral("Clear all fixed values"));
    QCOMPARE(button("btnCorrectAll")->text(), QStringLiteral("Correct all samples"));
    // setCameraHeight writes into the spin box, and cameraHeight reads the same value back.
    frame->setCameraHeight(1234);
    QCOMPARE(cam->value(), 1234);
    QCOMPARE(frame->cameraHeight(), 1234);
}

void TestPerspectiveCorr::zoomsTableLayout()
{
    // One zoom row, so the table has content whose columns can be measured.
    addZoom(0, 200, 0, 0);
    openZooms();
    auto *t = frame->findChild<QTableView *>(QStringLiteral("zoomsTable"));
    QCOMPARE(t->model(), zooms.get());
    // Column 0 holds the row id and is kept hidden.
    QVERIFY(t->isColumnHidden(0));
    // Every header text fits its column; the heights get 120 px at least.
    QVERIFY(t->columnWidth(3) >= 120);
    QVERIFY(t->columnWidth(4) >= 120);
    // The loop starts at 1 to skip the hidden id column. The message names the header that did not
    // fit.
    for (int c = 1; c < zooms->columnCount(); ++c)
        QVERIFY2(t->columnWidth(c) >= t->horizontalHeader()->fontMetrics().horizontalAdvance(
                                          zooms->headerData(c, Qt::Horizontal).toString()),
                 qPrintable(zooms->headerData(c, Qt::Horizontal).toString()));
    // Shown, the pop-up makes room for every column.
    frame->show();
    // Viewport width and section positions only have their final values once the window is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(frame.get(), 60000));
    const int last = zooms->columnCount() - 1;
    // The last column's right edge must lie within the viewport, so all columns are visible
    // without scrolling.
    QVERIFY2(t->horizontalHeader()->sectionViewportPosition(last) + t->columnWidth(last) <=
                 t->viewport()->width(),
             qPrintable(QStringLiteral("%1 + %2 in %3")
                            .arg(t->horizontalHeader()->sectionViewportPosition(last))
                            .arg(t->columnWidth(last))
                            .arg(t->viewport()->width())));
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t->selectionMode(), QAbstractItemView::ContiguousSelection);
    // With no model, the table shows nothing: it either has no model or an empty one.
    frame->setZoomsModel(nullptr);
    QVERIFY(!t->model() || t->model()->rowCount() == 0);
}

void TestPerspectiveCorr::showAndHideAreAnnounced()
{
    // The frame must emit visibilityChanged exactly once for show, with true, and once for hide,
    // with false.
    QSignalSpy spy(frame.get(), &PerspectiveCorr::visibilityChanged);
    frame->show();
    frame->hide();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

std::unique_ptr<TestPerspectiveCorr::Tab> TestPerspectiveCorr::showInTab()
{
    // Mirrors the Samples tab: the frame sits inside a tab widget beside a checkable opener and an
    // unrelated button.
    auto tab = std::make_unique<Tab>();
    tab->opener = new QPushButton(QStringLiteral("Perspective correction"), &tab->widget);
    tab->opener->setCheckable(true);
    tab->outside = new QPushButton(QStringLiteral("elsewhere"), &tab->widget);
    // The frame spans y 40 to 440 (moved to 40, 400 high), so a button at y 560 is outside it.
    tab->outside->move(0, 560);
    frame->setParent(&tab->widget);
    tab->frame = frame.get();
    // Hidden before the wiring, so that the opener's first click shows it through toggled.
    frame->hide();
    frame->move(0, 40);
    frame->resize(500, 400);
    QPushButton *opener = tab->opener;
    // The opener's checked state drives the frame's visibility.
    connect(opener, &QAbstractButton::toggled, frame.get(), &QWidget::setVisible);
    // The reverse link: when the frame hides by itself, through Escape or a click elsewhere, the
    // opener is unchecked, so its next click shows the frame again instead of unchecking it.
    connect(frame.get(), &PerspectiveCorr::visibilityChanged, opener, [opener](bool visible) {
        if (!visible)
            opener->setChecked(false);
    });
    tab->widget.resize(600, 600);
    tab->widget.show();
    // Active, so that focus moves as a person's clicks move it.
    QApplication::setActiveWindow(&tab->widget);
    if (!QTest::qWaitForWindowActive(&tab->widget, 60000))
        return nullptr;
    // This click checks the opener and so shows the frame; callers verify both.
    QTest::mouseClick(opener, Qt::LeftButton);
    return tab;
}

void TestPerspectiveCorr::howThePopupCloses_data()
{
    // "how" selects the action below, and "closes" is whether the pop-up should be hidden
    // afterwards.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape in the camera height") << "escape height" << true;
    QTest::newRow("Escape in the zooms table") << "escape table" << true;
    QTest::newRow("Escape in a cell being edited drops the edit only") << "escape editor" << false;
    QTest::newRow("a click outside") << "outside" << true;
    QTest::newRow("a click on its own button") << "opener" << true;
    QTest::newRow("a click inside") << "inside" << false;
}

void TestPerspectiveCorr::howThePopupCloses()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    addZoom(0, 200, 0, 0);
    openZooms();
    const std::unique_ptr<Tab> tab = showInTab();
    QVERIFY(tab);
    QVERIFY(frame->isVisible());
    QVERIFY(tab->opener->isChecked());
    auto *height = frame->findChild<QSpinBox *>(QStringLiteral("camHeight"));
    auto *table = frame->findChild<QTableView *>(QStringLiteral("zoomsTable"));
    if (how == "escape height") {
        QTest::keyClick(height, Qt::Key_Escape);
    } else if (how == "escape table") {
        QTest::keyClick(table, Qt::Key_Escape);
    } else if (how == "escape editor") {
        // The Width cell is edited, so an open delegate editor exists to receive Escape.
        table->setCurrentIndex(zooms->index(0, ZoomCol::Width));
        table->edit(table->currentIndex());
        QWidget *editor = table->indexWidget(table->currentIndex());
        QVERIFY(editor);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Escape);
        // Escape has closed the editor; the frame must still be visible, as the row expects.
        QVERIFY(!table->indexWidget(table->currentIndex()));
    } else if (how == "outside") {
        QTest::mouseClick(tab->outside, Qt::LeftButton);
    } else if (how == "opener") {
        QTest::mouseClick(tab->opener, Qt::LeftButton);
    } else {
        // The "inside" case clicks the spin box and a point near the table's top-left; both lie
        // within the frame.
        QTest::mouseClick(height, Qt::LeftButton);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The frame's visibility and the opener's checked state must agree in every case.
    QCOMPARE(frame->isVisible(), !closes);
    QCOMPARE(tab->opener->isChecked(), !closes);
    // Open again by its button, it closes again the same way.
    if (closes) {
        // The reopen works only because the opener was unchecked when the frame closed; otherwise
        // this click would uncheck it.
        QTest::mouseClick(tab->opener, Qt::LeftButton);
        QVERIFY(frame->isVisible());
        QTest::keyClick(height, Qt::Key_Escape);
        QVERIFY(!frame->isVisible());
    }
}

void TestPerspectiveCorr::cameraHeightIsStored_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("stored"); // "camHeight" afterwards
    QTest::addColumn<int>("steps");      // new steps of Undo
    // Each row gives the action, the stored setting expected afterwards, and the number of new
    // undo steps.
    QTest::newRow("typed, then Enter") << "enter"
                                       << "1750" << 1;
    QTest::newRow("typed, then the field left") << "tab"
                                                << "1750" << 1;
    QTest::newRow("a step of the arrows") << "arrow"
                                          << "1001" << 1;
    QTest::newRow("typed, then Escape") << "escape"
                                        << "1750" << 1;
    QTest::newRow("typed, then a click outside") << "outside"
                                                 << "1750" << 1;
    // Two steps: the height is stored first, then the correction is a step of its own.
    QTest::newRow("typed, then Correct all samples") << "correct"
                                                     << "1750" << 2;
    // Retyping the unchanged value stores nothing and adds no step.
    QTest::newRow("typed as it was") << "same"
                                     << "1000" << 0;
}

// The camera height is the project's as soon as it changes: nothing is
// left only in the field, whichever way the pop-up closes, and a correction
// uses the stored one.
void TestPerspectiveCorr::cameraHeightIsStored()
{
    QFETCH(QString, how);
    QFETCH(QString, stored);
    QFETCH(int, steps);
    // The project starts with a stored height of 1000, which the field is then loaded with at the
    // showStoredCameraHeight call.
    ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000"));
    const qlonglong plant = addPlant(QStringLiteral("Plant 1"), 100, 0);
    addSample(plant, 420, 0, 0);
    addZoom(0, 200, 0, 0);
    openZooms();
    frame->setVideoSize(640, 480);
    frame->maxFrameChanged(100);
    const std::unique_ptr<Tab> tab = showInTab();
    QVERIFY(tab);
    frame->showStoredCameraHeight(QStringLiteral("1000"));
    ProjectStore *store = ProjectDBHelper::instance()->store();
    // Clearing the history makes the undo count below cover only what this test does.
    store->clearHistory();
    // How many steps of Undo were made since.
    const auto newSteps = [store] {
        int n = 0;
        for (; store->canUndo() && n < 100; ++n)
            if (store->undo())
                break;
        return n;
    };
    auto *height = frame->findChild<QSpinBox *>(QStringLiteral("camHeight"));
    height->setFocus();
    if (how == "arrow") {
        // One step of the Up arrow takes the field from 1000 to 1001.
        QTest::keyClick(height, Qt::Key_Up);
    } else {
        // Ctrl+A selects the field's text, so the typed digits replace it rather than append to
        // it.
        QTest::keyClick(height, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(height, how == "same" ? QStringLiteral("1000") : QStringLiteral("1750"));
        // Nothing is stored while digits are typed.
        QCOMPARE(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")),
                 QStringLiteral("1000"));
    }
    // In the "same" case, Return is pressed on an unchanged value, which must not add an undo
    // step.
    if (how == "enter" || how == "same")
        QTest::keyClick(height, Qt::Key_Return);
    else if (how == "tab")
        frame->findChild<QTableView *>(QStringLiteral("zoomsTable"))->setFocus();
    else if (how == "escape")
        QTest::keyClick(height, Qt::Key_Escape);
    else if (how == "outside")
        QTest::mouseClick(tab->outside, Qt::LeftButton);
    else if (how == "correct")
        QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);
    QCOMPARE(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")), stored);
    // The newest step is the height change itself, except when a correction followed it.
    if (steps > 0 && how != "correct")
        QCOMPARE(store->undoText(), QStringLiteral("set camera height"));
    if (how == "correct") {
        // The height was stored as a step of its own before the correction,
        // which comes back alone.
        QCOMPARE(store->undoText(), QStringLiteral("correct all samples"));
        QCOMPARE(countNull(QStringLiteral("xc")), 0);
        // Undoing the correction clears the single sample's xc again, while the height stays 1750
        // because it was stored as a step of its own.
        QVERIFY(!store->undo());
        QCOMPARE(countNull(QStringLiteral("xc")), 1);
        QCOMPARE(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")),
                 QStringLiteral("1750"));
        QCOMPARE(store->undoText(), QStringLiteral("set camera height"));
    }
    // In the "correct" case one step was already undone above, so it is added back: 1 counted plus
    // 1 gives the expected 2.
    QCOMPARE(newSteps() + (how == "correct" ? 1 : 0), steps);
}

// A zoom cell left open in its editor is written before the correction runs
// and used by it.
void TestPerspectiveCorr::aZoomCellBeingEditedIsStoredBeforeCorrecting()
{
    ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000"));
    const qlonglong plant = addPlant(QStringLiteral("Plant 1"), 100, 0);
    addSample(plant, 420, 0, 0);
    // Width 0 is what the correction rejects, so success below shows that the typed 200 reached
    // the file first.
    addZoom(0, 0, 0, 0); // incomplete: no width yet
    openZooms();
    frame->setVideoSize(640, 480);
    frame->maxFrameChanged(100);
    const std::unique_ptr<Tab> tab = showInTab();
    QVERIFY(tab);
    frame->showStoredCameraHeight(QStringLiteral("1000"));
    auto *table = frame->findChild<QTableView *>(QStringLiteral("zoomsTable"));
    table->setCurrentIndex(zooms->index(0, ZoomCol::Width));
    table->edit(table->currentIndex());
    QWidget *editor = table->indexWidget(table->currentIndex());
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // The text 200 sits in the editor only; nothing has committed it to the model yet.
    QTest::keyClicks(editor, QStringLiteral("200"));
    PromptScript prompts;
    // Pressed from the keyboard shortcut of the button: the editor keeps
    // the focus.
    QMetaObject::invokeMethod(button("btnCorrectAll"), "released");
    // Any prompt would mean the correction saw an invalid zoom row. Its text is shown as the
    // failure message.
    QVERIFY2(prompts.requests.isEmpty(),
             prompts.requests.isEmpty() ? "" : qPrintable(prompts.requests[0].text));
    QSqlQuery width(QStringLiteral("select width from zooms"));
    QVERIFY(width.next());
    // The edited width was written to the zooms table.
    QCOMPARE(width.value(0).toDouble(), 200.0);
    // The worked example: 131.25 mm.
    QSqlQuery q(QStringLiteral("select xc from samples"));
    QVERIFY(q.next());
    // Compared within 1e-9, since the corrected x is computed in floating point.
    QVERIFY(std::abs(q.value(0).toDouble() - 131.25) < 1e-9);
}

void TestPerspectiveCorr::addZoomAtCurrentFrame()
{
    openZooms();
    // The current frame set here is the start frame the add button writes.
    frame->currentFrameChanged(17);
    QTest::mouseClick(button("btnAddZoom"), Qt::LeftButton);
    // Rows are added out of order, at 17 then 3, to show that the model sorts them.
    frame->currentFrameChanged(3);
    QTest::mouseClick(button("btnAddZoom"), Qt::LeftButton);
    // Written at once, and shown in start-frame order.
    QSqlQuery q(QStringLiteral("select startframe, width, starth, endh from zooms order by startframe"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 17);
    // A new row has width and both heights 0, so it is incomplete until edited.
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toDouble(), 0.0);
    QCOMPARE(q.value(3).toDouble(), 0.0);
    QVERIFY(!q.next());
    QCOMPARE(zooms->rowCount(), 2);

    // The new rows show their values at once, marked as incomplete, with no
    // pending-row mark, and take an edit at once.
    auto *table = frame->findChild<QTableView *>(QStringLiteral("zoomsTable"));
    QCOMPARE(table->model(), zooms.get());
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(zooms->index(row, ZoomCol::Width).data().toDouble(), 0.0);
        // Vertical headers show row numbers rather than the mark of a row not yet written.
        QCOMPARE(zooms->headerData(row, Qt::Vertical).toString(), QString::number(row + 1));
        // Incomplete rows are drawn in red with an "Incomplete" tooltip.
        QCOMPARE(zooms->index(row, ZoomCol::Width).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(zooms->index(row, ZoomCol::Width).data(Qt::ToolTipRole).toString().contains("Incomplete"));
    }
    QVERIFY(zooms->flags(zooms->index(1, ZoomCol::Width)) & Qt::ItemIsEditable);
    QVERIFY(zooms->setData(zooms->index(1, ZoomCol::Width), 250.0));
    QCOMPARE(zooms->index(1, ZoomCol::Width).data().toDouble(), 250.0);
    // Once the width is set, the row loses its red foreground.
    QVERIFY(!zooms->index(1, ZoomCol::Width).data(Qt::ForegroundRole).isValid());
    QSqlQuery width(QStringLiteral("select width from zooms where startframe=17"));
    QVERIFY(width.next());
    QCOMPARE(width.value(0).toDouble(), 250.0);
}

void TestPerspectiveCorr::withoutProjectButtonsDoNothing()
{
    // No openZooms here: without a zooms model, neither button may emit syncDb or write a zoom
    // row.
    QSignalSpy sync(frame.get(), &PerspectiveCorr::syncDb);
    frame->currentFrameChanged(5);
    QTest::mouseClick(button("btnAddZoom"), Qt::LeftButton);
    QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);
    QCOMPARE(sync.count(), 0);
    QSqlQuery q(QStringLiteral("select count(*) from zooms"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void TestPerspectiveCorr::removeZoomRows_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QList<int>>("remaining"); // start frames left
    // first and last are model rows after sorting by start frame, so row 0 is frame 0, row 1 is 10
    // and row 2 is 20. For example, "one row" removes row 1, which leaves frames 0 and 20.
    QTest::newRow("declining removes nothing") << 0 << 1 << int(QMessageBox::No) << QList<int>{0, 10, 20};
    QTest::newRow("one row") << 1 << 1 << int(QMessageBox::Yes) << QList<int>{0, 20};
    QTest::newRow("two rows at once") << 1 << 2 << int(QMessageBox::Yes) << QList<int>{0};
    QTest::newRow("every row") << 0 << 2 << int(QMessageBox::Yes) << QList<int>{};
}

void TestPerspectiveCorr::removeZoomRows()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, answer);
    QFETCH(QList<int>, remaining);
    // Inserted as 20, 0, 10; the width argument tells the rows apart.
    addZoom(20, 1, 0, 0);
    addZoom(0, 2, 0, 0);
    addZoom(10, 3, 0, 0);
    openZooms();
    frame->show();
    auto *t = frame->findChild<QTableView *>(QStringLiteral("zoomsTable"));
    // Columns 1 to 4 are selected as whole rows; the hidden id column is left out.
    t->selectionModel()->select(QItemSelection(zooms->index(first, 1), zooms->index(last, 4)),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    PromptScript prompts;
    // The scripted answer is returned to the confirmation question.
    prompts.answerButton(QMessageBox::StandardButton(answer));
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    // Emitting the signal stands in for a right-click; answerNextMenu records the menu and picks
    // its entry.
    emit t->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(outcome->shown);
    QCOMPARE(outcome->entries, QStringList{"Remove selected"});
    QCOMPARE(prompts.requests.size(), 1);
    const Prompt::Request &r = prompts.requests.first();
    QCOMPARE(r.kind, Prompt::Kind::Question);
    QCOMPARE(r.parent, frame.get());
    QCOMPARE(r.title, QStringLiteral("Confirm deletion"));
    QCOMPARE(r.text, QStringLiteral("Are you sure you want to delete selected zoom changes?"));
    QCOMPARE(r.buttons, QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter in the question deletes nothing.
    QCOMPARE(r.defaultButton, QMessageBox::No);

    QList<int> left;
    QSqlQuery q(QStringLiteral("select startframe from zooms order by startframe"));
    while (q.next())
        left << q.value(0).toInt();
    QCOMPARE(left, remaining);
    // The table shows what the file holds, without blank lines.
    QCOMPARE(zooms->rowCount(), remaining.size());
    for (int i = 0; i < remaining.size(); ++i)
        QCOMPARE(zooms->data(zooms->index(i, 1)).toInt(), remaining[i]);
}

void TestPerspectiveCorr::zoomMenuNeedsASelection()
{
    addZoom(0, 2, 0, 0);
    openZooms();
    PromptScript prompts;
    auto outcome = answerNextMenu(QStringLiteral("Remove selected"));
    // No rows are selected before the menu is requested.
    emit frame->findChild<QTableView *>(QStringLiteral("zoomsTable"))
        ->customContextMenuRequested(QPoint(5, 5));
    // The test waits until the menu helper has been consulted, then checks that no menu was shown
    // and no question asked.
    QVERIFY(QTest::qWaitFor([&outcome] { return outcome->looked; }, 60000));
    QVERIFY(!outcome->shown);
    QVERIFY(prompts.requests.isEmpty());
    QCOMPARE(zooms->rowCount(), 1);
}

void TestPerspectiveCorr::correctAllShowsAtOnceAndIsOneStep()
{
    const qlonglong plant = addPlant(QStringLiteral("Plant 1"), 100, 0);
    // A second plant that is not shown in the samples model, to prove the correction covers every
    // plant.
    const qlonglong other = addPlant(QStringLiteral("Plant 2"), 0, 0);
    const qlonglong sample = addSample(plant, 0, 0, 0);
    const qlonglong otherSample = addSample(other, 520, 240, 0);
    addZoom(0, 200, 0, 0);
    openZooms();

    // The current plant's samples, as in the Samples tab, after an edit.
    ProjectStore *store = ProjectDBHelper::instance()->store();
    SamplesModel samples(nullptr, QSqlDatabase::database());
    samples.setStore(store);
    samples.setPlant(plant);
    QVERIFY(samples.select());
    // The edit changes the sample's x from 0 to 420 through the model, the way the Samples tab
    // writes it.
    QVERIFY(samples.setData(samples.index(0, 1), 420.0));

    frame->setVideoSize(640, 480);
    frame->maxFrameChanged(100);
    // The camera height is given straight to the frame, not through the project setting.
    frame->setCameraHeight(1000);
    QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);

    // The edited x of 420 is what the correction read: the worked example's
    // 131.25.
    QSqlQuery q;
    q.prepare(QStringLiteral("select xc, yc from samples where id=?"));
    q.addBindValue(sample);
    QVERIFY(q.exec() && q.next());
    QVERIFY(std::abs(q.value(0).toDouble() - 131.25) < 1e-9);
    QVERIFY(std::abs(q.value(1).toDouble() - 0.0) < 1e-9);
    // Every plant is corrected, not only the shown one.
    q.addBindValue(otherSample);
    QVERIFY(q.exec() && q.next());
    QVERIFY(std::abs(q.value(0).toDouble() - 162.5) < 1e-9);
    QVERIFY(std::abs(q.value(1).toDouble() - 75.0) < 1e-9);
    // The model shows the new values at once, and the whole correction is
    // one step.
    QVERIFY(std::abs(samples.data(samples.index(0, 6)).toDouble() - 131.25) < 1e-9);
    QCOMPARE(store->undoText(), QStringLiteral("correct all samples"));
    // One undo clears the corrected values of both samples.
    QVERIFY(!store->undo());
    QCOMPARE(countNull(QStringLiteral("xc")), 2);
    QVERIFY(samples.data(samples.index(0, 6)).isNull());
    // The x edit was a separate, earlier step, so it survives the undo.
    QCOMPARE(samples.data(samples.index(0, 1)).toDouble(), 420.0);
}

void TestPerspectiveCorr::correctAllStops_data()
{
    QTest::addColumn<int>("camera");
    QTest::addColumn<int>("videoWidth");
    // zoom is spliced literally into an SQL VALUES list, so NULL and quoted text work there; an
    // empty string inserts no row.
    QTest::addColumn<QString>("zoom");    // startframe, width, starth, endh, or none
    QTest::addColumn<QString>("message"); // the error shown; empty: it stops silently
    QTest::newRow("camera height 0")
        << 0 << 640 << "0,200,0,0"
        << "Zoom change at frame 0: the plant start height 0 reaches the camera height 0";
    QTest::newRow("a zoom row without real width")
        << 1000 << 640 << "0,NULL,0,0"
        << "Zoom change at frame 0: the real width 0 is not above 0";
    QTest::newRow("a plant as tall as the camera")
        << 1000 << 640 << "0,200,10,1000"
        << "Zoom change at frame 0: the plant end height 1000 reaches the camera height 1000";
    // An empty zoom table and a zero video width both stop the correction without any message.
    QTest::newRow("empty zoom table") << 1000 << 640 << ""
                                      << "";
    QTest::newRow("no video width") << 1000 << 0 << "0,200,0,0"
                                    << "";
}

void TestPerspectiveCorr::correctAllStops()
{
    QFETCH(int, camera);
    QFETCH(int, videoWidth);
    QFETCH(QString, zoom);
    QFETCH(QString, message);
    const qlonglong plant = addPlant(QStringLiteral("Plant 1"), 100, 0);
    // Five uncorrected samples; the check at the end requires all of them to stay NULL.
    for (int f = 0; f < 5; ++f)
        addSample(plant, f, f, f);
    if (!zoom.isEmpty())
        exec(QStringLiteral("insert into zooms (startframe, width, starth, endh) values (%1)").arg(zoom));
    openZooms();
    PromptScript prompts;
    frame->setVideoSize(videoWidth, 480);
    frame->maxFrameChanged(10);
    frame->setCameraHeight(camera);
    QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);
    // Exactly one critical prompt when a message is expected, and none otherwise.
    QCOMPARE(prompts.requests.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::Critical);
        QCOMPARE(prompts.requests.at(0).text, message);
    }
    // A stopped correction writes nothing: all five xc and yc values are still NULL.
    QCOMPARE(countNull(QStringLiteral("xc")), 5);
    QCOMPARE(countNull(QStringLiteral("yc")), 5);
}

void TestPerspectiveCorr::correctAllTellsTextThatIsNoNumber_data()
{
    // camera is stored as the project's camHeight text and loaded into the frame.
    QTest::addColumn<QString>("camera"); // the "camHeight" text of the project
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QString>("message");
    QTest::newRow("a camera height that is text")
        << "abc"
        << "0,200,0,0"
        << "The camera height stored in the project, \"abc\", is not a number: enter the camera height.";
    QTest::newRow("a zoom width that is text")
        << "1000"
        << "0,'abc',0,0"
        << "Zoom change at frame 0: the real width 'abc' is not a number";
    QTest::newRow("a plant height that is text")
        << "1000"
        << "0,200,'low',0"
        << "Zoom change at frame 0: the plant start height 'low' is not a number";
}

void TestPerspectiveCorr::correctAllTellsTextThatIsNoNumber()
{
    QFETCH(QString, camera);
    QFETCH(QString, zoom);
    QFETCH(QString, message);
    const qlonglong plant = addPlant(QStringLiteral("Plant 1"), 100, 0);
    for (int f = 0; f < 5; ++f)
        addSample(plant, f, f, f);
    // The zoom row is inserted as raw SQL so that text can land in numeric columns.
    exec(QStringLiteral("insert into zooms (startframe, width, starth, endh) values (%1)").arg(zoom));
    openZooms();
    PromptScript prompts;
    frame->setVideoSize(640, 480);
    frame->maxFrameChanged(10);
    frame->showStoredCameraHeight(camera);
    // Only the text camera height leaves the stored height unread; the other rows carry readable
    // heights.
    const bool unread = camera == QLatin1String("abc");
    QCOMPARE(frame->storedHeightUnread(), unread);
    QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);
    QCOMPARE(prompts.requests.size(), 1);
    QCOMPARE(prompts.requests.at(0).kind, Prompt::Kind::Critical);
    QCOMPARE(prompts.requests.at(0).text, message);
    QCOMPARE(countNull(QStringLiteral("xc")), 5);
    // A height entered is the frame's own again.
    if (unread) {
        // Setting the field clears the unread flag, so the field's value is used from now on.
        frame->findChild<QSpinBox *>(QStringLiteral("camHeight"))->setValue(1000);
        QVERIFY(!frame->storedHeightUnread());
        QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);
        // No new prompt appears, and all five samples are corrected.
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(countNull(QStringLiteral("xc")), 0);
    }
}

void TestPerspectiveCorr::clearAllEmptiesEveryPlant()
{
    const qlonglong a = addPlant(QStringLiteral("Plant 1"), 0, 0);
    const qlonglong b = addPlant(QStringLiteral("Plant 2"), 0, 0);
    for (int f = 0; f < 3; ++f) {
        addSample(a, f, f, f);
        addSample(b, f, f, f);
    }
    // Every sample gets a corrected position, so clearing has something to empty.
    exec(QStringLiteral("update samples set xc=1.5, yc=2.5"));
    QCOMPARE(countNull(QStringLiteral("xc")), 0);
    openZooms();
    QTest::mouseClick(button("btnClearAll"), Qt::LeftButton);
    // Six cleared: two plants with three samples each.
    QCOMPARE(countNull(QStringLiteral("xc")), 6);
    QCOMPARE(countNull(QStringLiteral("yc")), 6);
    // One step brings every value back.
    QVERIFY(!ProjectDBHelper::instance()->store()->undo());
    QCOMPARE(countNull(QStringLiteral("xc")), 0);
}

void TestPerspectiveCorr::cliAndButtonGiveIdenticalValues()
{
    const QString video = makeVideo(QStringLiteral("clip.avi"));
    QVERIFY2(!video.isEmpty(), "ffmpeg could not make the clip");
    ProjectDBHelper::instance()->setSetting(QStringLiteral("videoPath"), video);
    ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("1500"));
    // Three plants, a sample on every frame of each, some already corrected.
    const QList<std::tuple<double, double>> origins{{100.5, 20.25}, {160, 120}, {300, 5}};
    for (const auto &[xo, yo] : origins) {
        const qlonglong p = addPlant(QStringLiteral("p"), xo, yo);
        // Forty samples per plant, on frames 0 to 39, with fractional coordinates.
        for (int f = 0; f < 40; ++f)
            addSample(p, 3.3 * f - 50, 1.7 * f - 20 + xo / 10, f);
    }
    // Frames 0 to 2 come before any zoom and keep the marker -1; the other 37 frames per plant are
    // corrected.
    exec(QStringLiteral("update samples set xc=-1, yc=-1 where frame < 3"));
    // Frames 0..3 are before the first zoom; 12 starts two rows at once.
    addZoom(3, 250, 10, 40);
    addZoom(12, 400, 0, 0);
    // Two zoom rows start at frame 12 with different values, so both paths must choose the same
    // one.
    addZoom(12, 180, 40, 90);
    addZoom(25, 120.5, 90, 300);

    // Two copies of the same project: one for the program, one for the command.
    const QString cliCopy = project->dir.filePath(QStringLiteral("cli.db"));
    // The copy is taken before correcting, so the command starts from the same data as the button.
    QVERIFY(QFile::copy(project->path, cliCopy));

    // The program's way: the numbers its video player gives for this clip.
    VideoSource source;
    // The video player supplies width, height and last frame, as the program would when the clip
    // is open.
    QCOMPARE(source.open(video), VideoSource::OpenResult::Ok);
    openZooms();
    frame->setVideoSize(source.width(), source.height());
    frame->maxFrameChanged(source.lastFrameIndex());
    frame->setCameraHeight(ProjectDBHelper::instance()->getSetting(QStringLiteral("camHeight")).toInt());
    QTest::mouseClick(button("btnCorrectAll"), Qt::LeftButton);

    // The command runs on the copy without size options.
    const CliRun r = runCli({QStringLiteral("correct"), cliCopy});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.errText().isEmpty(), qPrintable(r.errText()));
    // 3 plants × 37 frames from 3 on gives 111 corrected samples.
    QCOMPARE(r.outText().trimmed(), QStringLiteral("corrected %1 samples").arg(3 * 37));

    const auto button = correctedValues(project->path);
    const auto command = correctedValues(cliCopy);
    // 120 samples: 3 plants × 40 frames.
    QCOMPARE(button.size(), 120);
    QCOMPARE(command.keys(), button.keys());
    int corrected = 0;
    for (auto it = button.cbegin(); it != button.cend(); ++it) {
        const auto &[bx, by] = it.value();
        const auto &[cx, cy] = command.value(it.key());
        QCOMPARE(cx.isNull(), bx.isNull());
        // Bit for bit the same numbers.
        QVERIFY2(cx.toDouble() == bx.toDouble(), qPrintable(QString::number(it.key())));
        QVERIFY2(cy.toDouble() == by.toDouble(), qPrintable(QString::number(it.key())));
        // Samples still at -1 were left alone by both; every other value counts as corrected.
        if (bx.toDouble() != -1)
            ++corrected;
    }
    QCOMPARE(corrected, 3 * 37);
}

void TestPerspectiveCorr::cliClearAndButtonClearAgree()
{
    const qlonglong p = addPlant(QStringLiteral("p"), 1, 1);
    const qlonglong q = addPlant(QStringLiteral("q"), 1, 1);
    for (int f = 0; f < 4; ++f) {
        addSample(p, f, f, f);
        addSample(q, f, f, f);
    }
    // xc and yc equal the frame number, so the frame-0 samples hold 0 rather than NULL before
    // clearing.
    exec(QStringLiteral("update samples set xc=frame, yc=frame"));
    const QString cliCopy = project->dir.filePath(QStringLiteral("cli.db"));
    QVERIFY(QFile::copy(project->path, cliCopy));
    openZooms();
    QTest::mouseClick(button("btnClearAll"), Qt::LeftButton);
    // The clear command runs on a copy taken before the button cleared the project.
    const CliRun r = runCli({QStringLiteral("clear-corrections"), cliCopy});
    QCOMPARE(r.exitCode, 0);
    // Eight cleared: two plants with four samples each.
    QCOMPARE(r.outText().trimmed(), QStringLiteral("cleared 8 samples"));
    const auto button = correctedValues(project->path);
    const auto command = correctedValues(cliCopy);
    QCOMPARE(command.size(), 8);
    for (auto it = command.cbegin(); it != command.cend(); ++it) {
        QVERIFY(it.value().first.isNull() && it.value().second.isNull());
        QVERIFY(button.value(it.key()).first.isNull() && button.value(it.key()).second.isNull());
    }
}

void TestPerspectiveCorr::cliReportsWhatIsWrong_data()
{
    QTest::addColumn<QString>("command");
    // setup names what is broken in the project before the command runs.
    QTest::addColumn<QString>("setup"); // what the project lacks
    QTest::addColumn<QString>("message");
    QTest::newRow("correct: missing project file") << "correct"
                                                   << "missing"
                                                   << "no such project file";
    QTest::newRow("correct: a file that is not a project") << "correct"
                                                           << "notproject"
                                                           << "not a Helvora project file";
    QTest::newRow("correct: the video cannot be opened") << "correct"
                                                         << "novideo"
                                                         << "cannot open the project's video";
    QTest::newRow("correct: no zoom changes") << "correct"
                                              << "nozooms"
                                              << "has no zoom changes";
    QTest::newRow("correct: camera height 0") << "correct"
                                              << "nocamera"
                                              << "camera height is 0";
    // A size option that is not a whole number is rejected by the command.
    QTest::newRow("correct: a number that is none") << "correct"
                                                    << "badnumber"
                                                    << "--width is not a whole number";
    // A trigger makes the database refuse the write, so the command has to report the failure.
    QTest::newRow("correct: the database refuses the write") << "correct"
                                                             << "refusedwrite"
                                                             << "injected failure";
    QTest::newRow("clear-corrections: the database refuses the write") << "clear-corrections"
                                                                       << "refusedwrite"
                                                                       << "injected failure";
    QTest::newRow("correct: a camera height that is text") << "correct"
                                                           << "textcamera"
                                                           << "camera height 'abc' is not a number";
    QTest::newRow("correct: a zoom width that is text")
        << "correct"
        << "textwidth"
        << "Zoom change at frame 0: the real width 'abc' is not a number";
    QTest::newRow("correct: a zoom row without real width")
        << "correct"
        << "zerowidth"
        << "Zoom change at frame 0: the real width 0 is not above 0";
    QTest::newRow("correct: a plant as tall as the camera")
        << "correct"
        << "tallplant"
        << "Zoom change at frame 0: the plant start height 1000 reaches the camera height 1000";
    QTest::newRow("clear: missing project file") << "clear-corrections"
                                                 << "missing"
                                                 << "no such project file";
    QTest::newRow("clear: a file that is not a project") << "clear-corrections"
                                                         << "notproject"
                                                         << "not a Helvora project file";
}

void TestPerspectiveCorr::cliReportsWhatIsWrong()
{
    QFETCH(QString, command);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // By default the command runs on the test's own project file.
    QString path = project->path;
    QStringList extra;
    // A single sample with no corrected position, so a write would be visible in the NULL count.
    const qlonglong p = addPlant(QStringLiteral("p"), 1, 1);
    addSample(p, 5, 5, 0);
    ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("1000"));
    addZoom(0, 200, 0, 0);
    if (setup == QLatin1String("missing")) {
        path = project->dir.filePath(QStringLiteral("none.db"));
    } else if (setup == QLatin1String("notproject")) {
        path = project->dir.filePath(QStringLiteral("text.db"));
        // A plain text file under a database name.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database at all\n");
    } else if (setup == QLatin1String("novideo")) {
        // The video path points at a file that does not exist, and no size options are passed.
        ProjectDBHelper::instance()->setSetting(QStringLiteral("videoPath"),
                                                project->dir.filePath("gone.avi"));
    } else if (setup == QLatin1String("nozooms")) {
        exec(QStringLiteral("delete from zooms"));
        // Size options are passed so that the check goes past the video to the zoom table.
        extra = QStringList{"--width", "640", "--height", "480", "--last-frame", "10"};
    } else if (setup == QLatin1String("textcamera")) {
        ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("abc"));
        extra = QStringList{"--width", "640", "--height", "480", "--last-frame", "10"};
    } else if (setup == QLatin1String("textwidth")) {
        exec(QStringLiteral("update zooms set width='abc'"));
        extra = QStringList{"--width", "640", "--height", "480", "--last-frame", "10"};
    } else if (setup == QLatin1String("nocamera")) {
        ProjectDBHelper::instance()->setSetting(QStringLiteral("camHeight"), QStringLiteral("0"));
        extra = QStringList{"--width", "640", "--height", "480", "--last-frame", "10"};
    } else if (setup == QLatin1String("zerowidth") || setup == QLatin1String("tallplant")) {
        exec(setup == QLatin1String("zerowidth") ? QStringLiteral("update zooms set width=NULL")
                                                 : QStringLiteral("update zooms set starth=1000"));
        extra = QStringList{"--width", "640", "--height", "480", "--last-frame", "10"};
    } else if (setup == QLatin1String("refusedwrite")) {
        // The sample has a corrected position that clearing would empty;
        // correcting would change it.
        exec(QStringLiteral("update samples set xc=7, yc=7"));
        // Any update on samples is aborted with a fixed message, which the command must pass on.
        exec(QStringLiteral("create trigger refuse before update on samples "
                            "begin select raise(abort, 'injected failure'); end"));
        // Only "correct" takes size options.
        extra = command == QLatin1String("correct")
                    ? QStringList{"--width", "640", "--height", "480", "--last-frame", "10"}
                    : QStringList{};
    } else if (setup == QLatin1String("badnumber")) {
        extra = QStringList{"--width", "wide", "--height", "480", "--last-frame", "10"};
    }
    const CliRun r = runCli(QStringList{command, path} + extra);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
    // The error is a single line ending in one newline, and nothing goes to standard output.
    QCOMPARE(r.errText().count(QLatin1Char('\n')), 1);
    QVERIFY(r.outText().isEmpty());
    // Nothing was written, and no file appeared where there was none.
    QCOMPARE(countNull(QStringLiteral("xc")), setup == QLatin1String("refusedwrite") ? 0 : 1);
    if (setup == QLatin1String("refusedwrite")) {
        QSqlQuery kept(QStringLiteral("select xc from samples"));
        QVERIFY(kept.next());
        QCOMPARE(kept.value(0).toDouble(), 7.0);
    }
    // A missing project is reported without the command creating the file.
    if (setup == QLatin1String("missing"))
        QVERIFY(!QFile::exists(path));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPerspectiveCorr)
#include "tst_perspectivecorr.moc"
