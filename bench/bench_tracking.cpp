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
#include "tracking/greyframe.h"
#include "tracking/trackvideo.h"
#include "video/imagesequence.h"
#include "video/videosource.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <opencv2/tracking.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// One benchmark case: the generated scene, from which tipscene also gives the true positions, and
// whether it is run as a tray with every plant tracked in one pass.
struct Clip
{
    const char *name;
    tipscene::Scene scene;
    bool tray = false; // every plant in one pass
};

// Settings shared by the single-plant clips. The ellipse centre sits 20 px above the picture's
// centre, noise is 8, and day and night switch every 150 frames. Drift is 0.009 and 0.005 px a
// frame, about 0.9 px in x per 100 frames. Encoding is x264 at CRF 23 with a keyframe every 100
// frames. Each clip then overrides what it varies.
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

// Builds the clips in the order their rows are printed. Every clip gets the same frame count
// except the full-HD one. The tray scenes come from tipscene::tray and take only the x264
// arguments from common.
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
        // The twin's crossing is placed halfway through the clip, which the events column measures
        // stops against.
        s.twinCross = frames / 2, s.twinVx = 1.2, s.twinVy = 0.4;
        out.push_back({"twin crossing (round 15 px)", s});
    }
    {
        tipscene::Scene s = common(frames, 480, 360);
        s.tipLength = 19, s.tipWidth = 11, s.turning = true;
        s.ax = 20, s.ay = 12, s.period = 120, s.seed = 6;
        // The leaf covers frames n/2 to n/2+40, e.g. 1000 to 1040 at 2000 frames; those frames are
        // not clickable, so restarts skip them.
        s.leafFrom = frames / 2, s.leafTo = frames / 2 + 40;
        out.push_back({"leaf hides the tip for 40 frames", s});
    }
    {
        tipscene::Scene s = common(frames, 640, 480);
        s.backdrop = tipscene::Backdrop::Plain;
        // The plain and soil clips turn off both day-night switching and drift, so mainly the
        // backdrop and contrast differ. The night clip below turns off only the switching.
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
        // The full-HD clip is capped at 600 frames; its row is about speed, so the shorter clip
        // keeps the run brief.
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
    // A restart is only made on a frame where the tip is neither covered nor blank and the twin is
    // farther than twice the tip length. For example, the twin must be more than 30 px away for a
    // 15 px tip.
    return !g.covered && !g.blank && cv::norm(g.tip - g.twin) > 2 * s.tipLength;
}

// Columns: name, median and 95th-percentile error in px, first-run share in %, stops per 1,000
// frames, silent failures, events, tracking fps and decode fps.
const char *const kRow = "%-42s %7.3f %7.3f %7.1f%% %9.2f %7d %9s %9.0f %9.0f\n";

// Every plant of a tray from its true position on frame 0, in one pass; then
// the first plant alone over the same frames, for the time.
void trayRow(const Clip &clip, FrameSource &source, const std::vector<tipscene::Truth> &gt, double decodeTime)
{
    const int n = source.frameCount();
    // The scene's main tip plus one plant per entry of more. Index 0 is the tip and index i is
    // more[i-1], both in the targets and in the truth lookup below.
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
    // Collects the error of every reported position. Frame 0 is skipped because the targets start
    // on the truth there and would only add zeros.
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
    // A truthy return is taken as failure of the whole pass: the error goes to stderr and the tray
    // gets no row.
    if (trackVideoMany(source, targets, 1, TipTracker::Settings(), found, {}, &results, nullptr, &error)) {
        std::fprintf(stderr, "%s: %s\n", clip.name, qPrintable(error));
        return;
    }
    const double manyTime = bench::secondsSince(start);
    int tracked = 0;
    int stops = 0;
    // Refused starts are printed but their tracked frames still count. Each target that ended
    // Stopped adds one stop, since a tray pass never restarts.
    for (const TargetResult &r : results) {
        if (!r.startError.isEmpty())
            std::fprintf(stderr, "%s: %s\n", clip.name, qPrintable(r.startError));
        tracked += r.outcome.tracked;
        if (r.outcome.end == TrackOutcome::End::Stopped)
            ++stops;
    }
    std::vector<TargetResult> one;
    // Times the first plant alone over the same source, with its positions discarded, so the ratio
    // printed below shows what the extra plants cost on top of the shared decoding.
    const double oneTime = bench::timeIt([&] {
        trackVideoMany(
            source, {targets.front()}, 1, TipTracker::Settings(), [](int, const TrackPoint &) {}, {}, &one);
    });
    std::vector<double> sorted = errors;
    // Shares are over plant frames: 6 plants over 2000 frames give 12000, so 9000 tracked frames
    // print 75.0% and 3 stops print 0.25 per 1,000. Track fps is frames, not plant frames, over
    // the pass's wall time. Events do not apply to trays.
    std::printf(kRow, clip.name, bench::percentile(sorted, 0.5), bench::percentile(sorted, 0.95),
                100.0 * tracked / double(n * plants), 1000.0 * stops / double(n * plants), silent, "-",
                double(n) / manyTime, double(n - 1) / decodeTime);
    std::printf("%-42s %zu plants in %.2f s, one plant in %.2f s: %.2fx (one plant tracked %d frames)\n", "",
                plants, manyTime, oneTime, manyTime / oneTime, one.empty() ? 0 : one.front().outcome.tracked);
    std::fflush(stdout);
}

