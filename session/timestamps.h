#pragma once

#include "store/frametimes.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

#include <vector>

class ProjectStore;

// Dates of frames. A video carries no usable time, so a frame's date follows
// from the date-time of the first frame and the time between two frames. A
// folder of photos may carry the time each photo was taken: when the project
// holds a capture time for every frame (the frametimes table), a frame's date
// is its own capture time rounded to the whole second, so pauses of the
// camera stay in the dates.
// Dates are whole seconds since 1970-01-01 00:00:00 UTC in 64 bits, so first
// frames after 2038 and long recordings do not wrap around.
namespace timestamps {

// Text form of a date-time: the "begints" setting, the samples model's date
// column and every export.
inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Text form of the frame step: the "stepts" setting, a time of day read as a duration.
inline const QString StepFormat = QStringLiteral("HH:mm:ss");

// Seconds between two frames: 3600 h + 60 m + s; 0 for an invalid time.
qint64 stepSeconds(const QTime &step);

// The date of a frame (0-based index): first + frame * step.
qint64 frameDate(qint64 firstFrameSecs, qint64 frame, qint64 stepSecs);
qint64 frameDate(const QDateTime &firstFrame, qint64 frame, const QTime &step);

// Re-dating: the reference frame gets the first-frame date, the others keep
// their distance in frames to it.
qint64 refixedDate(qint64 firstFrameSecs, qint64 frame, qint64 referenceFrame, qint64 stepSecs);

// The local date-time text of a date, "yyyy-MM-dd HH:mm:ss".
QString dateText(qint64 secs);

// Reads the "begints" / "stepts" setting texts. An empty or malformed text
// gives an invalid value, which callers do not apply.
QDateTime parseFirstFrame(const QString &text);
QTime parseStep(const QString &text);

// "Fix timestamp": re-dates the samples with the given ids as one step of
// the store. The first id is the reference sample. Ids whose row is missing
// are skipped; with no reference row nothing changes. Returns true on
// failure (store.errorString()).
bool fixTimestamps(ProjectStore &store, const QList<qint64> &ids, const QDateTime &firstFrame,
                   const QTime &step);

// Gives every sample (of one plant, or of all plants when plantId < 0) the
// date of its frame by the rule first + frame * step, as one step of the
// store; samples that already carry that date are left alone. *changed (when
// given) receives the number of samples whose date changed. Returns true on
// failure, with the reason in *error.
bool redateSamples(ProjectStore &store, qint64 plantId, const QDateTime &firstFrame, const QTime &step,
                   int *changed = nullptr, QString *error = nullptr);

// Which rule dates the frames of a project.
enum class DateRule {
    FirstFrameAndStep, // first + frame * step ("begints", "stepts")
    CaptureTimes,      // each frame's capture time (frametimes)
};

// Milliseconds rounded to the nearest whole second (halves upwards).
qint64 roundToSecond(qint64 ms);

// The dates of a project's frames under the rule in force.
struct FrameDates
{
    DateRule rule = DateRule::FirstFrameAndStep;
    bool haveStep = false; // "begints" and "stepts" are both set
    qint64 firstSecs = 0;
    qint64 stepSecs = 0;
    std::vector<qint64> captured; // per frame, whole seconds (CaptureTimes)

    // The date of a frame; returns true when it has none (the time stamps
    // are not set, or the frame lies past the last photo).
    bool date(qint64 frame, qint64 *secs) const;
};

// The first + frame * step rule.
FrameDates stepDates(const QDateTime &firstFrame, const QTime &step);
// Reads the rule in force and its inputs from the project: its capture
// times when one is stored for every frame, otherwise the "begints" and
// "stepts" settings. Returns true when the project cannot be read.
bool readFrameDates(const QSqlDatabase &db, FrameDates *dates, QString *error = nullptr);

// A capture time a project can hold: valid, and within the years 1 to 9999
// once rounded to the second (a photo dated 9999-12-31 23:59:59 -12:00 is
// past them).
bool usableCaptureTime(const QDateTime &time);
// Stores the capture times of a folder's photos (frame n: files[n],
// times[n], invalid when the photo has none) as one step of the store.
bool storeCaptureTimes(ProjectStore &store, const QStringList &files, const QList<QDateTime> &times);
// The rule `dates` (read from a project that holds no capture times) becomes
// once storeCaptureTimes stores `times`: the capture times when every photo
// has one a project can hold, otherwise `dates` as it is.
FrameDates withCaptureTimes(const FrameDates &dates, const QList<QDateTime> &times);
// Moves every stored capture time by `ms` (a camera clock set wrong), as one
// step of the store.
// Refused, changing nothing, when a time would leave the years 1 to 9999.
bool shiftCaptureTimes(ProjectStore &store, qint64 ms, QString *error = nullptr);

// Gives every sample (of one plant, or all when plantId < 0) the date of its
// frame under `dates`, as one step; samples already carrying it, and those on
// a frame without a date (*undated counts them), are left alone. Returns
// true on failure, with the reason in *error.
bool redateSamples(ProjectStore &store, qint64 plantId, const FrameDates &dates, int *changed = nullptr,
                   int *undated = nullptr, QString *error = nullptr);

// "Fix timestamp" with capture times: the samples with the given ids get
// the dates of their frames under `dates`, as one step.
bool fixTimestamps(ProjectStore &store, const QList<qint64> &ids, const FrameDates &dates);

// What a project on a folder of photos learns from the photos as they are
// now (takeFolderPhotos()).
struct PhotoCheck
{
    int photos = 0;
    int withTime = 0;    // photos that carry a capture time
    bool stored = false; // the project held none and has them now
    // Against the names the project stored (empty when stored now).
    frametimes::FolderChanges changes;
    int outOfOrder = -1; // the first photo taken before one earlier by name
    QString outOfOrderFile;
};

// Compares the folder's photos now (files in frame order, their capture
// times, invalid where a photo has none) with what the project stored, and
// stores their names and times as one step when it holds none yet. Returns
// true on failure, with the reason in *error.
bool takeFolderPhotos(ProjectStore &store, const QStringList &files, const QList<QDateTime> &times,
                      PhotoCheck *check, QString *error = nullptr);

// The number of samples in the project, -1 when it cannot be read.
qint64 sampleCount(const QSqlDatabase &db);

} // namespace timestamps
