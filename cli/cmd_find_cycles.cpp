// helvora-cli find-cycles: proposes a plant's movement cycles, one per
// revolution of the tip around its moving centre, and stores them on demand.
#include "cli/clicommand.h"
#include "cli/periodcommand.h"

#include "export/exportdata.h"
#include "geometry/cycleproposals.h"
#include "store/plants.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"

#include <QCommandLineParser>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The ids of the plant's stored cycles; true when the query failed.
bool cycleIds(int plantId, QList<qint64> &ids, QString *error)
{
    QSqlQuery query(ProjectDBHelper::instance()->store()->database());
    if (!query.prepare(QStringLiteral("select id from cycles where plantid = ? order by frame, id"))) {
        *error = query.lastError().text();
        return true;
    }
    query.addBindValue(plantId);
    if (!query.exec()) {
        *error = query.lastError().text();
        return true;
    }
    while (query.next())
        ids.append(query.value(0).toLongLong());
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return true;
    }
    return false;
}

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
    if (parser.positionalArguments().size() != 1)
        return cli::fail(QStringLiteral("find-cycles: give exactly one PROJECT"));
    if (!parser.isSet(plantOpt))
        return cli::fail(QStringLiteral("find-cycles: --plant is required"));
    const bool store = parser.isSet(storeOpt);
    const bool replace = parser.isSet(replaceOpt);
    if (replace && !store)
        return cli::fail(QStringLiteral("find-cycles: --replace goes with --store"));
    periods::Options options;
    if (periodOptions.read(parser, options))
        return 1;

    const QString project = parser.positionalArguments().first();
    if (cli::openProject(project))
        return 1;
    QString error;
    int plantId = 0;
    if (findPlant(parser.value(plantOpt), plantId, error))
        return cli::fail(error);
    QList<qint64> existing;
    if (store && cycleIds(plantId, existing, &error))
        return cli::fail(QStringLiteral("%1: cannot read the cycles of plant %2: %3")
                             .arg(project)
                             .arg(plantId)
                             .arg(error));
    if (store && !existing.isEmpty() && !replace)
        return cli::fail(QStringLiteral("plant %1 already has %2 cycles; give --replace to replace them")
                             .arg(plantId)
                             .arg(existing.size()));

    PlantPeriods found;
    if (exportdata::readPlantPeriods(plantId, options, found, &error))
        return cli::fail(QStringLiteral("%1: %2").arg(project, error));
    // The period of the coordinate that claims one most surely.
    const periods::Result *period = nullptr;
    for (const periods::Result *r : {&found.x, &found.y})
        if (periods::claimsPeriod(*r) && (!period || r->falseAlarm < period->falseAlarm))
            period = r;
    if (!period) {
        const auto why = [](const periods::Result &r) {
            return r.ok() ? QStringLiteral("false-alarm probability %1").arg(periodcli::number(r.falseAlarm))
                          : periods::statusText(r);
        };
        return cli::fail(QStringLiteral("plant %1 shows no period (x: %2; y: %3): no cycles proposed")
                             .arg(plantId)
                             .arg(why(found.x), why(found.y)));
    }
    proposals::Options proposalOptions;
    proposalOptions.period = period->peakPeriod;
    proposalOptions.trendDegree = options.trendDegree;
    const proposals::Result proposed = proposals::proposeCycles(found.track, proposalOptions);
    if (proposed.cycles.isEmpty())
        return cli::fail(
            QStringLiteral("plant %1: no cycles proposed: %2").arg(plantId).arg(proposed.reason));

    if (store) {
        ProjectStore *s = ProjectDBHelper::instance()->store();
        s->beginGroup(QStringLiteral("find %1 cycles of plant %2").arg(proposed.cycles.size()).arg(plantId));
        bool failed = replace && !existing.isEmpty() && s->removeCycles(existing);
        for (qsizetype i = 0; !failed && i < proposed.cycles.size(); ++i)
            failed = s->addCycle(plantId, proposed.cycles[i].startFrame);
        s->endGroup();
        if (failed) {
            // Nothing of the step stays.
            const QString reason = s->errorString();
            if (s->canUndo())
                s->undo();
            return cli::fail(QStringLiteral("%1: cannot store the cycles of plant %2: %3")
                                 .arg(project)
                                 .arg(plantId)
                                 .arg(reason));
        }
    }
    cli::out(QStringLiteral("start_frame,end_frame,direction"));
    for (const proposals::Cycle &c : proposed.cycles)
        cli::out(QStringLiteral("%1,%2,%3")
                     .arg(c.startFrame)
                     .arg(c.endFrame)
                     .arg(proposals::directionText(c.direction)));
    return 0;
}

CliRegistration reg(
    {QStringLiteral("find-cycles"),
     QStringLiteral("propose a plant's cycles, one per revolution of the tip (--store keeps them)"), run});

} // namespace
