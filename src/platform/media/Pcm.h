#pragma once

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <vector>

namespace tessary {

// Sample formats of PCM handed to and from the media layer; samples are always interleaved.
enum class SampleFormat {
    float32 = 1,  // 32-bit float, -1 to 1
    int16,        // signed 16-bit, native (little) endian
};

struct PcmFormat {
    int sampleRate = 48000;
    int channels = 1;
    SampleFormat sampleFormat = SampleFormat::float32;

    int bytesPerSample() const { return sampleFormat == SampleFormat::int16 ? 2 : 4; }
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool operator==(const PcmFormat&) const = default;
};

// Interleaved samples owned by someone else, with the presentation time of the first sample.
// Valid only for the duration of the call it is passed to.
struct PcmView {
    PcmFormat format;
    const std::uint8_t* data = nullptr;
    int frameCount = 0;  // samples per channel
    MediaTime time;
};

// Interleaved samples owned by the buffer, with the presentation time of the first sample.
struct PcmBuffer {
    PcmFormat format;
    std::vector<std::uint8_t> bytes;
    int frameCount = 0;
    MediaTime time;

    const float* floats() const { return reinterpret_cast<const float*>(bytes.data()); }
    const std::int16_t* int16s() const { return reinterpret_cast<const std::int16_t*>(bytes.data()); }
    double durationSeconds() const { return format.sampleRate > 0 ? double(frameCount) / format.sampleRate : 0.0; }
    PcmView view() const { return {format, bytes.data(), frameCount, time}; }
};

}  // namespace tessary
