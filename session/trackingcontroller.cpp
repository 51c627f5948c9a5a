/*
 * Plans and runs plant tracking and turns the positions found into stored samples. plan() turns a
 * Request into TrackTargets and PlantRun reports, refusing plants that cannot start or would reach
 * an undated frame; start() hands the targets to a TrackRun worker, while run() tracks on the
 * calling thread. Both feed found(), which queues one frame's positions in m_pending, and
 * frameDone(), which dates them and stores them in one addSamples call. ended() then sets each
 * PlantRun's end and closes the store group opened when the run began.
 */
#include "session/trackingcontroller.h"

#include "session/projectsession.h"
#include "store/projectdbhelper.h"
#include "store/projectstore.h"
#include "tracking/planttrack.h"
#include "tracking/trackrun.h"

#include <QSqlQuery>

TrackingController::TrackingController(ProjectSession *session) : m_session(session)
{
    // The same connections are repeated in cancel() for the replacement run, so a change here must
    // be made there as well.
    m_run = new TrackRun(this);
    connect(m_run, &TrackRun::foundMany, this, [this](int target, const TrackPoint &point) {
        found(target, point);
        m_run->taken();
    });
    connect(m_run, &TrackRun::frameDone, this, &TrackingController::frameDone);
    connect(m_run, &TrackRun::finishedMany, this, &TrackingController::workerFinished);
}

TrackingController::~TrackingController()
{
    // Ends a running worker so that its stored samples are closed into their group.
    cancel();
}

int TrackingController::startFrame(qint64 plant, int shown, int perClick) const
{
    QSqlQuery query(m_session->database());
    query.prepare(QStringLiteral("select max(frame) from samples where plantid=? and frame<=?"));
    query.addBindValue(plant);
    query.addBindValue(shown);
    // No sample at or before `shown`, or a failed query, gives -1.
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return -1;
    const int frame = query.value(0).toInt();
    // Example: shown 20, perClick 3: a latest sample on frame 18 is 2 behind and is the start; one
    // on frame 15 is 5 behind and gives -1.
    return frame == shown || shown - frame <= perClick ? frame : -1;
}

QList<qint64> TrackingController::plantsWithStart(int shown, int perClick) const
{
    QList<qint64> plants;
    QSqlQuery query(m_session->database());
    // A failed query gives an empty list, as if no plant had a start.
    if (!query.exec(QStringLiteral("select id from plants order by id")))
        return plants;
    while (query.next()) {
        const qint64 plant = query.value(0).toLongLong();
        if (startFrame(plant, shown, perClick) >= 0)
            plants.append(plant);
    }
    return plants;
}

int TrackingController::storedTotal() const
{
    int total = 0;
    for (const PlantRun &p : m_plants)
        total += p.stored;
    return total;
}

bool TrackingController::isRunning() const
{
    return m_run->isRunning();
}

namespace {

// The first frame after `from` up to `to` that has no date under `dates`,
// -1 when every one has.
int firstUndated(const timestamps::FrameDates &dates, int from, int to)
{
    qint64 secs = 0;
    // Every frame in the range is tested, not only every step-th one; the start frame is skipped
    // because its sample already exists.
    for (int frame = from + 1; frame <= to; ++frame)
        if (dates.date(frame, &secs))
            return frame;
    return -1;
}

} // namespace

QString TrackingController::undatedText(int frame)
{
    return tr("frame %1 has no date the project can hold: the time stamps are not set, the folder holds more "
              "photos than the project recorded, or the date would lie outside the years 1 to 9999")
        .arg(frame);
}

