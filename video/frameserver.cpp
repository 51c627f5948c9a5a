#include "video/frameserver.h"

#include "video/framecache.h"
#include "video/imagesequence.h"
#include "video/pictureremap.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QElapsedTimer>
#include <QMetaObject>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>

// State both threads touch, under the mutex.
struct FrameServer::Shared
{
    std::mutex mutex;
    int wanted = -1;          // the newest request not yet started
    quint64 generation = 0;   // bumped by open() and close()
    bool servePosted = false; // a serve() call is queued in the worker
    qint64 budget = FrameCache::DefaultBudget;
    std::atomic<bool> pending{false}; // a request waits: stop decoding ahead
    std::atomic<int> indexStep{0};    // video packets per step of indexing; 0: by time
    std::atomic<bool> indexPaused{false};
    std::atomic<bool> applyRotation{false};
    std::shared_ptr<const PictureRemap> remap; // null: pictures as decoded
    quint64 mode = 0;                          // bumped by setRemap()
    Counters counters;
};

class FrameServer::Worker : public QObject
{
public:
    Worker(FrameServer *server, std::shared_ptr<Shared> shared)
        : m_server(server), m_shared(std::move(shared)), m_source(std::make_unique<VideoSource>())
    {
    }

    // The cheap part of opening; the rest follows in steps (indexStep()),
    // or at once when `whole` is set.
    void open(const QString &path, quint64 generation, bool whole, VideoSource::OpenResult *result,
              QString *error, VideoInfo *infoOut)
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->wanted < 0)
                m_shared->pending = false;
            m_shared->counters.aheadDone = false;
        }
        m_cache.clear();
        m_generation = generation;
        m_last = 0;
        m_direction = 1;
        m_frameBytes = 0;
        m_prefetchStalled = false;
        m_waiting = -1;
        m_firstDone = false;
        m_indexPosted = false;
        m_reportedKnown = -1;
        m_reportedPercent = -1;
        m_source = makeFrameSource(path);
        m_source->setPictureSink(
            [this](int frame, const AVFrame *picture) { m_cache.insert(frame, picture); });
        m_source->setIndexStep(m_shared->indexStep);
        m_source->setApplyRotation(m_shared->applyRotation);
        m_photosTold = false;
        m_indexedTold = false;
        VideoSource::OpenResult r = m_source->openHeader(path);
        if (r == VideoSource::OpenResult::Ok && whole) {
            r = firstFrame();
            while (m_source->isOpen() && !m_source->indexMore(1 << 16)) {
            }
            if (r == VideoSource::OpenResult::Ok && !m_source->isOpen())
                r = VideoSource::OpenResult::CannotOpen; // found unusable while indexing
            reportIndex();
        }
        VideoInfo info;
        if (r == VideoSource::OpenResult::Ok)
            info = m_source->info();
        *result = r;
        if (error)
            *error = m_source->errorString();
        if (infoOut)
            *infoOut = info;
        if (stale())
            return;
        const QString why = m_source->errorString();
        post([r, why, info](FrameServer *server) { Q_EMIT server->opened(int(r), why, info); });
        if (r != VideoSource::OpenResult::Ok)
            return;
        scheduleIndex();
        schedulePrefetch();
    }

    // One step of opening: frame 0 first, then a piece of the index; queues
    // the next while the index is incomplete. Requests and decoding ahead
    // take turns with it.
    void indexStep()
    {
        m_indexPosted = false;
        if (!m_source->isOpen() || stale())
            return;
        if (!m_firstDone) {
            if (firstFrame() != VideoSource::OpenResult::Ok)
                return;
        } else {
            if (m_shared->indexPaused)
                return;
            if (const int step = m_shared->indexStep; step > 0) {
                m_source->indexMore(step);
            } else {
                // Pieces short enough that a request never waits long.
                QElapsedTimer clock;
                clock.start();
                while (!m_source->indexMore(256) && clock.elapsed() < 15) {
                }
            }
            if (!m_source->isOpen()) {
                // Found unusable while indexing (a photo of another size).
                const QString why = m_source->errorString();
                m_cache.clear();
                publish();
                post([why](FrameServer *server) {
                    Q_EMIT server->openFailed(int(VideoSource::OpenResult::CannotOpen), why);
                });
                return;
            }
        }
        reportIndex();
        serveWaiting();
        scheduleIndex();
        schedulePrefetch();
    }

    void resumeIndexing(quint64 generation)
    {
        if (generation != m_generation)
            return;
        scheduleIndex();
        schedulePrefetch();
    }

    void close(quint64 generation)
    {
        m_generation = generation;
        m_waiting = -1;
        m_source->close();
        m_cache.clear();
        publish();
    }

    // Serves the newest request; older ones were replaced before they started.
    void serve()
    {
        while (true) {
            int n = -1;
            {
                std::lock_guard lock(m_shared->mutex);
                if (m_shared->generation != m_generation)
                    m_shared->wanted = -1;
                n = m_shared->wanted;
                m_shared->wanted = -1;
                m_shared->servePosted = false;
                m_shared->pending = false;
                if (n >= 0)
                    m_shared->counters.aheadDone = false;
                if (m_cache.budget() != m_shared->budget)
                    m_cache.setBudget(m_shared->budget);
            }
            if (n < 0)
                break;
            if (!m_source->isOpen()) {
                // No video to serve it from: told as a frame past the end is.
                post([n](FrameServer *server) { Q_EMIT server->frameFailed(n, QString()); });
                continue;
            }
            m_waiting = -1; // replaced by a newer request
            m_prefetchStalled = false;
            produce(n);
        }
        schedulePrefetch();
    }

    // One piece of decoding ahead; queues the next piece while there is more
    // to do and nobody waits.
    void prefetch()
    {
        m_prefetchPosted = false;
        if (m_shared->pending || !m_source->isOpen() || m_shared->indexPaused)
            return;
        const int target = prefetchTarget();
        if (target < 0)
            return;
        m_source->setInterruption([this] { return m_shared->pending.load(); });
        m_source->seek(target);
        m_source->setInterruption({});
        // A frame the cache would not keep (farther than all it holds, with
        // no room left) ends decoding ahead until the next request.
        if (!m_source->interrupted() && !m_cache.contains(target))
            m_prefetchStalled = true;
        reportIndex();
        publish();
        schedulePrefetch();
    }

