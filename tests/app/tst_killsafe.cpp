// No click is lost when the program is killed: a second copy of this
// executable runs the real main window on a project prepared here, the test
// clicks its picture with real X input (xdotool) and kills it with SIGKILL
// right after the last click was handled. Every click must then be in the
// file, which opens and passes validation.
//
// Lines the window process prints on standard output:
//   ready X Y W H FRAME   the player's place on the screen and its frame
//   frame N               the shown frame changed to N
//   prompt TITLE: TEXT    a message box the program raised (answered Ok)
//   fail TEXT             the window could not be set up

#include "app/helvora.h"
#include "ffmpegrun.h"
#include "session/timestamps.h"
#include "settle.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/prompt.h"
#include "ui/videoplayer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int kVideoW = 320;
constexpr int kVideoH = 240;
constexpr int kFrames = 60;
constexpr int kClicks = 25;
constexpr int kFramesPerClick = 2;
// Where the plant's origin is, in picture pixels.
constexpr double kOriginX = 150;
constexpr double kOriginY = 30;
const char kWindowMode[] = "--window-for-project";

// Waits are generous: the machines that run this are slow and shared.
constexpr int kLineWaitMs = 120000;

// The window process: opens the project in the real main window, chooses
// "point edit" and reports what the test needs to drive it.
int runWindow(const QString &project)
{
    QTextStream out(stdout);
    const auto keepBoxes = qScopeGuard([] { Prompt::setResponder({}); });
    Prompt::setResponder([&out](const Prompt::Request &r) {
        out << "prompt " << r.title << ": " << QString(r.text).replace(QLatin1Char('\n'), QLatin1Char(' '))
            << Qt::endl;
        return Prompt::Answer();
    });
    auto fail = [&out](const char *what) {
        out << "fail " << what << Qt::endl;
        return 1;
    };

    Helvora window;
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 60000))
        return fail("the window was not shown");
    window.openProject(project);
    auto *movie = window.findChild<VideoPlayer *>(QStringLiteral("movieWidget"));
    auto *pointEdit = window.findChild<QAbstractButton *>(QStringLiteral("rbPointEdit"));
    auto *perClick = window.findChild<QSpinBox *>(QStringLiteral("framesPerClick"));
    if (!movie || !pointEdit || !perClick)
        return fail("the window lacks the player or the sampling tools");
    if (!movie->isLoaded())
        return fail("the video was not loaded");
    // Frame 0 decodes in the player's worker.
    if (!settle(movie))
        return fail("frame 0 did not show");
    pointEdit->click();
    perClick->setValue(kFramesPerClick);
    if (!pointEdit->isChecked() || perClick->value() != kFramesPerClick)
        return fail("the sampling tools did not take the settings");
    QObject::connect(movie, &VideoPlayer::frameChanged,
                     [&out](int frame) { out << "frame " << frame << Qt::endl; });
    QCoreApplication::processEvents();
    const QPoint topLeft = movie->mapToGlobal(QPoint(0, 0));
    out << "ready " << topLeft.x() << ' ' << topLeft.y() << ' ' << movie->width() << ' ' << movie->height()
        << ' ' << movie->currentFrame() << Qt::endl;
    return QApplication::exec();
}

// The next line the window process printed, or the null text when none came
// before the deadline or the process ended.
QString nextLine(QProcess &child, const QDeadlineTimer &deadline)
{
    while (!child.canReadLine()) {
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return QString();
        child.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    return QString::fromUtf8(child.readLine()).trimmed();
}

struct Sample
{
    double x = 0, y = 0;
    int frame = 0;
    qint64 date = 0;
    qint64 plant = 0;
};

} // namespace

