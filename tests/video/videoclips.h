#pragma once

// Test clips made with the ffmpeg tool, and the tool's own linear decode as
// the reference: the MD5 of every decoded picture, in output order.

#include "ffmpegrun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace clips {

struct Clip
{
    QString name;       // row name: what kind of video it is
    QString file;       // file name inside the clip directory
    QStringList encode; // ffmpeg arguments after the inputs
    bool audioFirst = false;
};

// The kinds of video a time-lapse camera or a phone produces.
inline QList<Clip> all()
{
    const QStringList x264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    return {
        {"MJPEG in AVI, 322 pixels wide",
         "mjpeg.avi",
         {"-c:v", "mjpeg", "-q:v", "5", "-pix_fmt", "yuvj420p"}},
        {"MPEG-4 part 2 with B-frames in AVI",
         "mpeg4.avi",
         {"-c:v", "mpeg4", "-bf", "2", "-g", "24", "-q:v", "6"}},
        {"H.264 with B-frames in MP4, key frame every 50", "h264.mp4",
         x264 + QStringList{"-bf", "3", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0"}},
        {"H.264 with B-frames in AVI", "h264.avi",
         x264 + QStringList{"-bf", "3", "-g", "40", "-keyint_min", "40", "-sc_threshold", "0"}},
        {"H.264 in MKV", "h264.mkv", x264 + QStringList{"-g", "30"}},
        {"AVI whose first stream is audio",
         "audiofirst.avi",
         {"-c:v", "mpeg4", "-bf", "1", "-g", "20", "-q:v", "6", "-c:a", "pcm_s16le"},
         true},
    };
}

// Runs the ffmpeg tool; returns its standard output, or a null array when it
// failed (the error is left in *error).
inline QByteArray ffmpeg(const QStringList &args, QString *error = nullptr)
{
    return ffmpegrun::output(args, error);
}

// Makes the clip in dir: `frames` pictures of a moving test pattern,
// 25 per second, `width` by 240.
inline bool make(const Clip &c, const QDir &dir, int frames, int width = 320, QString *error = nullptr)
{
    const QString size = QStringLiteral("%1x240").arg(width);
    QStringList args;
    const QString video = QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(size).arg(frames / 25.0);
    if (c.audioFirst)
        args << "-f"
             << "lavfi"
             << "-i" << QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(frames / 25 + 1)
             << "-f"
             << "lavfi"
             << "-i" << video << "-map"
             << "0:a"
             << "-map"
             << "1:v";
    else
        args << "-f"
             << "lavfi"
             << "-i" << video;
    args << "-frames:v" << QString::number(frames);
    args += c.encode;
    args << dir.filePath(c.file);
    return !ffmpeg(args, error).isNull();
}

// Copies `file` to `out` with the video tagged to be turned `degrees`
// clockwise when shown, as a phone tags what it films upright: a display
// matrix, which the tool writes from a "rotate" tag when it copies a stream
// (the tool of Debian 12 takes that tag as counter-clockwise; displayTurn()
// tells what came out).
inline bool tagRotation(const QString &file, const QString &out, int degrees, QString *error = nullptr)
{
    return !ffmpeg({"-i", file, "-map", "0", "-c", "copy", "-metadata:s:v:0",
                    QStringLiteral("rotate=%1").arg((360 - degrees) % 360), out},
                   error)
                .isNull();
}

// The clockwise turn, in degrees, the display matrix of the file's first
// video stream asks for, as ffprobe reads it (its "rotation" is
// counter-clockwise); 0 without one.
inline int displayTurn(const QString &file)
{
    const int ccw = QString::fromUtf8(ffmpegrun::probe({"-select_streams", "v:0", "-show_entries",
                                                        "stream_side_data=rotation", "-of", "csv=p=0", file}))
                        .trimmed()
                        .toInt();
    return ((-ccw % 360) + 360) % 360;
}

// The tool's decode of every picture of the first video stream, in order.
inline QList<QByteArray> oracle(const QString &file, QString *error = nullptr)
{
    const QByteArray out =
        ffmpeg({"-i", file, "-map", "0:v:0", "-vsync", "passthrough", "-f", "framemd5", "-"}, error);
    QList<QByteArray> hashes;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(',');
        hashes.append(fields.last().trimmed());
    }
    return hashes;
}

// The tool's decode keyed by each picture's timestamp, which in an AVI
// without B-frames is its frame number: damaged frames are absent.
inline QMap<qint64, QByteArray> oracleByTime(const QString &file, QString *error = nullptr)
{
    const QByteArray out =
        ffmpeg({"-i", file, "-map", "0:v:0", "-vsync", "passthrough", "-f", "framemd5", "-"}, error);
    QMap<qint64, QByteArray> hashes;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(',');
        hashes.insert(fields.at(2).trimmed().toLongLong(), fields.last().trimmed());
    }
    return hashes;
}

// Copies `file` to `out` with the data of the given video packets (all of
// them when `packets` is empty) overwritten by a byte pattern no decoder
// takes for a picture.
inline bool damage(const QString &file, const QString &out, const QList<int> &packets,
                   QString *error = nullptr)
{
    const QByteArray packetList = ffmpegrun::probe(
        {"-select_streams", "v:0", "-show_entries", "packet=pos,size", "-of", "csv=p=0", file});
    QList<QPair<qint64, qint64>> where; // position, size
    for (const QByteArray &line : packetList.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() == 2)
            where.append({fields[1].toLongLong(), fields[0].toLongLong()});
    }
    QFile in(file);
    if (where.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the packets of ") + file;
        return false;
    }
    QByteArray bytes = in.readAll();
    for (int i = 0; i < where.size(); ++i) {
        if (!packets.isEmpty() && !packets.contains(i))
            continue;
        for (qint64 k = 0; k < where[i].second; ++k)
            bytes[where[i].first + k] = char((k * 37 + 11) & 0xff);
    }
    QFile o(out);
    return o.open(QIODevice::WriteOnly) && o.write(bytes) == bytes.size();
}

} // namespace clips
