#pragma once

#include "store/lenscalibration.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

class QAbstractItemModel;
class ProjectStore;

// Perspective correction: turns clicked pixel positions into lengths, allowing
// for zoom changes during the recording and for the shoot tip coming nearer to
// the camera as the plant grows. Display-free so that the Samples tab's
// button, helvora-cli and the benchmarks run the very same code.
namespace correction {

// One row of table zooms: from startFrame on, the whole picture spans `width`
// (in the length unit of the result) and the plant grows from startHeight to
// endHeight until the next zoom change.
struct ZoomRow
{
    ZoomRow(int startFrame = 0, double width = 0, double startHeight = 0, double endHeight = 0)
        : startFrame(startFrame), width(width), startHeight(startHeight), endHeight(endHeight)
    {
    }

    int startFrame = 0;
    double width = 0;
    double startHeight = 0;
    double endHeight = 0;
    // A cell of the row that is not a number (the file holds text there),
    // e.g. "Zoom change at frame 120: the real width 'abc' is not a number";
    // the value read for it is 0. Empty when every cell is a number or empty.
    QString fault;
};

// What the recording looks like apart from the zoom rows.
struct Setup
{
    Setup(int videoWidth = 0, int videoHeight = 0, int lastFrame = 0, double cameraHeight = 0,
          const QString &cameraFault = QString())
        : videoWidth(videoWidth), videoHeight(videoHeight), lastFrame(lastFrame), cameraHeight(cameraHeight),
          cameraFault(cameraFault)
    {
    }

    int videoWidth = 0;
    int videoHeight = 0;
    int lastFrame = 0;       // last frame index of the video
    double cameraHeight = 0; // same unit as the plant heights
    // Why the stored camera height could not be read (parseCameraHeight:
    // "camera height 'abc' is not a number"; cameraHeight is 0 then). A
    // correction that needs it is refused with this. Empty when it was read.
    QString cameraFault;
};

struct Corrected
{
    double xc = 0;
    double yc = 0;
};

// One stretch of frames [startFrame, endFrame] under one zoom row.
struct Period
{
    int startFrame = 0;
    int endFrame = 0;
    double width = 0;
    double startHeight = 0;
    double endHeight = 0;
};

class Corrector
{
public:
    // Nothing can be corrected without zoom rows, without a video width, with a
    // first real width or a camera height of (nearly) zero: then no corrector.
    static std::optional<Corrector> create(const QList<ZoomRow> &zooms, const Setup &setup);

    // The period whose values a sample of `frame` gets, or -1 when the frame is
    // outside every period. A frame on the border of two periods belongs to
    // the later one; a zoom row starting on the same frame as the next one
    // makes no period.
    int periodFor(int frame) const;

    // x, y relative to the plant's origin (xo, yo), all in video pixels (y
    // upwards); the result is relative to the origin too, in length units.
    Corrected correct(int period, double x, double y, int frame, double xo, double yo) const;
    std::optional<Corrected> correct(double x, double y, int frame, double xo, double yo) const;

    const QList<Period> &periods() const { return m_periods; }
    double scale() const { return m_scale; }

private:
    Corrector() = default;

    QList<Period> m_periods;
    Setup m_setup;
    double m_firstWidth = 0;
    double m_scale = 0; // length per pixel at the first zoom setting
};

// The rows of a zooms table model (columns id, startframe, width, starth,
// endh), in the model's order. An empty cell reads as 0 (not entered yet);
// one that holds no number is told in the row's fault.
QList<ZoomRow> zoomRowsFromModel(const QAbstractItemModel &model);

// The rows of table zooms in the order the program's zoom table shows them
// (start frame ascending).
QList<ZoomRow> readZoomRows(const QSqlDatabase &db);

// Reads a camera height as a project stores it (the "camHeight" setting):
// empty is 0 (not entered yet). Returns true when the text is not a finite
// number, with "camera height 'abc' is not a number" in error; *height is 0
// then.
bool parseCameraHeight(const QString &text, double *height, QString *error = nullptr);
// The camera height stored with the open project, read by parseCameraHeight.
bool storedCameraHeight(double *height, QString *error = nullptr);

// Whether every zoom row can be corrected with: all its cells numbers, a
// real width above 0 and plant heights below the camera height. The zooms table may hold rows the
// user is still filling in; only correcting needs them complete. Returns true
// when a row cannot be used, with the reason in error, naming the row by its
// start frame ("Zoom change at frame 120: ...").
bool checkZoomRows(const QList<ZoomRow> &zooms, const Setup &setup, QString *error);

// Whether a lens calibration holds for the video of `setup`: it must be for
// pictures of the video's size. Returns true when it does not, with the
// reason in error.
bool checkCalibration(const LensCalibration &calibration, const Setup &setup, QString *error);

// Computes xc and yc of every sample of every plant in one pass and writes
// them as one undoable step of the store. Samples outside every period keep
// their values. When the project holds a lens calibration, each position
// (and the plant's origin) is first taken to where an ideal lens would have
// shown it (calibration::LensModel), then corrected; samples themselves stay
// raw video pixels. Zoom rows that checkZoomRows refuses, or a calibration
// for pictures of another size, are a failure; when nothing can be corrected
// otherwise (see Corrector::create) nothing is written either; a camera
// height that could not be read (Setup::cameraFault) is a failure. Returns true
// on failure (nothing is written), with the reason in error; `written`
// receives the number of samples updated.
bool correctAllSamples(ProjectStore &store, const QList<ZoomRow> &zooms, const Setup &setup,
                       int *written = nullptr, QString *error = nullptr);

// Stores `calibration` as the project's lens, or removes the stored one when
// there is none, and corrects again, through the new lens, every sample that
// holds a corrected position, over the stored zoom changes and `setup`, in
// the same undoable step. With corrected samples whose correction cannot be
// computed again (zoom rows checkZoomRows refuses, none at all), or a
// calibration for pictures of another size than the video's, nothing is
// written. Returns true on failure, with the reason in error; `recorrected`
// receives the number of samples corrected again.
bool storeCalibration(ProjectStore &store, const std::optional<LensCalibration> &calibration,
                      const Setup &setup, int *recorrected = nullptr, QString *error = nullptr);

// Empties xc and yc of every sample of every plant, as one step. Returns true
// on failure, with the reason in error.
bool clearAllCorrections(ProjectStore &store, int *cleared = nullptr, QString *error = nullptr);

} // namespace correction
