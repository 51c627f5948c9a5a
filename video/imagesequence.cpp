#include "video/imagesequence.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

enum Kind { Jpeg, Png, Tiff, Unknown };

constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_MJPEG, AV_CODEC_ID_PNG, AV_CODEC_ID_TIFF};

// The kind of image by its first bytes, whatever the file is called.
Kind kindOf(const QByteArray &bytes)
{
    const auto starts = [&bytes](const char *magic, int n) {
        return bytes.size() >= n && std::memcmp(bytes.constData(), magic, size_t(n)) == 0;
    };
    if (starts("\xff\xd8\xff", 3))
        return Jpeg;
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return Png;
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return Tiff;
    return Unknown;
}

QString codecOfName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("mjpeg");
    if (suffix == QLatin1String("png"))
        return QStringLiteral("png");
    return QStringLiteral("tiff");
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

// Why the file at `path` cannot be a photo, as words that follow its name
// ("is not a regular file (a FIFO)"): not a regular file once links are
// followed, or larger than a photo is; empty when it can be one. Only its
// metadata is read, so a FIFO never makes this wait.
QString photoFileProblem(const QByteArray &path)
{
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("is not a regular file (%1)").arg(kindOf(info.st_mode));
    if (qint64(info.st_size) > ImageSequence::MaxPhotoBytes)
        // Rounded up, so that a file just past the limit does not read as the limit.
        return QStringLiteral("is %1 MiB, more than a photo can be (%2 MiB)")
            .arg((qint64(info.st_size) + (1 << 20) - 1) >> 20)
            .arg(ImageSequence::MaxPhotoBytes >> 20);
    return QString();
}

// A file name's bytes, those that are not printable ASCII written as \xNN.
QString escapedName(const QByteArray &raw)
{
    QString out;
    for (const char c : raw) {
        const auto b = uchar(c);
        if (b >= 0x20 && b < 0x7f && b != '\\')
            out += QLatin1Char(c);
        else
            out +=
                QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

// Compares runs of digits as numbers, ignoring leading zeros; 0 when equal.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a = a.mid(1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

qsizetype digitRun(const QString &s, qsizetype from)
{
    qsizetype end = from;
    while (end < s.size() && s.at(end).isDigit())
        ++end;
    return end - from;
}

} // namespace

bool naturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype na = digitRun(a, i);
        const qsizetype nb = digitRun(b, j);
        if (na > 0 && nb > 0) {
            const int c = compareNumbers(QStringView(a).mid(i, na), QStringView(b).mid(j, nb));
            if (c != 0)
                return c < 0;
            i += na;
            j += nb;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i >= a.size(); // a ran out first
    return a < b;
}

ImageSequence::ImageSequence() = default;
ImageSequence::~ImageSequence() = default;

bool ImageSequence::isImageName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
           suffix == QLatin1String("png") || suffix == QLatin1String("tif") ||
           suffix == QLatin1String("tiff");
}

bool ImageSequence::listImages(const QString &folder, QStringList *names, QString *error)
{
    names->clear();
    auto fail = [&](const QString &why) {
        names->clear();
        if (error)
            *error = QStringLiteral("%1: %2").arg(folder, why);
        return true;
    };
    // Names are read as the bytes they are: a name that is not UTF-8 has
    // no QString that opens it again, so it is refused rather than left out.
    const QByteArray base = QFile::encodeName(folder) + '/';
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(base.constData()), ::closedir);
    if (!dir)
        return fail(QStringLiteral("the folder cannot be read"));
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        if (!isImageName(name))
            continue;
        if (QFile::encodeName(name) != raw)
            return fail(QStringLiteral("the name of the photo %1 is not valid UTF-8; rename it")
                            .arg(escapedName(raw)));
        if (const QString why = photoFileProblem(base + raw); !why.isEmpty())
            return fail(name + QLatin1Char(' ') + why);
        names->append(name);
    }
    std::sort(names->begin(), names->end(), naturalLess);
    return false;
}

