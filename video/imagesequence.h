#pragma once

#include "video/capturetimes.h"
#include "video/ffmpegptr.h"
#include "video/framesource.h"
#include "video/pictureturner.h"
#include "video/videosource.h"

#include <QStringList>

#include <array>
#include <vector>

// True when a sorts before b with runs of digits compared as numbers
// ("img2" before "img10"); other characters compare without case, ties by
// the plain text. A strict weak order, so it can sort file names.
bool naturalLess(const QString &a, const QString &b);

// A folder of photos as frames: every file whose extension is .jpg, .jpeg,
// .png, .tif or .tiff (any case), in natural order of names; frame n is the
// n-th file. Opening reads only the headers (size, capture time,
// orientation, with Exiv2); every image must have the same size. Pictures
// are decoded with FFmpeg as stored, so `ffmpeg -noautorotate -i FILE -f
// framemd5 -` gives the same picture; with setApplyRotation(true) every
// picture is turned or mirrored as the EXIF orientation of the photo that
// gave the size asks (the folder's orientation: a camera fixed over a plant
// keeps its pixels' geometry, and a sensor that reads its attitude wrongly
// now and then must not turn single frames), so that a photo with that
// orientation is the tool's picture (`ffmpeg -i FILE`). A file that cannot
// be decoded is a frame that does not decode, like a damaged video frame,
// and the others stay usable.
class ImageSequence : public FrameSource
{
public:
    ImageSequence();
    ~ImageSequence() override;

    // The largest photo file taken, and the most pixels a photo may have
    // (its header's size, and what the decoder allocates).
    static constexpr qint64 MaxPhotoBytes = qint64(1) << 30;
    static constexpr int MaxPixels = 1 << 28;

    // Whether a file name has one of the image extensions.
    static bool isImageName(const QString &name);
    // The image files of a folder in frame order (names only). Returns true
    // when the folder cannot be read, or when a file named as an image is
    // not one (a FIFO, a device, a folder, a broken link, a file larger
    // than MaxPhotoBytes, a name that is not UTF-8): *error then names it.
    // Only metadata is read, so nothing here waits for a FIFO's writer.
    static bool listImages(const QString &folder, QStringList *names, QString *error = nullptr);

    OpenResult open(const QString &path) override;
    // In steps: the folder's listing and the first header, then the other
    // headers (each photo's size is checked against the first's).
    OpenResult openHeader(const QString &path) override;
    OpenResult decodeFirst() override;
    bool indexMore(int photos) override;
    bool isIndexed() const override { return isOpen() && m_read >= int(m_headers.size()); }
    int indexPercent() const override;
    QString errorString() const override { return m_error; }
    void close() override;
    bool isOpen() const override { return !m_folder.isEmpty(); }

    // The photos whose headers have been read.
    int frameCount() const override { return m_read; }
    void setApplyRotation(bool apply) override;
    bool appliesRotation() const override { return m_applyRotation; }
    int width() const override { return sidesSwapped() ? m_height : m_width; }
    int height() const override { return sidesSwapped() ? m_width : m_height; }
    VideoInfo info() const override;
    // The EXIF orientation the pictures are turned by when applied (1 to
    // 8; 1 for none): that of the photo that gave the size.
    int orientation() const { return m_orientation; }

    int currentFrame() const override { return m_current; }
    int pictureFrame() const override { return m_shownIndex; }
    const AVFrame *picture() const override;

    bool seek(int n) override;
    bool step() override;

    bool convert() override;
    const QImage &image() const override { return m_converter.image(); }
    QByteArray pictureMd5() const override;

    void setPictureSink(PictureSink sink) override { m_sink = std::move(sink); }
    // A seek decodes its own photo only, with nothing on the way to stop at.
    void setInterruption(std::function<bool()> ask) override { m_interrupt = std::move(ask); }
    bool interrupted() const override { return false; }

    // The folder and, per frame, its file's header (those past frameCount()
    // hold only the file name while indexing goes on).
    QString folder() const { return m_folder; }
    const std::vector<ImageHeader> &headers() const { return m_headers; }
    // Why the last seek or step found no picture: the file, its frame number
    // and the decoder's reason; empty after one that found a picture.
    QString frameError() const override { return m_frameError; }

private:
    bool decode(int n);
    bool turning() const { return m_applyRotation && PictureTurner::changesPicture(m_orientation); }
    bool sidesSwapped() const { return m_applyRotation && PictureTurner::swapsSides(m_orientation); }
    bool readHeader(int n);
    OpenResult refuse(OpenResult r, const QString &why);
    AVCodecContext *decoderFor(int codecId);

    QString m_folder; // set once open
    QString m_path;   // the folder being opened
    int m_read = 0;   // headers read
    int m_sizeFrom = -1;
    QString m_error;
    QString m_frameError;
    std::vector<ImageHeader> m_headers;
    int m_width = 0; // as stored
    int m_height = 0;
    int m_orientation = 1;
    bool m_applyRotation = false;
    int m_current = -1;
    int m_shownIndex = -1;

    // One decoder per kind of image, made when first needed.
    std::array<ffmpeg::CodecPtr, 3> m_decoders;
    ffmpeg::PacketPtr m_packet;
    ffmpeg::FramePtr m_pulled;
    ffmpeg::FramePtr m_shown;  // as stored
    ffmpeg::FramePtr m_turned; // m_shown turned, while turning()
    PictureTurner m_turner;
    RgbConverter m_converter;
    PictureSink m_sink;
    std::function<bool()> m_interrupt;
};
