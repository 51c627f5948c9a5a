/*
 * Runs the ffprobe tool on a written video and turns its JSON into a ProbedVideo, decodes one
 * chosen frame with the ffmpeg tool into an RGB image, and compares colours channel by channel.
 * decodeFrame relies on the caller's width and height, such as those probeVideo reports, to check
 * and lay out the raw bytes.
 */
#pragma once

// Reads written videos back with the ffprobe and ffmpeg tools, so tests check
// what any player would see rather than what the writer believes it wrote.

#include "ffmpegrun.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct ProbedVideo
{
    bool ok = false;
    QString error;
    QString formatName;
    int streamCount = 0;
    QString codecName;
    QString codecType;
    int width = 0;
    int height = 0;
    QString frameRate; // "25/1"
    int frames = -1;   // frames decoded from the whole stream
};

inline ProbedVideo probeVideo(const QString &path)
{
    ProbedVideo v;
    const QByteArray json = ffmpegrun::probe({QStringLiteral("-count_frames"), QStringLiteral("-show_format"),
                                              QStringLiteral("-show_streams"), QStringLiteral("-of"),
                                              QStringLiteral("json"), path},
                                             &v.error);
    // No output means the probe gave nothing to read; ok stays false.
    if (json.isEmpty())
        return v;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QJsonArray streams = root.value(QLatin1String("streams")).toArray();
    const QJsonObject format = root.value(QLatin1String("format")).toObject();
    v.formatName = format.value(QLatin1String("format_name")).toString();
    v.streamCount = format.value(QLatin1String("nb_streams")).toInt();
    // Only the first listed stream is read; with none, the stream fields keep their defaults and
    // frames stays -1.
    if (!streams.isEmpty()) {
        const QJsonObject s = streams.first().toObject();
        v.codecName = s.value(QLatin1String("codec_name")).toString();
        v.codecType = s.value(QLatin1String("codec_type")).toString();
        v.width = s.value(QLatin1String("width")).toInt();
        v.height = s.value(QLatin1String("height")).toInt();
        v.frameRate = s.value(QLatin1String("r_frame_rate")).toString();
        // "-count_frames" makes the tool decode the whole stream to fill nb_read_frames, which the
        // JSON carries as a string.
        v.frames = s.value(QLatin1String("nb_read_frames")).toString().toInt();
    }
    v.ok = true;
    return v;
}

// Decodes frame `index` (0-based, in display order) to an RGB image.
inline QImage decodeFrame(const QString &path, int index, int width, int height)
{
    // The comma inside the select expression is escaped so the filter parser keeps it as part of
    // eq().
    const QByteArray raw = ffmpegrun::output(
        {QStringLiteral("-i"), path, QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(index),
         QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
         QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-")});
    // A 320x240 frame must give exactly 320*240*3 = 230400 bytes; any other count returns a null
    // image.
    if (raw.size() != qsizetype(width) * height * 3)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    // Rows are copied one at a time because QImage pads each scanline to 4 bytes, while the raw
    // rows are packed at width*3.
    for (int y = 0; y < height; ++y)
        memcpy(image.scanLine(y), raw.constData() + qsizetype(y) * width * 3, size_t(width) * 3);
    return image;
}

// True when every channel differs by at most tolerance.
inline bool colourNear(QColor a, QColor b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}
