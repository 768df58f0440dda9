#pragma once

#include "platform/core/Geometry.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace tessary {

// The one picture type of the application: 8-bit BGRA, premultiplied alpha, rows of `stride`
// bytes, origin at the top-left corner (y grows downward), in memory byte order B, G, R, A
// (QImage::Format_ARGB32_Premultiplied and OpenCV CV_8UC4 on little-endian machines).
//
// A Frame is a cheap handle with shared ownership of its pixels: copies share the memory, and
// the memory is released (or returned to its FramePool) when the last handle goes. A frame that
// has been handed to another thread is treated as read-only by everyone; write into a frame only
// while you are its sole user (fresh from a pool, or useCount() == 1).
//
// Formulas written for a bottom-left origin convert with Rect::flippedVertically(height).
class Frame {
public:
    static constexpr int bytesPerPixel = 4;
    static constexpr int rowAlignment = 64;

    Frame() = default;

    // Fresh, unpooled memory; contents are zero (transparent black). Null for an empty size.
    static Frame allocate(int width, int height);
    // Wraps memory owned elsewhere without copying; `owner` keeps it alive.
    static Frame wrap(std::uint8_t* data, int width, int height, int stride, std::shared_ptr<void> owner);
    // A deep copy of a QImage (converted to premultiplied BGRA when needed).
    static Frame fromImage(const QImage& image);

    bool isNull() const { return m_data == nullptr; }
    explicit operator bool() const { return !isNull(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }  // bytes per row
    Size size() const { return {double(m_width), double(m_height)}; }
    Rect bounds() const { return {0, 0, double(m_width), double(m_height)}; }

    std::uint8_t* data() const { return m_data; }
    std::uint8_t* row(int y) const { return m_data + std::ptrdiff_t(y) * m_stride; }
    std::uint8_t* pixel(int x, int y) const { return row(y) + x * bytesPerPixel; }

    // A view of the pixels inside `rect` (clamped to the frame, rounded outward to whole
    // pixels), sharing memory with this frame.
    Frame view(const Rect& rect) const;
    // A QImage over the same memory, valid while this frame (or a copy) lives. Painting on it
    // paints on the frame.
    QImage image() const;
    // A packed deep copy (stride = width * 4 rounded to the row alignment).
    Frame clone() const;

    long useCount() const { return m_owner.use_count(); }
    bool sharesMemoryWith(const Frame& other) const { return m_owner && m_owner == other.m_owner; }

    // Sets every pixel to zero (transparent black).
    void clear() const;

private:
    std::shared_ptr<void> m_owner;
    std::uint8_t* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};

// The same picture: the same memory of the same buffer, the same size and place in it. A held
// frame's buffer cannot be handed out again, so while one of them is held this tells a picture
// apart from a newer one in the same buffer.
inline bool samePicture(const Frame& a, const Frame& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    return a.data() == b.data() && a.width() == b.width() && a.height() == b.height() && a.stride() == b.stride() &&
           a.sharesMemoryWith(b);
}

// A frame with the time it was captured or should be shown, in seconds on one clock.
struct TimedFrame {
    Frame frame;
    double time = 0;
};

// Bytes per row for a packed frame of this width, rounded up to Frame::rowAlignment.
int alignedStride(int width);

}  // namespace tessary
