#pragma once

// Synthetic time-lapse clips of moving shoot tips with known positions, for
// the tracking tests and bench_tracking: a background as labs film (a smooth
// texture, a plain backdrop, fine even soil), a stem from a fixed base to a
// bright tip moving on a slowly turning ellipse, more seedlings of a tray on
// request, a twin tip crossing the first, a leaf covering it, day and night
// pictures (or dim night pictures under an infrared lamp only), a drift of
// the whole picture and blank pictures. Frames are drawn in grey with OpenCV
// and piped to the ffmpeg tool.

#include "ffmpegrun.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tipscene {

// What the plants stand in front of.
enum class Backdrop {
    Texture, // a smooth random texture around grey 105 (sd about 15)
    Plain,   // a plain grey backdrop, lit a little unevenly
    Soil,    // soil or peat: fine, even grains, darker, sd about 16
    Grain    // blurred noise of `grain` grey levels' deviation around 105, bumps of a tip's size
};

// A further seedling of a tray: its tip moves on an ellipse like the first.
struct Plant
{
    double cx = 0;
    double cy = 0;
    double ax = 20;
    double ay = 12;
    double period = 120;
    double phase = 0;
    double vx = 0; // a straight movement, pixels per frame
    double vy = 0;
};

struct Scene
{
    int width = 320;
    int height = 240;
    int frames = 60;
    unsigned seed = 1;

    // The tip's path: an ellipse around (cx, cy) with semi-axes ax, ay, one
    // lap per `period` frames, its axes turning by `precession` radians per
    // frame; plus a straight movement of (vx, vy) pixels per frame.
    double cx = 160;
    double cy = 110;
    double ax = 20;
    double ay = 12;
    double period = 120;
    double phase = 0;
    double precession = 0;
    double vx = 0;
    double vy = 0;
    // From frame jumpAt on, the tip sits (jumpX, jumpY) pixels further (the
    // pot was knocked).
    int jumpAt = -1;
    double jumpX = 0;
    double jumpY = 0;
    // The whole picture moves by this many pixels per frame.
    double driftX = 0;
    double driftY = 0;

    // The tip: a soft ellipse of `length` by `width` pixels; when `turning`,
    // its long axis turns with the phase of the movement.
    double tipLength = 13;
    double tipWidth = 13;
    bool turning = false;
    double contrast = 80;
    double tipSigma = 0; // above 0: the tip is a Gaussian of this many pixels instead
    double grain = 18;   // deviation of the Grain backdrop, grey levels
    // Above 0: a pair of alike lobes this long either side of the tip (the
    // tip their meeting point), opening and closing by `lobeSwing` radians
    // over `lobePeriod` frames.
    double lobes = 0;
    double lobeSwing = 0.3;
    double lobePeriod = 90;
    bool stem = false;    // a stem from a fixed root below to the tip
    double stemDrop = -1; // the root lies this far below the ellipse's centre; -1: below the ellipse

    // An identical second tip moving straight through the tip's position of
    // frame `twinCross` at (twinVx, twinVy) pixels per frame.
    int twinCross = -1;
    double twinVx = 0;
    double twinVy = 0;

    // A leaf covering the tip from frame leafFrom to leafTo; it slides in and
    // out over `leafSlide` frames before and after.
    int leafFrom = -1;
    int leafTo = -1;
    int leafSlide = 8;

    // Day and night alternate every `dayNight` frames (0: always day); night
    // is `nightDarker` darker with `nightContrast` of the contrast.
    int dayNight = 0;
    double nightDarker = 0.25;
    double nightContrast = 0.62;

    bool nightFirst = false; // the clip starts with a night (with dayNight 0: night throughout)

    int blankFrom = -1; // from this frame on the picture is uniform grey
    double noise = 8;   // standard deviation of the sensor noise, grey levels

    Backdrop backdrop = Backdrop::Texture;
    std::vector<Plant> more; // further seedlings, drawn like the first

