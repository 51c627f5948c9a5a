#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <csignal>

// Runs of helvora-cli (its path in HELVORA_CLI, set by CTest) for the tests.

// What one run did.
struct CliRun
{
    // It ended by itself within the time allowed.
    bool finished = false;
    // Its exit code; -1 when it did not finish, -2 when it crashed.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

// How a run is made, besides its arguments.
struct CliOptions
{
    // A run that has not ended after this long (blocked on a FIFO, say) is
    // killed and reported as not finished.
    int timeoutMs = 300000;
    // Above 0: the run is made as on a full disk, its writes beyond that many
    // bytes of a file fail (EFBIG).
    qint64 fileSizeLimit = 0;
    // Variables set for the run on top of the test's own, e.g. LC_ALL.
    QMap<QString, QString> environment;

    static CliOptions onAFullDisk(qint64 bytes)
    {
        CliOptions o;
        o.fileSizeLimit = bytes;
        return o;
    }
    static CliOptions withVariable(const QString &name, const QString &value)
    {
        CliOptions o;
        o.environment.insert(name, value);
        return o;
    }
};

// Starts helvora-cli without waiting for it, for a test that ends the run
// itself. False when it did not start.
inline bool startCli(QProcess &p, const QStringList &args, const CliOptions &options = {})
{
    if (options.fileSizeLimit > 0) {
        const qint64 limit = options.fileSizeLimit;
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit bytes = {rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &bytes);
        });
    }
    if (!options.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
    }
    p.start(qEnvironmentVariable("HELVORA_CLI"), args);
    return p.waitForStarted(options.timeoutMs);
}

// Runs helvora-cli to its end and collects what it printed.
inline CliRun runCli(const QStringList &args, const CliOptions &options = {})
{
    QProcess p;
    CliRun r;
    if (!startCli(p, args, options))
        return r;
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = p.readAllStandardError();
        return r;
    }
    r.finished = true;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
