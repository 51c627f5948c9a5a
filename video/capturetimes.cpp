/*
 * Reads a photo's header with Exiv2 without decoding its pixels, and turns its EXIF original
 * date-time, sub-seconds and offset into a QDateTime. readHeader fills an ImageHeader and hands
 * the three EXIF texts to parseExifTime, which can also be called on its own. Exiv2's log is muted
 * once, before the first read.
 */
#include "video/capturetimes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Exiv2 0.27 hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>

namespace capturetimes {

namespace {

QString exifText(const Exiv2::ExifData &exif, const char *key)
{
    // A missing key gives an empty string, which parseExifTime reads as no time, no sub-seconds or
    // no offset.
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return QString();
    return QString::fromStdString(it->toString()).trimmed();
}

void quietExiv2()
{
    static std::once_flag once;
    // call_once mutes the log a single time, even when headers are read from several threads at
    // once.
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

} // namespace

QDateTime parseExifTime(const QString &dateTime, const QString &subSeconds, const QString &offset)
{
    QDateTime t = QDateTime::fromString(dateTime.trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!t.isValid())
        return QDateTime();
    const QString digits = subSeconds.trimmed();
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    if (allDigits.match(digits).hasMatch())
        t = t.addMSecs(digits.left(3).leftJustified(3, QLatin1Char('0')).toInt());
    static const QRegularExpression zone(QStringLiteral("^([+-])([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = zone.match(offset.trimmed());
    if (m.hasMatch()) {
        const int minutes = m.captured(2).toInt() * 60 + m.captured(3).toInt();
        // Offsets beyond 14 hours are ignored, so the time stays local.
        if (minutes <= 14 * 60) {
            const int seconds = (m.captured(1) == QLatin1String("-") ? -60 : 60) * minutes;
            t = QDateTime(t.date(), t.time(), Qt::OffsetFromUTC, seconds);
        }
    }
    // A time that its offset (or the rounding to a second) takes out of the
    // years 1 to 9999 in UTC cannot be stored: it is no capture time.
    constexpr qint64 kFirstSecond = -62135596800; // 0001-01-01 00:00:00 UTC
    constexpr qint64 kLastSecond = 253402300799;  // 9999-12-31 23:59:59 UTC
    const qint64 ms = t.toMSecsSinceEpoch();
    // Rounds half up to the second; the -999 makes the division floor for negative ms. For example
    // -1500 ms gives -1 s and 1500 ms gives 2 s.
    const qint64 second = (ms >= 0 ? ms + 500 : ms + 500 - 999) / 1000;
    if (second < kFirstSecond || second > kLastSecond)
        return QDateTime();
    return t;
}

bool readHeader(const QString &path, ImageHeader *header, QString *error)
{
    quietExiv2();
    *header = ImageHeader();
    header->file = QFileInfo(path).fileName();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (!image.get()) {
            if (error)
                *error = QStringLiteral("not an image");
            return true;
        }
        image->readMetadata();
        header->width = image->pixelWidth();
        header->height = image->pixelHeight();
        const Exiv2::ExifData &exif = image->exifData();
        if (!exif.empty()) {
            header->captured = parseExifTime(exifText(exif, "Exif.Photo.DateTimeOriginal"),
                                             exifText(exif, "Exif.Photo.SubSecTimeOriginal"),
                                             exifText(exif, "Exif.Photo.OffsetTimeOriginal"));
            const auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
            // count() > 0 keeps toLong() off an empty value.
            if (o != exif.end() && o->count() > 0)
                header->orientation = int(o->toLong());
        }
    } catch (const std::exception &e) {
        *header = ImageHeader();
        header->file = QFileInfo(path).fileName();
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return true;
    }
    // A size of zero fails the read even without an exception.
    if (header->width <= 0 || header->height <= 0) {
        if (error)
            *error = QStringLiteral("the image's size cannot be read");
        return true;
    }
    return false;
}

} // namespace capturetimes

#pragma GCC diagnostic pop
