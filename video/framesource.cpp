#include "framesource.h"

#include "imagesequence.h"
#include "videosource.h"

#include <QFileInfo>

std::unique_ptr<FrameSource> openFrameSource(const QString &path, QString *error)
{
    std::unique_ptr<FrameSource> source;
    if (QFileInfo(path).isDir())
        source = std::make_unique<ImageSequence>();
    else
        source = std::make_unique<VideoSource>();
    if (source->open(path) != FrameSource::OpenResult::Ok) {
        if (error)
            *error = source->errorString();
        return nullptr;
    }
    return source;
}