private:
    // Runs `send` on the server's thread, unless another video was opened
    // or the video closed meanwhile: what was on its way for the old one is
    // dropped there, so it never reaches the window as the new video's.
    template <typename F> void post(F send)
    {
        FrameServer *server = m_server;
        const quint64 generation = m_generation;
        std::shared_ptr<Shared> shared = m_shared;
        QMetaObject::invokeMethod(
            server,
            [server, generation, shared, send] {
                {
                    std::lock_guard lock(shared->mutex);
                    if (shared->generation != generation)
                        return;
                }
                send(server);
            },
            Qt::QueuedConnection);
    }

    bool stale()
    {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->generation != m_generation;
    }

    // Frame 0, decoded from the start of the file once the first packets are
    // indexed. Returns NothingDecodes (told by openFailed()) when no frame
    // decodes.
    VideoSource::OpenResult firstFrame()
    {
        m_firstDone = true;
        const VideoSource::OpenResult r = m_source->decodeFirst();
        if (r != VideoSource::OpenResult::Ok) {
            const QString why = m_source->errorString();
            m_cache.clear();
            publish();
            post([r, why](FrameServer *server) { Q_EMIT server->openFailed(int(r), why); });
            return r;
        }
        if (m_source->pictureFrame() == 0) {
            m_cache.insert(0, m_source->picture());
            deliver(0, m_source->picture());
        } else {
            const QString why = m_source->frameError();
            post([why](FrameServer *server) { Q_EMIT server->frameFailed(0, why); });
        }
        return r;
    }

    void reportIndex()
    {
        if (!m_source->isOpen())
            return;
        const int known = m_source->frameCount();
        const int percent = m_source->indexPercent();
        const bool done = m_source->isIndexed();
        if (known != m_reportedKnown || percent != m_reportedPercent) {
            m_reportedKnown = known;
            m_reportedPercent = percent;
            post([known, percent, done](FrameServer *server) {
                Q_EMIT server->indexProgress(known, percent, done);
            });
        }
        if (done) {
            tellPhotos();
            if (!m_indexedTold) {
                m_indexedTold = true;
                const VideoInfo info = m_source->info();
                post([info](FrameServer *server) { Q_EMIT server->indexed(info); });
            }
        }
    }

    // Once a folder of photos is indexed, the window hears its files and
    // their capture times, read with the headers.
    void tellPhotos()
    {
        const auto *images = dynamic_cast<const ImageSequence *>(m_source.get());
        if (m_photosTold || !images)
            return;
        m_photosTold = true;
        QStringList files;
        QList<QDateTime> times;
        files.reserve(qsizetype(images->headers().size()));
        times.reserve(qsizetype(images->headers().size()));
        for (const ImageHeader &h : images->headers()) {
            files.append(h.file);
            times.append(h.captured);
        }
        post([files, times](FrameServer *server) { Q_EMIT server->photosRead(files, times); });
    }

    // A request for a frame past the index is served once it is indexed.
    void serveWaiting()
    {
        const int n = m_waiting;
        if (n < 0 || (n > m_source->lastFrameIndex() && !m_source->isIndexed() && m_source->isOpen()))
            return;
        m_waiting = -1;
        produce(n);
    }

    void scheduleIndex()
    {
        if (m_indexPosted || !m_source->isOpen() || (m_firstDone && m_source->isIndexed()) ||
            (m_firstDone && m_shared->indexPaused))
            return;
        m_indexPosted = true;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    indexStep();
            },
            Qt::QueuedConnection);
    }

    void produce(int n)
    {
        if (n > m_source->lastFrameIndex() || !m_source->isOpen()) {
            if (m_source->isOpen() && !m_source->isIndexed()) {
                m_waiting = n;
                return;
            }
            post([n](FrameServer *server) { Q_EMIT server->frameFailed(n, QString()); });
            return;
        }
        if (n != m_last)
            m_direction = n > m_last ? 1 : -1;
        const bool jump = std::abs(n - m_last) > JumpFrames;
        m_last = n;
        m_cache.setFocus(n);
        if (const AVFrame *cached = m_cache.find(n)) {
            ++m_hits;
            deliver(n, cached);
            return;
        }
        ++m_decodes;
        // A jump decodes what the pictures near the frame need; the
        // pictures before it that nothing refers to come when decoding
        // ahead fills the cache backwards (it decodes everything).
        m_source->setSkipPassed(jump ? JumpFrames : -1);
        const bool failed = m_source->seek(n);
        m_source->setSkipPassed(-1);
        if (failed) {
            const QString why = m_source->frameError();
            post([n, why](FrameServer *server) { Q_EMIT server->frameFailed(n, why); });
            return;
        }
        deliver(n, m_source->picture());
    }

    void deliver(int n, const AVFrame *picture)
    {
        // The window hears of the frames known before it gets one of them.
        reportIndex();
        if (!m_frameBytes)
            m_frameBytes = FrameCache::sizeOf(picture);
        DecodedFrame out;
        out.frame = n;
        std::shared_ptr<const PictureRemap> remap;
        {
            std::lock_guard lock(m_shared->mutex);
            remap = m_shared->remap;
            out.mode = m_shared->mode;
        }
        if (remap && (remap->width() != picture->width || remap->height() != picture->height))
            remap.reset();
        // The pictures handed out before are reused once the window lets
        // go of them, so showing a frame copies no pixels (a remapped one
        // is converted into a picture of the worker's own first).
        QImage &image = m_images[m_nextImage];
        m_nextImage = (m_nextImage + 1) % int(std::size(m_images));
        if (!remap) {
            if (!m_converter.convertInto(picture, image))
                out.image = image;
        } else if (!m_converter.convertInto(picture, m_unmapped)) {
            if (!remap->apply(m_unmapped, image)) {
                out.image = image;
                out.remapped = true;
                ++m_remapped;
            } else {
                out.image = m_unmapped; // maps that do not fit: as decoded
            }
        }
        AVFrame *ref = av_frame_clone(picture);
        out.picture = std::shared_ptr<const AVFrame>(ref, [](const AVFrame *f) {
            AVFrame *p = const_cast<AVFrame *>(f);
            av_frame_free(&p);
        });
        publish();
        post([out](FrameServer *server) { Q_EMIT server->frameReady(out); });
    }

    int budgetFrames() const
    {
        return m_frameBytes > 0 ? int(std::min<qint64>(m_cache.budget() / m_frameBytes, 1 << 20)) : 0;
    }

    // The next frame to decode ahead, -1 when there is nothing to do.
    int prefetchTarget() const
    {
        const int frames = budgetFrames();
        if (frames < 4)
            return -1;
        const int last = m_source->lastFrameIndex();
        const int focus = m_cache.focus();
        if (m_direction < 0) {
            // Backwards: the frames before the focus, as many as three
            // quarters of the budget holds, then a few after it.
            const int before = m_cache.firstMissingBefore(focus, frames * 3 / 4);
            if (before >= 0)
                return before;
            const int after = m_cache.firstMissingAfter(focus, std::min(8, frames / 8));
            return after >= 0 && after <= last ? after : -1;
        }
        const int after = m_cache.firstMissingAfter(focus, std::min(120, frames / 2));
        return after >= 0 && after <= last ? after : -1;
    }

    void schedulePrefetch()
    {
        if (m_prefetchPosted || m_shared->pending || !m_source->isOpen() || m_shared->indexPaused)
            return;
        if (m_prefetchStalled || prefetchTarget() < 0) {
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->pending)
                m_shared->counters.aheadDone = true;
            return;
        }
        m_prefetchPosted = true;
        QMetaObject::invokeMethod(
            this, [this] { prefetch(); }, Qt::QueuedConnection);
    }

    void publish()
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->counters.cachePeak = m_cache.peakBytes();
        m_shared->counters.cacheBytes = m_cache.bytes();
        m_shared->counters.cacheHits = m_hits;
        m_shared->counters.decodes = m_decodes;
        m_shared->counters.remapped = m_remapped;
    }

    // A request farther than this from the one before is a jump.
    static constexpr int JumpFrames = 16;

    FrameServer *m_server;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<FrameSource> m_source;
    FrameCache m_cache;
    RgbConverter m_converter;
    QImage m_images[3];
    QImage m_unmapped; // the RGB picture a remap is made from
    int m_nextImage = 0;
    quint64 m_generation = 0;
    int m_last = 0;
    int m_direction = 1;
    qint64 m_frameBytes = 0;
    bool m_prefetchPosted = false;
    bool m_prefetchStalled = false;
    bool m_indexPosted = false;
    bool m_firstDone = false;
    bool m_photosTold = false;
    bool m_indexedTold = false;
    int m_waiting = -1; // a request for a frame not yet indexed
    int m_reportedKnown = -1;
    int m_reportedPercent = -1;
    int m_hits = 0;
    int m_decodes = 0;
    int m_remapped = 0;
};

