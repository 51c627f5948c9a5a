#pragma once

#include "session/picturepoint.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <optional>

class ProjectSession;

// The rules of clicking samples and origins on the open project's pictures,
// for the Samples tab and for `helvora-cli add-plant` alike. A click is
// checked against the picture and the project (the plant, the picture's
// size, the frame count, the frame's date) and then stored through the
// session's store, relative to the plant's origin and dated by the
// project's rule; a second click on the same frame moves the sample.
//
// A click on a frame the project cannot date yet (no time stamps and no
// capture times) is held back: the capture keeps it, the caller asks for
// the time stamps, and takePending() stores it once they are set (or says
// why not). A later click replaces the one held back.
//
// The capture holds no picture of its own: setPicture() says which picture
// clicks land on. A size of 0x0 and a frame count of 0 check nothing of it.
class SampleCapture
{
    Q_DECLARE_TR_FUNCTIONS(SampleCapture)

public:
    explicit SampleCapture(ProjectSession *session);

    // The picture clicks land on: its size in the project's orientation and
    // the number of frames known (0: not known, frames are not checked).
    void setPicture(const QSize &size, int frameCount);
    QSize pictureSize() const { return m_size; }
    int frameCount() const { return m_frames; }

    // How many frames on the view moves after a stored click (at least 1);
    // also how far back Track looks for the sample just clicked.
    void setFramesPerClick(int frames);
    int framesPerClick() const { return m_perClick; }

    struct Result
    {
        enum class Kind {
            Stored,     // the sample (or origin) is in the project
            NeedsDates, // held back until the project's time stamps are set
            Refused,    // nothing stored: `message` says why
        };
        Kind kind = Kind::Refused;
        int frame = -1;        // the frame clicked
        qint64 sample = -1;    // Stored: the sample's id
        int nextFrame = -1;    // Stored: the frame to show next (frame + framesPerClick)
        bool noOrigin = false; // Stored: the plant's origin is not set yet (still 0, 0)
        QString message;       // NeedsDates: what to ask for; Refused: why
        bool stored() const { return kind == Kind::Stored; }
    };

    // A click on the tip of `plant` on `frame`, at `point` of the picture.
    Result click(qint64 plant, int frame, const ImagePoint &point);
    Result clickPixel(qint64 plant, int frame, const PixelPoint &point);

    // The click held back for the time stamps, if any.
    bool hasPending() const { return m_pending.has_value(); }
    int pendingFrame() const { return m_pending ? m_pending->frame : -1; }
    // Stores the click held back now that the time stamps may be set, or
    // refuses it (still no time stamps, or the frame has no date); the click
    // is no longer held either way. Nothing when none is held.
    std::optional<Result> takePending();
    // Forgets the click held back (the project closes).
    void dropPending() { m_pending.reset(); }

    // A click with the origin tool: moves the plant's origin to `point`; its
    // samples keep their place on the picture, in the same step.
    Result setOrigin(qint64 plant, const ImagePoint &point);
    // The plant's origin, nothing when there is no such plant.
    std::optional<ImagePoint> origin(qint64 plant) const;

    // A new plant named `name` with its origin and, when `tipFrame` >= 0,
    // its tip on that frame as a clicked sample, as one undoable step.
    // Everything is checked before anything is written: a name already
    // taken (by another plant's name, or a plant's id when the name is a
    // whole number), a position outside the picture, a frame past the end
    // or without a date. Stored gives the new plant's id in *plantId.
    Result addPlant(const QString &name, const ImagePoint &origin, int tipFrame, const ImagePoint &tip,
                    qint64 *plantId);

    // The frame Track starts from for `plant` on frame `shown`: its sample
    // there, or the one a click left behind by up to framesPerClick frames;
    // -1 when there is none.
    int trackStart(qint64 plant, int shown) const;

private:
    // Why a tip at `point` on `frame` cannot be stored, or empty; *undated
    // tells that only the dating rule is missing.
    QString refusal(int frame, const ImagePoint &point, bool *undated) const;
    QString outsideText(const ImagePoint &point) const;
    Result store(qint64 plant, int frame, const ImagePoint &point, const ImagePoint &origin);

    struct Pending
    {
        qint64 plant = -1;
        int frame = 0;
        ImagePoint point;
    };

    ProjectSession *m_session;
    QSize m_size;
    int m_frames = 0;
    int m_perClick = 1;
    std::optional<Pending> m_pending;
};
