// Pictures in the window as the project measures them, with Xvfb and Mesa's
// GL: a phone video players turn a quarter clockwise and a folder of photos
// whose camera asks for that turn show turned in a new project (made as the
// wizard makes it), and as stored, with a note, in a project made before
// pictures were turned; a click measures on the picture shown.

#include "app/helvora.h"
#include "photofolder.h"
#include "promptscript.h"
#include "sampling/samplestab.h"
#include "session/newprojectfile.h"
#include "settle.h"
#include "store/projectdbhelper.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestOrientation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString video;  // 320x240, players turn it 90 degrees clockwise
    QString folder; // three 320x240 photos whose camera asks for the same turn
    std::unique_ptr<PromptScript> prompts;
    std::unique_ptr<Helvora> window;

    SamplesTab *tab() const { return window->findChild<SamplesTab *>(QStringLiteral("samplesTab")); }
    VideoPlayer *movie() const { return window->findChild<VideoPlayer *>(QStringLiteral("movieWidget")); }
    QLabel *note() const { return tab()->findChild<QLabel *>(QStringLiteral("orientationNote")); }

    // A project on `source` with one plant: made as the wizard makes new
    // projects, or as projects were made before they recorded an
    // orientation.
    QString makeProject(const QString &name, const QString &source, bool made)
    {
        const QString path = dir.filePath(name);
        ProjectDBHelper *db = ProjectDBHelper::instance();
        if (made) {
            NewProjectFile file(path, source, QDateTime(QDate(2024, 5, 1), QTime(10, 0)), QTime(0, 5));
            QString error;
            if (file.write(&error) || file.keep(&error))
                return {};
            if (db->open(path, false))
                return {};
        } else if (db->open(path, true) || db->createTables() || db->setSetting("videoPath", source) ||
                   db->setSetting("begints", "2024-05-01 10:00:00") || db->setSetting("stepts", "00:05:00")) {
            return {};
        }
        QSqlQuery q;
        const bool ok = q.exec("insert into plants (id, name, xorigin, yorigin) values (1, 'P', 0, 0)");
        db->close();
        return ok ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString lying = dir.filePath("lying.mp4");
        video = dir.filePath("phone.mp4");
        QString error;
        QVERIFY2(!clips::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "12",
                                 "-c:v", "libx264", "-pix_fmt", "yuv420p", lying},
                                &error)
                      .isNull(),
                 qPrintable(error));
        QVERIFY2(clips::tagRotation(lying, video, 90, &error), qPrintable(error));
        QCOMPARE(clips::displayTurn(video), 90);
        folder = dir.filePath("photos");
        QVERIFY(photos::make(folder, "p%d.jpg", 3));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(photos::setExif(QDir(folder).filePath(QStringLiteral("p%1.jpg").arg(n)),
                                    {{"Exif.Image.Orientation", "6"}}));
    }

    void cleanup()
    {
        window.reset();
        prompts.reset();
    }

    void picturesAsTheProjectMeasuresThem_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::addColumn<bool>("made"); // by the wizard's writer, as new projects are
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("told"); // in the note; empty: no note
        QTest::newRow("a phone video in a new project: turned as players show it")
            << false << true << QSize(240, 320) << QString();
        QTest::newRow("a phone video in a project made before: as stored, with a note")
            << false << false << QSize(320, 240) << "90 degrees clockwise";
        QTest::newRow("photos a camera asks to turn, in a new project: turned")
            << true << true << QSize(240, 320) << QString();
        QTest::newRow("photos a camera asks to turn, in a project made before: as stored, with a note")
            << true << false << QSize(320, 240) << "EXIF orientation 6";
    }

    void picturesAsTheProjectMeasuresThem()
    {
        QFETCH(bool, photos);
        QFETCH(bool, made);
        QFETCH(QSize, size);
        QFETCH(QString, told);
        const QString source = photos ? folder : video;
        static int count = 0;
        const QString project = makeProject(QStringLiteral("p%1.db").arg(++count), source, made);
        QVERIFY(!project.isEmpty());

        prompts = std::make_unique<PromptScript>();
        window = std::make_unique<Helvora>();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), 60000));
        QSignalSpy indexed(movie(), &VideoPlayer::videoIndexed);
        window->openProject(project);
        QVERIFY(movie()->isLoaded());
        QVERIFY(indexed.wait(60000));
        QVERIFY(settle(movie()));
        QVERIFY(prompts->requests.isEmpty());

        QCOMPARE(QSize(movie()->videoWidth(), movie()->videoHeight()), size);
        QCOMPARE(movie()->image().size(), size);
        // The picture is the tool's: turned (its default) or as stored.
        const QString first = photos ? QDir(folder).filePath("p1.jpg") : video;
        const QStringList turn = made ? QStringList() : QStringList{"-noautorotate"};
        const QByteArray tool =
            photos ? (made ? photos::oracleTurned(first) : photos::oracle(first))
                   : clips::ffmpeg(turn + QStringList{"-i", first, "-frames:v", "1", "-f", "framemd5", "-"})
                         .trimmed()
                         .split(',')
                         .last()
                         .trimmed();
        QVERIFY(!tool.isEmpty());
        QCOMPARE(movie()->pictureMd5(), tool);
        QCOMPARE(note()->isVisibleTo(tab()), !told.isEmpty());
        if (!told.isEmpty())
            QVERIFY2(note()->text().contains(told), qPrintable(note()->text()));

        // A click on the picture's centre is a sample at its centre, y up.
        QTest::mouseClick(tab()->findChild<QAbstractButton *>("rbPointEdit"), Qt::LeftButton);
        QTest::mouseClick(movie(), Qt::LeftButton, {}, movie()->rect().center());
        QSqlQuery q;
        QVERIFY(q.exec("select x, y from samples where frame = 0") && q.next());
        QVERIFY2(std::abs(q.value(0).toDouble() - size.width() / 2.0) <= 2 &&
                     std::abs(q.value(1).toDouble() - size.height() / 2.0) <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(q.value(0).toDouble()).arg(q.value(1).toDouble())));
    }
};

QTEST_MAIN(TestOrientation)
#include "tst_orientation.moc"
