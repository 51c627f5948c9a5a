#pragma once

#include "plot/planttrajectory.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// What dump and render share: the PROJECT argument, the --plant and --fit
// options, opening the project and loading the plant's trajectory as the
// Cycles tab shows it.
class TrajectoryCommand
{
public:
    // fitText: what --fit does in this command, for --help.
    TrajectoryCommand(const QString &name, const QString &fitText);

    // Holds PROJECT. The command adds its options, plantOption() and
    // fitOption() among them, in the order --help is to list them.
    QCommandLineParser parser;
    const QCommandLineOption &plantOption() const { return m_plant; }
    const QCommandLineOption &fitOption() const { return m_fit; }

    // Parses the arguments and checks PROJECT and --plant. Returns -1 to go
    // on, otherwise the exit code to return at once.
    int begin(const QStringList &args, const QString &description);

    // Opens the project and loads the plant, showing the fit when --fit is
    // given. Returns -1 to go on, otherwise the exit code.
    int load();
    // Refuses an output that is the project, its video or not a regular
    // file; after load(). Returns -1 to go on, otherwise the exit code.
    int checkOutput(const QString &path) const;
    // The plant's trajectory, once load() went on.
    PlantTrajectory &trajectory() { return *m_trajectory; }

private:
    QString m_name;
    QCommandLineOption m_plant;
    QCommandLineOption m_fit;
    std::optional<PlantTrajectory> m_trajectory;
};
