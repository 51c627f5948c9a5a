#include "cli/clicommand.h"

#include <QGuiApplication>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

extern "C" {
#include <libavutil/log.h>
}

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

// The bytes of an argument, those that are not printable ASCII as \xNN.
QString escaped(const QByteArray &raw)
{
    QString out;
    for (const char c : raw) {
        const auto b = uchar(c);
        if (b >= 0x20 && b < 0x7f && b != '\\')
            out += QLatin1Char(c);
        else
            out +=
                QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// The first argument that the system's encoding cannot turn into text and
// back byte for byte (a file name that is not UTF-8), or -1. Such a name
// would be read as another one.
int undecodableArgument(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        if (QString::fromLocal8Bit(raw).toLocal8Bit() != raw)
            return i;
    }
    return -1;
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
    // Failures are our one line each; FFmpeg's own log lines stay out of it.
    av_log_set_level(AV_LOG_QUIET);
    if (const int bad = undecodableArgument(argc, argv); bad > 0)
        return cli::fail(
            QStringLiteral("an argument is not UTF-8 text: %1; rename the file or give another name")
                .arg(escaped(QByteArray(argv[bad]))));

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
            int code = 1;
            // Whatever a library throws ends the command with one line.
            try {
                code = c.run(args);
            } catch (const std::bad_alloc &) {
                code = cli::fail(QStringLiteral("%1: out of memory").arg(name));
            } catch (const std::exception &e) {
                code = cli::fail(QStringLiteral("%1: %2").arg(name, QString::fromLocal8Bit(e.what())));
            } catch (...) {
                code = cli::fail(QStringLiteral("%1: failed with an unknown error").arg(name));
            }
            // The project's lock goes with the command.
            cli::session().close();
            return code;
        }
    }
    return cli::fail(QStringLiteral("unknown command: %1 (see helvora-cli --help)").arg(name));
}
