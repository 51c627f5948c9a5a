// Measures the lens calibration on generated photos (tests/calibration/
// boardscene.h): 40 JPEG photos of 1920 x 1080 through a barrel lens
// (k1 -0.30, k2 0.10), the board in 30 of them.
//   calibration from the folder (open, find the board, calibrate),
//   target <= 10 s
//   the search's cost on a photo without the board (milliseconds) and with it
//   how well the lens is recovered: RMS, and a tip on a circle of 600 px
//   radius corrected against the ideal lens's positions
//   the undistorted view: making the remap maps (once per lens, in the video
//   worker), remapping one full-HD picture (each frame shown, in the worker)
//   and mapping a trail of 1000 samples through the lens (each paint)
//   a wrong board size (10x6 for the 9x6 filmed): the time until the
//   calibration stops with the reason, target a few seconds
//   a board 1.8 times farther off in 20 full-HD photos: found in how many,
//   against a search on the copy 640 pixels wide alone (target >= 18 of 20)
//
// Usage: bench_calibration [ROUNDS]   (3 by default)

#include "boardscene.h"
#include "calibration/lenscalibrator.h"
#include "calibration/lensmodel.h"
#include "timing.h"
#include "video/framesource.h"
#include "video/pictureremap.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <numbers>
#include <vector>

