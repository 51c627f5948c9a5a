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
    QTemporaryDir dir;
    int projectNo = 0;

    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), timestamps::DateTimeFormat);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(dir.filePath(QStringLiteral("p%1.db").arg(++projectNo)), true));
        db->createTables();
    }

    void loadsStoredValues()
    {
        ProjectDBHelper *db = ProjectDBHelper::instance();
        db->setSetting(QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00"));
        db->setSetting(QStringLiteral("stepts"), QStringLiteral("00:01:30"));
        TimestampPopup popup;
        popup.loadSettings();
        QCOMPARE(popup.firstFrame(), at("2013-05-01 12:00:00"));
        QCOMPARE(popup.frameStep(), QTime(0, 1, 30));
        QCOMPARE(timestamps::dateText(popup.frameDate(4)), QStringLiteral("2013-05-01 12:06:00"));
    }

    void malformedOrMissingSettingsLeaveTheEditors_data()
    {
        QTest::addColumn<QString>("begints");
        QTest::addColumn<QString>("stepts");
        QTest::newRow("nothing stored yet") << QString() << QString();
        QTest::newRow("month 13 and 61 minutes")
            << QStringLiteral("2013-13-01 12:00:00") << QStringLiteral("00:61:00");
    }

    void malformedOrMissingSettingsLeaveTheEditors()
    {
        QFETCH(QString, begints);
        QFETCH(QString, stepts);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (!begints.isNull()) {
            db->setSetting(QStringLiteral("begints"), begints);
            db->setSetting(QStringLiteral("stepts"), stepts);
        }
        TimestampPopup popup;
        popup.setFirstFrame(at("2020-02-02 02:02:02"));
        popup.setFrameStep(QTime(0, 0, 7));
        popup.loadSettings();
        QCOMPARE(popup.firstFrame(), at("2020-02-02 02:02:02"));
        QCOMPARE(popup.frameStep(), QTime(0, 0, 7));
    }

    void okHidesAndTheValuesAreStored()
    {
        QWidget tab;
        auto *popup = new TimestampPopup(&tab);
        popup->hide(); // created hidden, as the Samples tab does
        tab.resize(600, 400);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QSignalSpy visibility(popup, &TimestampPopup::visibilityChanged);
        popup->show();
        QCOMPARE(visibility.size(), 1);
        QCOMPARE(visibility.last().at(0).toBool(), true);

        popup->findChild<QDateTimeEdit *>(QStringLiteral("firstFrame"))
            ->setDateTime(at("2040-03-01 12:00:00"));
        popup->findChild<QTimeEdit *>(QStringLiteral("franeStep"))->setTime(QTime(1, 0, 0));
        // Dates follow the editors at once, before the pop-up is closed.
        QCOMPARE(timestamps::dateText(popup->frameDate(3)), QStringLiteral("2040-03-01 15:00:00"));

        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("submit")), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        QCOMPARE(visibility.size(), 2);
        QCOMPARE(visibility.last().at(0).toBool(), false);
        popup->storeSettings();
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QCOMPARE(db->getSetting(QStringLiteral("begints")), QStringLiteral("2040-03-01 12:00:00"));
        QCOMPARE(db->getSetting(QStringLiteral("stepts")), QStringLiteral("01:00:00"));
    }
};

QTEST_MAIN(TestTimestampPopup)
#include "tst_timestamppopup.moc"
