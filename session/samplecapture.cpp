/*
 * Checks and stores clicked tip samples, origin moves and new plants against the picture given to
 * setPicture(), the frame count and the session's dating rule, writing through the session's
 * ProjectStore. click() looks up the plant's origin and asks refusal() why the click cannot be
 * stored. If only the dating rule is missing, the click is held in m_pending; otherwise it goes to
 * store(), which dates the frame and stores the tip relative to the origin. takePending() replays
 * a held click through click() once dates exist. addPlant() runs every check first, then writes
 * the plant, its origin and an optional tip in one store group, and undoes that group if a write
 * fails.
 */
#include "session/samplecapture.h"

#include "session/projectsession.h"
#include "session/trackingcontroller.h"
#include "store/projectstore.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

SampleCapture::SampleCapture(ProjectSession *session) : m_session(session) {}

void SampleCapture::setPicture(const QSize &size, int frameCount)
{
    m_size = size;
    // A negative frame count becomes 0, which turns the frame check off.
    m_frames = std::max(frameCount, 0);
}

void SampleCapture::setFramesPerClick(int frames)
{
    // The value is at least 1, so nextFrame always moves past the clicked frame.
    m_perClick = std::max(frames, 1);
}

std::optional<ImagePoint> SampleCapture::origin(qint64 plant) const
{
    QSqlQuery query(m_session->database());
    query.prepare(QStringLiteral("select xorigin, yorigin from plants where id=?"));
    query.addBindValue(plant);
    // A failed query gives nothing, just as a missing plant does.
    if (!query.exec() || !query.next())
        return std::nullopt;
    // Positions are single floats, as they were when clicked.
    return ImagePoint{query.value(0).toFloat(), query.value(1).toFloat()};
}

QString SampleCapture::outsideText(const ImagePoint &point) const
{
    // The message uses pixel columns and rows, the form the command line reads and writes. A
    // 640x480 picture is described as columns 0 to 639 and rows 0 to 479.
    const PixelPoint pixel = picturepoint::toPixel(point, m_size.height());
    return tr("column %1, row %2 lies outside the picture, which has columns 0 to %3 and rows 0 to %4")
        .arg(pixel.col)
        .arg(pixel.row)
        .arg(m_size.width() - 1)
        .arg(m_size.height() - 1);
}

QString SampleCapture::refusal(int frame, const ImagePoint &point, bool *undated) const
{
    *undated = false;
    // An empty size skips the picture check.
    if (!m_size.isEmpty() && !picturepoint::inside(point, m_size))
        return outsideText(point);
    // Negative frames are always refused, while the upper bound is checked only when the count is
    // known. With 100 frames, frame 100 is refused with "0 to 99".
    if (frame < 0 || (m_frames > 0 && frame >= m_frames))
        return tr("frame %1 is past the end: the video has frames 0 to %2").arg(frame).arg(m_frames - 1);
    qint64 date = 0;
    // dateOf returns false when the frame is dated, and then the click is storable.
    if (!m_session->dateOf(frame, &date))
        return QString();
    // With no rule at all, the click can wait for time stamps; with a rule that still cannot date
    // the frame, it is simply refused.
    if (!m_session->hasDateRule()) {
        *undated = true;
        return tr("This project has no time stamps yet: set the first frame's date and time and the "
                  "time between frames, press Ok, and the sample on frame %1 is stored.")
            .arg(frame);
    }
    return tr("Frame %1 has no date the project can hold (it lies past the last photo the project "
              "recorded, or outside the years 1 to 9999): the sample was not stored.")
        .arg(frame);
}

SampleCapture::Result SampleCapture::store(qint64 plant, int frame, const ImagePoint &point,
                                           const ImagePoint &origin)
{
    Result result;
    result.frame = frame;
    qint64 date = 0;
    // The date is needed for the sample itself, so it is read here again, whichever caller reached
    // store().
    if (m_session->dateOf(frame, &date)) {
        result.message = tr("frame %1 has no date").arg(frame);
        return result;
    }
    // In single floats, as the view hands clicks out and origins are kept.
    const SamplePoint sample{float(point.x) - float(origin.x), float(point.y) - float(origin.y)};
    ProjectStore *projectStore = m_session->store();
    // addSample returns true on failure, and the message then comes from the store.
    if (projectStore->addSample(plant, frame, sample.x, sample.y, date, &result.sample)) {
        result.message = projectStore->errorString();
        return result;
    }
    result.kind = Result::Kind::Stored;
    // With 5 frames per click, a click on frame 12 gives frame 17 as the next to show.
    result.nextFrame = frame + m_perClick;
    // An origin at exactly (0, 0) is read as one never set.
    result.noOrigin = origin.x == 0 && origin.y == 0;
    return result;
}

SampleCapture::Result SampleCapture::click(qint64 plant, int frame, const ImagePoint &point)
{
    Result result;
    result.frame = frame;
    const std::optional<ImagePoint> at = origin(plant);
    // An unknown plant is refused before the picture, frame or date checks.
    if (!at) {
        result.message = tr("there is no plant %1 in the project").arg(plant);
        return result;
    }
    bool undated = false;
    result.message = refusal(frame, point, &undated);
    // A held click still returns the message from refusal(), which asks for the time stamps.
    if (undated) {
        // Kept until the time stamps are set; the newest click wins.
        m_pending = Pending{plant, frame, point};
        result.kind = Result::Kind::NeedsDates;
        return result;
    }
    if (!result.message.isEmpty())
        return result;
    return store(plant, frame, point, *at);
}

