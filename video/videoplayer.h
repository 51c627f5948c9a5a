#pragma once

#include "videoview.h"

#include <QColor>
#include <QOpenGLWidget>
#include <QString>

#include <memory>

class VideoSource;

// Shows one frame of the project's video at a time, fitted into the widget,
// with zoom, pan, one marker and clicks reported in image coordinates
// (x from the left edge, y from the bottom edge, in video pixels).
// Decoding is done by a VideoSource; this class only draws and handles input.
class VideoPlayer : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit VideoPlayer(QWidget *parent = nullptr);
    ~VideoPlayer() override;

    int videoWidth() const;
    int videoHeight() const;

    bool isLoaded() const { return m_loaded; }
    // Index of the frame shown; -1 while nothing is loaded.
    int currentFrame() const;
    int lastFrameIndex() const;
    const VideoView &view() const { return m_view; }
    const VideoSource &source() const { return *m_source; }
    // Marker position in image coordinates; hidden while x is negative.
    double markerX() const { return m_markerX; }
    double markerY() const { return m_markerY; }
    QColor markerColor() const { return m_markerColor; }

public Q_SLOTS:
    // Returns false on success and true on failure.
    bool changeVideo(const QString &filePath);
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
    void decoratePoint(float x, float y, QColor color);
    void decoratePoint(float x, float y);
    void clearDecoration();

Q_SIGNALS:
    void frameChanged(int frame);
    // A frame could not be decoded: a seek to it failed (the frame shown
    // stays), or stepping reached it or opening stands on it (it is shown
    // black and takes no clicks). A message box says so too.
    void frameUndecodable(int frame);
    void framesCountChanged(int newFramesCount);
    void pointClicked(float x, float y);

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
    void showCurrent();
    // Whether the current frame's own picture is held.
    bool hasPicture() const;
    void reportUndecodable(int frame);

    std::unique_ptr<VideoSource> m_source;
    QString m_path;
    bool m_loaded = false;
    VideoView m_view;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    double m_markerX = -10;
    double m_markerY = 0;
    QColor m_markerColor = Qt::red;
};
