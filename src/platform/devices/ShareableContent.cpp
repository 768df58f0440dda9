/*
 * Finds displays and windows of a listing by id and builds the filters that say what a stream
 * captures. A filter holds copies, so it outlives the listing but does not follow later moves or
 * resizes; its kind decides which copy size and scale come from.
 */
#include "platform/devices/ShareableContent.h"

#include <algorithm>
#include <utility>

namespace tessary {

double ShareableDisplay::pixelScale(const Size& pixels, const Size& frame) {
    const double longer = std::max(frame.width, frame.height);
    // Pixels 2160 x 3840 with a turned frame of 1920 x 1080 give 3840 / 1920 = 2; an empty frame
    // gives 1 instead of dividing by zero.
    return longer > 0 ? std::max(pixels.width, pixels.height) / longer : 1;
}

// The result points into `displays`, so changing or destroying that vector invalidates it; null
// when no id matches.
const ShareableDisplay* ShareableContent::display(std::uint32_t id) const {
    for (const auto& d : displays)
        if (d.displayID == id) return &d;
    return nullptr;
}

const ShareableWindow* ShareableContent::window(std::uint32_t id) const {
    for (const auto& w : windows)
        if (w.windowID == id) return &w;
    return nullptr;
}

ContentFilter ContentFilter::display(const ShareableDisplay& display, std::vector<ShareableApplication> excluding,
                                     std::vector<ShareableWindow> excepting) {
    ContentFilter f;
    f.m_kind = Kind::display;
    f.m_display = display;
    f.m_applications = std::move(excluding);
    f.m_excepted = std::move(excepting);
    return f;
}

ContentFilter ContentFilter::displayIncluding(const ShareableDisplay& display, std::vector<ShareableApplication> including,
                                              std::vector<ShareableWindow> excepting) {
    ContentFilter f = ContentFilter::display(display, std::move(including), std::move(excepting));
    // Turns the list just stored as excluded into the included one.
    f.m_includesOnly = true;
    return f;
}

ContentFilter ContentFilter::window(const ShareableWindow& window) {
    ContentFilter f;
    f.m_kind = Kind::window;
    f.m_window = window;
    return f;
}

Rect ContentFilter::contentRect() const {
    switch (m_kind) {
    case Kind::display: return {0, 0, m_display.frame.width(), m_display.frame.height()};
    case Kind::window: return {0, 0, m_window.frame.width(), m_window.frame.height()};
    }
    // Reached by a default-constructed filter, whose kind is 0 and matches neither enumerator.
    return {};
}

double ContentFilter::pointPixelScale() const { return m_kind == Kind::display ? m_display.pointPixelScale : 1.0; }

}  // namespace tessary
