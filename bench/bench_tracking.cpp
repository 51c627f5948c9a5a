// Accuracy, stops and speed of the tip tracker on synthetic clips with known
// tip positions (tests/tracking/tipscene.h): round and elongated, turning
// tips of 9 to 25 pixels, with a stem, on slowly turning ellipses of 20 to
// 80 pixels, sensor noise, H.264, day and night every 150 frames, the whole
// picture drifting by about 1 pixel per 100 frames, backgrounds as labs film
// (a smooth texture, a plain grey backdrop, fine soil, dim infrared nights),
// a twin tip crossing, a leaf covering the tip, a full-HD clip for speed, and
// trays of 6 and 24 seedlings over soil tracked in one pass.
//
// Per clip: median and 95th-percentile error of the confident positions, the
// share of frames tracked before the first stop (of a tray: of all its
// plants' frames), stops per 1,000 frames (of one plant: when tracking
// restarts from the true position after every stop; of a tray: in its one
// pass, per 1,000 plant frames), confident positions more than 3 pixels off
// (silent failures), where the tracker stopped around the twin or the leaf,
// and tracked frames per second next to the rate of plain decoding. For the
// trays, the wall time of the pass over every plant against that of one
// plant over the same frames.
//
// Usage: bench_tracking [FRAMES [NAME]]   (frames per clip, default 2000;
// only the clips whose name contains NAME)

#include "timing.h"
#include "tipscene.h"
#include "tracking/trackvideo.h"
#include "video/videosource.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Clip
{
    const char *name;
    tipscene::Scene scene;
    bool tray = false; // every plant in one pass
};

tipscene::Scene common(int frames, int w, int h)
{
    tipscene::Scene s;
    s.width = w;
    s.height = h;
    s.frames = frames;
    s.cx = w / 2.0;
    s.cy = h / 2.0 - 20;
    s.noise = 8;
    s.dayNight = 150;
    s.driftX = 0.009;
    s.driftY = 0.005;
    s.encode = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-g", "100", "-pix_fmt", "yuv420p"};
    s.stem = true;
    return s;
}

