#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The packet table of a video kept on disk, so that opening the same video
// again needs no pass over the whole file.
//
// One file per video in the cache folder, named by a hash of the video's
// absolute canonical path. Its header holds a format version, the demuxer's
// version and what the table is valid for (the path, the video's size and
// modification time in milliseconds, the stream's index); the packets follow,
// and a SHA-1 of everything before it ends the file. A file whose header does
// not match the video as it is now, or whose content does not add up, is no
// table: the caller indexes the video again and writes it anew. Files are
// written through fileio::writeFile, so a reader never sees half of one.
namespace videoindex {

// One video packet as the demuxer reads it, in decode order.
struct Packet
{
    int64_t pos; // byte position, -1 when the container gives none
    int64_t pts;
    int64_t dts;
    bool key; // a key packet that is not marked corrupt

    bool operator==(const Packet &) const = default;
};

// What a table is valid for: the video file as it is now.
struct Key
{
    QString path; // absolute canonical path
    qint64 size = 0;
    qint64 mtimeMs = 0;
    int stream = -1;      // the video stream's index in the container
    unsigned demuxer = 0; // libavformat's version
};

// The key of the video file as it is now. Returns true on failure (the file
// is gone or not a regular file).
bool keyOf(const QString &video, int stream, Key *key);

// The folder cache files go to: the one set by setDirectory(), else
// "video-index" in the user's cache folder; empty when caching is off
// (HELVORA_NO_INDEX_CACHE set to anything but 0).
QString directory();
// Sets the folder for every later open; empty restores the default.
void setDirectory(const QString &dir);

// The cache file of a video in dir.
QString fileFor(const QString &dir, const Key &key);

QByteArray encode(const Key &key, const std::vector<Packet> &packets);
// Reads a table written by encode() for the same key. Returns true when the
// bytes hold none (another key or version, cut short, damaged).
bool decode(const QByteArray &bytes, const Key &key, std::vector<Packet> *packets);

// Reads the table of the video from dir. Returns true when there is no usable
// one; *packets is then empty.
bool load(const QString &dir, const Key &key, std::vector<Packet> *packets);
// Writes the table of the video into dir (made when missing), then trims the
// folder to the size limit. Returns true on failure with the reason in *error.
bool store(const QString &dir, const Key &key, const std::vector<Packet> &packets, QString *error);

// The most the cache files in a folder may take together, in bytes; the
// default is DefaultSizeLimit. A limit of 0 or less restores the default.
constexpr qint64 DefaultSizeLimit = qint64(256) << 20;
qint64 sizeLimit();
void setSizeLimit(qint64 bytes);
// Removes the cache files of dir least recently used (read or written)
// until the rest take no more than `limit` bytes; `keep` (a file name in dir)
// stays whatever its age. Files that cannot be removed are left.
void trim(const QString &dir, qint64 limit, const QString &keep = {});

} // namespace videoindex