FrameServer::FrameServer(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<DecodedFrame>();
    qRegisterMetaType<VideoInfo>();
    m_worker = new Worker(this, m_shared);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("frame server"));
    m_thread.start();
    // Decoding gives way to the window: the worker, and the decoder's
    // threads it starts (they inherit it), run at a lower priority.
    QMetaObject::invokeMethod(
        m_worker, [] { setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 5); }, Qt::QueuedConnection);
}

FrameServer::~FrameServer()
{
    {
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->wanted = -1;
        m_shared->pending = true; // stops decoding ahead at the next picture
    }
    m_thread.quit();
    m_thread.wait();
}

VideoSource::OpenResult FrameServer::open(const QString &path, QString *error, VideoInfo *info)
{
    return openVideo(path, false, error, info);
}

VideoSource::OpenResult FrameServer::openAndWait(const QString &path, QString *error, VideoInfo *info)
{
    return openVideo(path, true, error, info);
}

VideoSource::OpenResult FrameServer::openVideo(const QString &path, bool whole, QString *error,
                                               VideoInfo *info)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->wanted = -1;
        m_shared->pending = true; // stops decoding ahead at once
    }
    VideoSource::OpenResult result = VideoSource::OpenResult::CannotOpen;
    Worker *w = m_worker;
    QMetaObject::invokeMethod(
        w, [&, w, generation] { w->open(path, generation, whole, &result, error, info); },
        Qt::BlockingQueuedConnection);
    return result;
}

