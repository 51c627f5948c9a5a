#pragma once

#include <QColor>
#include <QOpenGLWidget>

// Shows one frame of the project's video at a time, fitted into the widget,
// with zoom, pan, one marker and clicks reported in image coordinates
// (x from the left edge, y from the bottom edge, in video pixels).
class VideoPlayer : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit VideoPlayer(QWidget *parent = nullptr);
    ~VideoPlayer() override;

    int videoWidth() const;
    int videoHeight() const;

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
    void framesCountChanged(int newFramesCount);
    void pointClicked(float x, float y);
};
