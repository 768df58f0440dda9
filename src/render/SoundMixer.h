#pragma once

#include "document/Composition.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/Pcm.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// Renders the sound of a composition to interleaved float PCM at 48 kHz, for any stretch of
// output time: every sound track at its place, through its mix volume and live gain box (read
// once per render() call, so a change is heard from the next buffer on), stretches played faster
// or slower keeping their pitch (FFmpeg's atempo, chained in steps of at most 2x up to 24x),
// gaps and the time past the end as silence. The player and the exporter both use it.
//
//   SoundMixer mixer(edit.composition, edit.audioMix);
//   mixer.seek(MediaTime::fromSeconds(12, 6000));
//   std::vector<float> block(1024 * mixer.channels());
//   while (...) mixer.render(block.data(), 1024);  // the next 1024 frames of the mix
//
// Decoding happens inside render(), on the caller's thread. Not thread-safe: one thread drives a
// mixer; the gain boxes are the only state shared with other threads.
class SoundMixer {
public:
    static constexpr int sampleRate = 48000;

    SoundMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix, int channels = 2);
    SoundMixer(SoundMixer&&) noexcept;
    SoundMixer& operator=(SoundMixer&&) noexcept;
    ~SoundMixer();

    // The next render() starts at output time t (rounded to a sample; negative counts as 0).
    void seek(MediaTime t);
    // Fills `frames` frames (frames × channels floats) from the current position and moves on.
    // Fails when a source cannot be read or decoded; `out` then holds silence for that track.
    Status<MediaError> render(float* out, int frames);

    std::int64_t position() const;  // in samples of sampleRate
    MediaTime time() const { return {position(), sampleRate}; }
    std::int64_t durationSamples() const;
    int channels() const;
    PcmFormat format() const { return {sampleRate, channels(), SampleFormat::float32}; }

    // The FFmpeg filter chain that plays sound `speed` times as fast at the same pitch: atempo
    // stages of at most 2x (and at least 0.5x) each, so fast speeds keep their quality.
    static QString tempoChain(double speed);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
