/*
 * Scales each privacy spot from unit coordinates to pixels and blurs that rectangle in a pooled
 * copy of the picture, made only once a spot more than one pixel wide and high turns up, so the
 * input frame is not written to.
 */
#include "render/PrivacyBlur.h"

#if !__has_include("effects/PrivacyRenderer.h")

#include "platform/image/FramePool.h"
#include "platform/image/ImageOps.h"

#include <algorithm>

namespace tessary {

PrivacyBlur::PrivacyBlur() : m_pool(FramePool::create("edit.privacy", 3)) {}

Frame PrivacyBlur::apply(const Frame& picture, std::span<const PrivacyTrack::Spot> spots) {
    Frame out;
    const Rect bounds = picture.bounds();
    for (const auto& spot : spots) {
        const Rect r = Rect{spot.rect.minX() * bounds.width(), spot.rect.minY() * bounds.height(),
                            spot.rect.width() * bounds.width(), spot.rect.height() * bounds.height()}
                           .integral()
                           .intersection(bounds);
        if (r.width() <= 1 || r.height() <= 1) continue;
        if (!out) {
            out = m_pool->acquire(picture.size());
            image::copy(picture, out);
        }
        // The blur grows with the spot's height: 100 pixels give a sigma of 45, while 13 pixels or
        // fewer stay at 6.
        const double sigma = std::max(6.0, 0.45 * r.height());
        const Frame part = out.view(r);
        image::gaussianBlur(part, part, sigma);
    }
    return out ? out : picture;
}

} // namespace tessary

#endif