namespace {

double cpuSince(std::clock_t start)
{
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // The photos: every fourth without the board.
    const boardscene::Camera camera = boardscene::barrelCamera(1920, 1080);
    const boardscene::Board board;
    std::printf("generating 40 photos of 1920x1080...\n");
    std::fflush(stdout);
    const boardscene::Rays rays = boardscene::rays(camera, 2);
    const std::vector<boardscene::Pose> poses = boardscene::poses(camera, board, 30);
    if (poses.size() != 30) {
        std::fprintf(stderr, "only %zu poses fit the picture\n", poses.size());
        return 1;
    }
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos);
    std::vector<bool> hasBoard;
    for (int i = 0, b = 0; i < 40; ++i) {
        const bool withBoard = i % 4 != 3;
        const cv::Mat picture = boardscene::render(
            camera, rays, board, withBoard ? &poses[std::size_t(b++)] : nullptr, 2.0, i + 1);
        if (!boardscene::save(picture,
                              photos + QStringLiteral("/IMG_%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0'))))
            return 1;
        hasBoard.push_back(withBoard);
    }

    // The whole calibration, as helvora-cli calibrate runs it.
    std::vector<double> walls;
    std::vector<double> cpus;
    calibration::Result result;
    for (int round = 0; round < rounds; ++round) {
        const std::clock_t cpuStart = std::clock();
        const auto start = bench::Clock::now();
        QString error;
        const std::unique_ptr<FrameSource> source = openFrameSource(photos, &error);
        if (!source ||
            calibration::calibrateSource(*source, {9, 6, 25.0}, {}, camera.size, &result, &error)) {
            std::fprintf(stderr, "calibration failed: %s\n", qPrintable(error));
            return 1;
        }
        walls.push_back(bench::secondsSince(start));
        cpus.push_back(cpuSince(cpuStart));
    }
    std::printf("calibration of 40 photos of 1920x1080 (board in 30): median %.2f s, max %.2f s, processor "
                "%.2f s (target <= 10 s)\n",
                bench::percentile(walls, 0.5), bench::percentile(walls, 1.0), bench::percentile(cpus, 0.5));
    std::printf("  board found in %lld of %d photos, %lld views used\n", qlonglong(result.foundFrames.size()),
                result.scanned, qlonglong(result.usedFrames.size()));

    // The parts: decoding with the grey picture, and the search alone.
    std::vector<double> decode;
    std::vector<double> without;
    std::vector<double> with;
    {
        const std::unique_ptr<FrameSource> source = openFrameSource(photos);
        for (int n = 0; n < 40; ++n) {
            cv::Mat grey;
            decode.push_back(1000 * bench::timeIt([&] {
                                 if (!source->seek(n) && !source->convert())
                                     grey = calibration::greyPicture(source->image());
                             }));
            for (int r = 0; r < 3; ++r) {
                const double ms = 1000 * bench::timeIt([&] {
                                      (void)calibration::findBoard(grey, {9, 6, 25.0});
                                  });
                (hasBoard[std::size_t(n)] ? with : without).push_back(ms);
            }
        }
    }
    std::printf("per photo: decoding and grey picture median %.1f ms; finding the board median %.1f ms "
                "(max %.1f), a photo without it median %.1f ms (max %.1f)\n",
                bench::percentile(decode, 0.5), bench::percentile(with, 0.5), bench::percentile(with, 1.0),
                bench::percentile(without, 0.5), bench::percentile(without, 1.0));
    const double calibrate = bench::timeIt([&] {
        calibration::Scan scan;
        QString error;
        const std::unique_ptr<FrameSource> source = openFrameSource(photos);
        calibration::scanSource(*source, {9, 6, 25.0}, {}, &scan, &error);
        const auto start = bench::Clock::now();
        calibration::calibrateViews(scan, {9, 6, 25.0}, camera.size, &result, &error);
        std::printf("calibrateCamera and the choice of views: %.2f s\n", bench::secondsSince(start));
    });
    (void)calibrate;

    // A wrong board size: the calibration stops after the first pictures.
    {
        std::vector<double> stops;
        std::vector<double> stopCpus;
        calibration::Result refused;
        QString reason;
        for (int round = 0; round < rounds; ++round) {
            const std::clock_t cpuStart = std::clock();
            const auto start = bench::Clock::now();
            const std::unique_ptr<FrameSource> source = openFrameSource(photos);
            if (!source ||
                !calibration::calibrateSource(*source, {10, 6, 25.0}, {}, camera.size, &refused, &reason)) {
                std::fprintf(stderr, "a 10x6 board was not refused\n");
                return 1;
            }
            stops.push_back(bench::secondsSince(start));
            stopCpus.push_back(cpuSince(cpuStart));
        }
        std::printf("wrong board size 10x6 on the 40 photos: refused after %d pictures in median %.2f s, max "
                    "%.2f s, processor %.2f s (target: a few seconds): %s\n",
                    refused.scanned, bench::percentile(stops, 0.5), bench::percentile(stops, 1.0),
                    bench::percentile(stopCpus, 0.5), qPrintable(reason));
    }

    // A board 1.8 times farther off: squares of about 40 pixels.
    {
        const std::vector<boardscene::Pose> far = boardscene::poses(camera, board, 20, 7, 1.8);
        int found = 0;
        int foundSmall = 0;
        std::vector<double> searches;
        calibration::BoardSearch search;
        for (std::size_t i = 0; i < far.size(); ++i) {
            const cv::Mat picture = boardscene::render(camera, rays, board, &far[i], 2.0, 500 + int(i));
            bool hit = false;
            searches.push_back(1000 * bench::timeIt([&] {
                                   hit = calibration::findBoard(picture, {9, 6, 25.0}, &search).has_value();
                               }));
            found += hit ? 1 : 0;
            cv::Mat small;
            cv::resize(picture, small, cv::Size(640, 360), 0, 0, cv::INTER_AREA);
            foundSmall += calibration::findBoard(small, {9, 6, 25.0}) ? 1 : 0;
        }
        std::printf(
            "a board 1.8x farther off in %zu photos of 1920x1080: found in %d (target >= 18 of 20), a "
            "search on the 640-pixel copy alone finds %d; finding it median %.1f ms, max %.1f ms\n",
            far.size(), found, foundSmall, bench::percentile(searches, 0.5),
            bench::percentile(searches, 1.0));
    }

    // The lens recovered.
    const LensCalibration &lens = result.lens;
    std::printf(
        "RMS reprojection error %.3f px; fx %.1f (true %.1f) fy %.1f (%.1f) cx %.1f (%.1f) cy %.1f (%.1f); "
        "k1 %.4f (-0.30) k2 %.4f (0.10) p1 %.5f (0.0012) p2 %.5f (-0.0008) k3 %.4f (0); corners reach "
        "%.0f%% of the picture\n",
        lens.rms, lens.fx, camera.matrix(0, 0), lens.fy, camera.matrix(1, 1), lens.cx, camera.matrix(0, 2),
        lens.cy, camera.matrix(1, 2), lens.k1, lens.k2, lens.p1, lens.p2, lens.k3, 100 * result.coverage);
    const calibration::LensModel model(lens);
    std::vector<double> before;
    std::vector<double> after;
    for (int i = 0; i < 72; ++i) {
        const double a = 2 * std::numbers::pi * i / 72;
        const cv::Point2d ideal(960 + 600 * std::cos(a), 540 + 600 * std::sin(a) * 0.8);
        const cv::Point2d raw = camera.distort(ideal);
        before.push_back(cv::norm(raw - ideal));
        after.push_back(cv::norm(model.undistort(raw) - ideal));
    }
    std::printf("a tip on an ellipse of 600 x 480 px: %.1f to %.1f px off through the lens; corrected median "
                "%.3f px, max %.3f px off the ideal lens\n",
                bench::percentile(before, 0.0), bench::percentile(before, 1.0), bench::percentile(after, 0.5),
                bench::percentile(after, 1.0));

    // The undistorted view.
    const auto shared = std::make_shared<const calibration::LensModel>(lens);
    const PictureRemap remap(1920, 1080,
                             [shared](cv::Mat *map1, cv::Mat *map2) { shared->undistortMaps(map1, map2); });
    QImage picture(1920, 1080, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    QImage shown;
    const double maps = bench::timeIt([&] { remap.apply(picture, shown); });
    std::vector<double> remaps;
    for (int i = 0; i < 20; ++i)
        remaps.push_back(1000 * bench::timeIt([&] { remap.apply(picture, shown); }));
    std::vector<cv::Point2d> trail;
    for (int i = 0; i < 1000; ++i)
        trail.emplace_back(100 + 1.7 * i, 80 + 0.9 * i);
    std::vector<double> trails;
    for (int i = 0; i < 20; ++i) {
        std::vector<cv::Point2d> points = trail;
        trails.push_back(1000 * bench::timeIt([&] { model.undistortView(points); }));
    }
    std::printf("undistorted view of 1920x1080: maps made in %.0f ms (once per lens, in the video worker), "
                "a picture remapped in median %.1f ms, max %.1f ms; a trail of 1000 samples mapped in median "
                "%.2f ms\n",
                1000 * (maps - bench::percentile(remaps, 0.5) / 1000), bench::percentile(remaps, 0.5),
                bench::percentile(remaps, 1.0), bench::percentile(trails, 0.5));
    return 0;
}
