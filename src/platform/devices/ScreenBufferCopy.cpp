/*
 * Turns a screen buffer into an upright, opaque frame: crop, turn, cut out the area, scale, then
 * set the alpha. uprightSize() and copy() start from the same clamped crop, so their sizes agree.
 * Cropping only makes views of the buffer's memory, and a turned picture goes through the scratch
 * memory kept between calls. uprightPoint() applies the same turns to a single coordinate.
 */
#include "platform/devices/ScreenBufferCopy.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

bool turnsQuarter(ScreenBufferTransform t) {
    return t == ScreenBufferTransform::rotated90 || t == ScreenBufferTransform::rotated270 ||
           t == ScreenBufferTransform::flipped90 || t == ScreenBufferTransform::flipped270;
}

ScreenBuffer::Crop clampedCrop(const ScreenBuffer& b) {
    if (!b.crop) return {0, 0, b.width, b.height};
    // The origin is clamped first and the size then fitted to what remains: in a buffer 1920 wide,
    // x 1900 with width 100 keeps 20. The buffer's sides must not be negative, or std::clamp has
    // no valid range.
    const int x = std::clamp(b.crop->x, 0, b.width), y = std::clamp(b.crop->y, 0, b.height);
    return {x, y, std::clamp(b.crop->width, 0, b.width - x), std::clamp(b.crop->height, 0, b.height - y)};
}

// Undoes the compositor's turn: it rotated counter-clockwise (after mirroring, for the flipped
// ones), so this rotates clockwise and then mirrors.
void turnUpright(const cv::Mat& src, ScreenBufferTransform t, cv::Mat& dst) {
    // The caller passes `dst` with the turned size and type already set, so OpenCV writes into its
    // memory instead of allocating.
    switch (t) {
    case ScreenBufferTransform::none: src.copyTo(dst); return;
    case ScreenBufferTransform::rotated90: cv::rotate(src, dst, cv::ROTATE_90_CLOCKWISE); return;
    case ScreenBufferTransform::rotated180: cv::rotate(src, dst, cv::ROTATE_180); return;
    case ScreenBufferTransform::rotated270: cv::rotate(src, dst, cv::ROTATE_90_COUNTERCLOCKWISE); return;
    case ScreenBufferTransform::flipped: cv::flip(src, dst, 1); return;
    // A half turn followed by a left-to-right mirror equals one top-to-bottom flip, so a single
    // pass does it.
    case ScreenBufferTransform::flipped180: cv::flip(src, dst, 0); return;
    case ScreenBufferTransform::flipped90:
    case ScreenBufferTransform::flipped270: {
        cv::Mat turned;
        cv::rotate(src, turned,
                   t == ScreenBufferTransform::flipped90 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
        cv::flip(turned, dst, 1);
        return;
    }
    }
}

// Copies rows and makes every pixel opaque in one pass.
void copyOpaque(const cv::Mat& src, const Frame& out) {
    for (int y = 0; y < src.rows; ++y) {
        const auto* from = src.ptr<std::uint32_t>(y);
        auto* to = reinterpret_cast<std::uint32_t*>(out.row(y));
        // On a little-endian machine the top byte is the fourth one, alpha: 0x00102030 becomes
        // 0xff102030. Each pixel depends on itself alone, so source and target may be the same
        // memory.
        for (int x = 0; x < src.cols; ++x) to[x] = from[x] | 0xff000000u;
    }
}

}  // namespace

std::pair<int, int> ScreenBufferCopy::uprightSize(const ScreenBuffer& buffer) {
    if (!buffer.data || buffer.width <= 0 || buffer.height <= 0) return {0, 0};
    const ScreenBuffer::Crop c = clampedCrop(buffer);
    if (c.width <= 0 || c.height <= 0) return {0, 0};
    // A 1920 × 1080 crop turned by 90 degrees gives 1080 × 1920.
    return turnsQuarter(buffer.transform) ? std::pair{c.height, c.width} : std::pair{c.width, c.height};
}

Point ScreenBufferCopy::uprightPoint(ScreenBufferTransform transform, int width, int height, Point p) {
    // As turnUpright turns the picture: clockwise, then mirrored.
    const double w = width, h = height;
    switch (transform) {
    case ScreenBufferTransform::none: return p;
    // In a 1920 × 1080 buffer, (100, 50) goes to (1030, 100).
    case ScreenBufferTransform::rotated90: return {h - p.y, p.x};
    case ScreenBufferTransform::rotated180: return {w - p.x, h - p.y};
    case ScreenBufferTransform::rotated270: return {p.y, w - p.x};
    case ScreenBufferTransform::flipped: return {w - p.x, p.y};
    // The clockwise turn gives (h − y, x); mirroring across the new width h leaves (y, x).
    case ScreenBufferTransform::flipped90: return {p.y, p.x};
    case ScreenBufferTransform::flipped180: return {p.x, h - p.y};
    case ScreenBufferTransform::flipped270: return {h - p.y, w - p.x};
    }
    return p;
}

bool ScreenBufferCopy::copy(const ScreenBuffer& buffer, const Frame& out) {
    const auto [w, h] = uprightSize(buffer);
    // uprightSize() gives either two zeros or two positive sides, so testing one is enough.
    if (w == 0 || out.isNull()) return false;
    ScreenBuffer::Crop c = clampedCrop(buffer);
    // An area of an unturned picture is one more crop of the buffer: no extra pass.
    std::optional<cv::Rect> area;
    if (buffer.area) {
        const Rect r = *buffer.area;
        const cv::Rect wanted(int(std::lround(r.x() * w)), int(std::lround(r.y() * h)), int(std::lround(r.width() * w)),
                              int(std::lround(r.height() * h)));
        // Position and size are rounded separately and can overshoot: 0.5 and 0.5 of 1921 give 961
        // and 961, one pixel too many, which the intersection trims to 960.
        const cv::Rect kept = wanted & cv::Rect(0, 0, w, h);
        if (kept.width <= 0 || kept.height <= 0) return false;
        // The area is measured in the upright picture, so it can be added to the crop only when
        // nothing is turned; otherwise it is cut out after the turn.
        if (buffer.transform == ScreenBufferTransform::none) c = {c.x + kept.x, c.y + kept.y, kept.width, kept.height};
        else area = kept;
    }
    // cv::Mat takes no const pointer; the buffer is only read through this view.
    const cv::Mat whole(buffer.height, buffer.width, CV_8UC4, const_cast<std::uint8_t*>(buffer.data),
                        std::size_t(buffer.stride));
    cv::Mat picture = whole(cv::Rect(c.x, c.y, c.width, c.height));
    if (buffer.transform != ScreenBufferTransform::none) {
        // Turned into the scratch picture, which keeps its memory from frame to frame.
        m_scratch.resize(std::size_t(w) * std::size_t(h) * 4);
        // Wraps the scratch memory only after the resize, which may have moved it.
        cv::Mat upright(h, w, CV_8UC4, m_scratch.data());
        turnUpright(picture, buffer.transform, upright);
        picture = area ? upright(*area) : upright;
    }
    if (picture.cols == out.width() && picture.rows == out.height()) {
        copyOpaque(picture, out);
        return true;
    }
    // Wraps the frame's own memory, so the scaled picture lands there directly.
    cv::Mat target(out.height(), out.width(), CV_8UC4, out.data(), std::size_t(out.stride()));
    cv::resize(picture, target, target.size(), 0, 0, cv::INTER_AREA);
    // Done in place: scaling carries the fourth byte along, and in BGRx that byte means nothing.
    copyOpaque(target, out);
    return true;
}

}  // namespace tessary