void FrameServer::close()
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->wanted = -1;
    }
    Worker *w = m_worker;
    QMetaObject::invokeMethod(
        w, [w, generation] { w->close(generation); }, Qt::QueuedConnection);
}

void FrameServer::request(int n)
{
    bool post = false;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wanted = n;
        m_shared->pending = true;
        post = !m_shared->servePosted;
        m_shared->servePosted = true;
    }
    if (post) {
        Worker *w = m_worker;
        QMetaObject::invokeMethod(
            w, [w] { w->serve(); }, Qt::QueuedConnection);
    }
}

void FrameServer::setIndexStep(int packets)
{
    m_shared->indexStep = std::max(packets, 0);
}

void FrameServer::pauseIndexing(bool paused)
{
    m_shared->indexPaused = paused;
    if (paused)
        return;
    quint64 generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = m_shared->generation;
    }
    Worker *w = m_worker;
    QMetaObject::invokeMethod(
        w, [w, generation] { w->resumeIndexing(generation); }, Qt::QueuedConnection);
}

void FrameServer::setApplyRotation(bool apply)
{
    m_shared->applyRotation = apply;
}

void FrameServer::setCacheBudget(qint64 bytes)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->budget = bytes;
}

quint64 FrameServer::setRemap(std::shared_ptr<const PictureRemap> remap)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->remap = std::move(remap);
    return ++m_shared->mode;
}

FrameServer::Counters FrameServer::counters() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->counters;
}
