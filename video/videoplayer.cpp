/*
 * An OpenGL widget that shows one video's frames through a VideoSource, with frame navigation,
 * zoom and pan, and a marker cross. changeVideo() opens a file, shows a dialog for each way
 * opening can fail, and shows frame 0. Seek, step and the wrappers around them move the source,
 * then showCurrent() converts the picture or reports that it does not decode. paintGL draws the
 * converted image into the rectangle m_view computes, with the marker on top. Mouse and wheel
 * input pan and zoom the view, and a left click on a shown picture is emitted in image
 * coordinates; m_loaded gates all of this.
 */
#include "videoplayer.h"

#include "prompt.h"
#include "videosource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QWheelEvent>

VideoPlayer::VideoPlayer(QWidget *parent) : QOpenGLWidget(parent), m_source(std::make_unique<VideoSource>())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Starts cleared, so nothing is loaded until changeVideo().
    clearVideo();
}

VideoPlayer::~VideoPlayer() = default;

int VideoPlayer::videoWidth() const
{
    // These accessors report 0 or -1 while no video is loaded instead of asking the closed source.
    return m_loaded ? m_source->width() : 0;
}
int VideoPlayer::videoHeight() const
{
    return m_loaded ? m_source->height() : 0;
}
int VideoPlayer::currentFrame() const
{
    return m_loaded ? m_source->currentFrame() : -1;
}
int VideoPlayer::lastFrameIndex() const
{
    return m_loaded ? m_source->lastFrameIndex() : -1;
}

void VideoPlayer::clearVideo()
{
    m_source->close();
    m_loaded = false;
    m_view.reset();
    // A negative marker x hides the cross in paintGL.
    m_markerX = -10;
    m_markerY = 0;
    m_markerColor = Qt::red;
}

// Returns true when the file could not be opened, after a dialog with the reason; the player is
// then left cleared, though m_path holds the new path.
bool VideoPlayer::changeVideo(const QString &filePath)
{
    clearVideo();
    m_path = filePath;
    switch (m_source->open(filePath)) {
    case VideoSource::OpenResult::Ok:
        break;
    case VideoSource::OpenResult::CannotOpen:
        Prompt::critical(nullptr, tr("File could not be opened."),
                         tr("File does not exist or type of this file is invalid."));
        return true;
    case VideoSource::OpenResult::UnsupportedCodec:
        Prompt::critical(nullptr, tr("Unsupported video codec."),
                         tr("File could not be opened because it is encodec with unsupported codec."));
        return true;
    case VideoSource::OpenResult::NoVideoStream:
        Prompt::critical(nullptr, tr("No video stream"), tr("This file does not contain any video stream."));
        return true;
    case VideoSource::OpenResult::NotAFile:
        Prompt::critical(nullptr, tr("File could not be opened."), m_source->errorString());
        return true;
    case VideoSource::OpenResult::DecoderFailed:
        Prompt::critical(nullptr, tr("Video decoder failed"),
                         tr("The decoder for this video could not be started."));
        return true;
    case VideoSource::OpenResult::NothingDecodes:
        Prompt::critical(nullptr, tr("Video cannot be decoded"),
                         tr("No frame of this video can be decoded; the file is damaged."));
        return true;
    }
    m_view.setVideoSize(m_source->width(), m_source->height());
    m_loaded = true;
    // Opening decodes frame 0 already (or tells that it does not decode).
    showCurrent();
    Q_EMIT framesCountChanged(m_source->lastFrameIndex());
    return false;
}

bool VideoPlayer::hasPicture() const
{
    // True only when the source has a picture and it belongs to the current frame, so a picture
    // left over from an earlier frame is never shown.
    return m_loaded && m_source->pictureFrame() >= 0 && m_source->pictureFrame() == m_source->currentFrame();
}

void VideoPlayer::showCurrent()
{
    if (hasPicture())
        m_source->convert();
    else
        reportUndecodable(m_source->currentFrame());
    // Repaints and emits frameChanged in both cases, so listeners follow even a frame shown black.
    update();
    Q_EMIT frameChanged(m_source->currentFrame());
}

void VideoPlayer::reportUndecodable(int frame)
{
    Q_EMIT frameUndecodable(frame);
    Prompt::critical(this, tr("Frame cannot be decoded"),
                     tr("Frame %1 of this video cannot be decoded; the file is damaged there.").arg(frame));
}

