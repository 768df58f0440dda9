#pragma once

#include "document/GainBox.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace tessary {

// One buffer of a list the sound mix hands to a tap: raw bytes of samples in the processing
// format (float32 when the format is floating point), or no data at all.
struct SoundBufferView {
    void* data = nullptr;
    std::size_t byteSize = 0;
};

// Applies a gain box's live gain to the sound of one track of the mix, after the track's other
// processing, so the volume can change while the edit plays without rebuilding anything.
//
//   auto tap = GainTap::make(editorMusicGain);  // the mix input keeps the tap
//   tap->prepare(formatIsFloat);                // when the mix knows its processing format
//   tap->process(buffers);                      // on the audio thread, once per callback
//
// The tap shares the box (it lives as long as the tap). process() runs on the real-time audio
// thread: it reads the gain once per call without a lock, allocates nothing and returns at once
// at a gain of exactly 1, which leaves every sample bit for bit as it was.
class GainTap {
public:
    // A tap of `box`; none without a box.
    static std::optional<GainTap> make(std::shared_ptr<GainBox> box);

    // Records whether the processing format holds floating-point samples; any other format
    // passes through untouched.
    void prepare(bool isFloatFormat) const;
    // Multiplies every float sample of each buffer that has data and at least 4 bytes by the
    // gain read at the start of the call, clamped to -1 ... 1. Buffers without data, or smaller
    // than one sample, are left as they are.
    void process(std::span<SoundBufferView> buffers) const;

    // The same on one run of samples, with a given gain (1 returns without touching them).
    static void apply(float gain, float* samples, std::size_t count);

    const std::shared_ptr<GainBox>& box() const { return m_box; }

private:
    explicit GainTap(std::shared_ptr<GainBox> box) : m_box(std::move(box)) {}
    std::shared_ptr<GainBox> m_box;
};

}  // namespace tessary
