#include "frameserver.h"

#include "framecache.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QMetaObject>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    Counters counters;
};

class FrameServer::Worker : public QObject
{
public:
    Worker(FrameServer *server, std::shared_ptr<Shared> shared)
        : m_server(server), m_shared(std::move(shared))
    {
        m_source.setPictureSink(
            [this](int frame, const AVFrame *picture) { m_cache.insert(frame, picture); });
    }

    void open(const QString &path, quint64 generation, VideoSource::OpenResult *result = nullptr,
              QString *error = nullptr, VideoInfo *infoOut = nullptr)
    {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->wanted < 0)
                m_shared->pending = false;
        }
        m_cache.clear();
        m_generation = generation;
        m_last = 0;
        m_direction = 1;
        m_frameBytes = 0;
        m_prefetchStalled = false;
        const VideoSource::OpenResult r = m_source.open(path);
        VideoInfo info;
        if (r == VideoSource::OpenResult::Ok)
            info = m_source.info();
        if (result)
            *result = r;
        if (error)
            *error = m_source.errorString();
        if (infoOut)
            *infoOut = info;
        if (stale())
            return;
        const QString why = m_source.errorString();
        post([r, why, info](FrameServer *server) { Q_EMIT server->opened(int(r), why, info); });
        if (r != VideoSource::OpenResult::Ok)
            return;
        if (m_source.pictureFrame() == 0) {
            m_cache.insert(0, m_source.picture());
            deliver(0, m_source.picture());
        } else {
            post([](FrameServer *server) { Q_EMIT server->frameFailed(0); });
        }
        schedulePrefetch();
    }

    void close(quint64 generation)
    {
        m_generation = generation;
        m_source.close();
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
                if (m_cache.budget() != m_shared->budget)
                    m_cache.setBudget(m_shared->budget);
            }
            if (n < 0 || !m_source.isOpen())
                break;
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
        if (m_shared->pending || !m_source.isOpen())
            return;
        const int target = prefetchTarget();
        if (target < 0)
            return;
        m_source.setInterruption([this] { return m_shared->pending.load(); });
        m_source.seek(target);
        m_source.setInterruption({});
        // A frame the cache would not keep (farther than all it holds, with
        // no room left) ends decoding ahead until the next request.
        if (!m_source.interrupted() && !m_cache.contains(target))
            m_prefetchStalled = true;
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

    void produce(int n)
    {
        if (n > m_source.lastFrameIndex()) {
            post([n](FrameServer *server) { Q_EMIT server->frameFailed(n); });
            return;
        }
        if (n != m_last)
            m_direction = n > m_last ? 1 : -1;
        m_last = n;
        m_cache.setFocus(n);
        if (const AVFrame *cached = m_cache.find(n)) {
            ++m_hits;
            deliver(n, cached);
            return;
        }
        ++m_decodes;
        if (m_source.seek(n)) {
            post([n](FrameServer *server) { Q_EMIT server->frameFailed(n); });
            return;
        }
        deliver(n, m_source.picture());
    }

    void deliver(int n, const AVFrame *picture)
    {
        if (!m_frameBytes)
            m_frameBytes = FrameCache::sizeOf(picture);
        DecodedFrame out;
        out.frame = n;
        // The pictures handed out before are reused once the window lets
        // go of them, so showing a frame copies no pixels.
        QImage &image = m_images[m_nextImage];
        m_nextImage = (m_nextImage + 1) % int(std::size(m_images));
        if (!m_converter.convertInto(picture, image))
            out.image = image;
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
        const int last = m_source.lastFrameIndex();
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
        if (m_prefetchPosted || m_prefetchStalled || m_shared->pending || !m_source.isOpen())
            return;
        if (prefetchTarget() < 0)
            return;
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
    }

    FrameServer *m_server;
    std::shared_ptr<Shared> m_shared;
    VideoSource m_source;
    FrameCache m_cache;
    RgbConverter m_converter;
    QImage m_images[3];
    int m_nextImage = 0;
    quint64 m_generation = 0;
    int m_last = 0;
    int m_direction = 1;
    qint64 m_frameBytes = 0;
    bool m_prefetchPosted = false;
    bool m_prefetchStalled = false;
    int m_hits = 0;
    int m_decodes = 0;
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

void FrameServer::open(const QString &path)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        generation = ++m_shared->generation;
        m_shared->wanted = -1;
    }
    Worker *w = m_worker;
    QMetaObject::invokeMethod(
        w, [w, path, generation] { w->open(path, generation); }, Qt::QueuedConnection);
}

VideoSource::OpenResult FrameServer::openAndWait(const QString &path, QString *error, VideoInfo *info)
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
        w, [&, w, generation] { w->open(path, generation, &result, error, info); },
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

void FrameServer::setCacheBudget(qint64 bytes)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->budget = bytes;
}

FrameServer::Counters FrameServer::counters() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->counters;
}
