#include "effects/GainTap.h"

#include <algorithm>

namespace tessary {

std::optional<GainTap> GainTap::make(std::shared_ptr<GainBox> box) {
    if (!box) return std::nullopt;
    return GainTap(std::move(box));
}

void GainTap::prepare(bool isFloatFormat) const { m_box->setIsFloat(isFloatFormat); }

void GainTap::process(std::span<SoundBufferView> buffers) const {
    // One read per callback: the whole list is processed with the same value even when the
    // editor writes a new one meanwhile.
    const float gain = m_box->gain();
    if (gain == 1.0f || !m_box->isFloat()) return;
    for (SoundBufferView& b : buffers) {
        if (!b.data || b.byteSize < sizeof(float)) continue;
        apply(gain, static_cast<float*>(b.data), b.byteSize / sizeof(float));
    }
}

void GainTap::apply(float gain, float* samples, std::size_t count) {
    if (gain == 1.0f) return;
    // Written as min/max so the loop vectorises.
    for (std::size_t i = 0; i < count; ++i) samples[i] = std::min(1.0f, std::max(-1.0f, gain * samples[i]));
}

}  // namespace tessary