void ImageSequence::close()
{
    m_folder.clear();
    m_path.clear();
    m_read = 0;
    m_sizeFrom = -1;
    m_headers.clear();
    m_width = 0;
    m_height = 0;
    m_orientation = 1;
    m_current = -1;
    m_shownIndex = -1;
    m_frameError.clear();
    m_shown.reset();
    m_turned.reset();
    m_pulled.reset();
    m_packet.reset();
    for (auto &d : m_decoders)
        d.reset();
}

FrameSource::OpenResult ImageSequence::open(const QString &path)
{
    OpenResult r = openHeader(path);
    if (r == OpenResult::Ok)
        r = decodeFirst();
    while (r == OpenResult::Ok && !indexMore(1 << 16)) {
    }
    if (r == OpenResult::Ok && !isOpen())
        r = OpenResult::CannotOpen; // a photo of another size
    return r;
}

FrameSource::OpenResult ImageSequence::refuse(OpenResult r, const QString &why)
{
    const QString path = m_path;
    close();
    m_error = QStringLiteral("%1: %2").arg(path, why);
    return r;
}

FrameSource::OpenResult ImageSequence::openHeader(const QString &path)
{
    close();
    m_error.clear();
    m_path = path;
    if (!QFileInfo(path).isDir())
        return refuse(OpenResult::NotAFile, QStringLiteral("is not a folder"));
    QStringList names;
    QString error;
    if (listImages(path, &names, &error)) {
        close();
        m_error = error;
        return OpenResult::CannotOpen;
    }
    if (names.isEmpty())
        return refuse(OpenResult::CannotOpen,
                      QStringLiteral("holds no images (.jpg, .jpeg, .png, .tif or .tiff)"));

    m_headers.resize(size_t(names.size()));
    for (int n = 0; n < names.size(); ++n)
        m_headers[size_t(n)].file = names.at(n);
    // The size comes from the first image whose header reads.
    m_sizeFrom = -1;
    while (m_sizeFrom < 0 && m_read < int(m_headers.size())) {
        if (!readHeader(m_read)) {
            m_sizeFrom = m_read;
            const ImageHeader &h = m_headers[size_t(m_read)];
            m_width = h.width;
            m_height = h.height;
            m_orientation = PictureTurner::changesPicture(h.orientation) ? h.orientation : 1;
        }
        ++m_read;
    }
    if (m_sizeFrom < 0)
        return refuse(OpenResult::NothingDecodes, QStringLiteral("has no image that can be read"));
    if (qint64(m_width) * m_height > MaxPixels)
        return refuse(OpenResult::CannotOpen,
                      QStringLiteral("%1 is %2x%3 pixels, more than a photo can be (%4 megapixels)")
                          .arg(m_headers[size_t(m_sizeFrom)].file)
                          .arg(m_width)
                          .arg(m_height)
                          .arg(MaxPixels / 1000000));

    m_packet.reset(av_packet_alloc());
    m_pulled.reset(av_frame_alloc());
    m_shown.reset(av_frame_alloc());
    m_turned.reset(av_frame_alloc());
    if (!m_packet || !m_pulled || !m_shown || !m_turned)
        return refuse(OpenResult::DecoderFailed, QStringLiteral("out of memory"));
    m_folder = path;
    m_current = 0;
    return OpenResult::Ok;
}

FrameSource::OpenResult ImageSequence::decodeFirst()
{
    if (!isOpen())
        return OpenResult::NothingDecodes;
    // A first photo that does not decode is a damaged frame, not a folder
    // that cannot be used: the others stay usable.
    m_current = 0;
    if (!decode(0))
        m_shownIndex = 0;
    return OpenResult::Ok;
}

