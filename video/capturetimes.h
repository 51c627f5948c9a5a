#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

// What a photo's header tells without decoding its pixels: its size, when it
// was taken and how the camera was held. Read with Exiv2.
struct ImageHeader
{
    QString file; // file name, without the folder
    int width = 0;
    int height = 0;
    // Exif.Photo.DateTimeOriginal with SubSecTimeOriginal (milliseconds) and
    // OffsetTimeOriginal; without an offset the time is local time. Invalid
    // when the photo has none.
    QDateTime captured;
    // Exif.Image.Orientation: 1 as stored, 2-8 a turn or a mirror the camera
    // asks for; 0 when absent. An ImageSequence applies a folder's first
    // one when asked to (FrameSource::setApplyRotation).
    int orientation = 0;
};

namespace capturetimes {

// Reads the header of the image at path into *header (file name included).
// Returns true when the file cannot be read as an image, with the reason in
// *error; size and time are then left empty.
bool readHeader(const QString &path, ImageHeader *header, QString *error = nullptr);

// An EXIF date-time ("YYYY:MM:DD HH:MM:SS") with its sub-second digits
// ("5" is 500 ms, "123456" is 123 ms) and offset ("+02:00", "-05:30");
// without a valid offset the time is local time. Invalid when the date-time
// is not one, or when its offset or the rounding to the second puts it
// outside the years 1 to 9999 in UTC (a project cannot store it).
QDateTime parseExifTime(const QString &dateTime, const QString &subSeconds, const QString &offset);

// A capture time as milliseconds since 1970-01-01 UTC (what projects store).
inline qint64 toMs(const QDateTime &t)
{
    return t.toMSecsSinceEpoch();
}

} // namespace capturetimes
