/*
 * Applies one fixed cv::remap to RGB888 pictures of one size: the maker builds the maps on the
 * first apply and they are kept, and apply returns true whenever the input, the maps or the output
 * do not fit.
 */
#include "video/pictureremap.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <utility>

PictureRemap::PictureRemap(int width, int height, Maker make)
    : m_width(width), m_height(height), m_make(std::move(make))
{
}

void PictureRemap::makeMaps() const
{
    // call_once runs the maker at most once, so maps it leaves empty or of another size stay that
    // way, and every later apply returns true.
    std::call_once(m_made, [this] {
        if (m_make)
            m_make(&m_map1, &m_map2);
    });
}

bool PictureRemap::apply(const QImage &in, QImage &out) const
{
    if (in.width() != m_width || in.height() != m_height || in.format() != QImage::Format_RGB888)
        return true;
    makeMaps();
    if (m_map1.cols != m_width || m_map1.rows != m_height)
        return true;
    // An out whose pixels are shared gets new ones, so other holders keep theirs.
    if (out.width() != m_width || out.height() != m_height || out.format() != in.format() ||
        !out.isDetached())
        out = QImage(m_width, m_height, in.format());
    if (out.isNull())
        return true;
    const cv::Mat from(m_height, m_width, CV_8UC3, const_cast<uchar *>(in.constBits()),
                       std::size_t(in.bytesPerLine()));
    // Writing through bits() also tells painters that the picture changed.
    cv::Mat to(m_height, m_width, CV_8UC3, out.bits(), std::size_t(out.bytesPerLine()));
    cv::remap(from, to, m_map1, m_map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    return false;
}