// Reads the header of frame n's file; returns true when it does not read
// (the file is then read again when stepped onto, and reported there).
bool ImageSequence::readHeader(int n)
{
    ImageHeader &h = m_headers[size_t(n)];
    const QString name = h.file;
    const QString path = QDir(m_path).filePath(name);
    // The file may have been replaced since the folder was listed.
    if (!photoFileProblem(QFile::encodeName(path)).isEmpty() || capturetimes::readHeader(path, &h)) {
        h = ImageHeader();
        h.file = name;
        return true;
    }
    return false;
}

bool ImageSequence::indexMore(int units)
{
    if (!isOpen())
        return true;
    const int end = std::min<qint64>(int(m_headers.size()), qint64(m_read) + std::max(units, 1));
    for (; m_read < end; ++m_read) {
        if (readHeader(m_read))
            continue;
        const ImageHeader &h = m_headers[size_t(m_read)];
        if (h.width != m_width || h.height != m_height) {
            const QString first = m_headers[size_t(m_sizeFrom)].file;
            refuse(OpenResult::CannotOpen,
                   QStringLiteral("%1 (frame %2) is %3x%4 pixels, but %5 is %6x%7: every image must "
                                  "have the same size")
                       .arg(h.file)
                       .arg(m_read)
                       .arg(h.width)
                       .arg(h.height)
                       .arg(first)
                       .arg(m_width)
                       .arg(m_height));
            return true;
        }
    }
    return isIndexed();
}

int ImageSequence::indexPercent() const
{
    return m_headers.empty() ? 100 : int(qint64(m_read) * 100 / qint64(m_headers.size()));
}

VideoInfo ImageSequence::info() const
{
    VideoInfo i;
    i.container = QStringLiteral("image sequence");
    i.images = true;
    i.width = width();
    i.height = height();
    i.frames = frameCount();
    i.keyFrames = frameCount();
    i.orientation = m_orientation;
    i.rotationApplied = turning();
    for (const ImageHeader &h : m_headers) {
        // Headers not read yet, or that did not read, hold no orientation.
        if (h.width > 0 &&
            (PictureTurner::changesPicture(h.orientation) ? h.orientation : 1) != m_orientation)
            ++i.otherOrientations;
        const QString codec = codecOfName(h.file);
        if (i.codec.isEmpty())
            i.codec = codec;
        else if (!i.codec.split(QLatin1Char(',')).contains(codec))
            i.codec += QLatin1Char(',') + codec;
        if (h.orientation > 1)
            ++i.turnedImages;
        if (!h.captured.isValid())
            continue;
        ++i.captureTimes;
        if (!i.firstCapture.isValid())
            i.firstCapture = h.captured;
        i.lastCapture = h.captured;
    }
    if (i.captureTimes > 1)
        i.duration = double(i.firstCapture.msecsTo(i.lastCapture)) / 1000.0;
    return i;
}

AVCodecContext *ImageSequence::decoderFor(int kind)
{
    ffmpeg::CodecPtr &slot = m_decoders[size_t(kind)];
    if (slot)
        return slot.get();
    const AVCodec *decoder = avcodec_find_decoder(kCodecs[kind]);
    ffmpeg::CodecPtr codec(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!codec)
        return nullptr;
    // One picture per packet: no threads, so that no picture is held back.
    codec->thread_count = 1;
    // A header that claims more pixels than a photo has is refused before
    // its picture is allocated.
    codec->max_pixels = MaxPixels;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return nullptr;
    slot = std::move(codec);
    return slot.get();
}