std::vector<Clip> clips(int frames)
{
    std::vector<Clip> out;
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = s.tipWidth = 9;
        s.ax = 10, s.ay = 6, s.period = 100, s.precession = 2 * M_PI / 1500;
        out.push_back({"round 9 px, ellipse 20 px", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = s.tipWidth = 25;
        s.ax = 40, s.ay = 25, s.period = 120, s.precession = 2 * M_PI / 2000, s.seed = 2;
        out.push_back({"round 25 px, ellipse 80 px", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = 17, s.tipWidth = 9, s.turning = true;
        s.ax = 25, s.ay = 15, s.period = 100, s.precession = 2 * M_PI / 1000, s.seed = 3;
        out.push_back({"elongated 17x9 px turning, ellipse 50 px", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = 25, s.tipWidth = 11, s.turning = true;
        s.ax = 40, s.ay = 22, s.period = 150, s.precession = 2 * M_PI / 1200, s.seed = 4;
        out.push_back({"elongated 25x11 px turning, ellipse 80 px", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = s.tipWidth = 15;
        s.ax = 20, s.ay = 12, s.period = 120, s.seed = 5;
        s.twinCross = frames / 2, s.twinVx = 1.2, s.twinVy = 0.4;
        out.push_back({"twin crossing (round 15 px)", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = 19, s.tipWidth = 11, s.turning = true;
        s.ax = 20, s.ay = 12, s.period = 120, s.seed = 6;
        s.leafFrom = frames / 2, s.leafTo = frames / 2 + 40;
        out.push_back({"leaf hides the tip for 40 frames", s});
    }
    {
        tipscene::Scene s = common(frames, 640, 480);
        s.backdrop = tipscene::Backdrop::Plain;
        s.dayNight = 0;
        s.driftX = s.driftY = 0;
        s.tipLength = 15, s.tipWidth = 11, s.turning = true, s.contrast = 70;
        s.ax = 25, s.ay = 14, s.period = 120, s.precession = 2 * M_PI / 1500, s.seed = 8;
        out.push_back({"plain backdrop, 15x11 px turning", s});
    }
    {
        tipscene::Scene s = common(frames, 640, 480);
        s.backdrop = tipscene::Backdrop::Soil;
        s.dayNight = 0;
        s.driftX = s.driftY = 0;
        s.tipLength = 13, s.tipWidth = 11, s.contrast = 90;
        s.ax = 20, s.ay = 12, s.period = 110, s.precession = 2 * M_PI / 1500, s.seed = 9;
        out.push_back({"soil texture, 13x11 px", s});
    }
    {
        tipscene::Scene s = common(frames, 640, 480);
        s.backdrop = tipscene::Backdrop::Plain;
        s.dayNight = 0;
        s.nightFirst = true;
        s.nightDarker = 0.7;
        s.nightContrast = 0.4;
        s.tipLength = s.tipWidth = 13;
        s.ax = 20, s.ay = 12, s.period = 120, s.seed = 10;
        out.push_back({"dim infrared night, plain backdrop", s});
    }
    {
        tipscene::Scene s = tipscene::tray(3, 2, 640, 480, frames, 11);
        s.tipLength = s.tipWidth = 13;
        s.encode = common(frames, 640, 480).encode;
        out.push_back({"tray of 6 over soil, 640x480", s, true});
    }
    {
        tipscene::Scene s = tipscene::tray(6, 4, 1280, 720, frames, 12);
        s.tipLength = s.tipWidth = 13;
        s.encode = common(frames, 1280, 720).encode;
        out.push_back({"tray of 24 over soil, 1280x720", s, true});
    }
    {
        tipscene::Scene s = common(std::min(frames, 600), 1920, 1080);
        s.tipLength = 25, s.tipWidth = 13, s.turning = true;
        s.ax = 40, s.ay = 25, s.period = 150, s.seed = 7;
        out.push_back({"1920x1080, elongated 25x13 px", s});
    }
    return out;
}

// The user could click the tip on this frame.
bool clickable(const tipscene::Scene &s, const tipscene::Truth &g)
{
    return !g.covered && !g.blank && cv::norm(g.tip - g.twin) > 2 * s.tipLength;
}

const char *const kRow = "%-42s %7.3f %7.3f %7.1f%% %9.2f %7d %9s %9.0f %9.0f\n";

// Every plant of a tray from its true position on frame 0, in one pass; then
// the first plant alone over the same frames, for the time.
void trayRow(const Clip &clip, FrameSource &source, const std::vector<tipscene::Truth> &gt, double decodeTime)
{
    const int n = source.frameCount();
    const size_t plants = 1 + clip.scene.more.size();
    std::vector<TrackTarget> targets(plants);
    for (size_t i = 0; i < plants; ++i) {
        const cv::Point2d p = i == 0 ? gt[0].tip : gt[0].more[i - 1];
        targets[i].id = qint64(i);
        targets[i].x = p.x;
        targets[i].y = p.y;
    }
    std::vector<double> errors;
    int silent = 0;
    const auto found = [&](int target, const TrackPoint &p) {
        if (p.frame == 0)
            return;
        const tipscene::Truth &g = gt[size_t(p.frame)];
        const cv::Point2d truth = target == 0 ? g.tip : g.more[size_t(target) - 1];
        const double e = cv::norm(cv::Point2d(p.x, p.y) - truth);
        errors.push_back(e);
        if (e > 3)
            ++silent;
    };
    std::vector<TargetResult> results;
    QString error;
    const auto start = bench::Clock::now();
    if (trackVideoMany(source, targets, 1, TipTracker::Settings(), found, {}, &results, nullptr, &error)) {
        std::fprintf(stderr, "%s: %s\n", clip.name, qPrintable(error));
        return;
    }
    const double manyTime = bench::secondsSince(start);
    int tracked = 0;
    int stops = 0;
    for (const TargetResult &r : results) {
        if (!r.startError.isEmpty())
            std::fprintf(stderr, "%s: %s\n", clip.name, qPrintable(r.startError));
        tracked += r.outcome.tracked;
        if (r.outcome.end == TrackOutcome::End::Stopped)
            ++stops;
    }
    std::vector<TargetResult> one;
    const double oneTime = bench::timeIt([&] {
        trackVideoMany(
            source, {targets.front()}, 1, TipTracker::Settings(), [](int, const TrackPoint &) {}, {}, &one);
    });
    std::vector<double> sorted = errors;
    std::printf(kRow, clip.name, bench::percentile(sorted, 0.5), bench::percentile(sorted, 0.95),
                100.0 * tracked / double(n * plants), 1000.0 * stops / double(n * plants), silent, "-",
                double(n) / manyTime, double(n - 1) / decodeTime);
    std::printf("%-42s %zu plants in %.2f s, one plant in %.2f s: %.2fx (one plant tracked %d frames)\n", "",
                plants, manyTime, oneTime, manyTime / oneTime, one.empty() ? 0 : one.front().outcome.tracked);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    const int frames = argc > 1 ? std::max(200, std::atoi(argv[1])) : 2000;
    // Only the clips whose name contains the second argument.
    const char *only = argc > 2 ? argv[2] : nullptr;
    QTemporaryDir dir;
    std::printf("%-42s %7s %7s %8s %9s %7s %9s %9s %9s\n", "clip", "median", "p95", "1st run", "stops/1k",
                "silent", "events", "track fps", "decode fps");
    for (const Clip &clip : clips(frames)) {
        if (only && !std::strstr(clip.name, only))
            continue;
        const QString file = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        if (!tipscene::make(clip.scene, file, &error)) {
            std::fprintf(stderr, "cannot make %s: %s\n", clip.name, qPrintable(error));
            return 1;
        }
        const std::vector<tipscene::Truth> gt = tipscene::truth(clip.scene);
        VideoSource source;
        if (source.open(file) != VideoSource::OpenResult::Ok) {
            std::fprintf(stderr, "%s\n", qPrintable(source.errorString()));
            return 1;
        }
        const int n = source.frameCount();

        // Plain decoding of every frame, as the tracker reads them.
        source.seek(0);
        const double decodeTime = bench::timeIt([&] {
            for (int i = 1; i < n; ++i)
                source.step();
        });

        if (clip.tray) {
            trayRow(clip, source, gt, decodeTime);
            continue;
        }

        std::vector<double> errors;
        int silent = 0;
        int stops = 0;
        int firstRun = -1;
        std::vector<int> stopFrames;
        int s = 0;
        const auto start = bench::Clock::now();
        while (s < n - 1) {
            while (s < n - 1 && !clickable(clip.scene, gt[size_t(s)]))
                ++s;
            if (s >= n - 1)
                break;
            TrackRequest request;
            request.from = s;
            request.x = gt[size_t(s)].tip.x;
            request.y = gt[size_t(s)].tip.y;
            TrackOutcome outcome;
            const auto found = [&](const TrackPoint &p) {
                if (p.frame == request.from)
                    return;
                const double e = cv::norm(cv::Point2d(p.x, p.y) - gt[size_t(p.frame)].tip);
                errors.push_back(e);
                if (e > 3)
                    ++silent;
            };
            if (trackVideo(source, request, found, &outcome, nullptr, &error)) {
                ++s;
                continue;
            }
            if (firstRun < 0)
                firstRun = outcome.frame;
            if (outcome.end != TrackOutcome::End::Stopped)
                break;
            ++stops;
            stopFrames.push_back(outcome.frame);
            s = outcome.frame;
        }
        const double trackTime = bench::secondsSince(start);

        // Where it stopped around the twin's crossing or the leaf.
        QString events = QStringLiteral("-");
        if (clip.scene.twinCross >= 0 || clip.scene.leafFrom >= 0) {
            int first = -1;
            for (int f : stopFrames) {
                const tipscene::Truth &g = gt[size_t(f)];
                if (g.covered || cv::norm(g.tip - g.twin) < 60) {
                    first = f;
                    break;
                }
            }
            const int at = clip.scene.twinCross >= 0 ? clip.scene.twinCross : clip.scene.leafFrom;
            events = first < 0 ? QStringLiteral("missed") : QStringLiteral("%1").arg(first - at);
        }
        std::vector<double> sorted = errors;
        std::printf(kRow, clip.name, bench::percentile(sorted, 0.5), bench::percentile(sorted, 0.95),
                    100.0 * (firstRun < 0 ? 0 : firstRun) / double(n - 1), 1000.0 * stops / double(n), silent,
                    qPrintable(events), double(n) / trackTime, double(n - 1) / decodeTime);
        std::fflush(stdout);
    }
    std::printf("\nevents: first stop near the twin or the leaf, in frames after the crossing or the "
                "covering began (negative: before)\n");
    return 0;
}
