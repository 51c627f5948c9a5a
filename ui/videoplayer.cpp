/*
 * Shows the frames of one video, decoded by a FrameServer worker, in an OpenGL widget, and drives
 * frame stepping and clock-paced playback. All navigation funnels into request(), which keeps the
 * one frame asked for in m_requested; frameArrived and frameDidNotDecode answer that request, and
 * frames made under an older remap mode are dropped. Undistortion sets a remap on the server,
 * which returns a new mode. The lens of the shown picture decides how view positions map between
 * the raw and the undistorted picture. clearVideo resets all of this, and the handlers drop worker
 * signals that arrive while nothing is loaded.
 */
#include "ui/videoplayer.h"

#include "calibration/lensmodel.h"
#include "ui/prompt.h"
#include "video/pictureremap.h"
#include "video/videosource.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The view's positions through a lens: raw to undistorted and back.
class LensMapping : public PictureMapping
{
public:
    // Holds the lens by shared pointer, so the mapping keeps it alive for as long as the view uses
    // it.
    explicit LensMapping(std::shared_ptr<const calibration::LensModel> lens) : m_lens(std::move(lens)) {}

    void rawToShown(std::vector<VideoView::Point> &points) const override { through(points, true); }
    void shownToRaw(std::vector<VideoView::Point> &points) const override { through(points, false); }

private:
    // Copies into OpenCV points, converts them in place through the lens and copies them back by
    // index, so the lens calls must keep the count and order of the points.
    void through(std::vector<VideoView::Point> &points, bool undistort) const
    {
        std::vector<cv::Point2d> at;
        at.reserve(points.size());
        for (const VideoView::Point &p : points)
            at.emplace_back(p.x, p.y);
        if (undistort)
            m_lens->undistortView(at);
        else
            m_lens->distortView(at);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {at[i].x, at[i].y};
    }

    std::shared_ptr<const calibration::LensModel> m_lens;
};

} // namespace

VideoPlayer::VideoPlayer(QWidget *parent) : QOpenGLWidget(parent), m_server(std::make_unique<FrameServer>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(m_server.get(), &FrameServer::frameReady, this, &VideoPlayer::frameArrived);
    connect(m_server.get(), &FrameServer::frameFailed, this, &VideoPlayer::frameDidNotDecode);
    connect(m_server.get(), &FrameServer::indexProgress, this, &VideoPlayer::indexAdvanced);
    connect(m_server.get(), &FrameServer::openFailed, this, &VideoPlayer::openDidFail);
    connect(m_server.get(), &FrameServer::photosRead, this,
            [this](const QStringList &files, const QList<QDateTime> &times) {
                // Forwarded only while a video is loaded, so results from a source closed by
                // clearVideo are not passed on.
                if (m_loaded)
                    Q_EMIT photosRead(files, times);
            });
    connect(m_server.get(), &FrameServer::indexed, this, [this](const VideoInfo &info) {
        if (m_loaded)
            Q_EMIT videoIndexed(info);
    });
    m_playTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_playTimer, &QTimer::timeout, this, &VideoPlayer::playTick);
    auto *fit = new QAction(tr("Fit to window"), this);
    fit->setObjectName(QStringLiteral("actionFitToWindow"));
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Window shortcut: Ctrl+0 fits the picture whenever this widget's window is active, not only
    // while this widget has focus.
    fit->setShortcutContext(Qt::WindowShortcut);
    connect(fit, &QAction::triggered, this, &VideoPlayer::fitToWindow);
    addAction(fit);
    // Puts every field into its empty state through the same path used when a video is replaced.
    clearVideo();
}

VideoPlayer::~VideoPlayer() = default;

int VideoPlayer::videoWidth() const
{
    // 0 while nothing is loaded; currentFrame and lastFrameIndex give -1 then.
    return m_loaded ? m_info.width : 0;
}
int VideoPlayer::videoHeight() const
{
    return m_loaded ? m_info.height : 0;
}
int VideoPlayer::currentFrame() const
{
    return m_loaded ? m_shown.frame : -1;
}
int VideoPlayer::targetFrame() const
{
    // A frame asked for but not yet shown wins, so repeated steps count from it: three quick Right
    // presses from frame 5 ask for 6, 7 and 8 even before 6 arrives.
    return m_requested >= 0 ? m_requested : currentFrame();
}
int VideoPlayer::lastFrameIndex() const
{
    return m_loaded ? m_info.frames - 1 : -1;
}

