/*
 * Copies the picture into a pooled frame, then takes each usable spot through a shared scratch
 * frame: cut out, blurred there, laid back. The scratch carries nothing between spots, but its
 * reuse means calls must not overlap.
 */
#include "effects/PrivacyRenderer.h"

#include "platform/image/ImageOps.h"

#include <algorithm>

namespace tessary {

namespace {

double sigmaFor(const PrivacyTrack::Spot& spot, const Rect& r) {
    // A face 50 pixels wide gives 6, raised to 8; text 20 high gives 9.
    return spot.kind == PrivacyTrack::Kind::face ? std::max(0.12 * r.width(), 8.0) : std::max(0.45 * r.height(), 6.0);
}

}  // namespace

PrivacyRenderer::PrivacyRenderer() : m_pool(FramePool::create("privacy blur", 3)) {}

Frame PrivacyRenderer::apply(const Frame& picture, std::span<const PrivacyTrack::Spot> spots) {
    if (picture.isNull() || spots.empty()) return picture;
    const Rect extent = picture.bounds();
    Frame out;
    for (const PrivacyTrack::Spot& spot : spots) {
        if (!isFinite(spot.rect)) continue;
        const Rect r = spot.rect.standardized().denormalized(extent).intersection(extent);
        if (r.isEmpty() || !(r.width() > 1) || !(r.height() > 1)) continue;
        const Rect pixels = r.integral().intersection(extent);
        const int w = int(pixels.width()), h = int(pixels.height());
        if (w <= 0 || h <= 0) continue;
        // Acquired at the first usable spot, so skipped spots alone cost no copy.
        if (!out) {
            out = m_pool->acquire(picture.width(), picture.height());
            if (!out) return picture;
            image::copy(picture, out);
        }
        // Each side grows separately: 100 x 20, then 50 x 40, makes 100 x 40.
        if (m_scratch.width() < w || m_scratch.height() < h)
            m_scratch = Frame::allocate(std::max(w, m_scratch.width()), std::max(h, m_scratch.height()));
        if (!m_scratch) return out;
        const Frame patch = m_scratch.view(Rect(0, 0, w, h));
        image::copy(picture.view(pixels), patch);
        image::gaussianBlur(patch, patch, sigmaFor(spot, r));
        image::composite(patch, out, pixels.origin, 1, BlendMode::over);
    }
    return out ? out : picture;
}

}  // namespace tessary
