#pragma once

#include <atomic>

namespace tessary {

// A live gain shared by the editor and the sound processing that reads it: the editor writes
// `gain` on the main thread while the audio thread reads it once per buffer, without a lock.
// One 32-bit value written and read atomically is enough; relaxed order suffices because
// nothing else is published with it. Shared by std::shared_ptr between writers and readers.
class GainBox {
public:
    GainBox() = default;
    explicit GainBox(float gain) : m_gain(gain) {}
    GainBox(const GainBox&) = delete;
    GainBox& operator=(const GainBox&) = delete;

    // Linear factor applied to every sample; 1 leaves the sound untouched.
    float gain() const { return m_gain.load(std::memory_order_relaxed); }
    void setGain(float gain) { m_gain.store(gain, std::memory_order_relaxed); }

    // Whether the processed samples are floating point; set when the processing is prepared.
    // Integer samples pass through unchanged at any gain.
    bool isFloat() const { return m_isFloat.load(std::memory_order_relaxed); }
    void setIsFloat(bool isFloat) { m_isFloat.store(isFloat, std::memory_order_relaxed); }

private:
    std::atomic<float> m_gain{1.0f};
    std::atomic<bool> m_isFloat{true};
};

}  // namespace tessary
