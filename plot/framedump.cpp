/*
 * Runs the multi-cycle frame dump. open() checks the picture size and the target, and for a video
 * it creates the recorder. run() then walks the rows: writePicture() calls showCycle and render
 * into the recorder or into a new numbered SVG file, pictureWritten() counts and reports it, and
 * stopRequested() polls for a stop between pictures. closeVideo() finishes and releases any
 * recorder, whatever the result. Each failure goes through fail(), which keeps only the first
 * message, and the bool methods return true on failure; FrameDumpPaths turns a remembered path
 * into the names the file dialogs propose.
 */
#include "plot/framedump.h"

#include "fileio/filecheck.h"
#include "fileio/safefile.h"
#include "video/videorecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Texts shown by the Cycles tab, translated in its context.
QString trTab(const char *text)
{
    return QCoreApplication::translate("CyclesTab", text);
}

int upToMultipleOf8(int v)
{
    // Rounds up to the next multiple of 8: 960 stays 960, 961 and 967 both give 968, and 0 stays
    // 0.
    return v % 8 == 0 ? v : (v / 8 + 1) * 8;
}

} // namespace

FrameDump::FrameDump(Output output, const QString &target, const QSize &pictureSize)
    : m_output(output), m_target(target), m_size(pictureSize)
{
}

FrameDump::~FrameDump() = default;

bool FrameDump::fail(const QString &message)
{
    // Only the first reason is kept, so a later error from closeVideo() cannot hide the one that
    // stopped the run; the constant true lets callers write return fail(...).
    if (m_error.isEmpty())
        m_error = message;
    return true;
}

QSize FrameDump::videoFrameSize(const QSize &pictureSize)
{
    return {upToMultipleOf8(pictureSize.width()), upToMultipleOf8(pictureSize.height())};
}

QString FrameDump::seriesFileName(int row)
{
    // Row 41 gives "00042.svg": row + 1 in base 10, padded with zeros to five digits; row 99999
    // and above give longer names.
    return QStringLiteral("%1.svg").arg(row + 1, 5, 10, QLatin1Char('0'));
}

QString FrameDump::progressText(Output output, int row, int lastRow)
{
    // Counted from row 0, not from the first row written: a dump of rows 5
    // to 10 starts at 50.0%.
    const double percent = lastRow > 0 ? 100.0 * row / lastRow : 100.0;
    // With lastRow at 0 or below, as for a run of row 0 alone, the text reads 100.0%; there is
    // always one decimal.
    const QString number = QString::number(percent, 'f', 1);
    return output == Output::Video ? trTab("Saving frames... %1%").arg(number)
                                   : trTab("Saving images... %1%").arg(number);
}

QString FrameDump::abortedText()
{
    return trTab("Aborted");
}

bool FrameDump::writeSvg(const QString &fileName, const QSize &size,
                         const std::function<void(QPaintDevice *)> &render, QString *error,
                         const QStringList &inputs)
{
    // Written through a temporary file, so a picture is either complete or
    // absent, and an older file of the same name stays until the new one is.
    if (fileio::checkOutputPath(fileName, inputs, error))
        return true;
    fileio::SafeFile file(fileName);
    if (file.begin(error))
        return true;
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        render(&generator);
    }
    return file.commit(error);
}

bool FrameDump::open()
{
    // Clears the error and the count from any earlier open, so one FrameDump can be opened again.
    m_error.clear();
    m_written = 0;
    if (m_size.width() <= 0 || m_size.height() <= 0)
        return fail(trTab("The picture size is not valid."));
    if (m_output == Output::Video) {
        QString error;
        // The video target is checked against inputs before the recorder is made, so a refused
        // path is never handed to it.
        if (fileio::checkOutputPath(m_target, inputs, &error))
            return fail(error);
        m_recorder = std::make_unique<VideoRecorder>(m_target, m_size.width(), m_size.height(), videoFps,
                                                     videoBitRate);
        if (m_recorder->failed()) {
            const QString reason = m_recorder->errorString();
            // The message is copied before the recorder is dropped; the empty m_recorder then
            // makes run() fail with "not open".
            m_recorder.reset();
            return fail(reason);
        }
        return false;
    }
    // For an SVG series the target must be an existing directory; the files themselves are only
    // created in writePicture().
    const QFileInfo dir(m_target);
    if (m_target.isEmpty() || !dir.isDir())
        return fail(trTab("The directory %1 does not exist.").arg(QDir::toNativeSeparators(m_target)));
    return false;
}

