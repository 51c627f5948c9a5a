#include "videoplayer.h"

// Placeholder until the decoder lands: the player loads nothing.
VideoPlayer::VideoPlayer(QWidget *parent) : QOpenGLWidget(parent) {}
VideoPlayer::~VideoPlayer() = default;
int VideoPlayer::videoWidth() const { return 0; }
int VideoPlayer::videoHeight() const { return 0; }
bool VideoPlayer::changeVideo(const QString &) { return true; }
void VideoPlayer::seek(int) {}
void VideoPlayer::nextFrame(bool) {}
void VideoPlayer::nextFrame() { nextFrame(true); }
void VideoPlayer::prevFrame() {}
void VideoPlayer::rewind(int) {}
void VideoPlayer::rewind() { rewind(10); }
void VideoPlayer::fastforward(int) {}
void VideoPlayer::fastforward() { fastforward(10); }
void VideoPlayer::zeroFrame() { seek(0); }
void VideoPlayer::lastFrame() {}
void VideoPlayer::decoratePoint(float, float, QColor) {}
void VideoPlayer::decoratePoint(float x, float y) { decoratePoint(x, y, Qt::red); }
void VideoPlayer::clearDecoration() {}
