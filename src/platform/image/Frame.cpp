/*
 * Makes picture buffers and hands out shared handles to them. New memory goes from allocate()
 * through wrap(), which stores the owner whose last release frees it; fromImage() and clone() fill
 * such a buffer row by row. Failure comes back as a null frame, which both test for before
 * copying.
 */
#include "platform/image/Frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tessary {

int alignedStride(int width) {
    int bytes = width * Frame::bytesPerPixel;
    // Integer division rounds up: a width of 17 is 68 bytes, (68 + 63) / 64 is 2, so the stride is
    // 128.
    return (bytes + Frame::rowAlignment - 1) / Frame::rowAlignment * Frame::rowAlignment;
}

Frame Frame::allocate(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int stride = alignedStride(width);
    const std::size_t bytes = std::size_t(stride) * height;
    // aligned_alloc() wants a size that is a multiple of the alignment, which the rounded stride
    // ensures.
    void* mem = std::aligned_alloc(rowAlignment, bytes);
    if (!mem) return {};
    std::memset(mem, 0, bytes);
    std::shared_ptr<void> owner(mem, [](void* p) { std::free(p); });
    return wrap(static_cast<std::uint8_t*>(mem), width, height, stride, std::move(owner));
}

Frame Frame::wrap(std::uint8_t* data, int width, int height, int stride, std::shared_ptr<void> owner) {
    Frame f;
    if (!data || width <= 0 || height <= 0 || stride < width * bytesPerPixel) return f;
    f.m_owner = std::move(owner);
    f.m_data = data;
    f.m_width = width;
    f.m_height = height;
    f.m_stride = stride;
    return f;
}

Frame Frame::fromImage(const QImage& image) {
    if (image.isNull()) return {};
    QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                     ? image
                     : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Frame f = allocate(src.width(), src.height());
    if (!f) return f;
    const std::size_t rowBytes = std::size_t(src.width()) * bytesPerPixel;
    for (int y = 0; y < src.height(); ++y) std::memcpy(f.row(y), src.constScanLine(y), rowBytes);
    return f;
}

Frame Frame::view(const Rect& rect) const {
    if (isNull()) return {};
    // Clamping comes after rounding, so the coordinates given to pixel() lie inside the frame.
    Rect r = rect.integral().intersection(bounds());
    if (r.isEmpty()) return {};
    // Copying the handle keeps the owner and the full stride, so row() still steps through the
    // larger buffer.
    Frame f = *this;
    f.m_data = pixel(int(r.x()), int(r.y()));
    f.m_width = int(r.width());
    f.m_height = int(r.height());
    return f;
}

QImage Frame::image() const {
    if (isNull()) return {};
    return QImage(m_data, m_width, m_height, m_stride, QImage::Format_ARGB32_Premultiplied);
}

Frame Frame::clone() const {
    if (isNull()) return {};
    Frame f = allocate(m_width, m_height);
    if (!f) return f;
    const std::size_t rowBytes = std::size_t(m_width) * bytesPerPixel;
    for (int y = 0; y < m_height; ++y) std::memcpy(f.row(y), row(y), rowBytes);
    return f;
}

void Frame::clear() const {
    if (isNull()) return;
    const std::size_t rowBytes = std::size_t(m_width) * bytesPerPixel;
    // One memset is right only when rows touch. In a view, the bytes between rows can be pixels of
    // the larger frame, which must survive.
    if (m_stride == int(rowBytes)) {
        std::memset(m_data, 0, rowBytes * m_height);
        return;
    }
    for (int y = 0; y < m_height; ++y) std::memset(row(y), 0, rowBytes);
}

}  // namespace tessary
