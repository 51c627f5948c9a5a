/*
 * Stores and loads packet tables of videos as checksummed files in a cache folder, one file per
 * video path. keyOf captures the video's identity and fileFor names the file from a SHA-1 of the
 * canonical path. encode lays out a little-endian header, the path, the packet records and a
 * trailing SHA-1, and decode reverses that, refusing anything whose header or length does not
 * match the key. load and store wrap these with file checks and writes, and store then trims the
 * folder to the shared size limit. The folder override and the limit are process-wide state behind
 * one mutex.
 */
#include "video/videoindexcache.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "fileio/filecheck.h"
#include "fileio/safefile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>

namespace videoindex {
namespace {

constexpr char magic[8] = {'H', 'l', 'v', 'I', 'n', 'd', 'e', 'x'};
constexpr quint32 formatVersion = 1;
// Each record is pos, pts and dts as qint64 plus one flag byte, 25 bytes; decode uses this to
// check the length left after the header.
constexpr int packetBytes = 3 * 8 + 1;
constexpr int checksumBytes = 20; // SHA-1
// A cache file is never larger than this: 2^31 packets at most.
constexpr qint64 maxFileBytes = qint64(1) << 36;

// One mutex guards both the folder override and the size limit, so the four getters and setters of
// that state can be called from different threads.
QMutex dirMutex;
QString dirSet;                     // guarded by dirMutex
qint64 limitSet = DefaultSizeLimit; // guarded by dirMutex

QByteArray checksum(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

} // namespace

// Returns true for a missing or non-regular file, or when the canonical path cannot be resolved;
// *key may then be partly written. The demuxer version is part of the key, so a table written
// under another libavformat version never matches.
bool keyOf(const QString &video, int stream, Key *key)
{
    const QFileInfo info(video);
    if (!info.isFile())
        return true;
    key->path = info.canonicalFilePath();
    if (key->path.isEmpty())
        return true;
    key->size = info.size();
    key->mtimeMs = info.lastModified().toMSecsSinceEpoch();
    key->stream = stream;
    key->demuxer = avformat_version();
    return false;
}

QString directory()
{
    // The environment switch wins over setDirectory(): any non-empty value other than "0" turns
    // caching off.
    const QByteArray off = qgetenv("HELVORA_NO_INDEX_CACHE");
    if (!off.isEmpty() && off != "0")
        return {};
    QMutexLocker lock(&dirMutex);
    if (!dirSet.isEmpty())
        return dirSet;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // No writable cache location gives an empty folder, which VideoIndexReader takes as caching
    // off.
    return base.isEmpty() ? QString() : base + QStringLiteral("/video-index");
}

void setDirectory(const QString &dir)
{
    QMutexLocker lock(&dirMutex);
    dirSet = dir;
}

QString fileFor(const QString &dir, const Key &key)
{
    // Only the path names the file, so a changed video, or another stream of the same video,
    // overwrites the same file; size, mtime and stream are checked inside it instead.
    const QByteArray name = QCryptographicHash::hash(key.path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".idx"));
}

QByteArray encode(const Key &key, const std::vector<Packet> &packets)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        out.writeRawData(magic, sizeof magic);
        const QByteArray path = key.path.toUtf8();
        // The header after the magic is version, demuxer, size, mtime, stream and path length, in
        // this order; decode reads the same fields in the same order.
        out << formatVersion << quint32(key.demuxer) << qint64(key.size) << qint64(key.mtimeMs)
            << qint32(key.stream) << quint32(path.size());
        out.writeRawData(path.constData(), int(path.size()));
        out << quint32(packets.size());
        for (const Packet &p : packets)
            out << qint64(p.pos) << qint64(p.pts) << qint64(p.dts) << quint8(p.key ? 1 : 0);
    }
    // The trailing 20 bytes are a SHA-1 over everything before them, the magic included.
    bytes += checksum(bytes);
    return bytes;
}

