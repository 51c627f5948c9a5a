#pragma once

#include "timing.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

// The ffmpeg tool, run by the benchmarks to make clips and to time its own
// passes over them.
namespace bench {

// Runs ffmpeg with args; returns the seconds it took, or -1 when it failed
// (its message goes to stderr).
inline double runTool(const QStringList &args)
{
    QProcess p;
    const auto start = Clock::now();
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error", "-y"} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return secondsSince(start);
}

// Writes the benchmarks' clip: 3000 frames of 1920x1080 H.264 with B-frames
// and a key frame every `gop` frames. Returns the seconds it took, or -1.
inline double makeH264Clip(const QString &path, int gop)
{
    return runTool({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=120", "-c:v", "libx264",
                    "-preset", "veryfast", "-bf", "2", "-g", QString::number(gop), "-keyint_min",
                    QString::number(gop), "-sc_threshold", "0", "-pix_fmt", "yuv420p", path});
}

} // namespace bench
