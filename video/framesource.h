#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct AVFrame;

// What `helvora-cli info` and the benchmarks report about an open source.
struct VideoInfo
{
    QString container;
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0; // video packets, as frames are numbered
    int keyFrames = 0;
    double frameRate = 0;
    double duration = 0; // seconds
    // The clockwise turn in degrees (0, 90, 180, 270) players give the
    // pictures (a video's display matrix), and whether the source applies
    // it, or a folder's orientation (FrameSource::setApplyRotation); width
    // and height are then those of the turned pictures.
    int rotation = 0;
    bool rotationApplied = false;
    // The file's video streams other than the one read, as
    // "#0: mpeg4 160x120" ("cover picture" added for attached pictures).
    QStringList otherStreams;

    // A folder of photos: one frame per image, every one a key frame.
    bool images = false;
    int captureTimes = 0; // images that carry a capture time
    QDateTime firstCapture;
    QDateTime lastCapture;
    // Images whose EXIF orientation asks for a turn or a mirror.
    int turnedImages = 0;
    // The EXIF orientation the folder's pictures are turned by when the
    // source applies it (1 to 8; 1 leaves them as stored): the one of the
    // photo that gave the size, for every photo alike, and how many photos
    // ask for another.
    int orientation = 1;
    int otherOrientations = 0;
};

// Pictures by frame number, whatever holds them: a video file (VideoSource)
// or a folder of photos (ImageSequence). Readers that only step, seek and
// look at pictures use this interface.
class FrameSource
{
public:
    enum class OpenResult {
        Ok,
        CannotOpen,
        NotAFile,
        UnsupportedCodec,
        NoVideoStream,
        DecoderFailed,
        NothingDecodes // no video packet, or none gives a picture
    };

    FrameSource() = default;
    virtual ~FrameSource() = default;
    FrameSource(const FrameSource &) = delete;
    FrameSource &operator=(const FrameSource &) = delete;

    // Opens the source whole: the same as openHeader(), decodeFirst() and
    // indexMore() until isIndexed().
    virtual OpenResult open(const QString &path) = 0;

    // Opening in steps, for a caller that must not wait for a long source.
    // openHeader() gives every failure but NothingDecodes and a size; the
    // frames become known as indexMore() goes on (frameCount() grows), and
    // decodeFirst() decodes frame 0. A failure found while indexing closes
    // the source with the reason in errorString(). A source that knows
    // everything at once (the defaults) is indexed after openHeader().
    virtual OpenResult openHeader(const QString &path) { return open(path); }
    virtual OpenResult decodeFirst() { return isOpen() ? OpenResult::Ok : OpenResult::NothingDecodes; }
    // Reads on by up to `units` (packets, photos); returns true once done.
    virtual bool indexMore(int units)
    {
        Q_UNUSED(units);
        return true;
    }
    virtual bool isIndexed() const { return true; }
    // How far indexing has come, 0 to 100.
    virtual int indexPercent() const { return 100; }
    // Units read at a time when decoding needs more of the index (0: the
    // default); tests make it small.
    virtual void setIndexStep(int units) { Q_UNUSED(units); }
    // Why the last open() failed, as one line naming the file; empty after
    // a successful open.
    virtual QString errorString() const = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual int frameCount() const = 0;
    int lastFrameIndex() const { return frameCount() - 1; }
    // The clockwise turn, in degrees (0, 90, 180 or 270), that players give
    // the pictures: a phone filming upright stores them lying and tags the
    // video with a display matrix. Sources without one say 0.
    virtual int rotation() const { return 0; }
    // Whether pictures are handed out turned as players show them: a video
    // by rotation(), a folder of photos by the EXIF orientation of its
    // photos (see ImageSequence). picture(), image(), pictureMd5(), width(),
    // height() and the picture sink all give the turned picture. Off by
    // default (pictures as stored). May be changed while open: the picture
    // held turns with it.
    virtual void setApplyRotation(bool apply) { Q_UNUSED(apply); }
    virtual bool appliesRotation() const { return false; }
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual VideoInfo info() const = 0;

    // The frame the source stands at: 0 after opening, -1 while closed.
    virtual int currentFrame() const = 0;
    // Frame number of the picture held (it lags currentFrame() when the
    // current frame does not decode); -1 when none.
    virtual int pictureFrame() const = 0;
    virtual const AVFrame *picture() const = 0;

    // Decodes frame n and makes it current. Returns true on failure (n out of
    // range, or the picture could not be decoded); the current frame then
    // stays where it was.
    virtual bool seek(int n) = 0;
    // Moves to the next frame. The frame number advances even when the
    // frame gives no picture (then true is returned and the last picture
    // stays). Does nothing and returns true at the last frame.
    virtual bool step() = 0;

    // Converts the held picture into image(); returns true when there is none.
    virtual bool convert() = 0;
    virtual const QImage &image() const = 0;
    // MD5 of the held picture's planes, packed without padding (as FFmpeg's
    // framemd5 muxer hashes a decoded picture); empty when there is none.
    virtual QByteArray pictureMd5() const = 0;
    // Why the last seek or step found no picture, naming what is at fault,
    // when the source can tell more than "frame n does not decode".
    virtual QString frameError() const { return QString(); }

    // Receives every picture decoded on the way to a frame, with its frame
    // number, the target included. The picture is only lent for the call.
    using PictureSink = std::function<void(int frame, const AVFrame *picture)>;
    virtual void setPictureSink(PictureSink sink) = 0;
    // Asked after each picture passed on the way to a frame; when it says
    // true the decoding stops there and seek() fails with interrupted() set.
    virtual void setInterruption(std::function<bool()> ask) = 0;
    virtual bool interrupted() const = 0;
    // While seeking, pictures more than `keep` frames before the target that
    // no other picture needs may be left undecoded (they never reach the
    // picture sink); -1 decodes every one. Sources whose pictures stand
    // alone ignore it.
    virtual void setSkipPassed(int keep) { Q_UNUSED(keep); }
};

// What a path the user chose stands for: a photo of one of the image kinds
// stands for its folder (a folder of photos is opened by choosing any
// photo in it); anything else for itself.
QString frameSourcePath(const QString &chosen);

// A closed source for `path`: an ImageSequence for a folder, otherwise a
// VideoSource.
std::unique_ptr<FrameSource> makeFrameSource(const QString &path);

// The orientation pictures are handed out in: as the file stores them, or
// turned as players show them (FrameSource::setApplyRotation).
enum class Orientation { Stored, Shown };

// Opens `path` as a source of frames: a folder as an ImageSequence, anything
// else as a VideoSource, handing out its pictures in `orientation`. Returns
// the open source, or null with the reason (one line naming the path) in
// *error.
std::unique_ptr<FrameSource> openFrameSource(const QString &path, QString *error = nullptr,
                                             Orientation orientation = Orientation::Stored);
