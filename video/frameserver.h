#pragma once

#include "video/videosource.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <mutex>

class PictureRemap;

// One decoded frame as the window receives it: the picture converted to RGB
// for showing (through the server's remap when `remapped` is set), and the
// decoder's own picture (shared, not copied) for exact comparisons, which is
// never remapped. `mode` is the server's mode it was made in (setRemap()).
struct DecodedFrame
{
    int frame = -1;
    QImage image;
    std::shared_ptr<const AVFrame> picture;
    quint64 mode = 0;
    bool remapped = false;
};
Q_DECLARE_METATYPE(DecodedFrame)
Q_DECLARE_METATYPE(VideoInfo)

// Serves frames of one video (or folder of photos, see FrameSource) from a
// worker thread, so that the thread that
// asks never waits for a decode. Requests coalesce: only the newest one not
// yet started is decoded. Every frame delivered carries its own number.
// Pictures passed on the way to a frame are kept in a FrameCache around the
// frame asked for; while no request waits, the worker decodes ahead in the
// direction the user is moving (forward a little, backward into the previous
// group of pictures), and gives that up as soon as a request comes.
//
// Pictures may be shown through a remap (the undistorted picture of a lens),
// which runs in the worker as each frame is delivered. The cache keeps the
// decoder's own pictures, the same in every mode; the remapped picture is
// made from them for the mode in force when the frame is delivered, and each
// frame says the mode it was made in, so that none is shown as another
// mode's.
//
// All methods are called from the thread that owns the server; results come
// back as queued signals.
class FrameServer : public QObject
{
    Q_OBJECT

public:
    explicit FrameServer(QObject *parent = nullptr);
    ~FrameServer() override;

    // Opens the video in the worker and waits only for its header (the
    // container, the stream, the decoder started); returns a
    // VideoSource::OpenResult, and *info has no frames yet. Frame 0 follows
    // as frameReady() when it decodes, while the worker indexes the file in
    // steps, telling indexProgress(); a file where no frame decodes is told
    // by openFailed(). Requests for an earlier video are dropped.
    VideoSource::OpenResult open(const QString &path, QString *error, VideoInfo *info);
    // Opens the video and waits until it is indexed (frame 0 still comes as
    // frameReady()); for tests and benchmarks.
    VideoSource::OpenResult openAndWait(const QString &path, QString *error, VideoInfo *info);
    void close();
    // Asks for frame n; replaces any request not yet started. A frame past
    // the end, or any while no video is open, is told by frameFailed().
    void request(int n);
    void setCacheBudget(qint64 bytes);
    // From now on frames are delivered through `remap` (null: as decoded); a
    // picture of another size than the remap's is delivered as decoded. The
    // remap's maps are made in the worker when it first needs them. Returns
    // the number of the new mode, which the frames made in it carry (0 is
    // the mode before any call). Frames already on their way keep theirs.
    quint64 setRemap(std::shared_ptr<const PictureRemap> remap);
    // For tests: the video packets read per step of indexing, and a pause of
    // indexing (and of decoding ahead) between steps; requests for indexed
    // frames are still served.
    void setIndexStep(int packets);
    void pauseIndexing(bool paused);
    // Whether the videos opened from now on hand out their pictures turned
    // as players show them (FrameSource::setApplyRotation); off by default.
    void setApplyRotation(bool apply);

    // Counters of the worker, safe to read from any thread.
    struct Counters
    {
        qint64 cachePeak = 0;  // bytes
        qint64 cacheBytes = 0; // bytes held now
        int cacheHits = 0;
        int decodes = 0;  // requests served by decoding
        int remapped = 0; // frames delivered through a remap
        // Decoding ahead has nothing left to do around the frame asked for
        // last: the frames it decodes are in the cache. Cleared by every
        // request and open.
        bool aheadDone = false;
    };
    Counters counters() const;

Q_SIGNALS:
    // result is a VideoSource::OpenResult; info.frames is the frame count.
    void opened(int result, const QString &error, const VideoInfo &info);
    void frameReady(const DecodedFrame &frame);
    // Frame n could not be decoded; why names the file at fault when the
    // source can tell (a photo of a folder), otherwise it is empty.
    void frameFailed(int n, const QString &why);
    // The frames known so far (numbered 0 to framesKnown - 1), how far
    // through the file indexing has come (0 to 100), and whether it is done.
    void indexProgress(int framesKnown, int percent, bool done);
    // The video opened but turned out unusable (NothingDecodes, or a
    // folder holding a photo of another size); it is closed.
    void openFailed(int result, const QString &error);
    // A folder of photos is indexed: its files in frame order and their
    // capture times (invalid where a photo has none).
    void photosRead(const QStringList &files, const QList<QDateTime> &times);
    // The video is indexed, once per opening: what is known of it then
    // (info.frames every frame; for a folder, the orientations of all its
    // photos).
    void indexed(const VideoInfo &info);

private:
    VideoSource::OpenResult openVideo(const QString &path, bool whole, QString *error, VideoInfo *info);

    class Worker;
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThread m_thread;
    Worker *m_worker = nullptr; // lives in m_thread, deleted when it ends
};