void VideoPlayer::seek(int nframe)
{
    if (!m_loaded)
        return;
    // Seeking to the current frame only repaints.
    if (nframe == m_source->currentFrame()) {
        update();
        return;
    }
    // Targets outside the frame range are ignored without a message.
    if (nframe < 0 || nframe > m_source->lastFrameIndex())
        return;
    if (m_source->seek(nframe)) {
        // The picture does not decode: say so and stay where we are.
        reportUndecodable(nframe);
        return;
    }
    showCurrent();
}

void VideoPlayer::nextFrame(bool update)
{
    if (!m_loaded || m_source->currentFrame() >= m_source->lastFrameIndex())
        return;
    // Stepping goes on over a frame that does not decode; it is shown black.
    m_source->step();
    // With update false the source advances without conversion, repaint or frameChanged, so a
    // caller stepping several frames can show only the last.
    if (update)
        showCurrent();
}

void VideoPlayer::nextFrame()
{
    nextFrame(true);
}

void VideoPlayer::prevFrame()
{
    if (m_loaded && m_source->currentFrame() > 0)
        seek(m_source->currentFrame() - 1);
}

void VideoPlayer::rewind(int frames)
{
    if (!m_loaded)
        return;
    // Example: at frame 4, rewinding 10 gives -6, so the player goes to frame 0 instead.
    const int t = m_source->currentFrame() - frames;
    if (t < 0)
        zeroFrame();
    else
        seek(t);
}

void VideoPlayer::rewind()
{
    rewind(10);
}

void VideoPlayer::fastforward(int frames)
{
    if (!m_loaded)
        return;
    const int t = m_source->currentFrame() + frames;
    // A target at or past the last frame goes to the last frame, which also goes through seek.
    if (t < m_source->lastFrameIndex())
        seek(t);
    else
        lastFrame();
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
        seek(m_source->lastFrameIndex());
}

// Only stores the marker; unlike clearDecoration(), no repaint is requested here.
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
    // Already hidden: nothing to repaint.
    if (m_markerX < 0)
        return;
    m_markerX = -1;
    update();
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
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);

    QPainter painter(this);
    const VideoView::Rect r = m_view.pictureRect();
    const QRectF target(r.left, r.top, r.width, r.height);
    const QImage &image = m_source->image();
    // The picture rectangle is filled black when the current frame has no picture, matching the
    // undecodable report.
    if (hasPicture() && !image.isNull()) {
        // The painter uploads the tightly packed RGB rows itself, whatever
        // the row length.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    } else {
        painter.fillRect(target, Qt::black);
    }
    // The cross spans 40 pixels each way and is drawn without antialiasing and fully opaque,
    // whatever the colour's alpha.
    if (m_markerX >= 0) {
        const VideoView::Point gl = m_view.markerPosition(m_markerX, m_markerY);
        const QPointF c(gl.x, m_view.widgetHeight - gl.y);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor colour = m_markerColor;
        colour.setAlpha(255);
        painter.setPen(QPen(colour, 3));
        painter.drawLine(c + QPointF(-20, 20), c + QPointF(20, -20));
        painter.drawLine(c + QPointF(-20, -20), c + QPointF(20, 20));
    }
}

void VideoPlayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_loaded)
        return;
    const QPoint pos = event->position().toPoint();
    // The position is kept even without a left button, so a later right-drag starts from here.
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
    // No click is taken on a frame whose picture is missing: it would be
    // placed on a picture that is not there.
    if (!(event->buttons() & Qt::LeftButton) || !hasPicture())
        return;
    // Clicks the view cannot map into the image emit nothing.
    if (const auto p = m_view.widgetToImage(event->position().x(), event->position().y()))
        Q_EMIT pointClicked(float(p->x), float(p->y));
}

void VideoPlayer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_loaded)
        return;
    const QPoint pos = event->position().toPoint();
    // A right-drag pans by the movement since the last event; the position is updated on every
    // move, so each delta covers only one step.
    if (event->buttons() & Qt::RightButton) {
        m_view.drag(pos.x() - m_lastMouseX, pos.y() - m_lastMouseY);
        update();
    }
    m_lastMouseX = pos.x();
    m_lastMouseY = pos.y();
}

void VideoPlayer::wheelEvent(QWheelEvent *event)
{
    if (!m_loaded)
        return;
    // Zoom follows the vertical wheel delta only.
    m_view.wheel(event->angleDelta().y());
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
    // PageUp moves forward and PageDown back, 10 frames each.
    case Qt::Key_PageUp:
        fastforward(10);
        break;
    case Qt::Key_PageDown:
        rewind(10);
        break;
    default:
        break;
    }
}
