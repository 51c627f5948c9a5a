// helvora-cli find-cycles: proposes a plant's movement cycles, one per
// revolution of the tip around its moving centre, and stores them on demand.
#include "cli/clicommand.h"
#include "cli/periodcommand.h"

#include "geometry/cycleproposals.h"
#include "session/plantperiods.h"
#include "session/projectsession.h"
#include "store/plants.h"

#include <QCommandLineParser>

namespace {

// Flow: check arguments and option pairing, open the project (for editing only with --store), and
// find the plant. When storing, refuse existing cycles unless replacing. Then read the track,
// propose cycles, store them if asked, and print CSV.
int run(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("PROJECT"), QStringLiteral("The project file (.db)."));
    const QCommandLineOption plantOpt(QStringLiteral("plant"), QStringLiteral("The plant, by id or by name."),
                                      QStringLiteral("ID_OR_NAME"));
    const QCommandLineOption storeOpt(QStringLiteral("store"),
                                      QStringLiteral("Store the proposed cycles as the plant's cycles (one "
                                                     "step of Undo); refused when the plant has cycles."));
    const QCommandLineOption replaceOpt(QStringLiteral("replace"),
                                        QStringLiteral("With --store: replace the plant's cycles, in the "
                                                       "same step."));
    // Supplies the periodogram options shared with other period commands and reads them into
    // periods::Options.
    const periodcli::PeriodOptions periodOptions;
    parser.addOptions({plantOpt, storeOpt, replaceOpt});
    parser.addOptions(periodOptions.options());
    const int done = cli::parse(
        parser, QStringLiteral("find-cycles"),
        QStringLiteral("Proposes the plant's movement cycles: one per revolution of the tip around its "
                       "moving centre, after removing the growth trend, at the period its periodogram "
                       "claims. Prints CSV (start_frame,end_frame,direction: CCW, CW or ?): each cycle "
                       "ends on the frame where the next begins, the last on the last sample; \"?\" marks "
                       "the turn across a reversal of direction, a stretch over a gap and the part of a "
                       "revolution the recording ends in."),
        args);
    if (done >= 0)
        return done;
    // A non-negative result is the exit code for a faulty PROJECT or plant argument.
    if (const int fault = cli::checkProjectArguments(parser, QStringLiteral("find-cycles"),
                                                     {{plantOpt, QStringLiteral("--plant")}});
        fault >= 0)
        return fault;
    const bool store = parser.isSet(storeOpt);
    const bool replace = parser.isSet(replaceOpt);
    if (replace && !store)
        return cli::fail(QStringLiteral("find-cycles: --replace goes with --store"));
    periods::Options options;
    // read() returns true on a bad value; the command then ends with 1.
    if (periodOptions.read(parser, options))
        return 1;

    const QString project = parser.positionalArguments().first();
    // Storing holds the project's lock, as every command that writes it.
    if (cli::openProject(project, store ? ProjectSession::Use::Edit : ProjectSession::Use::Read))
        return 1;
    QString error;
    int plantId = 0;
    // findPlant accepts an id or a name and returns true with `error` set when neither matches.
    if (findPlant(parser.value(plantOpt), plantId, error))
        return cli::fail(error);
    int existing = 0;
    // The existing count is read only when storing, since only then can it refuse the command.
    if (store && plantperiods::cycleCount(plantId, existing, &error))
        return cli::fail(QStringLiteral("%1: cannot read the cycles of plant %2: %3")
                             .arg(project)
                             .arg(plantId)
                             .arg(error));
    if (store && existing > 0 && !replace)
        return cli::fail(QStringLiteral("plant %1 already has %2 cycles; give --replace to replace them")
                             .arg(plantId)
                             .arg(existing));

    proposals::Track track;
    PositionUnit unit = PositionUnit::Pixels;
    if (plantperiods::readTrack(plantId, track, unit, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(project, error));
    const proposals::Found found = proposals::findCycles(track, options);
    // None means no period was found on either axis. Each axis reports its false-alarm probability
    // when its result is ok, else its status text.
    if (found.basis == proposals::Found::Basis::None) {
        const auto why = [](const periods::Result &r) {
            return r.ok() ? QStringLiteral("false-alarm probability %1").arg(periodcli::number(r.falseAlarm))
                          : periods::statusText(r);
        };
        return cli::fail(QStringLiteral("plant %1 shows no period (x: %2; y: %3): no cycles proposed")
                             .arg(plantId)
                             .arg(why(found.x), why(found.y)));
    }
    const proposals::Result &proposed = found.proposed;
    // A period was found but gave no cycles; `reason` says why.
    if (proposed.cycles.isEmpty())
        return cli::fail(
            QStringLiteral("plant %1: no cycles proposed: %2").arg(plantId).arg(proposed.reason));

    // One step of Undo, the stored cycles replaced in it (the window's
    // Accept stores the same way).
    if (store && plantperiods::storeCycles(cli::session().store(), plantId, proposed.cycles, &error))
        return cli::fail(QStringLiteral("%1: cannot store the cycles of plant %2: %3")
                             .arg(project)
                             .arg(plantId)
                             .arg(error));
    // Printed only after a requested store succeeded, so a failed store prints no CSV. A row
    // reads, for example, "12,40,CCW".
    cli::out(QStringLiteral("start_frame,end_frame,direction"));
    for (const proposals::Cycle &c : proposed.cycles)
        cli::out(
            QStringLiteral("%1,%2,%3").arg(c.startFrame).arg(c.endFrame).arg(directionText(c.direction)));
    return 0;
}

// Registers "find-cycles" with its summary and runner at static initialization.
CliRegistration reg(
    {QStringLiteral("find-cycles"),
     QStringLiteral("propose a plant's cycles, one per revolution of the tip (--store keeps them)"), run});

} // namespace
