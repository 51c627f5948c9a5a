/*
 * Checks that a video or folder of photos gives the same pictures through random seeks as through
 * plain decoding. The source is opened in its stored orientation and every frame is decoded in
 * order, keeping an MD5 of each picture. A failed frame leaves an empty entry. A seeded random
 * list of frames is then visited by seek, and each result is compared against that in-order
 * record. Any disagreement, then any undecodable frame, ends with exit code 1; otherwise a summary
 * line is printed.
 */
#include "cli/clicommand.h"
#include "video/framesource.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

int runCheck(const QStringList &args)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("VIDEO"),
                                 QStringLiteral("The video file or folder of photos."));
    const QCommandLineOption visitsOption(QStringLiteral("visits"),
                                          QStringLiteral("Number of random visits (default 300)."),
                                          QStringLiteral("COUNT"), QStringLiteral("300"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Seed of the random order (default 1)."),
                                        QStringLiteral("SEED"), QStringLiteral("1"));
    parser.addOption(visitsOption);
    parser.addOption(seedOption);
    const int r = cli::parse(parser, QStringLiteral("check"),
                             QStringLiteral("Decodes a video once in order, then visits frames in "
                                            "random order and compares each picture with the one "
                                            "decoded in order."),
                             args);
    if (r >= 0)
        return r;
    const QStringList pos = parser.positionalArguments();
    if (pos.size() != 1)
        return cli::fail(QStringLiteral("check takes one VIDEO argument"));
    int visits = 0;
    int seed = 0;
    if (!cli::toInt(parser.value(visitsOption), QStringLiteral("--visits"), visits) ||
        !cli::toInt(parser.value(seedOption), QStringLiteral("--seed"), seed))
        return 1;
    // Each visit is a seek and a decode: more than this would run for days.
    constexpr int kMostVisits = 100000;
    // Zero visits is allowed; then only the in-order decode is checked.
    if (visits < 0 || visits > kMostVisits)
        return cli::fail(QStringLiteral("--visits must be from 0 to %1: %2").arg(kMostVisits).arg(visits));

    av_log_set_level(AV_LOG_QUIET);
    QString error;
    // Decoding is checked on the pictures as stored: a turn moves samples only.
    const std::unique_ptr<FrameSource> opened = openFrameSource(pos[0], &error, Orientation::Stored);
    if (!opened)
        return cli::fail(error);
    FrameSource &source = *opened;
    const int frames = source.frameCount();

    // Frames that do not decode in order are damage in the file; random
    // access must find them missing too.
    std::vector<QByteArray> inOrder(static_cast<size_t>(frames));
    int undecodable = 0;
    for (int n = 0; n < frames; ++n) {
        // Frame 0 is read without a step, since it is the current picture after opening. A step
        // that fails, or one that lands on a frame other than n, marks n as undecodable.
        if ((n > 0 && source.step()) || source.pictureFrame() != n) {
            cli::out(source.frameError().isEmpty() ? QStringLiteral("frame %1: does not decode").arg(n)
                                                   : source.frameError());
            ++undecodable;
            continue;
        }
        // Frames skipped above keep an empty QByteArray. That empty value is what marks a frame as
        // missing in the visits below.
        inOrder[size_t(n)] = source.pictureMd5();
    }

    // The same seed gives the same visit order, so a failing run can be repeated exactly.
    QRandomGenerator random(static_cast<quint32>(seed));
    std::vector<int> order;
    // An empty source gives no visits at all, which also keeps bounded() from being called with 0.
    for (int i = 0; frames > 0 && i < visits; ++i)
        order.push_back(int(random.bounded(frames)));
    // The last frame and frame 0 are the usual trouble spots.
    if (order.size() > 1) {
        order[0] = frames - 1;
        order[1] = 0;
        std::shuffle(order.begin(), order.end(), random);
    }
    int differing = 0;
    for (int n : order) {
        const bool missing = inOrder[size_t(n)].isEmpty();
        // A seek that returns true counts as a difference only when in-order decoding did produce
        // a picture for n.
        if (source.seek(n)) {
            if (!missing) {
                cli::out(QStringLiteral("frame %1: no picture after a seek").arg(n));
                ++differing;
            }
        } else if (missing) {
            cli::out(QStringLiteral("frame %1: decodes after a seek but not in order").arg(n));
            ++differing;
        } else if (source.pictureMd5() != inOrder[size_t(n)]) {
            cli::out(QStringLiteral("frame %1: differs after a seek").arg(n));
            ++differing;
        }
    }
    // Disagreements between seeking and in-order decoding are reported ahead of plain undecodable
    // frames.
    if (differing > 0) {
        return cli::fail(QStringLiteral("%1: %2 of %3 random visits differ from the decode in order")
                             .arg(pos[0])
                             .arg(differing)
                             .arg(order.size()));
    }
    if (undecodable > 0) {
        return cli::fail(QStringLiteral("%1: %2 of %3 frames do not decode (random visits agree)")
                             .arg(pos[0])
                             .arg(undecodable)
                             .arg(frames));
    }
    cli::out(QStringLiteral("OK: %1 frames, %2 key frames, %3 random visits match")
                 .arg(frames)
                 .arg(source.info().keyFrames)
                 .arg(order.size()));
    return 0;
}

const CliRegistration reg({QStringLiteral("check"),
                           QStringLiteral("check that random access gives the pictures of a plain decode"),
                           runCheck});

} // namespace
