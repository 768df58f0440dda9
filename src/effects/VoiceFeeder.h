#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/Pcm.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessary {

// Hands out the microphone's samples (mono float32 at one rate) as one gapless stream on the
// recording's timeline: where the track's buffers jump ahead by more than `maxJoinedGap`
// samples, that much silence goes in front of the next buffer, so the cleaned voice stays in
// step with the picture; a smaller jump or an overlap is joined on directly. After the last
// buffer the stream goes on with silence, so whoever pulls never runs dry.
class VoiceFeeder {
public:
    static constexpr std::int64_t maxJoinedGap = 64;

    // The next buffer of the track, none at its end, or the reader's error.
    using Source = std::function<Result<std::optional<PcmBuffer>, MediaError>()>;

    VoiceFeeder(Source source, int sampleRate) : m_source(std::move(source)), m_rate(sampleRate) {}

    // Fills `count` samples of `out`. Fails only when the source fails.
    Status<MediaError> fill(float* out, std::int64_t count);

    // Samples taken from the source so far, inserted silence included (the timeline position at
    // which the next source buffer is expected).
    std::int64_t queued() const { return m_queued; }
    bool finished() const { return m_finished; }

private:
    Result<bool, MediaError> next();

    Source m_source;
    int m_rate;
    std::int64_t m_silence = 0;    // inserted silence still to hand out, before m_pending
    std::vector<float> m_pending;  // the samples of the latest buffer
    std::size_t m_index = 0;       // next sample of m_pending to hand out
    std::int64_t m_queued = 0;
    bool m_finished = false;
};

}  // namespace tessary
