/*
 * Tests ProjectStore, reached through ProjectDBHelper::instance()->store(), which applies edits to
 * the project tables as undoable steps named by undoText; its calls return true on failure. Before
 * every test init recreates p.db, fills it with fixed rows and empties the history, and run() maps
 * each Edit value to one store call, so data-driven tests put every kind of edit through the same
 * checks. snapshot() renders every table as text with types and full-precision reals, so comparing
 * two snapshots shows whether an edit, undo, redo or failed write changed anything. Other tests
 * cover groups, failures forced by SQL triggers or a lock, SamplesModel following the store row by
 * row, and closing to a single file.
 */
#include "sqlcheck.h"
#include "store/projectdbhelper.h"
#include "store/projectschema.h"
#include "store/projectstore.h"
#include "store/samplesmodel.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every row of every project table, every value with its type, reals to the
// last digit.
QString snapshot(QSqlDatabase db = QSqlDatabase::database())
{
    QString text;
    for (const char *table : {"samples", "plants", "cycles", "settings", "zooms"}) {
        QSqlQuery q(db);
        // Ordered by id, so snapshots match only if each row keeps its id.
        q.exec(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)));
        text += QLatin1String(table) + QLatin1Char('\n');
        while (q.next()) {
            for (int c = 0; c < q.record().count(); ++c) {
                const QVariant v = q.value(c);
                // A null has no type name and prints as null; doubles print with 17 significant
                // digits, enough to tell any two apart, and the type prefix makes a real 3 differ
                // from an integer 3.
                text += QLatin1String(v.typeName() ? v.typeName() : "null") + QLatin1Char(':') +
                        (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                         : v.toString()) +
                        QLatin1Char(' ');
            }
            text += QLatin1Char('\n');
        }
    }
    return text;
}

ProjectStore *store()
{
    // The store belongs to the helper's singleton, so it outlives each test's project file.
    return ProjectDBHelper::instance()->store();
}

// One value per kind of store edit, carried out by run().
enum class Edit {
    AddSample,
    MoveSample,
    EditSampleCell,
    RemoveSample,
    RemoveManySamples,
    UpdateSamples,
    ClearCorrections,
    MoveOrigin,
    AddPlant,
    RenamePlant,
    RemovePlant,
    AddCycle,
    EditCycle,
    RemoveCycles,
    AddCycles,
    ReplaceCycles,
    AddZoom,
    EditZoom,
    RemoveZooms,
    SetSettings,
};

// First column of every row as qint64, such as the ids a removal should take.
QList<qint64> ids(const QString &sql)
{
    QList<qint64> list;
    QSqlQuery q(sql);
    while (q.next())
        list.append(q.value(0).toLongLong());
    return list;
}

} // namespace
// Lets Edit serve as a QTest data column.
Q_DECLARE_METATYPE(Edit)

class TestProjectStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString projectPath;

    // Two plants; plant 1 has 1,500 samples on frames 0, 2, 4, ... with a
    // corrected position on every other one, and two cycles; one zoom row;
    // the time stamp settings.
    void fill()
    {
        // One transaction for 1,500 inserts; fill() writes through SQL, not the store, so none of
        // it is a step.
        QSqlDatabase db = QSqlDatabase::database();
        QVERIFY(db.transaction());
        exec(QStringLiteral("insert into plants values (1, 'Plant 1', 10.5, 20.25)"));
        exec(QStringLiteral("insert into plants values (2, 'Plant 2', 0, 0)"));
        QSqlQuery q;
        q.prepare(QStringLiteral(
            "insert into samples (id, x, y, frame, date, plantid, xc, yc) values (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= 1500; ++i) {
            q.addBindValue(i);
            q.addBindValue(0.1 * i);
            q.addBindValue(-0.3 * i);
            // Sample i lies on frame 2(i - 1): id 5 is frame 8, id 7 frame 12 and id 61 frame 120,
            // the frames the undo texts name.
            q.addBindValue(2 * (i - 1));
            q.addBindValue(qint64(1367402400) + 60 * i);
            q.addBindValue(1);
            // Odd ids have corrections, even ids a NULL typed as double.
            q.addBindValue(i % 2 ? QVariant(0.01 * i) : QVariant(QMetaType(QMetaType::Double)));
            q.addBindValue(i % 2 ? QVariant(-0.02 * i) : QVariant(QMetaType(QMetaType::Double)));
            QVERIFY(q.exec());
        }
        // One sample of plant 2, on frame 3, with no correction.
        exec(QStringLiteral("insert into samples (id, x, y, frame, date, plantid, xc, yc) values (1501, 5, "
                            "6, 3, 1367402400, 2, NULL, NULL)"));
        // Plant 1 has cycles on frames 0 and 100, plant 2 on frame 3.
        exec(QStringLiteral("insert into cycles values (1, 1, 0)"));
        exec(QStringLiteral("insert into cycles values (2, 1, 100)"));
        exec(QStringLiteral("insert into cycles values (3, 2, 3)"));
        exec(QStringLiteral("insert into zooms values (1, 0, 200, 10, 20)"));
        exec(QStringLiteral("insert into settings (name, val) values ('begints', '2013-05-01 12:00:00')"));
        QVERIFY(db.commit());
    }

    // Runs one edit; returns true on failure.
    bool run(Edit edit)
    {
        ProjectStore *s = store();
        switch (edit) {
        case Edit::AddSample:
            // Frames are even, so 121 holds no sample and one is added; 120 holds id 61, which is
            // moved instead.
            return s->addSample(1, 121, 1.5f, -2.25f, 1367409999);
        case Edit::MoveSample:
            return s->addSample(1, 120, 7.0f, 8.0f, 1367409999);
        case Edit::EditSampleCell:
            return s->setSampleValue(7, SampleCol::X, 99.125);
        case Edit::RemoveSample:
            return s->removeSamples({5});
        case Edit::RemoveManySamples:
            // Ids 201 to 1500, that is 1,300 samples.
            return s->removeSamples(
                ids(QStringLiteral("select id from samples where plantid=1 and id > 200")));
        case Edit::UpdateSamples:
            // Sets the dates of ids 3 and 1501, one of each plant, to 1 and 2.
            return s->updateSamples(QStringLiteral("fix timestamp of 2 samples"), {SampleCol::Date},
                                    {3, 1501}, {qint64(1), qint64(2)});
        case Edit::ClearCorrections:
            return s->clearCorrections();
        case Edit::MoveOrigin:
            return s->moveOrigin(1, 30.5, 40.75);
        case Edit::AddPlant:
            return s->addPlant(QStringLiteral("Plant 3"));
        case Edit::RenamePlant:
            return s->setPlantValue(2, PlantCol::Name, QStringLiteral("Bean"));
        case Edit::RemovePlant:
            return s->removePlants({1});
        case Edit::AddCycle:
            return s->addCycle(1, 50);
        case Edit::EditCycle:
            return s->setCycleValue(2, CycleCol::Frame, 104);
        case Edit::RemoveCycles:
            return s->removeCycles({1, 3});
        case Edit::AddCycles:
            // 100 is stored and 30 comes twice, so only 30 and 60 are new.
            return s->addCycles(1, {30, 100, 60, 30}, false);
        case Edit::ReplaceCycles:
            return s->addCycles(1, {10, 100, 150}, true);
        case Edit::AddZoom:
            return s->addZoom(300, 0, 0, 0);
        case Edit::EditZoom:
            return s->setZoomValue(1, ZoomCol::Width, 250.5);
        case Edit::RemoveZooms:
            return s->removeZooms({1});
        case Edit::SetSettings:
            return s->setSettings(QStringLiteral("set time stamps"),
                                  {{QStringLiteral("begints"), QStringLiteral("2013-05-02 12:00:00")},
                                   {QStringLiteral("stepts"), QStringLiteral("00:05:00")}});
        }
        // An unknown Edit counts as a failure.
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        projectPath = dir.filePath(QStringLiteral("p.db"));
    }

    void init()
    {
        QFile::remove(projectPath);
        // A new file every test, so no test sees another's rows.
        QVERIFY(!ProjectDBHelper::instance()->open(projectPath, true));
        QVERIFY(!ProjectDBHelper::instance()->createTables());
        // As the window has it.
        QVERIFY(!ProjectDBHelper::instance()->useWriteAheadLog());
        fill();
        // Drops steps the store kept from the previous test.
        store()->clearHistory();
    }

    void cleanup()
    {
        // Removes connections a test left behind when a check returned early, such as other or
        // locker.
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name != QLatin1String(QSqlDatabase::defaultConnection))
                QSqlDatabase::removeDatabase(name);
    }

    void undoAndRedoRestoreTheExactRows_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("add a sample") << Edit::AddSample << "add sample at frame 121";
        QTest::newRow("a second click on a frame moves its sample")
            << Edit::MoveSample << "move sample at frame 120";
        QTest::newRow("edit a cell of a sample") << Edit::EditSampleCell << "edit x of sample at frame 12";
        QTest::newRow("remove one sample") << Edit::RemoveSample << "remove sample at frame 8";
        QTest::newRow("remove 1,300 samples at once (and compact)")
            << Edit::RemoveManySamples << "remove 1300 samples";
        QTest::newRow("fix timestamps") << Edit::UpdateSamples << "fix timestamp of 2 samples";
        QTest::newRow("clear all corrections") << Edit::ClearCorrections << "clear all corrections";
        QTest::newRow("move an origin with its samples") << Edit::MoveOrigin << "move origin of Plant 1";
        QTest::newRow("add a plant") << Edit::AddPlant << "add plant Plant 3";
        QTest::newRow("rename a plant") << Edit::RenamePlant << "rename plant";
        QTest::newRow("remove a plant with its samples and cycles")
            << Edit::RemovePlant << "remove plant Plant 1";
        QTest::newRow("add a cycle") << Edit::AddCycle << "add cycle at frame 50";
        QTest::newRow("move a cycle") << Edit::EditCycle << "edit cycle";
        QTest::newRow("remove cycles") << Edit::RemoveCycles << "remove 2 cycles";
        QTest::newRow("add several cycles, none twice on a frame")
            << Edit::AddCycles << "add 2 cycles to Plant 1";
        QTest::newRow("replace a plant's cycles")
            << Edit::ReplaceCycles << "replace the cycles of Plant 1 by 3 cycles";
        QTest::newRow("add a zoom change") << Edit::AddZoom << "add zoom change at frame 300";
        QTest::newRow("edit a zoom change") << Edit::EditZoom << "edit zoom change";
        QTest::newRow("remove a zoom change") << Edit::RemoveZooms << "remove zoom change at frame 0";
        QTest::newRow("set the time stamps") << Edit::SetSettings << "set time stamps";
    }

    // The edit must give one changed signal and a committed result; undo, redo and undo again must
    // each restore the exact snapshot, four changed signals in all.
    void undoAndRedoRestoreTheExactRows()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, text);
        const QString before = snapshot();
        QSignalSpy changes(store(), &ProjectStore::changed);

        QVERIFY(!run(edit));
        const QString after = snapshot();
        QVERIFY(after != before);
        QCOMPARE(changes.size(), 1);
        // Durable at once: another connection reads the edit.
        {
            // A separate connection sees the rows only if the edit was committed.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(projectPath);
            QVERIFY(other.open());
            QCOMPARE(snapshot(other), after);
        }
        // Removed only after other is destroyed at the closing brace.
        QSqlDatabase::removeDatabase(QStringLiteral("other"));

        // One step, named after what it did.
        QVERIFY(store()->canUndo());
        QCOMPARE(store()->undoText(), text);
        QVERIFY(!store()->undo());
        QCOMPARE(snapshot(), before);
        // One step only: after one undo nothing is left to undo.
        QVERIFY(!store()->canUndo());
        QCOMPARE(store()->redoText(), text);
        QVERIFY(!store()->redo());
        QCOMPARE(snapshot(), after);
        QVERIFY(!store()->undo());
        QCOMPARE(snapshot(), before);
        QCOMPARE(changes.size(), 4);
    }

    // An edit made after an undo drops the redo step.
    void aNewEditDropsTheRedoneSteps()
    {
        QVERIFY(!store()->addSample(1, 121, 1, 2, 3));
        QVERIFY(!store()->undo());
        QVERIFY(store()->canRedo());
        QVERIFY(!store()->addPlant(QStringLiteral("Plant 3")));
        QVERIFY(!store()->canRedo());
        QCOMPARE(store()->undoText(), QStringLiteral("add plant Plant 3"));
    }

    void severalCyclesAreOneAction_data()
    {
        QTest::addColumn<QList<int>>("frames");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QList<int>>("expected"); // plant 1's cycles after
        QTest::newRow("added beside the stored ones, none twice on a frame")
            << QList<int>{30, 100, 60, 30} << false << QList<int>{0, 30, 60, 100};
        QTest::newRow("replacing the stored ones")
            << QList<int>{10, 100, 150} << true << QList<int>{10, 100, 150};
        QTest::newRow("replaced by none: removed") << QList<int>{} << true << QList<int>{};
    }

    // Plant 1 starts with cycles on 0 and 100; one call must give one changed signal, leave plant
    // 2 alone, return ids of plant 1 through added, and be undone in one step.
    void severalCyclesAreOneAction()
    {
        QFETCH(QList<int>, frames);
        QFETCH(bool, replace);
        QFETCH(QList<int>, expected);
        QSignalSpy changes(store(), &ProjectStore::changed);
        QList<qint64> added;
        QVERIFY(!store()->addCycles(1, frames, replace, &added));
        QCOMPARE(changes.size(), 1);
        const auto framesOf = [](int plant) {
            QList<int> list;
            QSqlQuery q(
                QStringLiteral("select frame from cycles where plantid=%1 order by frame").arg(plant));
            while (q.next())
                list.append(q.value(0).toInt());
            return list;
        };
        QCOMPARE(framesOf(1), expected);
        QCOMPARE(framesOf(2), QList<int>{3}); // another plant's stay
        for (const qint64 id : added)
            QCOMPARE(ids(QStringLiteral("select plantid from cycles where id=%1").arg(id)), QList<qint64>{1});
        QVERIFY(!store()->undo());
        QCOMPARE(framesOf(1), (QList<int>{0, 100}));
        QVERIFY(!store()->canUndo());
    }

    // Edits between beginGroup and endGroup form one step named by beginGroup; the cycle after it
    // is a step of its own and is undone first.
    void aGroupIsOneStep()
    {
        const QString before = snapshot();
        store()->beginGroup(QStringLiteral("track 3 samples"));
        for (int frame : {121, 123, 125})
            QVERIFY(!store()->addSample(1, frame, frame, -frame, 0));
        store()->endGroup();
        QVERIFY(!store()->addCycle(1, 121));
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where frame in (121, 123, 125)")), 3);
        QVERIFY(!store()->undo());
        QCOMPARE(store()->undoText(), QStringLiteral("track 3 samples"));
        QVERIFY(!store()->undo());
        QCOMPARE(snapshot(), before);
    }

    void aFailedWriteLosesNothingElse_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<Edit>("edit");
        QTest::newRow("insert of a sample") << "before insert on samples" << Edit::AddSample;
        QTest::newRow("update of samples in bulk") << "before update on samples" << Edit::ClearCorrections;
        // The trigger blocks only the samples' update, so the origin change must be undone with
        // it.
        QTest::newRow("origin moved but its samples cannot follow")
            << "before update on samples" << Edit::MoveOrigin;
        QTest::newRow("removal of a plant's cycles") << "before delete on cycles" << Edit::RemovePlant;
        QTest::newRow("a settings write") << "before insert on settings" << Edit::SetSettings;
    }

    // Two steps are kept first; a trigger then aborts one statement of the edit, which must report
    // the SQL message through failed and errorString, leave the rows as they were and add no step.
    void aFailedWriteLosesNothingElse()
    {
        QFETCH(QString, trigger);
        QFETCH(Edit, edit);
        // Work already done stays.
        QVERIFY(!store()->addSample(1, 3001, 1, 1, 0));
        QVERIFY(!store()->addSample(1, 3003, 1, 1, 0));
        const QString done = snapshot();
        exec(QStringLiteral("create trigger failing %1 begin select raise(abort, 'injected failure'); end")
                 .arg(trigger));

        QSignalSpy failed(store(), &ProjectStore::failed);
        QVERIFY(run(edit));
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(QLatin1String("injected failure")),
                 qPrintable(failed.first().first().toString()));
        QVERIFY(store()->errorString().contains(QLatin1String("injected failure")));
        exec(QStringLiteral("drop trigger failing"));
        // Compared after the trigger is dropped, so the snapshot reflects rows only.
        QCOMPARE(snapshot(), done);
        QCOMPARE(store()->undoText(), QStringLiteral("add sample at frame 3003"));
    }

    // A blocked undo reports failure and changes nothing; the step stays, so once the trigger is
    // gone the same undo succeeds.
    void aFailedUndoKeepsTheStep()
    {
        QVERIFY(!store()->addSample(1, 3001, 1, 1, 0));
        const QString after = snapshot();
        exec(QStringLiteral("create trigger failing before delete on samples begin "
                            "select raise(abort, 'injected failure'); end"));
        QSignalSpy failed(store(), &ProjectStore::failed);
        QVERIFY(store()->undo());
        QCOMPARE(failed.size(), 1);
        QCOMPARE(snapshot(), after);
        exec(QStringLiteral("drop trigger failing"));
        QVERIFY(store()->canUndo());
        QVERIFY(!store()->undo());
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where frame=3001")), 0);
    }

    void aLockedProjectSaysSo()
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(projectPath);
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // Another connection holds an exclusive lock, so the store's write fails and its message
        // says locked; after rollback the same add succeeds.
        QVERIFY(lock.exec(QStringLiteral("begin exclusive")));
        QVERIFY(store()->addSample(1, 3001, 1, 1, 0));
        QVERIFY2(store()->errorString().contains(QLatin1String("locked")),
                 qPrintable(store()->errorString()));
        QVERIFY(lock.exec(QStringLiteral("rollback")));
        QVERIFY(!store()->addSample(1, 3001, 1, 1, 0));
        lock.finish();
        other.close();
    }

    void theSamplesModelFollowsRowByRow()
    {
        // Shows plant 1's samples ordered by frame.
        SamplesModel model(nullptr, QSqlDatabase::database());
        model.setStore(store());
        model.setPlant(1);
        QVERIFY(model.select());
        QCOMPARE(model.rowCount(), 1500);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        // Frame 121 lies between frames 120 (row 60) and 122 (row 61).
        qint64 id = 0;
        QVERIFY(!store()->addSample(1, 121, 1.5f, 2.5f, 10, &id));
        // One rowsInserted and no reset: the row is inserted in place.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(model.rowOfId(id), 61);
        QCOMPARE(model.index(61, SampleCol::Frame).data().toInt(), 121);
        QCOMPARE(model.index(61, SampleCol::X).data().toDouble(), 1.5);
        QVERIFY(model.index(61, SampleCol::Xc).data().isNull());
        // A sample of another plant does not show.
        QVERIFY(!store()->addSample(2, 121, 1, 1, 10));
        // 1,500 plus the frame-121 sample; plant 2's sample added no row.
        QCOMPARE(model.rowCount(), 1501);

        // An edit in the table is a step of the store.
        QVERIFY(model.setData(model.index(61, SampleCol::Date), QStringLiteral("2013-05-01 12:00:00")));
        QCOMPARE(scalar(QStringLiteral("select date from samples where id=%1").arg(id)), 1367402400);
        QCOMPARE(model.index(61, SampleCol::Date).data(Qt::EditRole).toLongLong(), 1367402400);
        // A negative frame and month 13 are refused.
        QVERIFY(!model.setData(model.index(61, SampleCol::Frame), -3));
        QVERIFY(!model.setData(model.index(61, SampleCol::Date), QStringLiteral("2013-13-01 12:00:00")));
        // A new frame moves the row to its place.
        QVERIFY(model.setData(model.index(61, SampleCol::Frame), 5000));
        // Frame 5000 is above every other, so the row moves to the last index, 1500.
        QCOMPARE(model.rowOfId(id), 1500);

        // Undoes the frame move, then the date edit.
        QVERIFY(!store()->undo());
        QVERIFY(!store()->undo());
        QCOMPARE(model.rowOfId(id), 61);
        QVERIFY(!store()->undo()); // the other plant's sample
        // Undoes the add: the row goes and the count returns to 1,500 without a reset.
        QVERIFY(!store()->undo());
        QCOMPARE(model.rowOfId(id), -1);
        QCOMPARE(model.rowCount(), 1500);
        QCOMPARE(resets.size(), 0);

        // Many rows at once are read again.
        QVERIFY(!store()->clearCorrections());
        // Row 0 is id 1, which had a correction before.
        QCOMPARE(resets.size(), 1);
        QVERIFY(model.index(0, SampleCol::Xc).data().isNull());
    }

    void aClosedProjectIsOneFile()
    {
        QVERIFY(!store()->addSample(1, 3001, 1, 1, 0));
        QSqlQuery mode(QStringLiteral("pragma journal_mode"));
        QVERIFY(mode.next());
        // init turned on write-ahead logging, so the open project may keep side files.
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        mode.finish();
        ProjectDBHelper::instance()->close();
        // Only p.db may be left once close has run; it must also empty the history.
        const QStringList left = QDir(dir.path()).entryList({QStringLiteral("p.db*")}, QDir::Files);
        QCOMPARE(left, QStringList{QStringLiteral("p.db")});
        QVERIFY(!store()->canUndo());
        // It opens again, with the sample and no history.
        QVERIFY(!ProjectDBHelper::instance()->open(projectPath, false));
        QCOMPARE(scalar(QStringLiteral("select count(*) from samples where frame=3001")), 1);
        QVERIFY(!store()->canUndo());
    }
};

QTEST_MAIN(TestProjectStore)
#include "tst_projectstore.moc"
