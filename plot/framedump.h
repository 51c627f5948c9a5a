#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPaintDevice;
class VideoRecorder;

// The multi-cycle frame dump: one trajectory picture per cycle row, written as
// a numbered series of SVG files or as the frames of an H.264 video.
//
// Display-free. The caller says how a cycle is shown and drawn through the
// callbacks, so the Cycles tab (which selects the row and lets its plot draw)
// and helvora-cli (which draws without a window) run the same loop.
class FrameDump
{
public:
    enum class Output { Video, SvgSeries };
    enum class Result { Completed, Aborted, Failed };

    // Video frames: 25 per second at 1 MiB per second.
    static constexpr int videoFps = 25;
    // The size of every picture the window's "dump frame" writes, and of
    // helvora-cli dump and render unless told otherwise (a multiple of 8
    // each way, as video frames are).
    static constexpr QSize defaultPictureSize{960, 720};
    static QString defaultSizeText() { return QStringLiteral("960x720"); }
    static constexpr int videoBitRate = 1048576;

    // target: the video file, or the directory of the SVG series.
    // pictureSize: the size of every picture (see defaultPictureSize,
    // videoFrameSize).
    FrameDump(Output output, const QString &target, const QSize &pictureSize);
    ~FrameDump();

    FrameDump(const FrameDump &) = delete;
    FrameDump &operator=(const FrameDump &) = delete;

    // Shows cycle row `row` (selects, zooms and highlights it).
    std::function<void(int row)> showCycle;
    // Draws the current picture into the device, at the device's size.
    std::function<void(QPaintDevice *device)> render;
    // Progress and the final "Aborted".
    std::function<void(const QString &message)> progress;
    // Called after each picture; the tab processes pending events here.
    std::function<void()> afterPicture;
    // Polled after each picture but the last one.
    std::function<bool()> cancelRequested;
    // Files the dump reads (the project, its video): never written over.
    QStringList inputs;

    // Prepares the target: creates the video recorder, or checks that the
    // directory exists. A video target that is not a regular file or is one
    // of the inputs is refused. Returns true on failure (see errorString);
    // nothing is written then.
    bool open();
    // Writes the pictures of rows first..last. Completes the video when done,
    // stopped or failed, unless it failed while opening.
    Result run(int firstRow, int lastRow);
    // The same for the given rows, in ascending order; the progress counts
    // towards the last of them.
    Result run(const QList<int> &rows);

    QString errorString() const { return m_error; }
    int picturesWritten() const { return m_written; }

    // Frame size of a video of pictures of this size: each side raised to
    // the next multiple of 8 (the encoder works on 8-pixel blocks).
    static QSize videoFrameSize(const QSize &pictureSize);
    // "00001.svg" for row 0: row + 1 as five digits.
    static QString seriesFileName(int row);
    // "Saving frames... 50.0%" / "Saving images... 50.0%": 100 x row / lastRow.
    static QString progressText(Output output, int row, int lastRow);
    static QString abortedText();

    // Writes one SVG picture of `size` to fileName, completely or not at all;
    // a name that is not a regular file or is one of inputs is refused.
    // Returns true on failure, with the reason in *error.
    static bool writeSvg(const QString &fileName, const QSize &size,
                         const std::function<void(QPaintDevice *)> &render, QString *error,
                         const QStringList &inputs = {});

private:
    // Keeps the first reason of a failure; returns true.
    bool fail(const QString &message);
    // The steps of run() for one row: show its cycle and write its picture
    // (true when it failed), count and report it, and look at the stop button.
    bool writePicture(int row);
    void pictureWritten(int row, int lastRow);
    bool stopRequested();
    // Completes the video, if one is being written; a failure there turns a
    // completed or stopped dump into a failed one.
    Result closeVideo(Result result);

    Output m_output;
    QString m_target;
    QSize m_size;
    std::unique_ptr<VideoRecorder> m_recorder;
    int m_written = 0;
    QString m_error;
};

// Paths proposed by the frame dump's file dialogs, from the remembered
// "lastPath": split at the native directory separator (empty parts kept).
namespace FrameDumpPaths {

// One picture: the last part replaced by the numbered name of the row
// ("/data/run/x.avi" and row 2 give "/data/run/00003.svg").
QString singlePicture(const QString &lastPath, int row);
// A folder of pictures: the remembered path when it names a folder (no
// extension), otherwise the folder it is in ("/data/run/cycles.csv" gives
// "/data/run").
QString pictureFolder(const QString &lastPath);
// A video: the remembered path when it is a video, otherwise
// "trajectories.avi" in the folder pictureFolder() proposes.
QString video(const QString &lastPath);
// The chosen name with the extension the dump writes (".svg", ".avi")
// added when it does not end with it.
QString withExtension(const QString &name, const QString &extension);

} // namespace FrameDumpPaths
