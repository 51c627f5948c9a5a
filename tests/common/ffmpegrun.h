#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// The ffmpeg tool, which makes the tests' clips and photos.
namespace ffmpegrun {

// Runs `program` (ffmpeg or ffprobe) with args and returns its standard
// output, or a null array when it failed, with its message or why it did not
// run in *error. An empty output is an empty, not a null, array.
inline QByteArray tool(const QString &program, const QStringList &args, QString *error = nullptr,
                       int timeoutMs = 600000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
        if (error)
            *error = QStringLiteral("%1 %2: %3")
                         .arg(program, args.join(QLatin1Char(' ')),
                              p.error() == QProcess::FailedToStart
                                  ? QStringLiteral("cannot start it")
                                  : QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

// Runs ffmpeg with args (after "-nostdin -v error -y") and returns what it
// wrote to standard output ("-" as the output), null when it failed.
inline QByteArray output(const QStringList &args, QString *error = nullptr, int timeoutMs = 600000)
{
    return tool(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args, error,
                timeoutMs);
}

// Runs ffmpeg with args (after "-nostdin -v error -y"). Returns true when it
// worked; otherwise false, with its message or why it did not run in *error.
inline bool run(const QStringList &args, QString *error = nullptr, int timeoutMs = 600000)
{
    return !output(args, error, timeoutMs).isNull();
}

// Runs ffprobe with args (after "-v error") and returns its standard output,
// null when it failed.
inline QByteArray probe(const QStringList &args, QString *error = nullptr)
{
    return tool(QStringLiteral("ffprobe"), QStringList{"-v", "error"} + args, error);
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
