// The window's edits stay in the project while other programs read it: a
// second copy of this executable runs the real main window on a project,
// opens File > Open project, shows the project's folder in the file dialog
// (which reads the files there to tell their types) and cancels it; the test
// then runs a reading command, has the window add a plant and kills it with
// SIGKILL. The plant must be in the file.
//
// Lines the window process prints on standard output:
//   ready             the window shows the project
//   shown             the file dialog lists the project's folder with types
//   cancelled         the dialog is gone, no other project opened
//   added NAME        the plant was added
//   fail TEXT         something could not be done
// It reads "cancel" and "add NAME" on its standard input.

#include "app/helvora.h"
#include "dumpproject.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "ui/prompt.h"

#include "clirun.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QProcess>
#include <QSocketNotifier>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <csignal>

namespace {

const char kWindowMode[] = "--window-for-project";

int runWindow(const QString &project)
{
    QTextStream out(stdout);
    const auto say = [&out](const QString &line) { out << line << Qt::endl; };
    Helvora window;
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 60000)) {
        say(QStringLiteral("fail the window was not shown"));
        return 1;
    }
    // What the window would ask about the project (it has no video) is
    // answered at once; the file dialog below is the real one.
    Prompt::setResponder([](const Prompt::Request &) { return Prompt::Answer(); });
    window.openProject(project);
    Prompt::setResponder({});
    if (ProjectDBHelper::instance()->databasePath() != project) {
        say(QStringLiteral("fail the project did not open"));
        return 1;
    }
    say(QStringLiteral("ready"));

    QString input;
    QSocketNotifier lines(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            lines.setEnabled(false);
            return;
        }
        input += QString::fromUtf8(buffer, int(n));
        while (input.contains(QLatin1Char('\n'))) {
            const QString line = input.section(QLatin1Char('\n'), 0, 0);
            input = input.section(QLatin1Char('\n'), 1);
            if (line == QLatin1String("cancel")) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *dialog = qobject_cast<QFileDialog *>(w))
                        dialog->reject();
            } else if (line.startsWith(QLatin1String("add "))) {
                ProjectStore *store = ProjectDBHelper::instance()->store();
                if (store->addPlant(line.mid(4)))
                    say(QStringLiteral("fail ") + store->errorString());
                else
                    say(QStringLiteral("added ") + line.mid(4));
            }
        }
    });

    // The dialog, once up, goes to the project's folder; "shown" when every
    // file there has its type, which the dialog reads from the files.
    const QString folder = QFileInfo(project).absolutePath();
    const QString name = QFileInfo(project).fileName();
    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog || !dialog->isVisible() || told)
                continue;
            auto *model = dialog->findChild<QFileSystemModel *>();
            if (!model)
                continue;
            if (QDir(dialog->directory()).absolutePath() != folder) {
                dialog->setDirectory(folder);
                continue;
            }
            const QModelIndex file = model->index(QDir(folder).filePath(name));
            if (!file.isValid() || model->data(file.siblingAtColumn(2)).toString().isEmpty())
                continue;
            told = true;
            say(QStringLiteral("shown"));
        }
    });
    watch.start(50);
    window.findChild<QAction *>(QStringLiteral("actionOpenProject"))->trigger();
    watch.stop();
    if (ProjectDBHelper::instance()->databasePath() != project) {
        say(QStringLiteral("fail another project is open"));
        return 1;
    }
    say(QStringLiteral("cancelled"));
    return QApplication::exec();
}

QString nextLine(QProcess &child)
{
    const QDeadlineTimer deadline(120000);
    while (!child.canReadLine()) {
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return QString();
        child.waitForReadyRead(1000);
    }
    return QString::fromUtf8(child.readLine()).trimmed();
}

} // namespace

class TestDialogSafe : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

private Q_SLOTS:
    void anEditAfterTheFileDialogAndAReaderSurvivesAKill()
    {
        QVERIFY(dir.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("HELVORA_CLI"));
        const QString project = dir.filePath(QStringLiteral("demo.db"));
        QVERIFY(!dumpproject::write(project));
        ProjectDBHelper::instance()->close();

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kWindowMode), project});
        QVERIFY2(child.waitForStarted(60000), qPrintable(child.errorString()));
        const auto killChild = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning && child.processId() > 0) {
                ::kill(pid_t(child.processId()), SIGKILL);
                child.waitForFinished(60000);
            }
        });
        QCOMPARE(nextLine(child), QStringLiteral("ready"));
        QCOMPARE(nextLine(child), QStringLiteral("shown"));
        child.write("cancel\n");
        QCOMPARE(nextLine(child), QStringLiteral("cancelled"));

        const CliRun read = runCli({QStringLiteral("plants"), project});
        QVERIFY2(read.finished && read.exitCode == 0, read.err.constData());

        child.write("add After the reader\n");
        QCOMPARE(nextLine(child), QStringLiteral("added After the reader"));
        QVERIFY(child.processId() > 0);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(60000));

        const CliRun after = runCli({QStringLiteral("plants"), project});
        QVERIFY2(after.finished && after.exitCode == 0, after.err.constData());
        QVERIFY2(after.outText().contains(QStringLiteral("\tAfter the reader\t")), after.out.constData());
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
    TestDialogSafe test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogsafe.moc"
