#pragma once

// A small project for frame dump tests, written through the program's own
// project helper (which leaves it open as the current project):
// - plant 1 "Sunflower": 40 samples, one per frame 0..39, circling once every
//   10 frames while drifting to the right; cycles start at frames 0, 10, 20, 30;
// - plants 2 and 3, both named "Bean": 12 samples each, no cycles.

#include "projectfixture.h"

#include <QString>

#include <cmath>

namespace dumpproject {

constexpr int kSunflower = 1;
constexpr int kCycles = 4;
constexpr int kFramesPerCycle = 10;

inline void addSamples(QList<projectfixture::Sample> &samples, int plantId, int count)
{
    for (int f = 0; f < count; ++f) {
        const double t = 2 * 3.141592653589793 * f / kFramesPerCycle;
        samples.append({plantId, f, 30 * std::cos(t) + f, 20 * std::sin(t), qint64(1700000000) + 600 * f});
    }
}

// Returns true on failure, like the helper it uses.
inline bool write(const QString &path)
{
    QList<projectfixture::Sample> samples;
    addSamples(samples, kSunflower, kCycles * kFramesPerCycle);
    addSamples(samples, 2, 12);
    addSamples(samples, 3, 12);
    QList<projectfixture::Cycle> cycles;
    for (int k = 0; k < kCycles; ++k)
        cycles.append({kSunflower, k * kFramesPerCycle});
    return !projectfixture::writeProject(
        path, {{1, "Sunflower", 100, 20}, {2, "Bean", 50, 10}, {3, "Bean", 60, 10}}, samples, cycles);
}

} // namespace dumpproject
