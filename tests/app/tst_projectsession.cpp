// The window shows one open project through its session: each tab has its
// own models, new samples are dated by the project's stored rule, and no
// value of a project opened before reaches another.
#include "app/helvora.h"
#include "app/newprojectwizard.h"
#include "ffmpegrun.h"
#include "projectfixture.h"
#include "promptscript.h"
#include "sampling/timestamppopup.h"
#include "session/timestamps.h"
#include "settle.h"
#include "sqlcheck.h"
#include "store/projectdbhelper.h"
#include "store/samplesmodel.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSysInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

namespace {

constexpr int kFrames = 12;

qint64 seconds(const char *localText)
{
    return QDateTime::fromString(QString::fromLatin1(localText), timestamps::DateTimeFormat)
        .toSecsSinceEpoch();
}

} // namespace

class TestProjectSession : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString video;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;

    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    QWidget *samplesTab() const { return window->findChild<QWidget *>(QStringLiteral("samplesTab")); }
    QWidget *cyclesTab() const { return window->findChild<QWidget *>(QStringLiteral("cyclesTab")); }
    template <typename T> T *inSamples(const char *name) const
    {
        T *w = samplesTab()->findChild<T *>(QLatin1String(name));
        if (!w)
            w = window->findChild<QWidget *>(QStringLiteral("samplesPanel"))
                    ->findChild<T *>(QLatin1String(name));
        return w;
    }

    // A project with its video, as an older version or another program may
    // have left it: time stamps only when given.
    QString makeProject(const QString &name, const QString &begints = {}, const QString &stepts = {})
    {
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, true))
            return QString();
        db->createTables();
        db->setSetting(QStringLiteral("videoPath"), video);
        if (!begints.isEmpty()) {
            db->setSetting(QStringLiteral("begints"), begints);
            db->setSetting(QStringLiteral("stepts"), stepts);
        }
        db->close();
        return path;
    }

    void openInWindow(const QString &path)
    {
        window->openProject(path);
        QCOMPARE(window->windowTitle(), QStringLiteral("Helvora - ") + path);
        QVERIFY(movie()->isLoaded());
        QTRY_COMPARE_WITH_TIMEOUT(inSamples<QSpinBox>("frameNumber")->maximum(), kFrames - 1, 60000);
    }

    void seekTo(int frame)
    {
        inSamples<QSpinBox>("frameNumber")->setValue(frame);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), frame);
    }

    void click(const char *name) { QTest::mouseClick(inSamples<QAbstractButton>(name), Qt::LeftButton); }

    // A new plant, selected, with the point tool chosen.
    void addPlant()
    {
        click("tbAddPlant");
        auto *plants = inSamples<QTableView>("plantsTable");
        const int row = plants->model()->rowCount() - 1;
        QTest::mouseClick(plants->viewport(), Qt::LeftButton, {},
                          plants->visualRect(plants->model()->index(row, 1)).center());
        click("rbPointEdit");
    }

    void clickPictureOn(int frame)
    {
        seekTo(frame);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, QPoint(movie()->width() / 2, movie()->height() / 2));
        QVERIFY(settle(movie()));
    }

    static qint64 count(const QString &sql) { return scalar(sql); }
    static QString setting(const char *name)
    {
        return ProjectDBHelper::instance()->getSetting(QLatin1String(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        video = dir.filePath(QStringLiteral("clip.avi"));
        QString error;
        QVERIFY2(ffmpegrun::testClip(video, "testsrc=size=96x64:rate=5", kFrames, {"-c:v", "mjpeg"}, &error),
                 qPrintable(error));
    }

    void init()
    {
        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1100, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    void switchingTabsReloadsNothingAndKeepsTheLog()
    {
        const QString path = makeProject(QStringLiteral("tabs.db"), QStringLiteral("2026-05-01 10:00:00"),
                                         QStringLiteral("00:05:00"));
        openInWindow(path);
        inSamples<QAbstractButton>("cbSamplesPanel")->setChecked(true);
        addPlant();
        clickPictureOn(2);
        clickPictureOn(5);
        QCOMPARE(count(QStringLiteral("select count(*) from samples")), 2);

        // The Cycles tab shows the same plant, in its own model.
        auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabsWidget"));
        tabs->setCurrentIndex(1);
        auto *cyclePlants = cyclesTab()->findChild<QTableView *>(QStringLiteral("plantsTable"));
        QTest::mouseClick(cyclePlants->viewport(), Qt::LeftButton, {},
                          cyclePlants->visualRect(cyclePlants->model()->index(0, 1)).center());
        tabs->setCurrentIndex(0);

        auto *samplesView = inSamples<QTableView>("samplesTable");
        auto *cyclesView = cyclesTab()->findChild<QTableView *>(QStringLiteral("samplesTable"));
        auto *own = qobject_cast<SamplesModel *>(samplesView->model());
        auto *other = qobject_cast<SamplesModel *>(cyclesView->model());
        QVERIFY(own && other);
        QVERIFY2(own != other, "each tab shows a model of its own");
        QCOMPARE(other->rowCount(), 2);
        QSignalSpy ownResets(own, &QAbstractItemModel::modelReset);
        QSignalSpy otherResets(other, &QAbstractItemModel::modelReset);
        const QString log = path + QStringLiteral("-wal");
        const qint64 logSize = QFileInfo(log).size();
        QVERIFY2(logSize > 0, "the clicks are in the write-ahead log");

        for (int i = 0; i < 2; ++i) {
            tabs->setCurrentIndex(1);
            tabs->setCurrentIndex(0);
        }
        QCOMPARE(ownResets.count(), 0);
        QCOMPARE(otherResets.count(), 0);
        QCOMPARE(QFileInfo(log).size(), logSize);
        QCOMPARE(own->rowCount(), 2);

        // A new sample reaches both tabs' models, row by row.
        clickPictureOn(7);
        QCOMPARE(own->rowCount(), 3);
        QCOMPARE(other->rowCount(), 3);
        QCOMPARE(ownResets.count(), 0);
        QCOMPARE(otherResets.count(), 0);
    }

    // Every sample is dated by the rule the open project stores, and no
    // value of a project opened before reaches another project or its file.
    void samplesAreDatedByTheOpenProjectOnly()
    {
        const QString first = makeProject(QStringLiteral("first.db"), QStringLiteral("2026-05-01 10:00:00"),
                                          QStringLiteral("00:05:00"));
        openInWindow(first);
        addPlant();
        clickPictureOn(2);
        QCOMPARE(count(QStringLiteral("select date from samples where frame=2")),
                 seconds("2026-05-01 10:10:00"));
        // The pop-up shows the stored rule and, closed unchanged, writes nothing.
        click("btnSetTimeStamp");
        QCOMPARE(inSamples<QDateTimeEdit>("firstFrame")->dateTime(),
                 QDateTime::fromSecsSinceEpoch(seconds("2026-05-01 10:00:00")));
        click("btnSetTimeStamp");

        // A new project made by the wizard stores the time stamps asked for.
        const QString made = dir.filePath(QStringLiteral("made.db"));
        window->findChild<QAction *>(QStringLiteral("actionNewProject"))->trigger();
        auto *wizard = window->findChild<NewProjectWizard *>();
        QVERIFY(wizard);
        prompts->answerPath(video);
        qobject_cast<SelectVideoPage *>(wizard->page(wizard->pageIds().at(0)))->selectFile();
        wizard->next();
        prompts->answerPath(made);
        qobject_cast<SelectDbPage *>(wizard->page(wizard->pageIds().at(1)))->selectFile();
        wizard->setField(QStringLiteral("firstFrame"),
                         QDateTime::fromSecsSinceEpoch(seconds("2024-01-01 08:00:00")));
        wizard->setField(QStringLiteral("frameStep"), QTime(0, 0, 30));
        wizard->button(QWizard::FinishButton)->click();
        QCOMPARE(window->windowTitle(), QStringLiteral("Helvora - ") + made);
        QCOMPARE(setting("begints"), QStringLiteral("2024-01-01 08:00:00"));
        QCOMPARE(setting("stepts"), QStringLiteral("00:00:30"));
        QTRY_COMPARE_WITH_TIMEOUT(inSamples<QSpinBox>("frameNumber")->maximum(), kFrames - 1, 60000);
        addPlant();
        clickPictureOn(2);
        QCOMPARE(count(QStringLiteral("select date from samples where frame=2")),
                 seconds("2024-01-01 08:01:00"));

        // A project without time stamps asks for them at the first click and
        // stores nothing until they are set: Escape drops the click.
        const QString bare = makeProject(QStringLiteral("bare.db"));
        openInWindow(bare);
        addPlant();
        clickPictureOn(4);
        auto *popup = samplesTab()->findChild<TimestampPopup *>();
        QVERIFY(popup->isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from samples")), 0);
        QCOMPARE(movie()->currentFrame(), 4);
        QTest::keyClick(inSamples<QDateTimeEdit>("firstFrame"), Qt::Key_Escape);
        QVERIFY(!popup->isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from samples")), 0);
        QVERIFY(setting("begints").isEmpty());
        QVERIFY(setting("stepts").isEmpty());

        // Set there, the click waiting for them is stored with their date.
        QTest::mouseClick(movie(), Qt::LeftButton, {}, QPoint(movie()->width() / 2, movie()->height() / 2));
        QVERIFY(popup->isVisible());
        inSamples<QDateTimeEdit>("firstFrame")
            ->setDateTime(QDateTime::fromSecsSinceEpoch(seconds("2025-03-03 06:00:00")));
        inSamples<QTimeEdit>("frameStep")->setTime(QTime(0, 2, 0));
        click("submit");
        QCOMPARE(setting("begints"), QStringLiteral("2025-03-03 06:00:00"));
        QCOMPARE(count(QStringLiteral("select date from samples where frame=4")),
                 seconds("2025-03-03 06:08:00"));

        // Quitting with the pop-up open on a project without time stamps
        // writes nothing into it.
        const QString untouched = makeProject(QStringLiteral("untouched.db"));
        openInWindow(untouched);
        click("btnSetTimeStamp");
        QVERIFY(popup->isVisible());
        window->close();
        window.reset();
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY(!db->open(untouched, false));
        QVERIFY(setting("begints").isEmpty());
        QVERIFY(setting("stepts").isEmpty());
        db->close();
        // The first project kept its own values all along.
        QVERIFY(!db->open(first, false));
        QCOMPARE(setting("begints"), QStringLiteral("2026-05-01 10:00:00"));
        db->close();
    }

    // A file the window cannot take is refused with the reason, left byte
    // for byte, and shows no project; a lock whose program is gone is taken
    // over, and the window's own lock goes when it closes.
    void aProjectTheWindowCannotTakeIsLeftUntouched_data()
    {
        QTest::addColumn<int>("damage"); // a projectfixture::Damage, or -1: held by another program
        QTest::addColumn<QString>("reason");
        QTest::newRow("an index that holds a third of its rows")
            << int(projectfixture::Damage::WrongIndex) << "damaged";
        QTest::newRow("a damaged page of the samples table")
            << int(projectfixture::Damage::DamagedPage) << "damaged";
        QTest::newRow("a truncated file") << int(projectfixture::Damage::Truncated) << "damaged";
        QTest::newRow("held for writing by another program") << -1 << "open in another program";
    }

    void aProjectTheWindowCannotTakeIsLeftUntouched()
    {
        QFETCH(int, damage);
        QFETCH(QString, reason);
        const QString path = makeProject(QStringLiteral("refused%1.db").arg(damage),
                                         QStringLiteral("2026-05-01 10:00:00"), QStringLiteral("00:05:00"));
        QVERIFY(!path.isEmpty());
        const QString lockPath = path + QStringLiteral(".lock");
        // The other program: alive, and named in the lock file as Qt names
        // the program that holds one.
        QProcess holder;
        const auto endHolder = qScopeGuard([&holder] {
            holder.kill();
            holder.waitForFinished();
        });
        if (damage < 0) {
            holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(holder.waitForStarted());
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(holder.processId()) + "\nsleep\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n");
        } else {
            QVERIFY(projectfixture::damageProject(path, projectfixture::Damage(damage)));
        }
        const QByteArray before = projectfixture::fileHash(path);

        window->openProject(path);
        QCOMPARE(prompts->requests.size(), 1);
        QCOMPARE(prompts->requests.first().kind, Prompt::Kind::Critical);
        const QString told = prompts->requests.first().text;
        QVERIFY2(told.contains(reason), qPrintable(told));
        if (damage < 0)
            QVERIFY2(told.contains(QString::number(holder.processId())), qPrintable(told));
        // The lock's refusal comes alone; other refusals name the file first.
        const QString opening = QStringLiteral("The project %1 cannot be opened.\n").arg(path);
        if (damage < 0)
            QVERIFY2(told.startsWith(QStringLiteral("The project is open in another program (")),
                     qPrintable(told));
        else
            QVERIFY2(told.startsWith(opening), qPrintable(told));
        QCOMPARE(window->windowTitle(), QStringLiteral("Helvora"));
        QVERIFY(!ProjectDBHelper::instance()->isProjectOpen());
        QCOMPARE(projectfixture::fileHash(path), before);
        if (damage >= 0) {
            QVERIFY(!QFile::exists(lockPath));
            return;
        }

        // The other program is killed: its lock is left behind and taken over.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFile::exists(lockPath));
        openInWindow(path);
        QVERIFY(QFile::exists(lockPath));
        window.reset();
        QVERIFY(!QFile::exists(lockPath));
    }
};

QTEST_MAIN(TestProjectSession)
#include "tst_projectsession.moc"