class TestKillSafe : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString project;
    qint64 plant = -1;

    // Reads the next line, which must be "frame N": a message box, another
    // frame, silence or the end of the process fail with what was seen.
    // Frames on the way to the one asked for may show first.
    static bool waitForFrame(QProcess &child, int frame, QString *why)
    {
        while (true) {
            const QString line = nextLine(child, QDeadlineTimer(kLineWaitMs));
            if (line == QStringLiteral("frame %1").arg(frame))
                return true;
            const QStringList fields = line.split(QLatin1Char(' '));
            if (fields.size() == 2 && fields[0] == QLatin1String("frame") && fields[1].toInt() < frame &&
                fields[1].toInt() > frame - kFramesPerClick)
                continue;
            *why = line.isNull()
                       ? QStringLiteral("no frame %1 reported").arg(frame)
                       : QStringLiteral("waiting for frame %1, the window said \"%2\"").arg(frame).arg(line);
            return false;
        }
    }

    static bool click(QPoint global, QString *why)
    {
        QProcess xdotool;
        xdotool.setProcessChannelMode(QProcess::MergedChannels);
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                       QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
        if (!xdotool.waitForStarted(60000)) {
            *why = QStringLiteral("xdotool does not start (scripts/setup.sh installs it): ") +
                   xdotool.errorString();
            return false;
        }
        if (!xdotool.waitForFinished(60000) || xdotool.exitStatus() != QProcess::NormalExit ||
            xdotool.exitCode() != 0) {
            *why = QStringLiteral("xdotool failed: ") + QString::fromLocal8Bit(xdotool.readAll());
            return false;
        }
        return true;
    }

    static QList<Sample> storedSamples()
    {
        QList<Sample> out;
        QSqlQuery q;
        q.exec(QStringLiteral("select x, y, frame, date, plantid from samples order by frame"));
        while (q.next())
            out.append({q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toInt(),
                        q.value(3).toLongLong(), q.value(4).toLongLong()});
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString video = dir.filePath(QStringLiteral("growth.avi"));
        QString error;
        QVERIFY2(ffmpegrun::testClip(video,
                                     QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(kVideoW).arg(kVideoH),
                                     kFrames, {"-c:v", "mpeg4", "-g", "12", "-q:v", "5"}, &error),
                 qPrintable(error));

        // A project as the user leaves it before sampling: video, time
        // stamps and one plant with its origin.
        project = dir.filePath(QStringLiteral("growth.db"));
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY2(!db->open(project, true), qPrintable(db->errorString()));
        QVERIFY(!db->createTables());
        QVERIFY(!db->setSetting(QStringLiteral("videoPath"), video));
        ProjectStore *store = db->store();
        QVERIFY2(!store->setSettings(QStringLiteral("set time stamps"),
                                     {{QStringLiteral("begints"), QStringLiteral("2013-05-01 12:00:00")},
                                      {QStringLiteral("stepts"), QStringLiteral("00:01:30")}}),
                 qPrintable(store->errorString()));
        QVERIFY2(!store->addPlant(QStringLiteral("Plant 1"), &plant), qPrintable(store->errorString()));
        QVERIFY2(!store->moveOrigin(plant, kOriginX, kOriginY), qPrintable(store->errorString()));
        db->close();
    }

    void everyHandledClickSurvivesAKill()
    {
        QProcess child;
        child.setWorkingDirectory(dir.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kWindowMode), project});
        QVERIFY2(child.waitForStarted(60000), qPrintable(child.errorString()));
        // Whatever goes wrong below, the window process does not outlive the test.
        auto killChild = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(60000);
            }
        });

        const QString ready = nextLine(child, QDeadlineTimer(kLineWaitMs));
        const QStringList fields = ready.split(QLatin1Char(' '));
        QVERIFY2(fields.size() == 6 && fields[0] == QLatin1String("ready"),
                 qPrintable(QStringLiteral("the window said \"%1\"").arg(ready)));
        const QRect movie(fields[1].toInt(), fields[2].toInt(), fields[3].toInt(), fields[4].toInt());
        QVERIFY(movie.width() > kVideoW / 2 && movie.height() > kVideoH / 2);
        QCOMPARE(fields[5].toInt(), 0);

        // The picture is fitted into the player keeping its proportions,
        // centred; y counts upwards from its bottom edge.
        const double scale = std::min(double(movie.width()) / kVideoW, double(movie.height()) / kVideoH);
        const double left = (movie.width() - kVideoW * scale) / 2;
        const double top = (movie.height() - kVideoH * scale) / 2;
        auto imagePoint = [&](QPoint local) {
            return QPointF((local.x() - left) / scale, (movie.height() - local.y() - top) / scale);
        };

        // Points spread over the middle of the picture, no two alike.
        QList<QPoint> clicks;
        for (int i = 0; i < kClicks; ++i) {
            const double fx = 0.1 + 0.8 * ((i * 7) % kClicks) / (kClicks - 1);
            const double fy = 0.1 + 0.8 * ((i * 11) % kClicks) / (kClicks - 1);
            clicks.append(QPoint(int(left + fx * kVideoW * scale), int(top + fy * kVideoH * scale)));
        }
        for (int i = 0; i < kClicks; ++i) {
            QString why;
            QVERIFY2(click(movie.topLeft() + clicks[i], &why), qPrintable(why));
            QVERIFY2(waitForFrame(child, (i + 1) * kFramesPerClick, &why),
                     qPrintable(QStringLiteral("click %1: %2").arg(i + 1).arg(why)));
        }
        child.kill(); // SIGKILL: no handler, no closing of the project
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // No transaction was left open, so no journal waits to be rolled back.
        QVERIFY2(!QFile::exists(project + QStringLiteral("-journal")),
                 "a transaction was open when the window was killed");
        ProjectDBHelper *db = ProjectDBHelper::instance();
        QVERIFY2(!db->open(project, false), qPrintable(db->errorString()));
        const QList<Sample> rows = storedSamples();
        QCOMPARE(rows.size(), kClicks);
        const qint64 begin =
            QDateTime::fromString(QStringLiteral("2013-05-01 12:00:00"), timestamps::DateTimeFormat)
                .toSecsSinceEpoch();
        for (int i = 0; i < kClicks; ++i) {
            const Sample &s = rows[i];
            const QPointF expected = imagePoint(clicks[i]) - QPointF(kOriginX, kOriginY);
            QCOMPARE(s.plant, plant);
            QCOMPARE(s.frame, i * kFramesPerClick);
            QVERIFY2(qAbs(s.x - expected.x()) <= 1 && qAbs(s.y - expected.y()) <= 1,
                     qPrintable(QStringLiteral("frame %1: (%2, %3) instead of (%4, %5)")
                                    .arg(s.frame)
                                    .arg(s.x)
                                    .arg(s.y)
                                    .arg(expected.x())
                                    .arg(expected.y())));
            QCOMPARE(s.date, begin + 90 * qint64(s.frame));
        }
        db->close();
    }
};

int main(int argc, char **argv)
{
    // The player draws with the fixed-function pipeline.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String(kWindowMode))
        return runWindow(args[2]);
    TestKillSafe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsafe.moc"
