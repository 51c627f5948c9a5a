// The window on a small screen (the test runs on 1280x800 and 1366x768
// Xvfb screens): with the samples panel open it stays inside the screen,
// and a size kept from a larger screen is brought inside it.
#include "app/helvora.h"
#include "app/startup.h"
#include "app/usersettings.h"
#include "ffmpegrun.h"
#include "promptscript.h"
#include "sampling/samplespanel.h"
#include "store/projectdbhelper.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestWindowFit : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString project;

    static QRect globalRect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    // Every widget named is shown, whole, on the screen.
    static void checkOnScreen(Helvora &w)
    {
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY2(screen.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("window %1x%2+%3+%4 on a screen of %5x%6")
                                .arg(w.frameGeometry().width())
                                .arg(w.frameGeometry().height())
                                .arg(w.frameGeometry().x())
                                .arg(w.frameGeometry().y())
                                .arg(screen.width())
                                .arg(screen.height())));
        auto *panel = w.findChild<SamplesPanel *>("samplesPanel");
        QVERIFY(panel->isVisible());
        const QList<const QWidget *> shown{
            w.findChild<QAbstractButton *>("tbAddPlant"),
            panel->findChild<QAbstractButton *>("qt_dockwidget_floatbutton"),
            w.findChild<QAbstractButton *>("tbTrack"),
            w.findChild<QAbstractButton *>("tbTrackAll"),
            w.findChild<QAbstractButton *>("cbSamplesPanel"),
            w.findChild<QAbstractButton *>("btnLensCalibration"),
            w.findChild<QAbstractButton *>("cbUndistorted"),
        };
        for (const QWidget *widget : shown) {
            QVERIFY(widget);
            QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
            QVERIFY2(screen.contains(globalRect(widget)), qPrintable(widget->objectName()));
        }
        // The panel takes a share of the width, not most of it.
        QVERIFY2(panel->width() <= w.width() / 2, qPrintable(QString::number(panel->width())));
        QVERIFY2(panel->width() >= 200, qPrintable(QString::number(panel->width())));
        // Every column of the samples table can be scrolled to, the Source
        // column (the last) too.
        auto *table = panel->findChild<QTableView *>("samplesTable");
        QVERIFY(table->model() && table->model()->rowCount() == 1);
        const int source = table->model()->columnCount() - 1;
        QCOMPARE(table->model()->headerData(source, Qt::Horizontal).toString(), QStringLiteral("Source"));
        table->scrollTo(table->model()->index(0, source));
        const int at = table->horizontalHeader()->sectionViewportPosition(source);
        QVERIFY2(at >= 0 && at + table->columnWidth(source) <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 + %2 in %3")
                                .arg(at)
                                .arg(table->columnWidth(source))
                                .arg(table->viewport()->width())));
    }

    // How far a button's text (with its icon or box) is wider than the
    // button; 0 when it fits.
    static int cutBy(const QAbstractButton *b)
    {
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        if (text.isEmpty())
            return 0;
        // Check boxes, radio buttons and tool buttons ask for their box or
        // icon and their text, nothing more.
        if (!qobject_cast<const QPushButton *>(b))
            return std::max(0, b->sizeHint().width() - b->width());
        // A push button's text and icon inside its frame.
        int needed = b->fontMetrics().horizontalAdvance(text) +
                     2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (!b->icon().isNull())
            needed += b->iconSize().width() + 4;
        return std::max(0, needed - b->width());
    }

    // The buttons of `within` shown now whose text does not fit them.
    static QStringList cutButtons(const QWidget *within)
    {
        QStringList cut;
        for (const QAbstractButton *b : within->findChildren<QAbstractButton *>())
            if (b->isVisible() && cutBy(b) > 0)
                cut << QStringLiteral("%1 \"%2\": %3 px wide, %4 px too narrow")
                           .arg(b->objectName(), b->text())
                           .arg(b->width())
                           .arg(cutBy(b));
        return cut;
    }

    static void installLanguage(const QLocale &locale)
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        for (QTranslator *old : app->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(old);
            delete old;
        }
        QLocale::setDefault(locale);
        installTranslators(*app);
    }

    void openWithPanel(Helvora &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 60000));
        w.openProject(project);
        QVERIFY(w.findChild<QWidget *>("centralWidget")->isEnabled());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered for a screen size: that is the screen it runs on.
        const QString screen = qEnvironmentVariable("HELVORA_TEST_SCREEN");
        if (!screen.isEmpty()) {
            const QSize size = QGuiApplication::primaryScreen()->geometry().size();
            QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), screen);
        }
        QVERIFY(dir.isValid());
        const QString video = dir.filePath("clip.avi");
        QString error;
        QVERIFY2(ffmpegrun::testClip(video, "testsrc=size=640x480:rate=5", 12, {"-c:v", "mjpeg"}, &error),
                 qPrintable(error));
        project = dir.filePath("fit.db");
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(project, true));
        QVERIFY(!db->createTables());
        QVERIFY(!db->setSetting("videoPath", video));
        QVERIFY(!db->setSetting("begints", "2013-05-01 12:00:00"));
        QVERIFY(!db->setSetting("stepts", "00:01:00"));
        QSqlQuery q;
        QVERIFY(q.exec(
            "insert into plants (id, name, xorigin, yorigin) values (1, 'A plant with a long name', 0, 0)"));
        QVERIFY(q.exec("insert into samples (x, y, frame, date, plantid, xc, yc, tracked) values "
                       "(-12345.67, 23456.78, 3, 1367409780, 1, -1234.56, 2345.67, 1)"));
        db->close();
        QSettings(usersettings::kOrganization, usersettings::kApplication).clear();
    }

    void thePanelOpensInsideTheScreen()
    {
        PromptScript prompts;
        {
            Helvora w;
            openWithPanel(w);
            const QRect before = w.frameGeometry();
            w.findChild<QAbstractButton *>("cbSamplesPanel")->click();
            QVERIFY(QTest::qWaitFor(
                [&w] { return w.findChild<SamplesPanel *>("samplesPanel")->width() > 100; }, 60000));
            // The panel takes its room from the video, not from the screen.
            QCOMPARE(w.frameGeometry(), before);
            checkOnScreen(w);
            QVERIFY(w.close());
        }
        // Opened again, with the panel that was left open.
        Helvora w;
        openWithPanel(w);
        QVERIFY(QTest::qWaitFor([&w] { return w.findChild<SamplesPanel *>("samplesPanel")->width() > 100; },
                                60000));
        checkOnScreen(w);
        QVERIFY(prompts.requests.isEmpty());
    }

    void everyButtonShowsItsWholeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("Polish") << QLocale(QLocale::Polish, QLocale::Poland);
    }

    // On the screen the test runs on (1280x800 the smallest), the window
    // fitted to it: every button of both tabs, the pop-ups of the Samples
    // tab included, shows its whole text, in either language.
    void everyButtonShowsItsWholeText()
    {
        QFETCH(QLocale, locale);
        installLanguage(locale);
        PromptScript prompts;
        QStringList cut;
        {
            Helvora w;
            openWithPanel(w);
            // As wide as the screen allows.
            w.setGeometry(w.screen()->availableGeometry());
            QCoreApplication::processEvents();
            auto *tabs = w.findChild<QTabWidget *>("tabsWidget");
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                const QStringList here = cutButtons(tabs->widget(i));
                for (const QString &c : here)
                    cut << tabs->tabText(i) + QStringLiteral(": ") + c;
            }
            tabs->setCurrentIndex(0);
            QCoreApplication::processEvents();
            for (const char *opener : {"btnPerspectiveCorr", "btnSetTimeStamp"}) {
                auto *button = w.findChild<QAbstractButton *>(opener);
                QVERIFY(button);
                button->click();
                QCoreApplication::processEvents();
                for (const QString &c : cutButtons(&w))
                    cut << QString::fromLatin1(opener) + QStringLiteral(" open: ") + c;
                if (button->isChecked())
                    button->click();
            }
            QVERIFY(w.close());
        }
        installLanguage(QLocale(QLocale::English, QLocale::UnitedKingdom));
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void aSizeKeptFromALargerScreenIsBroughtInside()
    {
        {
            Helvora w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w, 60000));
            const QRect screen = w.screen()->availableGeometry();
            w.setGeometry(QRect(screen.topLeft() + QPoint(200, 100), QSize(1694, 1100)));
            QVERIFY(w.close());
        }
        Helvora w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 60000));
        const QRect screen = w.screen()->availableGeometry();
        QVERIFY2(screen.contains(w.frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(w.width()).arg(w.height())));
    }
};

int main(int argc, char *argv[])
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestWindowFit test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowfit.moc"