QByteArray VideoPlayer::pictureMd5() const
{
    return VideoSource::pictureMd5(picture());
}

void VideoPlayer::clearVideo()
{
    // Playback stops before the server closes, so no tick asks a closed source for a frame.
    pause();
    m_server->close();
    m_loaded = false;
    m_indexed = false;
    m_info = {};
    m_shown = {};
    setShownLens(nullptr);
    m_requested = -1;
    m_view.reset();
    // A negative marker X means no marker; clearDecoration tests for it.
    m_markerX = -10;
    m_markerY = 0;
    m_markerColor = Qt::red;
    // With nothing loaded canUndistort() is false, so this takes the remap away from the server
    // and reports undistortion off if it was on.
    applyUndistortion();
}

bool VideoPlayer::changeVideo(const QString &filePath, bool quiet)
{
    clearVideo();
    m_path = filePath;
    m_quiet = quiet;
    m_failure.clear();
    QString error;
    VideoInfo info;
    const VideoSource::OpenResult result = m_server->open(filePath, &error, &info);
    // Returns true on failure, after the message has been shown or stored; false means the open
    // has started.
    if (result != VideoSource::OpenResult::Ok)
        return reportOpenFailure(int(result), error);
    m_info = info;
    m_view.setVideoSize(info.width, info.height);
    m_loaded = true;
    // Frame 0 is on its way from the worker; when it does not decode it is
    // shown black, as a step onto it would be.
    m_requested = 0;
    m_stepping = true;
    applyUndistortion();
    // Clamped at 0, so a video with no frames known yet reports 0 rather than -1.
    Q_EMIT framesCountChanged(std::max(lastFrameIndex(), 0));
    return false;
}

bool VideoPlayer::reportOpenFailure(int result, const QString &error)
{
    QString title;
    QString text;
    switch (VideoSource::OpenResult(result)) {
    case VideoSource::OpenResult::Ok:
        return false;
    case VideoSource::OpenResult::CannotOpen:
        title = tr("File could not be opened.");
        text = tr("File does not exist or type of this file is invalid.");
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        break;
    case VideoSource::OpenResult::UnsupportedCodec:
        title = tr("Unsupported video codec.");
        text = tr("File could not be opened because it is encodec with unsupported codec.");
        break;
    case VideoSource::OpenResult::NoVideoStream:
        title = tr("No video stream");
        text = tr("This file does not contain any video stream.");
        break;
    case VideoSource::OpenResult::NotAFile:
        title = tr("File could not be opened.");
        text = error;
        break;
    case VideoSource::OpenResult::NothingDecodes:
        title = tr("Video cannot be decoded");
        text = tr("No frame of this video can be decoded; the file is damaged.");
        break;
    case VideoSource::OpenResult::DecoderFailed:
        title = tr("Video decoder failed");
        text = tr("The decoder for this video could not be started.");
        break;
    }
    // Quiet opening keeps the text in m_failure instead of showing a message box.
    if (m_quiet)
        m_failure = text;
    else
        Prompt::critical(nullptr, title, text);
    return true;
}

void VideoPlayer::indexAdvanced(int framesKnown, int percent, bool done)
{
    if (!m_loaded)
        return;
    // The frame count grows as indexing proceeds; the count signal is sent only when it changes.
    if (framesKnown != m_info.frames) {
        m_info.frames = framesKnown;
        Q_EMIT framesCountChanged(std::max(lastFrameIndex(), 0));
    }
    // Only a finished index bounds request() from above; until then, frames past the count are
    // still asked for.
    m_indexed = done;
    Q_EMIT indexProgress(framesKnown, percent, done);
}

void VideoPlayer::openDidFail(int result, const QString &error)
{
    if (!m_loaded)
        return;
    // Clears first, so the view is already empty while the message is up.
    clearVideo();
    update();
    reportOpenFailure(result, error);
    Q_EMIT videoFailed();
}