bool TrackingController::plan(const Request &request, const timestamps::FrameDates &dates,
                              std::vector<TrackTarget> *targets, QString *error)
{
    // All per-run state is reset, so every plan begins from nothing; start() and check() refuse
    // while a worker runs, so this never wipes a live run.
    m_plants.clear();
    m_slot.clear();
    m_origins.clear();
    m_pending.clear();
    m_storeFailed = false;
    m_storeError.clear();
    m_stopFlag = false;
    m_height = request.pictureHeight;
    targets->clear();
    const QSqlDatabase db = m_session->database();
    for (qsizetype i = 0; i < request.plants.size(); ++i) {
        PlantRun plant;
        plant.plant = request.plants.at(i);
        Origin origin;
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select name, xorigin, yorigin from plants where id=?"));
        query.addBindValue(plant.plant);
        if (query.exec() && query.next()) {
            plant.name = query.value(0).toString();
            // A plant row that cannot be read keeps an empty name and the origin 0, 0.
            origin = {query.value(1).toDouble(), query.value(2).toDouble()};
        }
        TrackRequest one;
        one.step = request.step;
        // A shorter `from` list pads with -1, the plant's last sample.
        const int from = i < request.from.size() ? request.from.at(i) : -1;
        QString why;
        if (planttrack::prepare(db, plant.plant, from, request.to, request.lastFrame, request.pictureHeight,
                                &one, &why)) {
            plant.end = PlantRun::End::Refused;
            plant.reason = why;
            plant.from = from;
            m_plants.push_back(plant);
            continue;
        }
        // Every position found is stored with its frame's date: a run that
        // would reach a frame without one does not start, rather than stop
        // there having stored the frames before.
        if (const int undated = firstUndated(dates, one.from, one.to); undated >= 0) {
            plant.end = PlantRun::End::Refused;
            plant.reason = undatedText(undated);
            plant.from = one.from;
            m_plants.push_back(plant);
            continue;
        }
        plant.from = one.from;
        plant.to = one.to;
        plant.frame = one.from;
        plant.next = planttrack::nextSampleFrame(db, plant.plant, one.from);
        m_plants.push_back(plant);
        // Slot, origin and target are pushed together, so target i maps to m_plants[m_slot[i]] and
        // m_origins[i].
        m_slot.push_back(int(m_plants.size()) - 1);
        m_origins.push_back(origin);
        targets->push_back({plant.plant, one.from, one.x, one.y, one.to});
    }
    m_targets = *targets;
    if (targets->empty()) {
        *error = m_plants.size() == 1 ? m_plants.front().reason : tr("no plant has a sample to start from");
        return true;
    }
    return false;
}

void TrackingController::found(int target, const TrackPoint &point)
{
    // Targets out of range, as after check() cleared m_targets, and every position after a failed
    // store are dropped.
    if (target < 0 || target >= int(m_targets.size()) || m_storeFailed)
        return;
    // The first position is the sample the run started from.
    if (point.frame == m_targets[size_t(target)].from)
        return;
    // Positions wait here until frameDone stores the whole frame at once.
    m_pending.emplace_back(target, point);
}

void TrackingController::frameDone(int frame)
{
    // After a failure, leftover positions are discarded; a frame with nothing pending emits no
    // progress.
    if (m_storeFailed || m_pending.empty()) {
        m_pending.clear();
        return;
    }
    QList<ProjectStore::NewSample> samples;
    samples.reserve(qsizetype(m_pending.size()));
    for (const auto &[target, p] : m_pending) {
        qint64 date = 0;
        // dateOf returns true when the frame has no date; one such position breaks the loop before
        // addSamples, so none of that frame's positions are stored.
        if (m_session->dateOf(p.frame, &date)) {
            m_storeFailed = true;
            m_storeError = tr("%1; nothing of that frame was stored").arg(undatedText(p.frame));
            break;
        }
        const Origin &o = m_origins[size_t(target)];
        // Tracker coordinates become view coordinates, y flipped with the picture height, and are
        // stored relative to the plant's origin.
        samples.append({m_targets[size_t(target)].id, p.frame, planttrack::viewX(p.x) - o.x,
                        planttrack::flipY(p.y, m_height) - o.y, date, ProjectStore::SampleSource::Tracked});
    }
    if (!m_storeFailed && m_session->store()->addSamples(tr("track samples"), samples)) {
        m_storeFailed = true;
        m_storeError = m_session->store()->errorString();
    }
    if (m_storeFailed) {
        m_pending.clear();
        // Both stops are set: m_stopFlag ends the loop of run() and m_run->stop() ends a worker.
        m_stopFlag = true;
        m_run->stop();
        return;
    }
    // Counts and each plant's last frame advance only after the store succeeded.
    for (const auto &[target, p] : m_pending) {
        PlantRun &plant = m_plants[size_t(m_slot[size_t(target)])];
        ++plant.stored;
        plant.frame = p.frame;
    }
    m_pending.clear();
    Q_EMIT progress(frame, storedTotal());
}

