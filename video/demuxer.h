#pragma once

#include "video/ffmpegptr.h"
#include "video/framesource.h"
#include "video/packettable.h"

#include <QString>
#include <QStringList>

// Demuxing steps that the video source and the reader of its packet table
// share.
namespace demuxer {

// Opens the container, probing its streams where the header does not tell
// all that decoding needs. `forTable`: for reading the packet table, whose
// timestamps must be those the probed demuxer gives.
FrameSource::OpenResult open(const QString &path, ffmpeg::FormatPtr &format, bool forTable);

// Positions the demuxer so that it reads `packet` (of stream `stream`) or
// a packet before it next: by the container's own kind of seek, or by
// byte position. Returns true when the demuxer took the seek.
bool seekTo(AVFormatContext *format, int stream, const PacketTable::Packet &packet, bool bytes);

// The video streams of the container but `chosen`, as "#0: mpeg4 160x120"
// (" (cover picture)" added for attached pictures).
QStringList otherVideoStreams(const AVFormatContext *format, int chosen);

// Reads on to the next packet of stream `stream` into `packet`; false at the
// end of the file.
bool readPacket(AVFormatContext *format, int stream, AVPacket *packet);

} // namespace demuxer
