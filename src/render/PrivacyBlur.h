#pragma once

#include "document/PrivacyTrack.h"
#include "platform/image/Frame.h"

#include <memory>
#include <span>

#if __has_include("effects/PrivacyRenderer.h")
#include "effects/PrivacyRenderer.h"
#endif

namespace tessary {

class FramePool;

#if __has_include("effects/PrivacyRenderer.h")
using PrivacyBlur = PrivacyRenderer;
#else
// Blurs the privacy spots of a screen picture, each on its own rectangle. One instance serves
// one thread at a time.
class PrivacyBlur {
public:
    PrivacyBlur();
    // The picture itself when no spot lies on it; otherwise a frame of this blur's pool.
    Frame apply(const Frame& picture, std::span<const PrivacyTrack::Spot> spots);

private:
    std::shared_ptr<FramePool> m_pool;
};
#endif

} // namespace tessary