void VideoPlayer::request(int n, bool step)
{
    // A frame past those known while the video is indexed is served once
    // it is (or reported when there is none).
    if (!m_loaded || n < 0 || (m_indexed && n > lastFrameIndex()))
        return;
    // The frame is already shown and nothing is pending, so it is only repainted.
    if (n == m_shown.frame && m_requested < 0) {
        update();
        return;
    }
    // The step flag is updated even for a duplicate request, so the latest caller decides how a
    // failure of that frame is shown.
    m_stepping = step;
    // The frame is already on its way; asking the worker again would only duplicate work.
    if (n == m_requested)
        return;
    m_requested = n;
    m_server->request(n);
}

void VideoPlayer::frameArrived(const DecodedFrame &frame)
{
    // A frame made before the pictures asked for changed is asked for again.
    if (!m_loaded || frame.mode != m_mode)
        return;
    // Any frame of the current mode is shown, even one older than the pending request; its lens is
    // taken only when the worker remapped it.
    m_shown = frame;
    setShownLens(frame.remapped ? m_modeLens : nullptr);
    // Only the requested frame clears the request; an earlier arrival leaves it pending.
    if (frame.frame == m_requested)
        m_requested = -1;
    update();
    Q_EMIT frameChanged(frame.frame);
    // Playing ends when the last frame arrives; playTick has already stopped its timer once it
    // asked for that frame.
    if (m_playing && frame.frame >= lastFrameIndex())
        pause();
}

void VideoPlayer::frameDidNotDecode(int n, const QString &why)
{
    // Once playTick has stopped the timer, a failed frame ends playback here, because no later
    // frame will arrive to end it.
    if (m_playing && !m_playTimer.isActive())
        pause();
    if (!m_loaded || n != m_requested)
        return; // replaced by a newer request meanwhile
    m_requested = -1;
    // A failed request that was not a step, such as a seek, keeps the previous picture and is only
    // reported.
    if (m_stepping) {
        // Stepping goes on over a frame that does not decode: it shows
        // black with its own number.
        m_shown = {};
        m_shown.frame = n;
        setShownLens(m_modeLens);
        update();
        Q_EMIT frameChanged(n);
    }
    reportUndecodable(n, why);
}

void VideoPlayer::reportUndecodable(int frame, const QString &why)
{
    Q_EMIT frameUndecodable(frame);
    // A photo of a folder is named by the source itself.
    Prompt::critical(
        this, tr("Frame cannot be decoded"),
        why.isEmpty() ? tr("Frame %1 of this video cannot be decoded; the file is damaged there.").arg(frame)
                      : why);
}

// Moving by hand stops playing.
void VideoPlayer::seek(int nframe)
{
    pause();
    request(nframe);
}

void VideoPlayer::nextFrame(bool update)
{
    Q_UNUSED(update)
    pause();
    if (m_loaded && targetFrame() < lastFrameIndex())
        request(targetFrame() + 1, true);
}

void VideoPlayer::nextFrame()
{
    nextFrame(true);
}

void VideoPlayer::prevFrame()
{
    pause();
    if (m_loaded && targetFrame() > 0)
        request(targetFrame() - 1, true);
}

void VideoPlayer::rewind(int frames)
{
    pause();
    // Clamped at 0: from frame 4, rewind(10) asks for frame 0.
    if (m_loaded)
        request(std::max(targetFrame() - frames, 0));
}

void VideoPlayer::rewind()
{
    rewind(10);
}

void VideoPlayer::fastforward(int frames)
{
    pause();
    // Capped at the last frame index.
    if (m_loaded)
        request(std::min(targetFrame() + frames, lastFrameIndex()));
}

void VideoPlayer::fastforward()
{
    fastforward(10);
}
void VideoPlayer::zeroFrame()
{
    seek(0);
}

void VideoPlayer::lastFrame()
{
    if (m_loaded)
        seek(lastFrameIndex());
}

