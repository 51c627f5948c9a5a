#pragma once

#include "geometry/cyclemetrics.h"
#include "geometry/cycleproposals.h"
#include "geometry/periodogram.h"

#include <QString>
#include <QVector>

class ProjectStore;

// A plant's positions as the periods and the proposed cycles read them, and
// the storing of proposed cycles: what helvora-cli (periods, find-cycles,
// summary, render --periodogram), the summary export and the Cycles tab
// share. Reads go through Qt's default connection (the open project), on
// its thread; the periodograms and proposals made from a track are pure and
// may run on any thread.

// A plant's track and the periodograms of its X and Y.
struct PlantPeriods
{
    proposals::Track track;
    PositionUnit unit = PositionUnit::Pixels; // of the track's positions
    periods::Result x;
    periods::Result y;
};

namespace plantperiods {

// Every sample of the plant in frame order, with the positions the plots
// draw: corrected (millimetres) when every sample of the plant has them,
// pixels otherwise; times in minutes from 1970. Returns true when the query
// failed, with the driver's message in *error (the track is empty then).
bool readTrack(int plantId, proposals::Track &track, PositionUnit &unit, QString *error = nullptr);

// The plant's track and the periodograms of its X and Y. Fails like
// readTrack.
bool read(int plantId, const periods::Options &options, PlantPeriods &result, QString *error = nullptr);

// How many cycles the plant has stored. Fails like readTrack.
bool cycleCount(int plantId, int &count, QString *error = nullptr);

// Stores the proposed cycles as the plant's cycles, one beginning at each
// proposal's first frame, in one transaction and one step of Undo; the
// plant's stored cycles are removed in the same step. Returns true when the
// store refused, with its message in *error and the project unchanged.
bool storeCycles(ProjectStore *store, int plantId, const QVector<proposals::Cycle> &cycles,
                 QString *error = nullptr);

} // namespace plantperiods