// Decodes frame n's file into m_shown; returns true on failure with the
// reason in m_frameError, the picture held before staying.
bool ImageSequence::decode(int n)
{
    const QString name = m_headers[size_t(n)].file;
    const auto fail = [this, n, &name](const QString &why) {
        m_frameError =
            QStringLiteral("%1: %2 (frame %3) does not decode: %4").arg(m_folder, name).arg(n).arg(why);
        return true;
    };
    QFile file(QDir(m_folder).filePath(name));
    if (const QString why = photoFileProblem(QFile::encodeName(file.fileName())); !why.isEmpty())
        return fail(QStringLiteral("the file ") + why);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // The decoder's work is bounded before the file is read: its kind from
    // its first bytes, and no more bytes than a picture of the folder's
    // size holds uncompressed (16-bit RGBA) with room for its metadata.
    if (kindOf(file.peek(16)) == Unknown)
        return fail(QStringLiteral("not a JPEG, PNG or TIFF image"));
    const qint64 most = qint64(m_width) * m_height * 8 + (qint64(64) << 20);
    if (file.size() > most)
        return fail(QStringLiteral("the file is %1 MiB, more than a %2x%3 picture can take (%4 MiB)")
                        .arg((file.size() + (1 << 20) - 1) >> 20)
                        .arg(m_width)
                        .arg(m_height)
                        .arg(most >> 20));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    const Kind kind = kindOf(bytes);
    if (kind == Unknown)
        return fail(QStringLiteral("not a JPEG, PNG or TIFF image"));
    AVCodecContext *codec = decoderFor(kind);
    if (!codec)
        return fail(QStringLiteral("no decoder"));

    av_packet_unref(m_packet.get());
    if (av_new_packet(m_packet.get(), int(bytes.size())) < 0)
        return fail(QStringLiteral("out of memory"));
    std::memcpy(m_packet->data, bytes.constData(), size_t(bytes.size()));
    m_packet->flags |= AV_PKT_FLAG_KEY;
    av_frame_unref(m_pulled.get());
    int ret = avcodec_send_packet(codec, m_packet.get());
    if (ret >= 0) {
        ret = avcodec_receive_frame(codec, m_pulled.get());
        if (ret == AVERROR(EAGAIN)) {
            avcodec_send_packet(codec, nullptr);
            ret = avcodec_receive_frame(codec, m_pulled.get());
            avcodec_flush_buffers(codec);
        }
    }
    if (ret < 0) {
        avcodec_flush_buffers(codec);
        return fail(ffmpeg::errorText(ret));
    }
    if (m_pulled->width != m_width || m_pulled->height != m_height)
        return fail(QStringLiteral("it is %1x%2 pixels, the other images %3x%4")
                        .arg(m_pulled->width)
                        .arg(m_pulled->height)
                        .arg(m_width)
                        .arg(m_height));
    if (turning() && m_turner.orient(m_pulled.get(), m_orientation, m_turned.get()))
        return fail(QStringLiteral("it cannot be turned as its EXIF orientation asks (out of memory)"));
    av_frame_unref(m_shown.get());
    av_frame_move_ref(m_shown.get(), m_pulled.get());
    m_frameError.clear();
    if (m_sink)
        m_sink(n, turning() ? m_turned.get() : m_shown.get());
    return false;
}

const AVFrame *ImageSequence::picture() const
{
    if (m_shownIndex < 0)
        return nullptr;
    return turning() ? m_turned.get() : m_shown.get();
}

void ImageSequence::setApplyRotation(bool apply)
{
    if (apply == m_applyRotation)
        return;
    m_applyRotation = apply;
    // The picture held turns with the setting; when that fails there is
    // none until the next seek.
    if (m_shownIndex >= 0 && turning() && m_turner.orient(m_shown.get(), m_orientation, m_turned.get()))
        m_shownIndex = -1;
}

bool ImageSequence::seek(int n)
{
    if (!isOpen() || n < 0 || n >= frameCount())
        return true;
    if (decode(n))
        return true;
    m_current = n;
    m_shownIndex = n;
    return false;
}

bool ImageSequence::step()
{
    if (!isOpen() || m_current >= frameCount() - 1)
        return true;
    ++m_current;
    if (decode(m_current))
        return true;
    m_shownIndex = m_current;
    return false;
}

bool ImageSequence::convert()
{
    return picture() == nullptr || m_converter.convert(picture());
}

QByteArray ImageSequence::pictureMd5() const
{
    const AVFrame *p = picture();
    return p ? VideoSource::pictureMd5(p) : QByteArray();
}