void VideoPlayer::play()
{
    // Refused at the last frame, where playing would end at once.
    if (!m_loaded || m_playing || targetFrame() >= lastFrameIndex())
        return;
    m_playing = true;
    m_playStart = targetFrame();
    m_playClock.start();
    // An unknown frame rate counts as 25.
    const double rate = (m_info.frameRate > 0 ? m_info.frameRate : 25.0) * m_speed;
    // Ticks twice per frame, but never faster than every 5 ms: 25 fps at speed 1 gives 1000 / 25 /
    // 2 = 20 ms.
    m_playTimer.start(std::max(5, int(1000.0 / rate / 2)));
    Q_EMIT playingChanged(true);
}

void VideoPlayer::pause()
{
    if (!m_playing)
        return;
    m_playing = false;
    m_playTimer.stop();
    Q_EMIT playingChanged(false);
}

void VideoPlayer::togglePlay()
{
    if (m_playing)
        pause();
    else
        play();
}

void VideoPlayer::setPlaySpeed(double speed)
{
    speed = std::clamp(speed, 0.25, 8.0);
    if (speed == m_speed)
        return;
    const bool playing = m_playing;
    // Restarting resets m_playStart and the clock, so the due frame is counted at the new rate
    // from the current frame and not recomputed for the time already played.
    pause();
    m_speed = speed;
    if (playing)
        play();
}

PlayStep playStep(int due, int target, bool settled, int last)
{
    PlayStep step;
    // A due frame is asked for when the target is settled, or when the due frame is two or more
    // ahead; a frame only one ahead of an unsettled target waits. With target 10 and not settled,
    // due 11 asks for nothing and due 13 asks for 13.
    if (due > target && (settled || due - target > 1))
        step.request = due;
    // Ticking stops only once the last frame is asked for: a tick that
    // finds the frame before it still decoding must leave the last one to a
    // later tick.
    step.done = std::max(step.request, target) >= last;
    return step;
}

void VideoPlayer::playTick()
{
    // The frame due now by the clock: when decoding falls behind, the
    // frames in between are skipped rather than queued.
    const double rate = (m_info.frameRate > 0 ? m_info.frameRate : 25.0) * m_speed;
    const int due =
        std::min(m_playStart + int(std::floor(m_playClock.elapsed() / 1000.0 * rate)), lastFrameIndex());
    const int target = targetFrame();
    const PlayStep step = playStep(due, target, isSettled(), lastFrameIndex());
    if (step.request >= 0)
        request(step.request, step.request == target + 1);
    if (step.done)
        m_playTimer.stop(); // the last frame's arrival ends the play
}

void VideoPlayer::decoratePoint(float x, float y, QColor color)
{
    m_markerX = x;
    m_markerY = y;
    m_markerColor = color;
}

void VideoPlayer::decoratePoint(float x, float y)
{
    decoratePoint(x, y, Qt::red);
}

void VideoPlayer::clearDecoration()
{
    if (m_markerX < 0)
        return;
    m_markerX = -1;
    update();
}

void VideoPlayer::setTrail(const QVector<QPointF> &samples)
{
    // Unchanged samples skip the repaint.
    if (samples == m_trail)
        return;
    m_trail = samples;
    update();
}

void VideoPlayer::fitToWindow()
{
    m_view.reset();
    update();
}

void VideoPlayer::setLens(const std::optional<LensCalibration> &lens)
{
    // The same calibration keeps the model and remap already built.
    if (lens == m_lens)
        return;
    m_lens = lens;
    m_lensModel.reset();
    m_remap.reset();
    if (lens) {
        auto model = std::make_shared<const calibration::LensModel>(*lens);
        m_lensModel = model;
        // The lambda captures its own shared pointer to the model, so it does not depend on
        // m_lensModel staying the same.
        m_remap = std::make_shared<const PictureRemap>(
            lens->width, lens->height,
            [model](cv::Mat *map1, cv::Mat *map2) { model->undistortMaps(map1, map2); });
    } else {
        // Removing the lens also drops the wish to undistort, so a later lens does not switch
        // undistortion on by itself.
        m_undistortWanted = false;
    }
    applyUndistortion();
}

bool VideoPlayer::canUndistort() const
{
    // The calibration must match the loaded video's size exactly.
    return m_lens && m_loaded && m_lens->width == m_info.width && m_lens->height == m_info.height;
}

void VideoPlayer::setUndistorted(bool on)
{
    m_undistortWanted = on;
    applyUndistortion();
}

