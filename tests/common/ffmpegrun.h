#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The ffmpeg tool, which makes the tests' clips and photos.
namespace ffmpegrun {

// Runs ffmpeg with args (after "-nostdin -v error -y"). Returns true when it
// worked; otherwise false, with its message or why it did not run in *error.
inline bool run(const QStringList &args, QString *error = nullptr, int timeoutMs = 600000)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                QStringLiteral("ffmpeg %1: %2")
                    .arg(args.join(QLatin1Char(' ')), p.error() == QProcess::FailedToStart
                                                          ? QStringLiteral("cannot start it")
                                                          : QString::fromLocal8Bit(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Writes `frames` frames of one of the tool's test pictures (`source`, e.g.
// "testsrc=size=64x48:rate=5") to path, encoded as `encode` asks (e.g.
// {"-c:v", "mjpeg"}).
inline bool testClip(const QString &path, const QString &source, int frames, const QStringList &encode,
                     QString *error = nullptr)
{
    return run(QStringList{"-f", "lavfi", "-i", source, "-frames:v", QString::number(frames)} + encode +
                   QStringList{path},
               error);
}

// Encodes pictures the test draws to path: `picture(frame)` gives the
// width x height bytes of a grey picture, rows top down; `rate` frames per
// second; `encode` as for testClip.
inline bool grayClip(const QString &path, int width, int height, int rate, int frames,
                     const std::function<QByteArray(int frame)> &picture, const QStringList &encode,
                     QString *error = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
                        QStringLiteral("%1x%2").arg(width).arg(height), "-r", QString::number(rate), "-i",
                        "-"} +
                encode + QStringList{path});
    if (!p.waitForStarted()) {
        if (error)
            *error = QStringLiteral("cannot start ffmpeg");
        return false;
    }
    for (int t = 0; t < frames; ++t) {
        const QByteArray bytes = picture(t);
        if (bytes.size() != qsizetype(width) * height) {
            p.kill();
            p.waitForFinished();
            if (error)
                *error = QStringLiteral("picture %1 holds %2 bytes, not %3 x %4")
                             .arg(t)
                             .arg(bytes.size())
                             .arg(width)
                             .arg(height);
            return false;
        }
        p.write(bytes);
        while (p.bytesToWrite() > 0)
            if (!p.waitForBytesWritten(60000))
                break;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace ffmpegrun