SampleCapture::Result SampleCapture::clickPixel(qint64 plant, int frame, const PixelPoint &point)
{
    // The pixel point is converted with the height given to setPicture(), so it must be set before
    // pixel clicks are used.
    return click(plant, frame, picturepoint::fromPixel(point, m_size.height()));
}

std::optional<SampleCapture::Result> SampleCapture::takePending()
{
    if (!m_pending)
        return std::nullopt;
    const Pending pending = *m_pending;
    m_pending.reset();
    // The rule is checked again because the caller may come back here without the time stamps
    // having been set.
    if (!m_session->hasDateRule()) {
        Result result;
        result.frame = pending.frame;
        result.message =
            tr("The sample on frame %1 was not stored: the project has no time stamps.").arg(pending.frame);
        return result;
    }
    // Replaying through click() runs every check again, since the plant or the picture may have
    // changed meanwhile.
    Result result = click(pending.plant, pending.frame, pending.point);
    // Never held again: the project has its time stamps now.
    m_pending.reset();
    return result;
}

SampleCapture::Result SampleCapture::setOrigin(qint64 plant, const ImagePoint &point)
{
    Result result;
    // origin() serves only as a test that the plant exists.
    if (!origin(plant)) {
        result.message = tr("there is no plant %1 in the project").arg(plant);
        return result;
    }
    if (!m_size.isEmpty() && !picturepoint::inside(point, m_size)) {
        result.message = outsideText(point);
        return result;
    }
    ProjectStore *projectStore = m_session->store();
    if (projectStore->moveOrigin(plant, point.x, point.y)) {
        result.message = projectStore->errorString();
        return result;
    }
    result.kind = Result::Kind::Stored;
    return result;
}

SampleCapture::Result SampleCapture::addPlant(const QString &name, const ImagePoint &origin, int tipFrame,
                                              const ImagePoint &tip, qint64 *plantId)
{
    Result result;
    result.frame = tipFrame;
    if (name.trimmed().isEmpty()) {
        result.message = tr("a plant needs a name");
        return result;
    }
    QSqlQuery query(m_session->database());
    // One query finds both kinds of conflict: a plant with this name, or a plant whose id is the
    // name read as a number. The lowest id is reported first.
    query.prepare(QStringLiteral("select id, name from plants where name=? or id=? order by id"));
    query.addBindValue(name);
    bool number = false;
    const qint64 asId = name.toLongLong(&number);
    // A name such as "12" is also tested as plant id 12; a name that is not a whole number binds
    // -1 in its place.
    query.addBindValue(number ? asId : qint64(-1));
    if (!query.exec()) {
        result.message = m_session->database().lastError().text();
        return result;
    }
    // A name that is another plant's id would name two plants where a
    // plant is given by id or name.
    if (query.next()) {
        // If the matching row's name equals the new name, the name is taken; otherwise the name
        // equals that plant's id.
        result.message = query.value(1).toString() == name
                             ? tr("the name %1 is taken by plant %2").arg(name, query.value(0).toString())
                             : tr("the name %1 is the id of plant %2 (%3)")
                                   .arg(name, query.value(0).toString(), query.value(1).toString());
        return result;
    }
    if (!m_size.isEmpty() && !picturepoint::inside(origin, m_size)) {
        result.message = tr("the origin: %1").arg(outsideText(origin));
        return result;
    }
    // Unlike click(), an undated tip is refused here and not held back.
    if (tipFrame >= 0) {
        bool undated = false;
        const QString why = refusal(tipFrame, tip, &undated);
        if (!why.isEmpty()) {
            result.message =
                undated ? tr("the project has no time stamps: frame %1 cannot be dated").arg(tipFrame)
                        : tr("the tip: %1").arg(why);
            return result;
        }
    }

    ProjectStore *projectStore = m_session->store();
    // Everything written between beginGroup and endGroup forms one undo step.
    projectStore->beginGroup(tr("add plant %1").arg(name));
    qint64 id = -1;
    // The || stops at the first failure, so the origin is moved only when the plant was added.
    bool failed = projectStore->addPlant(name, &id) || projectStore->moveOrigin(id, origin.x, origin.y);
    if (!failed && tipFrame >= 0) {
        // The origin is read back from the store, so the tip is measured from the origin as it is
        // kept there.
        const std::optional<ImagePoint> stored = this->origin(id);
        const Result tipResult = store(id, tipFrame, tip, stored.value_or(origin));
        failed = !tipResult.stored();
        result.sample = tipResult.sample;
        result.message = tipResult.message;
    }
    // The tip's own message, if it has one, is kept rather than replaced by the store's.
    if (failed && result.message.isEmpty())
        result.message = projectStore->errorString();
    // The group is closed before undo, so that undo removes the whole group at once.
    projectStore->endGroup();
    if (failed) {
        // What the step stored before the failure goes too.
        if (id >= 0 && this->origin(id))
            projectStore->undo();
        return result;
    }
    result.kind = Result::Kind::Stored;
    // With no tip there is no next frame, so -1 is returned.
    result.nextFrame = tipFrame >= 0 ? tipFrame + m_perClick : -1;
    if (plantId)
        *plantId = id;
    return result;
}

int SampleCapture::trackStart(qint64 plant, int shown) const
{
    // The tracking controller looks back up to framesPerClick frames from the shown frame.
    return m_session->tracking()->startFrame(plant, shown, m_perClick);
}
