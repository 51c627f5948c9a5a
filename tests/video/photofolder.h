#pragma once

// Folders of photos made with the ffmpeg tool, EXIF written with Exiv2, and
// the tool's decode of one photo as the reference picture.

#include "videoclips.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <exception>

namespace photos {

using clips::ffmpeg;

// Writes `count` pictures of a moving test pattern into dir, named by the
// printf pattern (e.g. "img%d.jpg") from `first` on, encoded as `encode` asks.
inline bool make(const QString &dir, const QString &pattern, int count, const QStringList &encode = {},
                 const QString &size = QStringLiteral("320x240"), int first = 1, QString *error = nullptr)
{
    QDir().mkpath(dir);
    const QStringList args = QStringList{"-f",
                                         "lavfi",
                                         "-i",
                                         QStringLiteral("testsrc2=size=%1:rate=25").arg(size),
                                         "-frames:v",
                                         QString::number(count),
                                         "-start_number",
                                         QString::number(first)} +
                             encode + QStringList{QDir(dir).filePath(pattern)};
    return !ffmpeg(args, error).isNull();
}

// Sets EXIF tags (key to text, e.g. "Exif.Photo.DateTimeOriginal" to
// "2024:05:01 10:00:00"; "Exif.Image.Orientation" to a number) in a photo.
inline bool setExif(const QString &file, const QMap<QString, QString> &tags)
{
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
        image->readMetadata();
        Exiv2::ExifData &exif = image->exifData();
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            if (it.key() == QLatin1String("Exif.Image.Orientation"))
                exif[it.key().toStdString()] = uint16_t(it.value().toUInt());
            else
                exif[it.key().toStdString()] = it.value().toStdString();
        }
        image->writeMetadata();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Puts into dir an entry named like a photo that is not one, of a kind:
// "fifo", "device" (a link to /dev/zero), "dangling" (a link to nothing),
// "folder", "huge" (a sparse file of 8 GiB), "latin1" (a JPEG whose name,
// img3\xFF.jpg, is not UTF-8) or "pixels" (img1.jpg's header claims
// 20000x20000 pixels). Returns false when it cannot be made.
inline bool addFault(const QString &dir, const QString &kind)
{
    const QByteArray base = QFile::encodeName(dir) + '/';
    const QByteArray img3 = base + "img3.jpg";
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(img3.constData(), 0600) == 0;
    if (kind == QLatin1String("device"))
        return ::symlink("/dev/zero", img3.constData()) == 0;
    if (kind == QLatin1String("dangling"))
        return ::symlink((base + "gone.jpg").constData(), img3.constData()) == 0;
    if (kind == QLatin1String("folder"))
        return ::mkdir(img3.constData(), 0700) == 0;
    if (kind == QLatin1String("huge")) {
        QFile f(QFile::decodeName(img3));
        return f.open(QIODevice::WriteOnly) && f.resize(qint64(8) << 30);
    }
    if (kind == QLatin1String("latin1"))
        return ::link((base + "img1.jpg").constData(), (base + "img3\xff.jpg").constData()) == 0;
    if (kind == QLatin1String("pixels")) {
        // The first frame header (SOF0) holds the height, then the width.
        QFile f(QDir(dir).filePath(QStringLiteral("img1.jpg")));
        if (!f.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = f.readAll();
        const qsizetype sof = bytes.indexOf("\xff\xc0");
        if (sof < 0)
            return false;
        for (const qsizetype at : {sof + 5, sof + 7}) {
            bytes[at] = char(20000 >> 8);
            bytes[at + 1] = char(20000 & 0xff);
        }
        return f.seek(0) && f.write(bytes) == bytes.size();
    }
    return false;
}

// The tool's decode of a photo as stored (not turned as its EXIF asks): the
// MD5 of its picture as framemd5 gives it.
inline QByteArray oracle(const QString &file)
{
    const QByteArray out = ffmpeg({"-noautorotate", "-i", file, "-f", "framemd5", "-"});
    for (const QByteArray &line : out.split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            return line.split(',').last().trimmed();
    }
    return {};
}

// The tool's decode of a photo turned or mirrored as its EXIF orientation
// asks (the tool's default): the MD5 of its picture as framemd5 gives it,
// and the picture's size.
inline QByteArray oracleTurned(const QString &file, QString *size = nullptr)
{
    const QByteArray out = ffmpeg({"-i", file, "-f", "framemd5", "-"});
    QByteArray hash;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("#dimensions 0:") && size)
            *size = QString::fromLatin1(line.mid(int(sizeof("#dimensions 0:") - 1)).trimmed());
        if (!line.isEmpty() && !line.startsWith('#') && hash.isEmpty())
            hash = line.split(',').last().trimmed();
    }
    return hash;
}

} // namespace photos

#pragma GCC diagnostic pop