// Side by side with OpenCV's CSRT tracker: every plant from its start on
// the first frame in one pass, as `track --all --from 0` runs, without
// restarts. Where truth exists, positions more than 3 pixels off; on real
// recordings, positions off the plant's own dark mask.
struct Followed
{
    std::vector<std::vector<cv::Point2d>> at; // per plant per frame; NaN where not followed
    // Targets that ended Stopped; for CSRT, trackers whose update failed.
    int stops = 0;
    // Wall time of the pass, 0 when the call failed.
    double seconds = 0;
};

// NaN marks a frame where a plant was not followed; coverage and the error loops skip such frames
// with isfinite.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Runs the tip tracker over all starts in one pass and stores each reported position by target
// index and frame. Stops are counted from the results' ends. On a failed call the all-NaN Followed
// is returned with zero seconds.
Followed followOurs(FrameSource &source, const std::vector<cv::Point2d> &starts)
{
    const int n = source.frameCount();
    Followed out;
    out.at.assign(starts.size(), std::vector<cv::Point2d>(size_t(n), cv::Point2d(kNone, kNone)));
    std::vector<TrackTarget> targets(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        targets[i].id = qint64(i);
        targets[i].x = starts[i].x;
        targets[i].y = starts[i].y;
    }
    std::vector<TargetResult> results;
    QString error;
    const auto start = bench::Clock::now();
    if (trackVideoMany(
            source, targets, 1, TipTracker::Settings(),
            [&](int t, const TrackPoint &p) {
                // The callback writes frame slots directly, so any frame the tracker never reports
                // keeps its NaN.
                out.at[size_t(t)][size_t(p.frame)] = {p.x, p.y};
            },
            {}, &results, nullptr, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return out;
    }
    out.seconds = bench::secondsSince(start);
    for (const TargetResult &r : results) {
        if (!r.startError.isEmpty())
            std::fprintf(stderr, "  start refused: %s\n", qPrintable(r.startError));
        if (r.outcome.end == TrackOutcome::End::Stopped)
            ++out.stops;
    }
    return out;
}

// Follows every start with its own OpenCV CSRT tracker, initialised on frame 0 with a box-by-box
// square centred on the rounded start. A tracker whose update fails is dropped for the rest of the
// clip and adds one stop, matching a pass without restarts.
Followed followCsrt(FrameSource &source, const std::vector<cv::Point2d> &starts, int box)
{
    const int n = source.frameCount();
    Followed out;
    out.at.assign(starts.size(), std::vector<cv::Point2d>(size_t(n), cv::Point2d(kNone, kNone)));
    std::vector<cv::Ptr<cv::TrackerCSRT>> trackers(starts.size());
    std::vector<bool> alive(starts.size(), true);
    GreyFrame grey;
    cv::Mat colour;
    const auto start = bench::Clock::now();
    // Frames are read strictly in order: a seek to 0, then one step before each later frame.
    source.seek(0);
    for (int f = 0; f < n; ++f) {
        if (f > 0)
            source.step();
        // A failed wrap ends the loop early; later frames stay NaN and the seconds cover only what
        // was read.
        if (grey.wrap(source.picture()))
            break;
        // CSRT is given a three-channel copy of the grey frame.
        cv::cvtColor(grey.image(), colour, cv::COLOR_GRAY2BGR);
        for (size_t i = 0; i < starts.size(); ++i) {
            if (f == 0) {
                trackers[i] = cv::TrackerCSRT::create();
                trackers[i]->init(colour, cv::Rect(int(std::lround(starts[i].x)) - box / 2,
                                                   int(std::lround(starts[i].y)) - box / 2, box, box));
                // Frame 0 records the start itself, as the tip tracker's frame 0 does, so both
                // methods count it alike in coverage.
                out.at[i][0] = starts[i];
                continue;
            }
            if (!alive[i])
                continue;
            cv::Rect r;
            if (!trackers[i]->update(colour, r)) {
                alive[i] = false;
                ++out.stops;
                continue;
            }
            // The position is the box centre; a 15x15 box at (100, 50) gives (107.5, 57.5).
            out.at[i][size_t(f)] = {r.x + r.width / 2.0, r.y + r.height / 2.0};
        }
    }
    out.seconds = bench::secondsSince(start);
    return out;
}

// Each plant's dark mask on a real recording: Otsu's threshold, the large
// dark parts that reach the bottom edge, each plant's part carried from
// frame to frame by the nearness of its topmost point.
struct Masks
{
    cv::Mat labels;
    std::vector<int> own; // per plant: its label, 0 when lost
    std::vector<cv::Point2d> tops;
};

// Blurs with sigma 2 and applies Otsu's threshold inverted, so dark pixels become foreground, then
// labels 8-connected parts. Parts under 1/500 of the picture (614 px at 640x480) are dropped.
// Parts whose bottom ends more than 2 rows above the picture's bottom are also dropped. Each kept
// part gives its label and a top point: y is its top row, x the mean x of its pixels in its three
// topmost rows. Parts are sorted left to right.
void plantParts(const cv::Mat &grey, cv::Mat &labels, std::vector<std::pair<int, cv::Point2d>> &parts)
{
    cv::Mat smooth, dark, stats, centres;
    cv::GaussianBlur(grey, smooth, cv::Size(), 2.0);
    cv::threshold(smooth, dark, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const int count = cv::connectedComponentsWithStats(dark, labels, stats, centres, 8, CV_32S);
    parts.clear();
    for (int l = 1; l < count; ++l) {
        if (double(stats.at<int>(l, cv::CC_STAT_AREA)) < grey.total() / 500.0 ||
            stats.at<int>(l, cv::CC_STAT_TOP) + stats.at<int>(l, cv::CC_STAT_HEIGHT) < grey.rows - 2)
            continue;
        const int top = stats.at<int>(l, cv::CC_STAT_TOP);
        double sx = 0;
        int k = 0;
        for (int y = top; y < top + 3; ++y)
            for (int x = 0; x < grey.cols; ++x)
                if (labels.at<int>(y, x) == l)
                    sx += x, ++k;
        // max(k, 1) keeps the division defined if no labelled pixel is found in those rows.
        parts.push_back({l, cv::Point2d(sx / std::max(k, 1), top)});
    }
    std::sort(parts.begin(), parts.end(),
              [](const auto &a, const auto &b) { return a.second.x < b.second.x; });
}

// One row of the side-by-side table, filled by coverage and then by the error or mask checks.
struct SideRow
{
    double followed = 0; // share of plant frames followed, %
    int plantsMost = 0;  // plants followed through 90% of the frames
    int stops = 0;
    int off = 0; // positions more than 3 px off, or off the plant's own mask
    double median = 0;
    double p95 = 0;
    double fps = 0;
};

const char *const kSideRow = "%-40s %-8s %8.1f%% %6d/%-3d %6d %6d %8.2f %8.2f %9.1f\n";

// Prints plantsMost as a count over plants and flushes, so rows appear as each clip finishes.
void printSide(const char *clip, const char *method, const SideRow &r, int plants)
{
    std::printf(kSideRow, clip, method, r.followed, r.plantsMost, plants, r.stops, r.off, r.median, r.p95,
                r.fps);
    std::fflush(stdout);
}

// A frame counts as followed where x is finite, frame 0 included. A plant counts toward plantsMost
// at 90% of n, e.g. 180 of 200 frames. The share divides by n times at least one plant, so an
// empty list gives 0. Fps is 0 when no time was recorded.
SideRow coverage(const Followed &f, int n)
{
    SideRow r;
    int followed = 0;
    for (const auto &plant : f.at) {
        int k = 0;
        for (const cv::Point2d &p : plant)
            k += std::isfinite(p.x) ? 1 : 0;
        followed += k;
        if (k >= 0.9 * n)
            ++r.plantsMost;
    }
    r.followed = 100.0 * followed / double(n * std::max<size_t>(1, f.at.size()));
    r.stops = f.stops;
    r.fps = f.seconds > 0 ? n / f.seconds : 0;
    return r;
}

// A generated clip with its truth: one plant.
void sideGenerated(const char *name, const tipscene::Scene &scene, const QString &file, bool photos)
{
    QString error;
    // A clip that cannot be generated prints nothing for either tracker.
    if (!tipscene::make(scene, file, &error)) {
        std::fprintf(stderr, "cannot make %s: %s\n", name, qPrintable(error));
        return;
    }
    std::unique_ptr<FrameSource> source;
    if (photos)
        source = std::make_unique<ImageSequence>();
    else
        source = std::make_unique<VideoSource>();
    // Photos are opened as the folder that holds the numbered files.
    const QString path = photos ? QFileInfo(file).absolutePath() : file;
    if (source->open(path) != FrameSource::OpenResult::Ok) {
        std::fprintf(stderr, "%s\n", qPrintable(source->errorString()));
        return;
    }
    const std::vector<tipscene::Truth> gt = tipscene::truth(scene);
    // The shorter of decoded frames and truth, so every truth lookup below stays in range.
    const int n = std::min(source->frameCount(), int(gt.size()));
    for (int method = 0; method < 2; ++method) {
        // Both trackers start from the true tip of frame 0, and CSRT uses a 15 px box.
        const Followed f =
            method == 0 ? followOurs(*source, {gt[0].tip}) : followCsrt(*source, {gt[0].tip}, 15);
        SideRow r = coverage(f, n);
        std::vector<double> errors;
        // Errors start at frame 1, since frame 0 holds the start.
        for (int t = 1; t < n; ++t) {
            const cv::Point2d p = f.at[0][size_t(t)];
            if (!std::isfinite(p.x))
                continue;
            const double e = cv::norm(p - gt[size_t(t)].tip);
            errors.push_back(e);
            r.off += e > 3 ? 1 : 0;
        }
        r.median = bench::percentile(errors, 0.5);
        r.p95 = bench::percentile(errors, 0.95);
        printSide(name, method == 0 ? "helvora" : "CSRT", r, 1);
    }
}

// A real recording without truth: every plant from the top of its dark
// mask on the first photo.
void sideReal(const char *name, const QString &folder)
{
    ImageSequence source;
    // A missing folder, or one that will not open, prints a skipped line instead of rows.
    if (!QDir(folder).exists() || source.open(folder) != FrameSource::OpenResult::Ok) {
        std::printf("%-40s skipped: %s is absent\n", name, qPrintable(folder));
        return;
    }
    const int n = source.frameCount();
    GreyFrame grey;
    std::vector<std::pair<int, cv::Point2d>> parts;
    cv::Mat labels;
    source.seek(0);
    // Starts come from the first photo: each part's top point moved 3 px down into the plant.
    grey.wrap(source.picture());
    plantParts(grey.image(), labels, parts);
    std::vector<cv::Point2d> starts;
    for (const auto &p : parts)
        starts.push_back(p.second + cv::Point2d(0, 3));
    const int plants = int(starts.size());
    // The box grows in steps of 640 px of width: 1920 gives 45 px, 1280 gives 30, and anything
    // under 960 gives 15.
    const int box = 15 * std::max(1, int(std::lround(source.width() / 640.0)));
    const Followed ours = followOurs(source, starts);
    const Followed csrt = followCsrt(source, starts, box);
    // Whether each position lies on its own plant's mask (within 3 px).
    SideRow rows[2] = {coverage(ours, n), coverage(csrt, n)};
    // Each plant's part is carried from frame to frame by its last top point, beginning at the
    // start points.
    std::vector<cv::Point2d> tops = starts;
    source.seek(0);
    for (int f = 0; f < n; ++f) {
        if (f > 0)
            source.step();
        if (grey.wrap(source.picture()))
            break;
        plantParts(grey.image(), labels, parts);
        for (int i = 0; i < plants; ++i) {
            int own = 0;
            // A plant takes the part whose top point is nearest, if closer than 80 px to its last
            // one. With none, the plant's positions on that frame are not judged at all.
            double nearest = 80;
            for (const auto &p : parts) {
                const double d = cv::norm(p.second - tops[size_t(i)]);
                if (d < nearest)
                    nearest = d, own = p.first;
            }
            if (!own)
                continue;
            for (const auto &p : parts)
                if (p.first == own)
                    tops[size_t(i)] = p.second;
            for (int m = 0; m < 2; ++m) {
                const cv::Point2d at = (m == 0 ? ours : csrt).at[size_t(i)][size_t(f)];
                if (!std::isfinite(at.x))
                    continue;
                bool on = false;
                // A position is on the mask if any pixel of the 7x7 window around its rounded
                // position, inside the picture, carries the plant's own label; otherwise it counts
                // as off.
                for (int dy = -3; dy <= 3 && !on; ++dy)
                    for (int dx = -3; dx <= 3 && !on; ++dx) {
                        const int x = int(std::lround(at.x)) + dx, y = int(std::lround(at.y)) + dy;
                        on = x >= 0 && y >= 0 && x < labels.cols && y < labels.rows &&
                             labels.at<int>(y, x) == own;
                    }
                rows[m].off += on ? 0 : 1;
            }
        }
    }
    printSide(name, "helvora", rows[0], plants);
    printSide(name, "CSRT", rows[1], plants);
}

// Prints the side-by-side table: four texture clips (two speeds, each as video and as JPEG
// photos), the lobed apex over soil, and the real recordings, each run only if its name matches
// the filter.
void sideBySide(const char *only)
{
    std::printf("\n%-40s %-8s %9s %10s %6s %6s %8s %8s %9s\n", "clip (one pass from frame 0)", "tracker",
                "followed", ">=90%", "stops", "off", "median", "p95", "fps");
    QTemporaryDir dir;
    struct Generated
    {
        const char *name;
        double speed; // pixels a frame along the circle
        bool photos;
    };
    for (const Generated &g : {Generated{"tip over texture, 2 px a frame", 2, false},
                               Generated{"tip over texture, 5 px a frame", 5, false},
                               Generated{"tip over texture, 2 px a frame, JPEG", 2, true},
                               Generated{"tip over texture, 5 px a frame, JPEG", 5, true}}) {
        if (only && !std::strstr(g.name, only))
            continue;
        tipscene::Scene s;
        s.width = 320, s.height = 240, s.frames = 200;
        s.cx = 160, s.cy = 120;
        s.ax = s.ay = 40;
        // Period for the radius-40 circle to move speed px a frame: 2π·40/2 ≈ 125.7 frames, and
        // 2π·40/5 ≈ 50.3.
        s.period = 2 * M_PI * 40 / g.speed;
        s.tipSigma = 2.2;
        s.contrast = 120;
        s.backdrop = tipscene::Backdrop::Grain;
        s.noise = 3;
        s.seed = 21;
        if (g.photos) {
            // The photos folder must exist before tipscene::make writes the numbered JPEGs into
            // it.
            QDir(dir.path()).mkpath(QStringLiteral("photos"));
            s.encode = {"-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p"};
            sideGenerated(g.name, s, dir.filePath(QStringLiteral("photos/%04d.jpg")), true);
        } else {
            sideGenerated(g.name, s, dir.filePath(QStringLiteral("side.mp4")), false);
        }
    }
    if (!only || std::strstr("apex between two alike lobes", only)) {
        tipscene::Scene s;
        s.frames = 200;
        s.backdrop = tipscene::Backdrop::Soil;
        s.stem = true;
        s.contrast = 90;
        s.tipLength = s.tipWidth = 7;
        s.lobes = 16;
        s.lobePeriod = 60;
        sideGenerated("apex between two alike lobes", s, dir.filePath(QStringLiteral("lobes.mp4")), false);
    }
    // ../shared/realdata beside the project (or HELVORA_REALDATA).
    QString real = qEnvironmentVariable("HELVORA_REALDATA");
    // The environment variable wins; otherwise the first of the two folders above the source
    // directory that exists is taken.
    for (const char *up : {"/../shared/realdata", "/../../shared/realdata"})
        if (real.isEmpty() && QDir(QStringLiteral(HELVORA_SOURCE_DIR) + QLatin1String(up)).exists())
            real = QDir::cleanPath(QStringLiteral(HELVORA_SOURCE_DIR) + QLatin1String(up));
    // With nothing found, the folders are looked up under the bare separator, and sideReal prints
    // them as skipped when absent.
    real += QLatin1Char('/');
    for (const char *folder : {"hypocotyls-b", "hypocotyls-c"}) {
        if (only && !std::strstr(folder, only))
            continue;
        sideReal(folder, real + QString::fromLatin1(folder));
    }
    std::printf(
        "\nfollowed: share of plant frames followed before the first stop; >=90%%: plants followed "
        "through 90%% of the frames; off: positions more than 3 px from the truth, on real recordings "
        "off the plant's own dark mask\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // FFmpeg's own logging is silenced so it does not mix with the table on the terminal.
    av_log_set_level(AV_LOG_QUIET);
    // At least 200 frames a clip. A non-number reads as 0 and becomes 200, and no argument gives
    // 2000.
    const int frames = argc > 1 ? std::max(200, std::atoi(argv[1])) : 2000;
    // Only the clips whose name contains the second argument.
    const char *only = argc > 2 ? argv[2] : nullptr;
    // A third argument, or "side" as the second, runs only the side-by-side table, filtered by the
    // third argument.
    if (argc > 3 || (only && std::strcmp(only, "side") == 0)) {
        sideBySide(argc > 3 ? argv[3] : nullptr);
        return 0;
    }
    QTemporaryDir dir;
    std::printf("%-42s %7s %7s %8s %9s %7s %9s %9s %9s\n", "clip", "median", "p95", "1st run", "stops/1k",
                "silent", "events", "track fps", "decode fps");
    for (const Clip &clip : clips(frames)) {
        if (only && !std::strstr(clip.name, only))
            continue;
        // Every clip overwrites the same file in the temporary folder.
        const QString file = dir.filePath(QStringLiteral("clip.mp4"));
        QString error;
        // A clip that cannot be generated or opened ends the whole run with status 1.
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
        // Decode speed is n-1 steps from frame 0; e.g. 1999 steps in 4 s make about 500 fps.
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
        // Frame the next run starts from.
        int s = 0;
        const auto start = bench::Clock::now();
        // Skips to the next clickable frame and starts from the true tip there. After each stop it
        // restarts from the stop frame. The loop ends at the last frame or when a run ends other
        // than Stopped.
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
                // The start frame is left out, since its position is the truth given in the
                // request.
                if (p.frame == request.from)
                    return;
                const double e = cv::norm(cv::Point2d(p.x, p.y) - gt[size_t(p.frame)].tip);
                errors.push_back(e);
                if (e > 3)
                    ++silent;
            };
            // A truthy return is a refused start: the search moves on one frame and tries again.
            if (trackVideo(source, request, found, &outcome, nullptr, &error)) {
                ++s;
                continue;
            }
            // The first run's end frame sets the first-run share: ending at 999 of 2000 frames
            // prints 50.0%.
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
        // Only twin and leaf clips get events. The first stop on a covered frame, or with the twin
        // within 60 px, is reported in frames after the crossing or the leaf's start. A stop at
        // 1010 with the crossing at 1000 prints 10, and no such stop prints missed.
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
        // Stops per 1,000 divide by n frames, so 3 stops in 2000 print 1.50. Track fps is n over
        // the whole restart loop, skipped frames and restarts included.
        std::printf(kRow, clip.name, bench::percentile(sorted, 0.5), bench::percentile(sorted, 0.95),
                    100.0 * (firstRun < 0 ? 0 : firstRun) / double(n - 1), 1000.0 * stops / double(n), silent,
                    qPrintable(events), double(n) / trackTime, double(n - 1) / decodeTime);
        std::fflush(stdout);
    }
    std::printf("\nevents: first stop near the twin or the leaf, in frames after the crossing or the "
                "covering began (negative: before)\n");
    return 0;
}
