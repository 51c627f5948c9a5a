#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The README's front door on the built tree: `bash scripts/run.sh` opens the
// demo project in the window, and `bash scripts/screenshots.sh` renders the
// README's pictures. Both find the built programs where the build put them.
class TestRunScript : public QObject
{
    Q_OBJECT

private:
    static QString sourceDir() { return QStringLiteral(HELVORA_SOURCE_DIR); }

    // Runs xdotool and returns what it printed, or a null string on failure.
    static QString xdotool(const QStringList &arguments)
    {
        QProcess p;
        p.start(QStringLiteral("xdotool"), arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QString();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The scripts build into build/ beside the sources; another build
        // folder is a developer's own and the scripts do not use it.
        if (QFileInfo(QStringLiteral(HELVORA_BUILD_DIR)).canonicalFilePath() !=
            QFileInfo(sourceDir() + QStringLiteral("/build")).canonicalFilePath())
            QSKIP("the scripts use build/ beside the sources; this tree is built elsewhere");
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under a display (xvfb-run)");
    }

    void runOpensTheDemoProject()
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.setWorkingDirectory(QDir::tempPath());
        run.start(QStringLiteral("bash"), {sourceDir() + QStringLiteral("/scripts/run.sh")});
        QVERIFY2(run.waitForStarted(60000), qPrintable(run.errorString()));
        auto stop = qScopeGuard([&run] {
            if (run.state() != QProcess::NotRunning) {
                run.kill();
                run.waitForFinished(60000);
            }
        });

        // The window appears once the script has checked the packages, found
        // nothing to build and written the demo; it may take long on a busy
        // machine, so the wait is for the window, bounded only against a hang.
        const QString title = QStringLiteral("^Helvora - .*/build/demo/demo\\.db$");
        QString window;
        QDeadlineTimer deadline(20 * 60 * 1000);
        while (window.isEmpty()) {
            QVERIFY2(run.state() != QProcess::NotRunning,
                     qPrintable(QStringLiteral("scripts/run.sh ended (exit %1) before the window showed:\n%2")
                                    .arg(run.exitCode())
                                    .arg(QString::fromLocal8Bit(run.readAll()))));
            QVERIFY2(!deadline.hasExpired(), "no window titled Helvora - .../build/demo/demo.db");
            window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), title})
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                run.waitForFinished(500); // returns at once when the script ends
        }
        QVERIFY(QFileInfo(sourceDir() + QStringLiteral("/build/demo/demo.db")).isFile());

        // Quit as a user would: Ctrl+Q in the focused window. With no window
        // manager the focus is set directly; the keys are sent again until
        // the window has gone, since a key pressed while the window is still
        // settling may be lost.
        QDeadlineTimer closing(10 * 60 * 1000);
        while (run.state() != QProcess::NotRunning) {
            QVERIFY2(!closing.hasExpired(), "the window did not close on Ctrl+Q");
            xdotool({QStringLiteral("windowfocus"), window});
            xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
            run.waitForFinished(2000); // returns at once when the window closes
        }
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 0, run.readAll().constData());
    }

    void screenshotsRendersTheReadmePictures()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        QProcess shots;
        shots.setProcessChannelMode(QProcess::MergedChannels);
        shots.start(QStringLiteral("bash"),
                    {sourceDir() + QStringLiteral("/scripts/screenshots.sh"), out.path()});
        QVERIFY2(shots.waitForFinished(20 * 60 * 1000), "scripts/screenshots.sh did not end");
        QVERIFY2(shots.exitStatus() == QProcess::NormalExit && shots.exitCode() == 0,
                 shots.readAll().constData());
        for (const char *name : {"samples-tab.png", "cycles-tab.png"}) {
            const QImage picture(out.filePath(QLatin1String(name)));
            QVERIFY2(!picture.isNull() && picture.width() > 400 && picture.height() > 300, name);
        }
    }
};

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