    QStringList encode = {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"};
};

struct Truth
{
    cv::Point2d tip;
    cv::Point2d twin;              // far away when there is none
    std::vector<cv::Point2d> more; // tips of the further seedlings
    bool covered = false;          // the leaf covers some of the tip
    bool blank = false;
    double angle = 0; // of the tip's long axis, radians
};

inline cv::Point2d plantAt(const Scene &s, const Plant &p, double t)
{
    const double theta = p.phase + 2 * M_PI * t / p.period;
    return {p.cx + p.ax * std::cos(theta) + (p.vx + s.driftX) * t,
            p.cy + p.ay * std::sin(theta) + (p.vy + s.driftY) * t};
}

// Night on frame t: darker, with less contrast.
inline bool night(const Scene &s, int t)
{
    if (s.dayNight <= 0)
        return s.nightFirst;
    return (t / s.dayNight) % 2 == (s.nightFirst ? 0 : 1);
}

inline cv::Point2d tipAt(const Scene &s, double t)
{
    const double theta = s.phase + 2 * M_PI * t / s.period;
    const double ex = s.ax * std::cos(theta), ey = s.ay * std::sin(theta);
    const double p = s.precession * t;
    const bool jumped = s.jumpAt >= 0 && t >= s.jumpAt;
    return {s.cx + ex * std::cos(p) - ey * std::sin(p) + (s.vx + s.driftX) * t + (jumped ? s.jumpX : 0),
            s.cy + ex * std::sin(p) + ey * std::cos(p) + (s.vy + s.driftY) * t + (jumped ? s.jumpY : 0)};
}

// Leaf offset from the tip: 0 while it covers the tip, growing while it
// slides in and out, far away otherwise.
inline double leafOffset(const Scene &s, int t)
{
    if (s.leafFrom < 0)
        return 1e9;
    const double step = 70.0 / s.leafSlide;
    if (t < s.leafFrom)
        return (s.leafFrom - t) * step;
    if (t > s.leafTo)
        return (t - s.leafTo) * step;
    return 0;
}

inline std::vector<Truth> truth(const Scene &s)
{
    std::vector<Truth> out(size_t(s.frames));
    for (int t = 0; t < s.frames; ++t) {
        Truth &g = out[size_t(t)];
        g.tip = tipAt(s, t);
        g.angle = s.turning ? s.phase + 2 * M_PI * t / s.period : 0;
        g.twin = {-1e6, -1e6};
        if (s.twinCross >= 0) {
            const cv::Point2d c = tipAt(s, s.twinCross);
            g.twin = {c.x + s.twinVx * (t - s.twinCross), c.y + s.twinVy * (t - s.twinCross)};
        }
        // The leaf (90 by 60 pixels, turned by 0.4 rad) covers the tip once
        // a point of the tip's outline lies inside it.
        const double off = leafOffset(s, t);
        const cv::Point2d leaf = g.tip + cv::Point2d(off, -off * 0.3);
        for (int k = 0; k < 32 && off < 200; ++k) {
            const double a = 2 * M_PI * k / 32;
            const cv::Point2d o(s.tipLength / 2 * std::cos(a), s.tipWidth / 2 * std::sin(a));
            const cv::Point2d p = g.tip +
                                  cv::Point2d(o.x * std::cos(g.angle) - o.y * std::sin(g.angle),
                                              o.x * std::sin(g.angle) + o.y * std::cos(g.angle)) -
                                  leaf;
            const double u = p.x * std::cos(0.4) + p.y * std::sin(0.4),
                         v = -p.x * std::sin(0.4) + p.y * std::cos(0.4);
            if ((u / 45) * (u / 45) + (v / 30) * (v / 30) <= 1)
                g.covered = true;
        }
        g.blank = s.blankFrom >= 0 && t >= s.blankFrom;
        for (const Plant &p : s.more)
            g.more.push_back(plantAt(s, p, t));
    }
    return out;
}

namespace detail {

// Adds a soft ellipse of `level` at c (long axis `len`, short `wid`, turned
// by `angle`) onto a float picture.
inline void addEllipse(cv::Mat &pic, cv::Point2d c, double len, double wid, double angle, double level)
{
    const double a = len / 2, b = wid / 2;
    const int reach = int(std::ceil(a)) + 3;
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int y = std::max(0, int(c.y) - reach); y <= std::min(pic.rows - 1, int(c.y) + reach); ++y) {
        float *row = pic.ptr<float>(y);
        for (int x = std::max(0, int(c.x) - reach); x <= std::min(pic.cols - 1, int(c.x) + reach); ++x) {
            const double dx = x - c.x, dy = y - c.y;
            const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;
            // Signed distance to the outline, roughly, in pixels.
            const double d = (std::sqrt((u / a) * (u / a) + (v / b) * (v / b)) - 1.0) * b;
            const double cover = 1.0 / (1.0 + std::exp(d / 0.45));
            row[x] = float(row[x] * (1 - cover) + level * cover);
        }
    }
}

// Adds a Gaussian of `sigma` pixels and `height` grey levels at c.
inline void addGaussian(cv::Mat &pic, cv::Point2d c, double sigma, double height)
{
    const int reach = int(std::ceil(4 * sigma));
    for (int y = std::max(0, int(c.y) - reach); y <= std::min(pic.rows - 1, int(c.y) + reach); ++y)
        for (int x = std::max(0, int(c.x) - reach); x <= std::min(pic.cols - 1, int(c.x) + reach); ++x) {
            const double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
            pic.at<float>(y, x) += float(height * std::exp(-d2 / (2 * sigma * sigma)));
        }
}

// A soft line of width w and `level` from p to q.
inline void addStem(cv::Mat &pic, cv::Point2d p, cv::Point2d q, double w, double level)
{
    const cv::Point2d d = q - p;
    const double len2 = std::max(1e-9, d.dot(d));
    const int x0 = std::max(0, int(std::min(p.x, q.x)) - 4),
              x1 = std::min(pic.cols - 1, int(std::max(p.x, q.x)) + 4);
    const int y0 = std::max(0, int(std::min(p.y, q.y)) - 4),
              y1 = std::min(pic.rows - 1, int(std::max(p.y, q.y)) + 4);
    for (int y = y0; y <= y1; ++y) {
        float *row = pic.ptr<float>(y);
        for (int x = x0; x <= x1; ++x) {
            const cv::Point2d r(x - p.x, y - p.y);
            const double t = std::clamp(r.dot(d) / len2, 0.0, 1.0);
            const double dist = cv::norm(r - t * d) - w / 2;
            const double cover = 1.0 / (1.0 + std::exp(dist / 0.45));
            row[x] = float(row[x] * (1 - cover) + level * cover);
        }
    }
}

} // namespace detail

