#pragma once

#include "store/lenscalibration.h"
#include "video/frameserver.h"
#include "video/videopainter.h"
#include "video/videoview.h"

#include <QColor>
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace calibration {
class LensModel;
}
class PictureRemap;

// What one tick of playing does, from the frame due by the clock (at most
// `last`), the frame shown or asked for last (`target`) and whether that one
// is shown (`settled`): the frame to ask for (-1: none yet; a frame just
// after the target waits for the target to show, frames further on are
// asked for at once, skipping the ones between), and whether ticking is over
// because the last frame has been asked for. The last frame's arrival ends
// the play.
struct PlayStep
{
    int request = -1;
    bool done = false;
};
PlayStep playStep(int due, int target, bool settled, int last);

// Shows one frame of the project's video at a time, fitted into the widget,
// with zoom, pan, one marker and clicks reported in image coordinates
// (x from the left edge, y from the bottom edge, in video pixels).
// Frames are decoded by a FrameServer in a worker thread: moving through
// the video asks for a frame and returns at once; the picture shows, with
// frameChanged(), when it has decoded. The frame shown and its number always
// belong together.
//
// With a lens calibration of the video's picture size the video can be shown
// undistorted: the worker remaps each picture (the maps are made there too),
// and the marker and the trail are drawn, and clicks taken, through the
// same lens, so that positions stay those of the raw picture either way.
class VideoPlayer : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit VideoPlayer(QWidget *parent = nullptr);
    ~VideoPlayer() override;

    int videoWidth() const;
    int videoHeight() const;

    bool isLoaded() const { return m_loaded; }
    // Why the last quiet opening (changeVideo) failed, at once or later.
    QString failureText() const { return m_failure; }
    // Index of the frame shown; -1 while nothing is shown.
    int currentFrame() const;
    // The frame asked for last: on its way, or the one shown.
    int targetFrame() const;
    // True when the frame shown is the last one asked for.
    bool isSettled() const { return m_requested < 0; }
    // The last frame known: it grows while the video is indexed.
    int lastFrameIndex() const;
    // Whether every frame of the video is known.
    bool isIndexed() const { return m_loaded && m_indexed; }
    double frameRate() const { return m_info.frameRate; }
    const VideoView &view() const { return m_view; }
    // The picture shown, as converted for the screen and as decoded.
    const QImage &image() const { return m_shown.image; }
    const AVFrame *picture() const { return m_shown.picture.get(); }
    QByteArray pictureMd5() const;
    FrameServer &server() { return *m_server; }

    bool isPlaying() const { return m_playing; }
    // Playing speed as a multiple of the video's frame rate (0.25 to 8).
    double playSpeed() const { return m_speed; }
    // Marker position in image coordinates; hidden while x is negative.
    double markerX() const { return m_markerX; }
    double markerY() const { return m_markerY; }
    QColor markerColor() const { return m_markerColor; }
    // The trail drawn over the picture (image coordinates, nearest first).
    const QVector<QPointF> &trail() const { return m_trail; }
    // Paints what the widget shows (picture, trail, marker) into a device
    // of the widget's size, with the widget's own painting routine.
    void renderTo(QPaintDevice *device) const;

    // The lens the video can be shown undistorted through; none: no lens.
    void setLens(const std::optional<LensCalibration> &lens);
    const std::optional<LensCalibration> &lens() const { return m_lens; }
    // Whether the video loaded can be shown undistorted: a lens for pictures
    // of its size.
    bool canUndistort() const;
    // Whether undistorted pictures are asked for (and can be), and whether
    // the picture shown is one.
    bool isUndistorted() const { return m_undistorting; }
    bool showsUndistorted() const { return m_shownLens != nullptr; }

