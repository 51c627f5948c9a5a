/*
 * Turns a chosen path into a frame source: a photo stands for its folder, a folder opens as an
 * ImageSequence and anything else as a VideoSource, set to the asked orientation before opening
 * and dropped on failure.
 */
#include "video/framesource.h"

#include "video/imagesequence.h"
#include "video/videosource.h"

#include <QFileInfo>

QString frameSourcePath(const QString &chosen)
{
    const QFileInfo info(chosen);
    // An empty path, a folder or a file without an image extension passes through unchanged; an
    // existing dir/a.jpg gives dir.
    if (chosen.isEmpty() || !info.isFile() || !ImageSequence::isImageName(chosen))
        return chosen;
    return info.absolutePath();
}

std::unique_ptr<FrameSource> makeFrameSource(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::make_unique<ImageSequence>();
    return std::make_unique<VideoSource>();
}

std::unique_ptr<FrameSource> openFrameSource(const QString &path, QString *error, Orientation orientation)
{
    std::unique_ptr<FrameSource> source = makeFrameSource(path);
    // Set before opening, so the first picture decoded is already in the asked orientation.
    source->setApplyRotation(orientation == Orientation::Shown);
    if (source->open(path) != FrameSource::OpenResult::Ok) {
        if (error)
            *error = source->errorString();
        return nullptr;
    }
    return source;
}