FrameDump::Result FrameDump::run(int firstRow, int lastRow)
{
    // Inclusive on both ends; firstRow above lastRow gives an empty list, for which run(rows)
    // writes nothing and completes.
    QList<int> rows;
    for (int t = firstRow; t <= lastRow; ++t)
        rows.append(t);
    return run(rows);
}

FrameDump::Result FrameDump::run(const QList<int> &rows)
{
    if (m_output == Output::Video && !m_recorder) {
        fail(trTab("The video is not open."));
        return Result::Failed;
    }
    Result result = Result::Completed;
    // Progress counts toward the last listed row, the highest when rows ascend as required; an
    // empty list gives 0.
    const int lastRow = rows.isEmpty() ? 0 : rows.last();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int row = rows.at(i);
        if (writePicture(row)) {
            result = Result::Failed;
            break;
        }
        pictureWritten(row, lastRow);
        // The stop button is looked at between two pictures, not after the last.
        if (i + 1 < rows.size() && stopRequested()) {
            result = Result::Aborted;
            break;
        }
    }
    // Every way out of the loop, whether completed, aborted or failed, passes through
    // closeVideo().
    return closeVideo(result);
}

bool FrameDump::writePicture(int row)
{
    // showCycle is optional; without it, render draws whatever is current.
    if (showCycle)
        showCycle(row);
    if (m_output == Output::Video) {
        render(m_recorder.get());
        if (m_recorder->addFrame())
            return fail(m_recorder->errorString());
        return false;
    }
    QString error;
    // Each row gets its own file, row 4 giving target/00005.svg, written through writeSvg() with
    // the same inputs guard.
    if (writeSvg(m_target + QDir::separator() + seriesFileName(row), m_size, render, &error, inputs))
        return fail(error);
    return false;
}

void FrameDump::pictureWritten(int row, int lastRow)
{
    ++m_written;
    if (progress)
        progress(progressText(m_output, row, lastRow));
    if (afterPicture)
        afterPicture();
}

bool FrameDump::stopRequested()
{
    // Without a cancelRequested callback, the dump cannot be stopped.
    if (!cancelRequested || !cancelRequested())
        return false;
    if (progress)
        progress(abortedText());
    return true;
}

FrameDump::Result FrameDump::closeVideo(Result result)
{
    if (!m_recorder)
        return result;
    // A stopped dump still gets its closing frames.
    if (m_recorder->finish() && result != Result::Failed) {
        // finish() is called in every case, but its error replaces the result only when the dump
        // had not already failed, so the first reason is the one kept.
        fail(m_recorder->errorString());
        result = Result::Failed;
    }
    m_recorder.reset();
    return result;
}

namespace FrameDumpPaths {

QString singlePicture(const QString &lastPath, int row)
{
    // Empty parts are kept, so a path ending in a separator has its empty last part replaced:
    // "/data/run/" and row 0 give "/data/run/00001.svg".
    QStringList parts = QDir::toNativeSeparators(lastPath).split(QDir::separator());
    parts.last() = FrameDump::seriesFileName(row);
    return parts.join(QDir::separator());
}

QString pictureFolder(const QString &lastPath)
{
    const QString native = QDir::toNativeSeparators(lastPath);
    // No separator gives cut -1: a bare name without a dot is then returned as is, and one with a
    // dot gives an empty folder.
    const int cut = native.lastIndexOf(QDir::separator());
    const QString last = native.mid(cut + 1);
    if (!last.contains(QLatin1Char('.')))
        return native;
    // std::max keeps the root: "/x.csv" has cut 0 and gives "/", not an empty string.
    return cut < 0 ? QString() : native.left(std::max(cut, 1));
}

QString video(const QString &lastPath)
{
    const QString native = QDir::toNativeSeparators(lastPath);
    // The ".avi" test ignores case, so "RUN.AVI" is kept as it is.
    if (native.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive))
        return native;
    const QString folder = pictureFolder(lastPath);
    const QString name = QStringLiteral("trajectories.avi");
    if (folder.isEmpty())
        return name;
    // pictureFolder() can return "/" or a path ending in a separator, so the name is joined
    // without doubling it.
    return folder.endsWith(QDir::separator()) ? folder + name : folder + QDir::separator() + name;
}

QString withExtension(const QString &name, const QString &extension)
{
    // The match ignores case: "a.SVG" with ".svg" stays "a.SVG".
    return name.endsWith(extension, Qt::CaseInsensitive) ? name : name + extension;
}

} // namespace FrameDumpPaths
