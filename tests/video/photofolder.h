#pragma once

// Folders of photos made with the ffmpeg tool, EXIF written with Exiv2, and
// the tool's decode of one photo as the reference picture.

#include "videoclips.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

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

} // namespace photos

#pragma GCC diagnostic pop