void VideoPlayer::applyUndistortion()
{
    const bool on = m_undistortWanted && canUndistort();
    std::shared_ptr<const PictureRemap> remap = on ? m_remap : nullptr;
    // The server already has this remap, so nothing is redone; pointers are compared, so a new
    // lens always counts as a change.
    if (remap == m_serverRemap)
        return;
    const bool was = m_undistorting;
    m_serverRemap = remap;
    m_modeLens = on ? m_lensModel : nullptr;
    m_undistorting = on;
    // The server returns the mode that its frames will now carry; frameArrived drops frames of any
    // other mode.
    m_mode = m_server->setRemap(std::move(remap));
    if (m_loaded) {
        // The frame on its way, or the one shown, comes again in the new
        // way; frames made the old way are dropped when they arrive.
        const int n = m_requested >= 0 ? m_requested : (hasPicture() ? m_shown.frame : -1);
        if (n >= 0) {
            // Re-requesting a shown frame is not a step, so if it fails the old picture stays.
            if (m_requested < 0)
                m_stepping = false;
            m_requested = n;
            m_server->request(n);
        }
        if (!hasPicture())
            setShownLens(m_modeLens);
        update();
    }
    if (on != was)
        Q_EMIT undistortedChanged(on);
}

void VideoPlayer::setShownLens(std::shared_ptr<const calibration::LensModel> lens)
{
    if (lens == m_shownLens)
        return;
    m_shownLens = std::move(lens);
    m_view.mapping = m_shownLens ? std::make_shared<const LensMapping>(m_shownLens) : nullptr;
}

void VideoPlayer::renderTo(QPaintDevice *device) const
{
    QPainter painter(device);
    VideoOverlay overlay;
    overlay.markerX = m_markerX;
    overlay.markerY = m_markerY;
    overlay.markerColour = m_markerColor;
    overlay.trail = m_trail;
    paintVideoView(painter, m_view, hasPicture() ? &m_shown.image : nullptr, overlay);
}

void VideoPlayer::initializeGL()
{
    context()->functions()->glClearColor(0, 0, 0, 0);
}

void VideoPlayer::resizeGL(int w, int h)
{
    m_view.resize(w, h);
}

void VideoPlayer::paintGL()
{
    QOpenGLFunctions *gl = context()->functions();
    // Cleared to black on every paint, before QPainter draws on top.
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    renderTo(this);
}

void VideoPlayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_loaded)
        return;
    const QPoint pos = event->position().toPoint();
    // Recorded before the left-button test, so a right-button drag starts from the press position.
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
    // No click is taken on a frame whose picture is missing: it would be
    // placed on a picture that is not there.
    if (!(event->buttons() & Qt::LeftButton) || !hasPicture())
        return;
    // A click is emitted only for a position that widgetToImage maps into the picture.
    if (const auto p = m_view.widgetToImage(event->position().x(), event->position().y()))
        Q_EMIT pointClicked(float(p->x), float(p->y));
}

void VideoPlayer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_loaded)
        return;
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::RightButton) {
        m_view.drag(pos.x() - m_lastMouseX, pos.y() - m_lastMouseY);
        update();
    }
    // Updated on every move, dragging or not, so a drag measures from the latest position.
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
}

void VideoPlayer::wheelEvent(QWheelEvent *event)
{
    if (!m_loaded)
        return;
    m_view.wheelAt(event->angleDelta().y(), event->position().x(), event->position().y());
    update();
}

void VideoPlayer::keyPressEvent(QKeyEvent *event)
{
    // Keys other than these are swallowed, not passed on.
    switch (event->key()) {
    case Qt::Key_Home:
        zeroFrame();
        break;
    case Qt::Key_End:
        lastFrame();
        break;
    case Qt::Key_Left:
        prevFrame();
        break;
    case Qt::Key_Right:
        nextFrame();
        break;
    // PageUp goes forward and PageDown goes back, 10 frames each; the called methods check for
    // themselves whether a video is loaded.
    case Qt::Key_PageUp:
        fastforward(10);
        break;
    case Qt::Key_PageDown:
        rewind(10);
        break;
    case Qt::Key_Space:
        togglePlay();
        break;
    default:
        break;
    }
}