void TrackingController::ended(const std::vector<TargetResult> &results)
{
    // Positions of a frame the run did not finish are kept too.
    if (!m_pending.empty())
        frameDone(m_pending.back().second.frame);
    // results are indexed by target, like m_slot; entries beyond either size are ignored.
    for (size_t i = 0; i < results.size() && i < m_slot.size(); ++i) {
        PlantRun &plant = m_plants[size_t(m_slot[i])];
        const TargetResult &r = results[i];
        if (!r.startError.isEmpty()) {
            plant.end = PlantRun::End::Refused;
            plant.reason = r.startError;
            continue;
        }
        switch (r.outcome.end) {
        case TrackOutcome::End::Reached:
            plant.frame = r.outcome.frame;
            // Example: next sample on frame 50 and `to` 49: the run ended just before that sample,
            // so BeforeNext.
            plant.end = plant.next >= 0 && plant.to == plant.next - 1 ? PlantRun::End::BeforeNext
                                                                      : PlantRun::End::Reached;
            break;
        case TrackOutcome::End::Stopped:
            plant.end = PlantRun::End::Stopped;
            plant.frame = r.outcome.frame;
            plant.reason = describe(r.outcome.status);
            break;
        case TrackOutcome::End::Cancelled:
            plant.end = PlantRun::End::Cancelled;
            break;
        }
    }
    // A failed store stops every plant where it was.
    for (PlantRun &plant : m_plants)
        if (plant.end == PlantRun::End::Running)
            plant.end = PlantRun::End::Cancelled;
    // Only a run that opened a group closes it; check() and a refused plan never open one.
    if (m_grouped) {
        m_grouped = false;
        const int total = storedTotal();
        int tracked = 0;
        for (const PlantRun &plant : m_plants)
            tracked += plant.stored > 0 ? 1 : 0;
        // No label when nothing was stored; otherwise one text for a single tracked plant and one
        // that also counts the plants.
        m_session->store()->endGroup(total == 0 ? QString()
                                     : tracked <= 1
                                         ? tr("track %n samples", nullptr, total)
                                         : tr("track %1 plants, %n samples", nullptr, total).arg(tracked));
    }
}

bool TrackingController::start(const QString &videoPath, const Request &request, QString *error)
{
    if (m_run->isRunning()) {
        *error = tr("a tracking run is going");
        return true;
    }
    std::vector<TrackTarget> targets;
    if (plan(request, m_session->frameDates(), &targets, error))
        return true;
    m_run->setOrientation(m_session->orientation());
    // startMany returns true when the worker cannot start; the group opens only after it did, so
    // ended() closes only groups that were begun.
    if (m_run->startMany(videoPath, targets, request.step, TipTracker::Settings())) {
        *error = tr("a tracking run is going");
        return true;
    }
    m_session->store()->beginGroup(tr("track samples"));
    m_grouped = true;
    return false;
}

bool TrackingController::run(FrameSource &source, const Request &request, QString *error)
{
    std::vector<TrackTarget> targets;
    if (plan(request, m_session->frameDates(), &targets, error))
        return true;
    // Files from before tracking get their tracked column once a run starts.
    ProjectDBHelper *db = ProjectDBHelper::instance();
    if (db->createTables()) {
        *error = db->lastError();
        // Kept in m_storeError too, so storeError() reports it.
        m_storeError = *error;
        return true;
    }
    // The group opens before tracking, and ended() below closes it even when trackVideoMany fails.
    m_session->store()->beginGroup(tr("track samples"));
    m_grouped = true;
    std::vector<TargetResult> results;
    const bool failed = trackVideoMany(
        source, targets, request.step, TipTracker::Settings(),
        [this](int target, const TrackPoint &p) { found(target, p); },
        [this](int frame) { frameDone(frame); }, &results, &m_stopFlag, error);
    ended(results);
    return failed;
}

bool TrackingController::check(const Request &request, const timestamps::FrameDates &dates, QString *error)
{
    if (m_run->isRunning()) {
        *error = tr("a tracking run is going");
        return true;
    }
    std::vector<TrackTarget> targets;
    const bool none = plan(request, dates, &targets, error);
    // Targets are cleared so found() ignores positions for a plan that never started; m_plants
    // stays for plants().
    m_targets.clear();
    return none;
}

void TrackingController::stop()
{
    m_run->stop();
}

void TrackingController::cancel()
{
    if (!m_run->isRunning())
        return;
    m_run->stop();
    // The worker's thread is joined; its queued positions are dropped with it.
    delete m_run;
    m_run = new TrackRun(this);
    connect(m_run, &TrackRun::foundMany, this, [this](int target, const TrackPoint &point) {
        found(target, point);
        m_run->taken();
    });
    connect(m_run, &TrackRun::frameDone, this, &TrackingController::frameDone);
    connect(m_run, &TrackRun::finishedMany, this, &TrackingController::workerFinished);
    // With no results every running plant becomes Cancelled and the group is closed; finished() is
    // not emitted.
    ended({});
}

void TrackingController::workerFinished(const std::vector<TargetResult> &results, const QString &error)
{
    // ended() runs first so plants() already holds the final reports when finished() is emitted.
    ended(results);
    Q_EMIT finished(error);
}