// Draws frame t as 8-bit grey.
inline cv::Mat draw(const Scene &s, const cv::Mat &background, const Truth &g, int t, cv::RNG &rng)
{
    cv::Mat pic;
    const double shiftX = s.driftX * t, shiftY = s.driftY * t;
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shiftX, 0, 1, shiftY);
    cv::warpAffine(background, pic, move, background.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    const double base = 105;
    if (s.stem) {
        const double drop = s.stemDrop >= 0 ? s.stemDrop : 3 * std::max(s.ax, s.ay) + 60;
        const cv::Point2d root(s.cx + shiftX, s.cy + drop + shiftY);
        detail::addStem(pic, root, g.tip, std::max(3.0, s.tipWidth / 3), base + 0.55 * s.contrast);
    }
    if (s.lobes > 0) {
        // Both lobes point up and out from the apex, alike.
        const double open = 0.6 + s.lobeSwing * std::sin(2 * M_PI * t / s.lobePeriod);
        for (int side : {-1, 1}) {
            const double a = -M_PI / 2 + side * (M_PI / 2 - open);
            const cv::Point2d c = g.tip + cv::Point2d(std::cos(a), std::sin(a)) * (s.lobes / 2);
            detail::addEllipse(pic, c, s.lobes, s.lobes * 0.45, a, base + s.contrast);
        }
    }
    if (s.tipSigma > 0)
        detail::addGaussian(pic, g.tip, s.tipSigma, s.contrast);
    else
        detail::addEllipse(pic, g.tip, s.tipLength, s.tipWidth, g.angle, base + s.contrast);
    for (size_t i = 0; i < s.more.size(); ++i) {
        const Plant &p = s.more[i];
        if (s.stem) {
            const double drop = s.stemDrop >= 0 ? s.stemDrop : 3 * std::max(p.ax, p.ay) + 60;
            const cv::Point2d root(p.cx + shiftX, p.cy + drop + shiftY);
            detail::addStem(pic, root, g.more[i], std::max(3.0, s.tipWidth / 3), base + 0.55 * s.contrast);
        }
        detail::addEllipse(pic, g.more[i], s.tipLength, s.tipWidth, g.angle, base + s.contrast);
    }
    if (s.twinCross >= 0)
        detail::addEllipse(pic, g.twin, s.tipLength, s.tipWidth, g.angle, base + s.contrast);
    const double off = leafOffset(s, t);
    if (off < 200) {
        const cv::Point2d leaf = g.tip + cv::Point2d(off, -off * 0.3);
        detail::addEllipse(pic, leaf, 90, 60, 0.4, base + 35);
        detail::addStem(pic, leaf - cv::Point2d(40, 15), leaf + cv::Point2d(40, 15), 2, base + 20);
    }
    if (night(s, t)) {
        const double mean = base;
        pic = (pic - mean) * s.nightContrast + mean * (1 - s.nightDarker);
    }
    if (g.blank)
        pic.setTo(40);
    if (s.noise > 0) {
        cv::Mat n(pic.size(), CV_32F);
        rng.fill(n, cv::RNG::NORMAL, 0, s.noise);
        pic += n;
    }
    cv::Mat out;
    pic.convertTo(out, CV_8U);
    return out;
}