bool decode(const QByteArray &bytes, const Key &key, std::vector<Packet> *packets)
{
    packets->clear();
    // Too short to hold even the magic and the checksum, e.g. an empty or truncated file.
    if (bytes.size() < qsizetype(sizeof magic) + checksumBytes)
        return true;
    const QByteArrayView content(bytes.constData(), bytes.size() - checksumBytes);
    if (checksum(content) != bytes.right(checksumBytes) ||
        !content.startsWith(QByteArrayView(magic, sizeof magic)))
        return true;
    // The stream reads a copy without the checksum, so its device position at the end equals the
    // content size.
    QDataStream in(bytes.left(content.size()));
    in.setByteOrder(QDataStream::LittleEndian);
    in.skipRawData(sizeof magic);
    quint32 version = 0, demuxer = 0, pathSize = 0, count = 0;
    qint64 size = 0, mtime = 0;
    qint32 stream = -1;
    in >> version >> demuxer >> size >> mtime >> stream >> pathSize;
    // Any field that differs from the current key means the table was written for another state of
    // the file, another stream or another demuxer.
    if (in.status() != QDataStream::Ok || version != formatVersion || demuxer != key.demuxer ||
        size != key.size || mtime != key.mtimeMs || stream != key.stream)
        return true;
    const QByteArray path = key.path.toUtf8();
    if (pathSize != quint32(path.size()))
        return true;
    QByteArray storedPath(qsizetype(pathSize), Qt::Uninitialized);
    if (in.readRawData(storedPath.data(), int(pathSize)) != int(pathSize) || storedPath != path)
        return true;
    in >> count;
    // Every packet takes at least a byte of the video, and the rest of the
    // file is exactly the packets.
    const qint64 rest = content.size() - in.device()->pos();
    // Zero packets is no table, and more packets than the video has bytes cannot be. The remaining
    // bytes must be exactly count records: e.g. 1000 packets need 25000 bytes, so a cut or
    // trailing bytes are refused before any record is read.
    if (in.status() != QDataStream::Ok || count == 0 || count > quint32(INT32_MAX) ||
        qint64(count) > key.size || rest != qint64(count) * packetBytes)
        return true;
    packets->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        qint64 pos = 0, pts = 0, dts = 0;
        quint8 flags = 0;
        in >> pos >> pts >> dts >> flags;
        // Only 0 and 1 are written for the key flag; anything else stops the loop, and the size
        // check below then refuses the table.
        if (flags > 1)
            break;
        packets->push_back({pos, pts, dts, flags == 1});
    }
    // On any failure the output is left empty.
    if (in.status() != QDataStream::Ok || packets->size() != count) {
        packets->clear();
        return true;
    }
    return false;
}

bool load(const QString &dir, const Key &key, std::vector<Packet> *packets)
{
    packets->clear();
    const QString path = fileFor(dir, key);
    QFile file(path);
    // A FIFO or a device in its place would block or never end.
    if (fileio::checkInputFile(path, nullptr) || file.size() > maxFileBytes ||
        !file.open(QIODevice::ReadOnly))
        return true;
    // The whole file is read into memory at once; the size check above bounds that read by
    // maxFileBytes.
    if (decode(file.readAll(), key, packets))
        return true;
    // Marks the table as used, so that trimming the folder keeps it longest.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileAccessTime);
    return false;
}

bool store(const QString &dir, const Key &key, const std::vector<Packet> &packets, QString *error)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(dir);
        return true;
    }
    const QString file = fileFor(dir, key);
    if (fileio::writeFile(file, encode(key, packets), error))
        return true;
    // The file just written is passed as keep, so trimming never removes it, even when it alone
    // exceeds the limit.
    trim(dir, sizeLimit(), QFileInfo(file).fileName());
    return false;
}

qint64 sizeLimit()
{
    QMutexLocker lock(&dirMutex);
    return limitSet;
}

void setSizeLimit(qint64 bytes)
{
    QMutexLocker lock(&dirMutex);
    limitSet = bytes > 0 ? bytes : DefaultSizeLimit;
}

void trim(const QString &dir, qint64 limit, const QString &keep)
{
    QFileInfoList files =
        QDir(dir).entryInfoList({QStringLiteral("*.idx")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    if (total <= limit)
        return;
    // Last use is the later of read and write time; load() sets the access time, so a table that
    // was read counts as recently used.
    auto lastUse = [](const QFileInfo &f) { return std::max(f.lastRead(), f.lastModified()); };
    std::sort(files.begin(), files.end(),
              [&](const QFileInfo &a, const QFileInfo &b) { return lastUse(a) < lastUse(b); });
    for (const QFileInfo &f : files) {
        if (total <= limit)
            break;
        if (f.fileName() == keep)
            continue;
        // Only a successful removal lowers the total; after a failure later files are tried, so
        // the folder can stay above the limit.
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
}

} // namespace videoindex
