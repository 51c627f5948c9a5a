/*
 * Tests SamplesModel and the item delegates against a project database in a temporary directory,
 * where the samples table holds one row that is rebuilt before each test. The model turns the
 * stored date seconds into local date text and reads a negative frame as 0. Writes go straight to
 * the file, so the helper `stored` reads them back with SQL and bypasses the model. The delegate
 * tests build an editor, load it from a cell, change it and commit it, then check the value the
 * model or the file now holds. The last test drives a real table view with mouse and key events.
 */
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"
#include "ui/itemdelegates.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Tests run with TZ=Europe/Warsaw: local time is UTC+1 in winter, UTC+2 in summer.
namespace {

// Column numbers used by cell(), in the same order as the fields named in freshModel's insert.
enum Col { Id, X, Y, Frame, Date, PlantId, Xc, Yc };

// Reads one field of a samples row straight from the default connection, so the tests see what was
// written and not what the model caches.
QVariant stored(int id, const char *column)
{
    QSqlQuery q;
    // A column name cannot be a bound value, so it is pasted into the SQL text; only the id is
    // bound.
    q.prepare(QStringLiteral("select %1 from samples where id=?").arg(QLatin1String(column)));
    q.addBindValue(id);
    q.exec();
    // A missing row gives a marker text instead of a null value, so it can be told apart from a
    // stored NULL.
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<no row>"));
}

} // namespace

class TestSamplesModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Rebuilt by freshModel before every test; it is reset first so that no old model holds the
    // row while it is deleted and inserted again.
    std::unique_ptr<SamplesModel> model;

    // One sample row (id 1): x 1.5, y -2, frame -1 stored by an old file,
    // date 0, plant 1, no corrected position.
    void freshModel()
    {
        // The old model goes before its rows are replaced, and the new one is made only after the
        // insert, so its select sees the fresh row.
        model.reset();
        QSqlQuery q;
        q.exec(QStringLiteral("delete from samples"));
        QVERIFY(q.exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) "
                                      "values (1, 1.5, -2, -1, 0, 1, NULL, NULL)")));
        model = std::make_unique<SamplesModel>(nullptr, QSqlDatabase::database());
        // Store and plant are set before select, and the row's plantid is 1, so the rowCount check
        // finds exactly this row.
        model->setStore(ProjectDBHelper::instance()->store());
        model->setPlant(1);
        QVERIFY(model->select());
        QCOMPARE(model->rowCount(), 1);
    }

    QModelIndex cell(int column) const { return model->index(0, column); }

