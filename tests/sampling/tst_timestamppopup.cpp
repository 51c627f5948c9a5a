/*
 * Qt Test cases for the time-stamp pop-up, each run against an empty project database that init
 * opens in a temporary directory. Each test first writes the "begints" and "stepts" settings
 * through ProjectDBHelper, then calls loadSettings, and then drives the pop-up's child widgets,
 * which it finds by object name ("firstFrame", "frameStep", "submit"). It then checks what
 * takeValues, storeSettings and the stored settings give back. Tests that send mouse or key input
 * place the pop-up inside a parent widget and wait until that widget is exposed, so the events
 * reach it.
 */
#include "sampling/timestamppopup.h"
#include "session/timestamps.h"
#include "store/projectdbhelper.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

// The pop-up where the first-frame date-time and the frame step are edited.
class TestTimestampPopup : public QObject
{
    Q_OBJECT

private:
    // Holds one database file per test. projectNo numbers the files p1.db, p2.db and so on, so
    // each test opens a new, empty project instead of reusing the last one.
    QTemporaryDir dir;
    int projectNo = 0;

    // Parses text in the same format the timestamps code uses, so expected values compare equal to
    // what the pop-up reports.
    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), timestamps::DateTimeFormat);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // open signals success with a false value, hence the negation. The pre-increment gives
        // this test a file name no earlier test has used.
        QVERIFY(!db->open(dir.filePath(QStringLiteral("p%1.db").arg(++projectNo)), true));
        db->createTables();
    }

    // Both stored strings parse, so the editors take them as stored and settingsStored reports
    // true.
    void loadsStoredValues()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00"));
        db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:30"));
        TimestampPopup popup;
        popup.loadSettings();
        QCOMPARE(popup.firstFrame(), at("2013-05-01 12:00:00"));
        QCOMPARE(popup.frameStep(), QTime(0, 1, 30));
        QVERIFY(popup.settingsStored());
    }

    void malformedOrMissingSettingsShowAProposal_data()
    {
        QTest::addColumn<QString>("begints");
        QTest::addColumn<QString>("stepts");
        // A null QString marks the row where nothing is written to the database at all.
        QTest::newRow("nothing stored yet") << QString() << QString();
        // Both fields are out of range, so neither value parses even though settings exist.
        QTest::newRow("month 13 and 61 minutes")
            << QStringLiteral("2013-13-01 12:00:00") << QStringLiteral("00:61:00");
    }

    // A project without time stamps never shows what the editors held for
    // another project: a proposal (the day's midnight, one minute), marked
    // as not stored.
    void malformedOrMissingSettingsShowAProposal()
    {
        QFETCH(QString, begints);
        QFETCH(QString, stepts);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // isNull tells the "nothing stored" row apart from the malformed one.
        if (!begints.isNull()) {
            db->setSetting(QStringLiteral("begints"), begints);
            db->setSetting(QStringLiteral("stepts"), stepts);
        }
        TimestampPopup popup;
        // The editors are filled with unrelated values first, so the checks below prove that
        // loadSettings replaces them rather than leaving them in place.
        popup.setFirstFrame(at("2020-02-02 02:02:02"));
        popup.setFrameStep(QTime(0, 0, 7));
        popup.loadSettings();
        QCOMPARE(popup.firstFrame(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(popup.frameStep(), QTime(0, 1, 0));
        QVERIFY(!popup.settingsStored());
        // The proposal was never stored, so it counts as differing from the settings.
        QVERIFY(popup.differsFromSettings());
    }

    // Ok takes the values; Escape and a click outside drop them; closed
    // unchanged, nothing is to be taken.
    void howThePopupIsClosedDecides_data()
    {
        // how selects the way the pop-up is closed: "ok", "escape", "outside", or "opener" (the
        // button that toggles it).
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Ok after an edit") << "ok" << true << true;
        QTest::newRow("Ok unchanged") << "ok" << false << true;
        QTest::newRow("Escape after an edit") << "escape" << true << false;
        QTest::newRow("a click outside after an edit") << "outside" << true << false;
        // A click on the opener after an edit counts like Ok, while the same click with no edit
        // takes nothing.
        QTest::newRow("a click on its own button after an edit") << "opener" << true << true;
        QTest::newRow("its own button unchanged") << "opener" << false << false;
    }

    void howThePopupIsClosedDecides()
    {
        QFETCH(QString, how);
        QFETCH(bool, edit);
        QFETCH(bool, taken);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00"));
        db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:30"));
        QWidget tab;
        auto *opener = new QPushButton(QStringLiteral("Setup timestamp"), &tab);
        auto *outside = new QPushButton(QStringLiteral("elsewhere"), &tab);
        // Moves this button well away from the opener and from the pop-up at (0, 40), so a click
        // on it lands outside both.
        outside->move(300, 300);
        auto *popup = new TimestampPopup(&tab);
        // Tells the pop-up which button opens it, so a click there is told apart from any other
        // click outside.
        popup->setOpener(opener);
        // Hidden before the parent is shown, so only the explicit show below makes it visible. The
        // lambda at the next line lets the opener toggle it.
        popup->hide();
        QObject::connect(opener, &QPushButton::clicked, popup,
                         [popup] { popup->setVisible(!popup->isVisible()); });
        tab.resize(600, 400);
        tab.show();
        // Mouse and key events only reach widgets once the window is exposed; the wait allows up
        // to 60 s.
        QVERIFY(QTest::qWaitForWindowExposed(&tab, 60000));
        popup->loadSettings();
        // Placed below the opener, which sits at the parent's top-left corner.
        popup->move(0, 40);
        popup->show();
        if (edit)
            popup->findChild<QTimeEdit *>(QStringLiteral("frameStep"))->setTime(QTime(0, 0, 20));
        if (how == QLatin1String("ok"))
            QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(popup->findChild<QTimeEdit *>(QStringLiteral("frameStep")), Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(outside, Qt::LeftButton);
        else
            QTest::mouseClick(opener, Qt::LeftButton);
        // Every way of closing tested here must leave the pop-up hidden.
        QVERIFY(!popup->isVisible());
        QCOMPARE(popup->takeValues(), taken);
    }

    // Typed over the whole field (Ctrl+A first), a date-time or a step is
    // taken as typed, with or without separators.
    void typedValuesAreTakenAsTyped_data()
    {
        // Since QTimeEdit derives from QDateTimeEdit, findChild<QDateTimeEdit *> finds either
        // editor by name.
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("date-time") << "firstFrame"
                                   << "2025-03-10 06:30:00"
                                   << "2025-03-10 06:30:00";
        QTest::newRow("date-time, digits only") << "firstFrame"
                                                << "20250310063000"
                                                << "2025-03-10 06:30:00";
        // Single-digit fields are padded on display: 3 becomes 03 and 7 becomes 07.
        QTest::newRow("date-time, short fields") << "firstFrame"
                                                 << "2025-3-9 6:5:7"
                                                 << "2025-03-09 06:05:07";
        QTest::newRow("step") << "frameStep"
                              << "00:00:30"
                              << "00:00:30";
        QTest::newRow("step, short fields") << "frameStep"
                                            << "0:2:5"
                                            << "00:02:05";
    }

    void typedValuesAreTakenAsTyped()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        // Starts from values that differ from every typed row, so a match can only come from the
        // typing.
        db->setSetting(QStringLiteral("begints"), QStringLiteral("2026-12-17 00:00:00"));
        db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:00"));
        QWidget tab;
        auto *popup = new TimestampPopup(&tab);
        tab.resize(600, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, 60000));
        popup->loadSettings();
        popup->show();
        auto *field = popup->findChild<QDateTimeEdit *>(editor);
        QVERIFY(field);
        field->setFocus();
        // Ctrl+A selects the whole text, so the typed characters replace it instead of editing a
        // single section.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        // A last field of one digit is taken on Enter (it may go on).
        QTest::keyClick(field, Qt::Key_Return);
        // The text shown after Enter is the padded form listed in the data row.
        QCOMPARE(field->text(), shown);
        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(popup->takeValues());
        // The typed value must make the full trip: editor, then takeValues, then storeSettings,
        // then the setting text.
        popup->storeSettings();
        QCOMPARE(
            db->getSetting(editor == "firstFrame" ? QStringLiteral("begints") : QStringLiteral("stepts")),
            shown);
    }

    // No settings are written here, so the editors start from whatever loadSettings-free
    // construction gives them.
    void okHidesAndTheValuesAreStored()
    {
        QWidget tab;
        auto *popup = new TimestampPopup(&tab);
        popup->hide(); // created hidden, as the Samples tab does
        tab.resize(600, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, 60000));
        // Counts visibilityChanged emissions: exactly one on show carrying true, and one on hide
        // carrying false.
        QSignalSpy visibility(popup, &TimestampPopup::visibilityChanged);
        popup->show();
        QCOMPARE(visibility.size(), 1);
        QCOMPARE(visibility.last().at(0).toBool(), true);

        // A first frame after 2038 and a one-hour step, so the stored text must keep both the year
        // and the hour field.
        popup->findChild<QDateTimeEdit *>(QStringLiteral("firstFrame"))
            ->setDateTime(at("2040-03-01 12:00:00"));
        popup->findChild<QTimeEdit *>(QStringLiteral("frameStep"))->setTime(QTime(1, 0, 0));

        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(visibility.size(), 2);
        QCOMPARE(visibility.last().at(0).toBool(), false);
        // Writes the editor values to the settings, which are then read back as text.
        popup->storeSettings();
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2040-03-01 12:00:00"));
        QCOMPARE(db->getSetting(QStringLiteral("stepts")), QStringLiteral("01:00:00"));
    }
};

QTEST_MAIN(TestTimestampPopup)
#include "tst_timestamppopup.moc"
