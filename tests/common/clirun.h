#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// One run of helvora-cli (its path in HELVORA_CLI, set by CTest): the exit
// code, -1 when it did not end by itself within two minutes, and what it
// printed.
struct CliRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline CliRun runCli(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("HELVORA_CLI"), args);
    CliRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