private Q_SLOTS:
    // Runs once before the first init. The tables must exist before freshModel inserts into them.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The test needs open to return false on a new file in the temporary directory.
        QVERIFY(!ProjectDBHelper::instance()->open(dir.filePath(QStringLiteral("m.db")), true));
        ProjectDBHelper::instance()->createTables();
    }

    void init() { freshModel(); }
    // The model is dropped while the database is still open.
    void cleanupTestCase() { model.reset(); }

    void dateZeroReadsAsLocalEpochTextAndZeroSeconds()
    {
        // Date 0 is midnight UTC, which is 01:00 in Warsaw in winter; the edit role keeps the raw
        // seconds.
        QCOMPARE(cell(Date).data(Qt::DisplayRole).toString(), QStringLiteral("1970-01-01 01:00:00"));
        QCOMPARE(cell(Date).data(Qt::EditRole).toLongLong(), 0);
    }

    void dateTextIsStoredAsSecondsAndReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        // 12:00 in Warsaw summer is 10:00 UTC; 2013-05-01 00:00 UTC is 1367366400, and adding
        // 36000 gives 1367402400.
        QTest::newRow("a summer afternoon in 2013")
            << QStringLiteral("2013-05-01 12:00:00") << qint64(1367402400);
        // 12:00 in winter is 11:00 UTC, and the result is above 2147483647, the largest 32-bit
        // signed value, so a 32-bit count would overflow.
        QTest::newRow("a winter day after 2038 does not wrap")
            << QStringLiteral("2040-03-01 12:00:00") << qint64(2214212400);
    }

    void dateTextIsStoredAsSecondsAndReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        QVERIFY(model->setData(cell(Date), text));
        QCOMPARE(cell(Date).data(Qt::EditRole).toLongLong(), seconds);
        QCOMPARE(cell(Date).data(Qt::DisplayRole).toString(), text);
        // Written at once.
        QCOMPARE(stored(1, "date").toLongLong(), seconds);
    }

    // Each row is refused for a different reason: the month is out of range, the text is empty,
    // the value is a number where text is required, or the time is missing.
    void badDateTextIsRefused_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("month 13") << QVariant(QStringLiteral("2013-13-01 12:00:00"));
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("seconds instead of text") << QVariant(1367402400);
        QTest::newRow("date without time") << QVariant(QStringLiteral("2013-05-01"));
    }

    void badDateTextIsRefused()
    {
        QFETCH(QVariant, value);
        // A known good date is set first, so the check after the refusal shows that the old value
        // stayed.
        QVERIFY(model->setData(cell(Date), QStringLiteral("2013-05-01 12:00:00")));
        QVERIFY(!model->setData(cell(Date), value));
        QCOMPARE(cell(Date).data(Qt::DisplayRole).toString(), QStringLiteral("2013-05-01 12:00:00"));
    }

    // The row holds frame -1; both roles show 0 without writing anything.
    void negativeFrameReadsAsZero()
    {
        QCOMPARE(cell(Frame).data(Qt::DisplayRole).toInt(), 0);
        QCOMPARE(cell(Frame).data(Qt::EditRole).toInt(), 0);
        // The file keeps what it holds until the frame is rewritten.
        QCOMPARE(stored(1, "frame").toInt(), -1);
    }

    void negativeFrameIsRefusedZeroAccepted()
    {
        // 5 is set first, so the check after the refused -1 shows it kept 5.
        QVERIFY(model->setData(cell(Frame), 5));
        QVERIFY(!model->setData(cell(Frame), -1));
        QCOMPARE(cell(Frame).data(Qt::EditRole).toInt(), 5);
        // 0 is the lowest frame accepted, and it replaces the stored -1 in the file.
        QVERIFY(model->setData(cell(Frame), 0));
        QCOMPARE(stored(1, "frame").toInt(), 0);
    }

    void otherColumnsPassThrough()
    {
        // The default role is the display role, and x comes through unchanged.
        QCOMPARE(cell(X).data().toDouble(), 1.5);
        // The NULL corrected x stays null and is not shown as 0.
        QVERIFY(cell(Xc).data(Qt::EditRole).isNull());
        QVERIFY(model->setData(cell(Y), 7.25));
        QCOMPARE(stored(1, "y").toDouble(), 7.25);
    }

    // The double delegate opens a NULL as 0, and committing without a change turns the stored NULL
    // into a real 0.
    void nullCorrectedValueOpensAsZeroAndIsStoredAsZero()
    {
        ItemDoubleDelegate delegate;
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell(Xc)));
        auto *box = qobject_cast<QDoubleSpinBox *>(editor.get());
        QVERIFY(box);
        delegate.setEditorData(box, cell(Xc));
        QCOMPARE(box->value(), 0.0);
        delegate.setModelData(box, model.get(), cell(Xc));
        const QVariant v = stored(1, "xc");
        QVERIFY(!v.isNull());
        QCOMPARE(v.toDouble(), 0.0);
    }

    void realEditorKeepsFiveDecimalsAndClamps_data()
    {
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("written");
        // The editor has five decimals, so 1.1234567 becomes 1.12346.
        QTest::newRow("more decimals are rounded to five") << 1.1234567 << 1.12346;
        // The editor's range is from -100000 to 100000, so setValue clamps before anything is
        // committed.
        QTest::newRow("values above 100000 are clamped") << 250000.0 << 100000.0;
        QTest::newRow("values below -100000 are clamped") << -250000.0 << -100000.0;
    }

    void realEditorKeepsFiveDecimalsAndClamps()
    {
        QFETCH(double, typed);
        QFETCH(double, written);
        ItemDoubleDelegate delegate;
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell(X)));
        auto *box = qobject_cast<QDoubleSpinBox *>(editor.get());
        QVERIFY(box);
        QCOMPARE(box->decimals(), 5);
        box->setValue(typed);
        delegate.setModelData(box, model.get(), cell(X));
        QCOMPARE(cell(X).data(Qt::EditRole).toDouble(), written);
    }

    // With keyboard tracking off, text typed into the line edit is not yet the box's value;
    // setModelData must still commit the typed 42.5.
    void typedButUnacceptedTextIsCommitted()
    {
        ItemDoubleDelegate delegate;
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell(X)));
        auto *box = qobject_cast<QDoubleSpinBox *>(editor.get());
        QVERIFY(box);
        box->setKeyboardTracking(false);
        box->findChild<QLineEdit *>()->setText(QStringLiteral("42.5"));
        delegate.setModelData(box, model.get(), cell(X));
        QCOMPARE(cell(X).data(Qt::EditRole).toDouble(), 42.5);
    }

    void dateEditorShowsLocalTimeAndWritesText()
    {
        // The test uses the post-2038 date from above, so the editor round trip also crosses the
        // 32-bit limit.
        QVERIFY(model->setData(cell(Date), QStringLiteral("2040-03-01 12:00:00")));
        ItemDatetimeDelegate delegate;
        QWidget parent;
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, QStyleOptionViewItem(), cell(Date)));
        auto *edit = qobject_cast<QDateTimeEdit *>(editor.get());
        QVERIFY(edit);
        QVERIFY(edit->calendarPopup());
        QCOMPARE(edit->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        delegate.setEditorData(edit, cell(Date));
        QCOMPARE(edit->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 QStringLiteral("2040-03-01 12:00:00"));
        // Adding 90 seconds in the editor must come back as exactly 90 more stored seconds.
        edit->setDateTime(edit->dateTime().addSecs(90));
        delegate.setModelData(edit, model.get(), cell(Date));
        QCOMPARE(cell(Date).data(Qt::EditRole).toLongLong(), qint64(2214212400 + 90));
    }

    void integerEditorClampsAndWritesInt()
    {
        // A plain model tests the integer delegate without SamplesModel's own rules for columns.
        QStandardItemModel plain(1, 1);
        plain.setData(plain.index(0, 0), 150000);
        ItemIntegerDelegate delegate;
        QWidget parent;
        std::unique_ptr<QWidget> editor(
            delegate.createEditor(&parent, QStyleOptionViewItem(), plain.index(0, 0)));
        auto *box = qobject_cast<QSpinBox *>(editor.get());
        QVERIFY(box);
        delegate.setEditorData(box, plain.index(0, 0));
        // 150000 is above the editor's largest value and opens clamped to 100000.
        QCOMPARE(box->value(), 100000);
        box->setValue(-7);
        delegate.setModelData(box, &plain, plain.index(0, 0));
        QCOMPARE(plain.data(plain.index(0, 0)).toInt(), -7);
    }

    void editorsFillTheCell()
    {
        ItemIntegerDelegate delegate;
        QWidget parent;
        QStyleOptionViewItem option;
        option.rect = QRect(10, 20, 70, 18);
        // option.rect is the cell the view would pass, and the editor must take exactly that
        // rectangle.
        std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, cell(Frame)));
        delegate.updateEditorGeometry(editor.get(), option, cell(Frame));
        QCOMPARE(editor->geometry(), option.rect);
    }

    void readOnlyColumnNeverOpensAnEditor()
    {
        QTableView view;
        ItemNoDelegate noEdit;
        ItemDoubleDelegate realEdit;
        view.setModel(model.get());
        // The frame column gets the no-edit delegate and x gets the real editor, so the same
        // gestures can be compared.
        view.setItemDelegateForColumn(Frame, &noEdit);
        view.setItemDelegateForColumn(X, &realEdit);
        view.resize(800, 200);
        view.show();
        // The view has to be on screen before clicks land on its viewport; 60000 is the timeout in
        // milliseconds.
        QVERIFY(QTest::qWaitForWindowExposed(&view, 60000));

        const QModelIndex frameCell = model->index(0, Frame);
        const QPoint framePos = view.visualRect(frameCell).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, framePos);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, framePos);
        // Click, double-click and F2 cover the usual ways to start editing a cell.
        QTest::keyClick(&view, Qt::Key_F2);
        QVERIFY(view.findChildren<QSpinBox *>().isEmpty());
        // The second check catches an editor of any spin box kind, not only QSpinBox.
        QVERIFY(view.findChildren<QAbstractSpinBox *>().isEmpty());

        // The same gestures on an editable column do open its editor.
        const QPoint xPos = view.visualRect(model->index(0, X)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, xPos);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, xPos);
        // The editor may open only after events are processed, so the count is polled until the
        // timeout.
        QTRY_COMPARE(view.findChildren<QDoubleSpinBox *>().size(), 1);
    }
};

// The view and the editors are widgets, so the test needs a full application object.
QTEST_MAIN(TestSamplesModel)
#include "tst_samplesmodel.moc"
