// A project on a folder of photos in the real window, with Xvfb and Mesa's
// GL: the folder chosen through one of its photos, pictures as the ffmpeg
// tool decodes them, samples dated by capture times, the camera clock set
// right, and the project reopened with everything in place.

#include "app/helvora.h"
#include "app/usersettings.h"
#include "photofolder.h"
#include "promptscript.h"
#include "sampling/samplestab.h"
#include "sampling/timestamppopup.h"
#include "settle.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Seconds since 1970 of a UTC time on 2024-05-01.
qint64 utc(int h, int m, int s)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s), Qt::UTC).toSecsSinceEpoch();
}

QList<qint64> storedTimes()
{
    QList<qint64> out;
    QSqlQuery q;
    if (q.exec(QStringLiteral("select time from frametimes order by frame")))
        while (q.next())
            out.append(q.value(0).toLongLong());
    return out;
}

qint64 sampleDate(int frame)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("select date from samples where frame = ?"));
    q.addBindValue(frame);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

class TestFolderProject : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;
    std::unique_ptr<QSignalSpy> photosTold; // the window's player's photosRead

    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    template <typename T> T *child(const char *name) const
    {
        return tab()->findChild<T *>(QLatin1String(name));
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    // Photos t1..tN of 320x240 with the given EXIF times (UTC; empty: none).
    QString makeFolder(const QString &name, const QStringList &times, const QString &size = "320x240")
    {
        const QString folder = dir.filePath(name);
        if (!photos::make(folder, "t%d.jpg", int(times.size()), {}, size))
            return {};
        for (int i = 0; i < times.size(); ++i) {
            if (times.at(i).isEmpty())
                continue;
            const QStringList parts = times.at(i).split('.');
            QMap<QString, QString> tags{{"Exif.Photo.DateTimeOriginal", parts.first()},
                                        {"Exif.Photo.OffsetTimeOriginal", "+00:00"}};
            if (parts.size() > 1)
                tags.insert("Exif.Photo.SubSecTimeOriginal", parts.at(1));
            if (!photos::setExif(QDir(folder).filePath(QStringLiteral("t%1.jpg").arg(i + 1)), tags))
                return {};
        }
        return folder;
    }

    // A project on `video` with one plant and time stamps the photos' times
    // must win over.
    QString makeProject(const QString &name, const QString &video)
    {
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (db->open(path, true) || db->createTables() || db->setSetting("videoPath", video) ||
            db->setSetting("begints", "2020-01-01 00:00:00") || db->setSetting("stepts", "00:05:00"))
            return {};
        QSqlQuery q;
        q.exec("insert into plants (id, name, xorigin, yorigin) values (1, 'P', 0, 0)");
        db->close();
        return path;
    }

    void openWindow(const QString &project)
    {
        window = std::make_unique<Helvora>();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        // The photos' files and capture times reach the Samples tab, which
        // stores or compares them, once the folder is indexed.
        photosTold = std::make_unique<QSignalSpy>(movie(), &VideoPlayer::photosRead);
        window->openProject(project);
        QVERIFY(QTest::qWaitFor([this] { return movie()->isIndexed(); }, 60000));
        QVERIFY(settle(movie()));
    }

    void showFrame(int frame)
    {
        child<QSpinBox>("frameNumber")->setValue(frame);
        QVERIFY(settle(movie()));
        QCOMPARE(movie()->currentFrame(), frame);
    }

    void clickSampleOn(int frame)
    {
        showFrame(frame);
        QTest::mouseClick(child<QAbstractButton>("rbPointEdit"), Qt::LeftButton);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, movie()->rect().center());
        QVERIFY(sampleDate(frame) >= 0);
    }

    // Opens the time stamp pop-up, lets `edit` change it, closes it.
    template <typename F> void withPopup(F edit)
    {
        auto *button = child<QAbstractButton>("btnSetTimeStamp");
        QTest::mouseClick(button, Qt::LeftButton);
        auto *popup = tab()->findChild<TimestampPopup *>();
        QVERIFY(popup && popup->isVisible());
        edit(popup);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!popup->isVisible());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        QSettings(usersettings::kOrganization, usersettings::kApplication).clear();
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    void aProjectOnAFolderOfPhotos()
    {
        // Ten minutes, five (10:15:00.600 rounds up), then the camera paused.
        const QString folder = makeFolder("shots", {"2024:05:01 10:00:00", "2024:05:01 10:10:00",
                                                    "2024:05:01 10:15:00.6", "2024:05:01 12:00:00"});
        QVERIFY(!folder.isEmpty());
        const QString project = makeProject("shots.db", dir.filePath("gone.mp4"));
        QVERIFY(!project.isEmpty());

        // The project's video is missing: a photo of the folder is chosen.
        prompts = std::make_unique<PromptScript>();
        // One question says why and asks; no message before it.
        prompts->answerButton(QMessageBox::Yes);
        prompts->answerPath(QDir(folder).filePath("t2.jpg"));
        openWindow(project);
        QCOMPARE(prompts->requests.at(0).kind, Prompt::Kind::Question);
        QVERIFY2(prompts->requests.at(0).text.contains(dir.filePath("gone.mp4")),
                 qPrintable(prompts->requests.at(0).text));
        QCOMPARE(prompts->requests.at(1).kind, Prompt::Kind::OpenFile);
        QCOMPARE(ProjectDBHelper::instance()->getSetting("videoPath"), folder);
        QCOMPARE(movie()->lastFrameIndex(), 3);

        // Every picture is the photo as the ffmpeg tool decodes it.
        for (int frame : {3, 0, 2}) {
            showFrame(frame);
            QCOMPARE(movie()->pictureMd5(),
                     photos::oracle(QDir(folder).filePath(QStringLiteral("t%1.jpg").arg(frame + 1))));
        }

        // The capture times are stored as one step, to the millisecond.
        QVERIFY(QTest::qWaitFor([] { return storedTimes().size() == 4; }, 60000));
        QCOMPARE(storedTimes().at(2), utc(10, 15, 0) * 1000 + 600);
        QVERIFY2(status().contains("capture times"), qPrintable(status()));
        ProjectStore *store = ProjectDBHelper::instance()->store();
        QCOMPARE(store->undoText(), QStringLiteral("store capture times of 4 photos"));

        // A sample takes its photo's time, rounded to the second.
        clickSampleOn(2);
        QCOMPARE(sampleDate(2), utc(10, 15, 1));
        clickSampleOn(3);
        QCOMPARE(sampleDate(3), utc(12, 0, 0));

        // The pop-up says which rule dates the frames; a true time of the
        // first photo an hour on moves every time and every sample.
        withPopup([](TimestampPopup *popup) {
            QVERIFY(popup->showsCaptureRule());
            auto *first = popup->findChild<QDateTimeEdit *>("firstFrame");
            QCOMPARE(first->dateTime().toSecsSinceEpoch(), utc(10, 0, 0));
            first->setDateTime(QDateTime::fromSecsSinceEpoch(utc(11, 0, 0)));
        });
        QCOMPARE(storedTimes().at(0), utc(11, 0, 0) * 1000);
        QCOMPARE(storedTimes().at(2), utc(11, 15, 0) * 1000 + 600);
        QCOMPARE(sampleDate(2), utc(11, 15, 1));
        QCOMPARE(sampleDate(3), utc(13, 0, 0));
        // One undo takes back both.
        QVERIFY(!store->undo());
        QCOMPARE(storedTimes().at(0), utc(10, 0, 0) * 1000);
        QCOMPARE(sampleDate(3), utc(12, 0, 0));
        QVERIFY(!store->redo());
        QCOMPARE(sampleDate(3), utc(13, 0, 0));

        // Reopened: the folder, its times and the samples are in place, and
        // nothing new is stored or reported.
        window.reset();
        prompts.reset(); // before the next one takes the dialogs
        prompts = std::make_unique<PromptScript>();
        openWindow(project);
        QCOMPARE(movie()->lastFrameIndex(), 3);
        QVERIFY(QTest::qWaitFor([this] { return photosTold->count() == 1; }, 60000));
        QVERIFY(prompts->requests.isEmpty());
        QVERIFY(!ProjectDBHelper::instance()->store()->canUndo());
        QCOMPARE(storedTimes().at(0), utc(11, 0, 0) * 1000);
        QCOMPARE(sampleDate(3), utc(13, 0, 0));
        showFrame(1);
        QCOMPARE(movie()->pictureMd5(), photos::oracle(QDir(folder).filePath("t2.jpg")));
        clickSampleOn(1);
        QCOMPARE(sampleDate(1), utc(11, 10, 0));

        // A photo gone from the folder is told with the frames it shifts.
        window.reset();
        QVERIFY(QFile::remove(QDir(folder).filePath("t2.jpg")));
        prompts.reset();
        prompts = std::make_unique<PromptScript>();
        openWindow(project);
        QVERIFY(QTest::qWaitFor([this] { return !prompts->requests.isEmpty(); }, 60000));
        const Prompt::Request &told = prompts->requests.first();
        QCOMPARE(told.kind, Prompt::Kind::Warning);
        QVERIFY2(told.text.contains("t2.jpg removed (was frame 1)"), qPrintable(told.text));
        QVERIFY(told.text.contains("frames 2-3 are now 1-2"));
    }

    void whatDoesNotFitIsTold_data()
    {
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<QString>("odd");  // the size of t2.jpg, when another
        QTest::addColumn<int>("kind");     // Prompt::Kind told, -1: none
        QTest::addColumn<QString>("told"); // in the box or on the status bar
        // The folder does not open: one question says why and offers another.
        QTest::newRow("a photo of another size")
            << QStringList{"2024:05:01 10:00:00", "", ""} << "160x120" << int(Prompt::Kind::Question)
            << "t2.jpg (frame 1) is 160x120 pixels, but t1.jpg is 320x240";
        QTest::newRow("names out of time order")
            << QStringList{"2024:05:01 10:00:00", "2024:05:01 11:00:00", "2024:05:01 10:30:00"} << ""
            << int(Prompt::Kind::Warning) << "t3.jpg (frame 2) was taken before a photo that comes earlier";
        QTest::newRow("a photo without a capture time")
            << QStringList{"2024:05:01 10:00:00", "", "2024:05:01 10:30:00"} << "" << -1
            << "1 of 3 photos carry no capture time";
    }

    void whatDoesNotFitIsTold()
    {
        QFETCH(QStringList, times);
        QFETCH(QString, odd);
        QFETCH(int, kind);
        QFETCH(QString, told);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString folder = makeFolder(name, times);
        QVERIFY(!folder.isEmpty());
        if (!odd.isEmpty())
            QVERIFY(photos::make(dir.filePath(name + "-odd"), "t%d.jpg", 1, {}, odd) &&
                    QFile::remove(QDir(folder).filePath("t2.jpg")) &&
                    QFile::copy(dir.filePath(name + "-odd/t1.jpg"), QDir(folder).filePath("t2.jpg")));
        const QString project = makeProject(name + ".db", folder);
        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->show();
        window->openProject(project);
        if (kind < 0) {
            QVERIFY(QTest::qWaitFor([this, told] { return status().contains(told); }, 20000));
            QVERIFY(prompts->requests.isEmpty());
            // The frames keep the time stamps' rule, which the pop-up shows.
            withPopup([](TimestampPopup *popup) { QVERIFY(!popup->showsCaptureRule()); });
            return;
        }
        QVERIFY(QTest::qWaitFor([this] { return !prompts->requests.isEmpty(); }, 20000));
        const Prompt::Request &r = prompts->requests.first();
        QCOMPARE(int(r.kind), kind);
        QVERIFY2(r.text.contains(told), qPrintable(r.text));
    }
};

QTEST_MAIN(TestFolderProject)
#include "tst_folderproject.moc"
