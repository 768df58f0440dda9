#pragma once

#include "document/PrivacyTrack.h"
#include "platform/image/Frame.h"
#include "platform/image/FramePool.h"

#include <memory>
#include <span>

namespace tessary {

// Blurs the privacy spots of one picture (a frame of the recorded screen, before it is cropped
// and composed).
//
// Each spot is blurred on its own rectangle only (cropped, its edge pixels extended outward so
// the blur does not darken at the border, blurred, cropped again), so the cost follows the
// blurred area, not the picture. Faces get a strong blur (sigma 12 % of the width, at least 8
// pixels), text one that follows the line height (45 % of it, at least 6 pixels). Every blur is
// taken from the unblurred picture; where spots overlap, the later one lies on top.
//
// One renderer serves one thread at a time (a compositing thread). Its output and scratch
// frames are reused, so a steady stream of pictures of one size allocates nothing.
class PrivacyRenderer {
public:
    PrivacyRenderer();

    // The picture itself (the same frame, untouched) when no spot needs a blur; otherwise a new
    // frame from the renderer's pool holding the picture with the spots blurred. Spots that lie
    // outside the picture, or whose part inside it is at most one pixel wide or high, are skipped.
    Frame apply(const Frame& picture, std::span<const PrivacyTrack::Spot> spots);

private:
    std::shared_ptr<FramePool> m_pool;
    Frame m_scratch;  // grows to the largest spot seen
};

}  // namespace tessary