public Q_SLOTS:
    // Opens the video and returns at once: only the file's header is read
    // here. Frame 0 shows when it has decoded, and the frame count grows
    // while the worker indexes the file (indexProgress()); a file where no
    // frame decodes is reported afterwards (videoFailed()). Returns false on
    // success and true on failure. A failure is shown in a message box, or,
    // with quiet, only kept in failureText() for the caller to tell (one
    // message, not two); a later failure of a quiet opening likewise.
    bool changeVideo(const QString &filePath, bool quiet = false);
    void seek(int nframe);
    void nextFrame(bool update);
    void nextFrame();
    void prevFrame();
    void rewind(int frames);
    void rewind();
    void fastforward(int frames);
    void fastforward();
    void zeroFrame();
    void lastFrame();
    // Plays from the frame shown at the video's frame rate times the speed;
    // frames that do not decode in time are skipped. Stops at the last frame.
    void play();
    void pause();
    void togglePlay();
    void setPlaySpeed(double speed);
    void decoratePoint(float x, float y, QColor color);
    void decoratePoint(float x, float y);
    void clearDecoration();
    // The last samples of the selected plant, nearest first, in image
    // coordinates; empty for none.
    void setTrail(const QVector<QPointF> &samples);
    // Back to the whole picture fitted into the widget (Ctrl+0).
    void fitToWindow();
    // Shows the video undistorted through the lens, or as recorded. Kept
    // while the lens and a video of its size are there; a lens taken away
    // turns it off. The frame shown is asked for again in the new way; until
    // it comes, the picture shown stays with its own mapping.
    void setUndistorted(bool on);

Q_SIGNALS:
    void frameChanged(int frame);
    // A frame could not be decoded: a jump to it failed (the frame shown
    // stays), or stepping reached it or opening stands on it (it is shown
    // black, with its number, and takes no clicks). A message box says so too.
    void frameUndecodable(int frame);
    // The last frame index known: it grows while the video is indexed.
    void framesCountChanged(int newFramesCount);
    // Indexing the video after it opened: frames known so far, how far
    // through the file (0 to 100), whether it is done.
    void indexProgress(int framesKnown, int percent, bool done);
    // The video opened but no frame of it decodes: a message box said so and
    // the player is empty again.
    void videoFailed();
    // A click on the picture, in image coordinates of the raw picture (also
    // when the picture shown is undistorted).
    void pointClicked(float x, float y);
    // Undistorted pictures are asked for, or no longer (setUndistorted, or
    // the lens or the video changed).
    void undistortedChanged(bool on);
    void playingChanged(bool playing);
    // A folder of photos is indexed: its files in frame order and their
    // capture times (invalid where a photo has none).
    void photosRead(const QStringList &files, const QList<QDateTime> &times);
    // The video is indexed: what is known of it then (its turn, whether the
    // pictures are shown turned, a folder's orientations).
    void videoIndexed(const VideoInfo &info);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void clearVideo();
    // step: n is one frame on from the one before (it shows even when it
    // does not decode, so that stepping can go on over it).
    void request(int n, bool step = false);
    void frameArrived(const DecodedFrame &frame);
    void frameDidNotDecode(int n, const QString &why);
    void indexAdvanced(int framesKnown, int percent, bool done);
    void openDidFail(int result, const QString &error);
    // Shows the message box for a failed open, or keeps its text in
    // failureText() for a quiet opening; returns true.
    bool reportOpenFailure(int result, const QString &error);
    void playTick();
    // Whether the frame shown has its own picture.
    bool hasPicture() const { return m_loaded && m_shown.picture != nullptr; }
    void reportUndecodable(int frame, const QString &why = QString());
    // Asks the server for the pictures the lens and the user's wish call
    // for, and the frame shown again when that changed.
    void applyUndistortion();
    // The view maps positions through the lens of the picture shown.
    void setShownLens(std::shared_ptr<const calibration::LensModel> lens);

    std::unique_ptr<FrameServer> m_server;
    QString m_path;
    bool m_quiet = false; // the opening's failures are the caller's to tell
    QString m_failure;    // the last failure of a quiet opening
    bool m_loaded = false;
    bool m_indexed = false;
    VideoInfo m_info;
    DecodedFrame m_shown;
    int m_requested = -1;    // the frame on its way; -1 when settled
    bool m_stepping = false; // the frame on its way is a step from the one before
    QTimer m_playTimer;
    bool m_playing = false;
    QElapsedTimer m_playClock;
    int m_playStart = 0;
    double m_speed = 1.0;
    VideoView m_view;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    double m_markerX = -10;
    double m_markerY = 0;
    QColor m_markerColor = Qt::red;
    QVector<QPointF> m_trail;

    std::optional<LensCalibration> m_lens;
    std::shared_ptr<const calibration::LensModel> m_lensModel; // of m_lens
    std::shared_ptr<const PictureRemap> m_remap;               // of m_lens
    bool m_undistortWanted = false;
    bool m_undistorting = false;
    std::shared_ptr<const PictureRemap> m_serverRemap;         // the server's mode
    std::shared_ptr<const calibration::LensModel> m_modeLens;  // of the server's mode
    std::shared_ptr<const calibration::LensModel> m_shownLens; // of the picture shown
    quint64 m_mode = 0;
};
