/*
 * Cuts the stream into 10 ms frames and gathers the loud stretches into utterances. accept()
 * carries an incomplete frame over to the next call, frame() measures each full one against a
 * moving noise floor and puts it in the preroll ring or the current utterance, and deliver() hands
 * the utterance over and resets for the next. Samples must arrive in order without gaps, since
 * start positions come from counting frames.
 */
#include "platform/speech/UtteranceSplitter.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr double minimumVoiceLevel = 0.003;  // about -50 dBFS: quieter is never speech
constexpr double voiceOverNoise = 4.0;       // 12 dB above the background
// The share of the gap closed per quiet frame: at 100 frames a second the floor covers about 63 %
// of a step in 5 s.
constexpr double floorRise = 0.002;          // the floor climbs slowly in steady noise (seconds of it)
constexpr int prerollFrames = 25;            // 0.25 s kept before the first loud frame
constexpr int endQuietFrames = 50;           // 0.5 s of quiet ends an utterance
constexpr int longFrames = 1500;             // past 15 s a short pause ends it ...
constexpr int longQuietFrames = 15;          // ... of 0.15 s
constexpr int maximumFrames = 3000;          // 30 s at most
constexpr int minimumVoicedFrames = 10;

}  // namespace

UtteranceSplitter::UtteranceSplitter(int sampleRate)
    : m_frameLength(std::max(1, sampleRate / 100)), m_prerollFrames(prerollFrames), m_noiseFloor(minimumVoiceLevel / 3) {
    m_partial.reserve(std::size_t(m_frameLength));
    m_preroll.resize(std::size_t(m_frameLength) * std::size_t(m_prerollFrames));
}

void UtteranceSplitter::accept(std::span<const float> samples, const Handler& handler) {
    std::size_t at = 0;
    if (!m_partial.empty()) {
        const std::size_t need = std::size_t(m_frameLength) - m_partial.size();
        const std::size_t take = std::min(need, samples.size());
        m_partial.insert(m_partial.end(), samples.begin(), samples.begin() + std::ptrdiff_t(take));
        at = take;
        if (m_partial.size() < std::size_t(m_frameLength)) return;
        frame(m_partial.data(), handler);
        m_partial.clear();
    }
    for (; at + std::size_t(m_frameLength) <= samples.size(); at += std::size_t(m_frameLength))
        frame(samples.data() + at, handler);
    m_partial.insert(m_partial.end(), samples.begin() + std::ptrdiff_t(at), samples.end());
}

void UtteranceSplitter::finish(const Handler& handler) {
    // The leftover is shorter than a frame, so it is appended without being measured; outside an
    // utterance it is dropped.
    if (m_inUtterance) {
        m_current.insert(m_current.end(), m_partial.begin(), m_partial.end());
        deliver(handler);
    }
    m_partial.clear();
}

void UtteranceSplitter::frame(const float* samples, const Handler& handler) {
    double energy = 0;
    for (int i = 0; i < m_frameLength; ++i) energy += double(samples[i]) * samples[i];
    const double level = std::sqrt(energy / m_frameLength);
    // With the starting floor of 0.001 a frame must exceed 0.004 to be loud; once the floor is
    // below 0.00075 the fixed 0.003 decides.
    const bool voiced = level > std::max(minimumVoiceLevel, m_noiseFloor * voiceOverNoise);
    // The floor drops at once to a quieter frame but climbs only on frames not judged loud, so
    // speech itself does not raise it.
    if (level < m_noiseFloor) m_noiseFloor = std::max(level, 1e-5);
    else if (!voiced) m_noiseFloor += (level - m_noiseFloor) * floorRise;
    const std::int64_t frameIndex = m_framesSeen++;

    if (!m_inUtterance) {
        if (voiced) {
            m_inUtterance = true;
            m_current.clear();
            // The ring's frames in order, oldest first.
            const int oldest = (m_prerollNext - m_prerollCount + m_prerollFrames) % m_prerollFrames;
            for (int k = 0; k < m_prerollCount; ++k) {
                const float* f = m_preroll.data() + std::size_t((oldest + k) % m_prerollFrames) * std::size_t(m_frameLength);
                m_current.insert(m_current.end(), f, f + m_frameLength);
            }
            // With 25 frames in the ring and frame 40 the first loud one, the utterance starts at
            // frame 15, which is sample 2400 at 16 kHz.
            m_currentStart = (frameIndex - m_prerollCount) * m_frameLength;
            m_prerollCount = 0;
            m_voicedFrames = 0;
            m_quietRun = 0;
        } else {
            std::copy(samples, samples + m_frameLength,
                      m_preroll.data() + std::size_t(m_prerollNext) * std::size_t(m_frameLength));
            m_prerollNext = (m_prerollNext + 1) % m_prerollFrames;
            m_prerollCount = std::min(m_prerollCount + 1, m_prerollFrames);
            return;
        }
    }
    m_current.insert(m_current.end(), samples, samples + m_frameLength);
    if (voiced) {
        ++m_voicedFrames;
        m_quietRun = 0;
    } else {
        ++m_quietRun;
    }
    const std::int64_t frames = std::int64_t(m_current.size()) / m_frameLength;
    // The length includes the preroll. After a cut at the maximum the ring is empty, so if speech
    // goes on, the next utterance starts exactly where this one stopped.
    if (m_quietRun >= endQuietFrames || (frames >= longFrames && m_quietRun >= longQuietFrames) || frames >= maximumFrames)
        deliver(handler);
}

void UtteranceSplitter::deliver(const Handler& handler) {
    // The span points into m_current, so the handler has to run before the clear below.
    if (m_voicedFrames >= minimumVoicedFrames) handler({m_currentStart, std::span<const float>(m_current)});
    m_inUtterance = false;
    m_current.clear();
    m_voicedFrames = 0;
    m_quietRun = 0;
}

}  // namespace tessary
