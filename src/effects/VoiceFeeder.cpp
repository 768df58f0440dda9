/*
 * Cuts source buffers of varying length into the lengths the caller asks for. fill() hands out
 * owed silence, then pending samples, and calls next() only once both are used up, so next() can
 * overwrite them. What is left over stays in the members for the following call.
 */
#include "effects/VoiceFeeder.h"

#include <algorithm>
#include <cstring>

namespace tessary {

Status<MediaError> VoiceFeeder::fill(float* out, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        if (m_silence > 0) {
            const std::int64_t take = std::min(count - done, m_silence);
            std::fill(out + done, out + done + take, 0.0f);
            m_silence -= take;
            done += take;
            continue;
        }
        if (m_index < m_pending.size()) {
            const std::int64_t take = std::min<std::int64_t>(count - done, std::int64_t(m_pending.size() - m_index));
            std::memcpy(out + done, m_pending.data() + m_index, std::size_t(take) * sizeof(float));
            m_index += std::size_t(take);
            done += take;
            continue;
        }
        auto more = next();
        if (!more) return more.error();
        if (!*more) {
            std::fill(out + done, out + count, 0.0f);
            return {};
        }
    }
    return {};
}

Result<bool, MediaError> VoiceFeeder::next() {
    if (m_finished) return false;
    for (;;) {
        auto buffer = m_source();
        if (!buffer) return buffer.error();
        if (!*buffer) {
            m_finished = true;
            return false;
        }
        const PcmBuffer& b = **buffer;
        // A skipped buffer leaves m_queued alone, so the next buffer's time shows the hole as a
        // gap.
        if (b.frameCount <= 0 || b.format.channels != 1 || b.format.sampleFormat != SampleFormat::float32) continue;
        // A buffer without a valid time follows on directly, with gap 0.
        const std::int64_t at = b.time.isValid() ? b.time.converted(m_rate).value : m_queued;
        // With 1000 queued, a buffer at 1064 is joined on, while one at 1065 gets 65 samples of
        // silence first.
        const std::int64_t gap = at - m_queued;
        // A long hole is counted, not allocated.
        m_silence = gap > maxJoinedGap ? gap : 0;
        m_pending.assign(b.floats(), b.floats() + b.frameCount);
        m_index = 0;
        m_queued += m_silence + b.frameCount;
        return true;
    }
}

}  // namespace tessary
