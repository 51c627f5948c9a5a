#pragma once

#include "session/projectsession.h"
#include "session/timestamps.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <vector>

// One sub-command of helvora-cli. Commands register themselves from their own
// source file with a static CliRegistration.
struct CliCommand
{
    QString name;
    QString summary; // one line for the command list
    // Receives the arguments after the command name; returns the exit code.
    std::function<int(const QStringList &args)> run;
};

std::vector<CliCommand> &cliCommands();

struct CliRegistration
{
    explicit CliRegistration(CliCommand command);
};

namespace cli {

// Prints "helvora-cli: <message>" as one line on standard error; returns 1.
int fail(const QString &message);

// Prints a line on standard output.
void out(const QString &line);

// Parses args (the words after the command name) with the given parser, which
// the caller has filled with its options and positional arguments. Handles
// --help. Returns -1 when the command should go on, otherwise the exit code
// to return at once (0 after help, non-zero after a usage error, which is
// reported as one line).
int parse(QCommandLineParser &parser, const QString &command, const QString &description,
          const QStringList &args);

// The open project of the command, as the window has it.
ProjectSession &session();

// Opens the existing project file at path through the session, with the
// same checks as the window's File > Open project. On failure reports the
// file and the reason as one line and returns true.
bool openProject(const QString &path, ProjectSession::Use use = ProjectSession::Use::Read);

// The files a command that opened the project reads and must never write
// over: the project file and the project's video, when it names one.
QStringList projectInputs(const QString &project);

// Parses a decimal integer option value; on failure reports which value is at
// fault and returns false.
bool toInt(const QString &text, const QString &what, int &value);

// The open project's time stamps ("begints", "stepts"); on failure prints
// why (naming `path`) and returns true.
bool projectTimestamps(const QString &path, QDateTime *first, QTime *step);

// The rule that dates the open project's frames, with its values. A project
// on a folder of photos first gets their capture times when it holds none
// (as the window does when it opens such a project); without capture times
// for every photo the time stamps must be set. On failure prints why and
// returns true.
bool projectFrameDates(const QString &path, timestamps::FrameDates *dates);

} // namespace cli
