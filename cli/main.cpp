#include "cli/clicommand.h"

#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

void usage()
{
    std::printf("Usage: helvora-cli COMMAND [ARGS...]\n"
                "Run 'helvora-cli COMMAND --help' for the arguments of a command.\n\nCommands:\n");
    auto commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand &a, const CliCommand &b) { return a.name < b.name; });
    for (const CliCommand &c : commands)
        std::printf("  %-18s %s\n", c.name.toUtf8().constData(), c.summary.toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures are painted without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session's runtime folder Qt warns on standard error, which
    // scripts read for our one-line messages: give it a private one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/helvora-runtime-" + QByteArray::number(uint(getuid()));
        ::mkdir(dir.constData(), 0700);
        ::chmod(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("helvora-cli"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        usage();
        return 2;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        usage();
        return 0;
    }
    for (const CliCommand &c : cliCommands()) {
        if (c.name == name) {
            const int code = c.run(args);
            // The project's lock goes with the command.
            cli::session().close();
            return code;
        }
    }
    return cli::fail(QStringLiteral("unknown command: %1 (see helvora-cli --help)").arg(name));
}