// The background, the same for a given seed: a smooth random texture
// around grey 105, a plain backdrop or fine soil.
inline cv::Mat background(const Scene &s)
{
    cv::RNG rng(s.seed * 7919u + 17u);
    if (s.backdrop == Backdrop::Plain) {
        // Brighter towards the top left by some 12 grey levels.
        cv::Mat bg(s.height, s.width, CV_32F);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                bg.at<float>(y, x) = float(105 + 6 - 12.0 * (x + y) / double(s.width + s.height));
        return bg;
    }
    if (s.backdrop == Backdrop::Soil) {
        // Grains of one to two pixels and crumbs of about five, evenly spread.
        cv::Mat grains(s.height, s.width, CV_32F);
        rng.fill(grains, cv::RNG::NORMAL, 0, 1);
        cv::GaussianBlur(grains, grains, cv::Size(), 0.8);
        cv::Scalar mean, sd;
        cv::meanStdDev(grains, mean, sd);
        grains *= 14.0 / sd[0];
        cv::Mat crumbs(s.height, s.width, CV_32F);
        rng.fill(crumbs, cv::RNG::NORMAL, 0, 1);
        cv::GaussianBlur(crumbs, crumbs, cv::Size(), 2.5);
        cv::meanStdDev(crumbs, mean, sd);
        crumbs *= 8.0 / sd[0];
        return grains + crumbs + 90.0;
    }
    if (s.backdrop == Backdrop::Grain) {
        cv::Mat grain(s.height, s.width, CV_32F);
        rng.fill(grain, cv::RNG::NORMAL, 0, 1);
        cv::GaussianBlur(grain, grain, cv::Size(), 2.0);
        cv::Scalar mean, sd;
        cv::meanStdDev(grain, mean, sd);
        grain *= s.grain / sd[0];
        return grain + 105.0;
    }
    cv::Mat coarse(s.height / 12 + 2, s.width / 12 + 2, CV_32F);
    rng.fill(coarse, cv::RNG::NORMAL, 105, 14);
    cv::Mat bg;
    cv::resize(coarse, bg, cv::Size(s.width, s.height), 0, 0, cv::INTER_CUBIC);
    cv::Mat fine(s.height, s.width, CV_32F);
    rng.fill(fine, cv::RNG::NORMAL, 0, 6);
    cv::GaussianBlur(fine, fine, cv::Size(), 1.5);
    return bg + fine;
}

// A tray of cols x rows seedlings over soil, one to a cell of a
// width x height picture, each tip on an ellipse of its own (semi-axes of up
// to a sixth of the cell, periods of 80 to 160 frames, random phases). The
// first seedling is the scene's own tip, the others are in `more`, row by
// row.
inline Scene tray(int cols, int rows, int width, int height, int frames, unsigned seed = 1)
{
    Scene s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    s.seed = seed;
    s.backdrop = Backdrop::Soil;
    s.stem = true;
    cv::RNG rng(seed * 104729u + 3u);
    const double cellW = double(width) / cols, cellH = double(height) / rows;
    s.stemDrop = 0.5 * cellH;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            Plant p;
            p.cx = (c + 0.5) * cellW;
            // Above the middle: the stem reaches down to the root.
            p.cy = (r + 0.4) * cellH;
            p.ax = std::min(cellW, cellH) * rng.uniform(0.08, 0.16);
            p.ay = std::min(cellW, cellH) * rng.uniform(0.05, 0.1);
            p.period = rng.uniform(80.0, 160.0);
            p.phase = rng.uniform(0.0, 2 * M_PI);
            if (r == 0 && c == 0) {
                s.cx = p.cx, s.cy = p.cy, s.ax = p.ax, s.ay = p.ay, s.period = p.period, s.phase = p.phase;
                continue;
            }
            s.more.push_back(p);
        }
    return s;
}

// Encodes the scene into `file` with the ffmpeg tool (25 frames per second).
// Returns false on failure with the tool's message in *error.
inline bool make(const Scene &s, const QString &file, QString *error = nullptr)
{
    const std::vector<Truth> gt = truth(s);
    const cv::Mat bg = background(s);
    cv::RNG rng(s.seed);
    // Drawn in frame order, as the tool reads them.
    const auto picture = [&](int t) {
        const cv::Mat pic = draw(s, bg, gt[size_t(t)], t, rng);
        QByteArray bytes;
        bytes.reserve(qsizetype(pic.rows) * pic.cols);
        for (int y = 0; y < pic.rows; ++y)
            bytes.append(reinterpret_cast<const char *>(pic.ptr(y)), pic.cols);
        return bytes;
    };
    return ffmpegrun::grayClip(file, s.width, s.height, 25, s.frames, picture, s.encode, error);
}

} // namespace tipscene
