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

// Prints "helvora-cli: note: <message>" as one line on standard error, for
// what a command that succeeded wants the person to know.
void note(const QString &message);

// Parses args (the words after the command name) with the given parser, which
// the caller has filled with its options and positional arguments. Handles
// --help. Returns -1 when the command should go on, otherwise the exit code
// to return at once (0 after help, non-zero after a usage error, which is
// reported as one line).
int parse(QCommandLineParser &parser, const QString &command, const QString &description,
          const QStringList &args);

// An option a command cannot do without, and how its message names it
// ("-o FILE", "--plant").
struct Required
{
    const QCommandLineOption &option;
    QString name;
};

// The usage checks after parse of a command on one project: exactly one
// PROJECT, then every `required` option, in order. Reports the first that
// fails as one line ("<command>: give exactly one PROJECT", "<command>:
// <name> is required") and returns 1; returns -1 when the command should go
// on.
int checkProjectArguments(const QCommandLineParser &parser, const QString &command,
                          std::initializer_list<Required> required = {});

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

// The photos of the open project's folder as a command read them, before
// anything of them is stored (takePhotos).
struct FolderPhotos
{
    QString folder; // empty when the project is not on a folder of photos
    QStringList files;
    QList<QDateTime> times; // invalid where a photo carries none
};

// The rule that will date the open project's frames, with its values: a
// project on a folder of photos that holds no capture times gets those of
// its photos (*photos, stored by takePhotos, as the window does when it
// opens such a project); without capture times for every photo the time
// stamps must be set. Writes nothing. On failure prints why and returns true.
bool readFrameDates(const QString &path, timestamps::FrameDates *dates, FolderPhotos *photos);
// Stores the names and capture times of `photos` when the project holds
// none yet (one undoable step), otherwise tells how the folder changed since
// they were stored. On failure prints why and returns true.
bool takePhotos(const QString &path, const FolderPhotos &photos);
// readFrameDates, then takePhotos, for a command that goes on to write.
bool projectFrameDates(const QString &path, timestamps::FrameDates *dates);

} // namespace cli
