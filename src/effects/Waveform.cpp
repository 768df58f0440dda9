/*
 * Reduces a sound track to a list of normalised peaks. The loader pulls mono float buffers from
 * the reader until it hands out an empty one, feeding each to a Peaks object that carries its
 * unfinished window between calls; scaling waits for finish(), since it needs the largest peak.
 */
#include "effects/Waveform.h"

#include "effects/EffectsLog.h"
#include "platform/media/SoundReader.h"

#include <algorithm>
#include <cmath>

namespace tessary {

void Waveform::Peaks::add(const float* samples, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        // Stops at the window's end or the input's: 100 samples from an empty state give takes of
        // 40, 40 and 20, the last staying in m_filled.
        const std::size_t take = std::min<std::size_t>(count - i, std::size_t(window - m_filled));
        float peak = m_current;
        for (std::size_t k = i; k < i + take; ++k) peak = std::max(peak, std::fabs(samples[k]));
        m_current = peak;
        m_filled += int(take);
        i += take;
        if (m_filled == window) {
            m_peaks.push_back(m_current);
            m_current = 0;
            m_filled = 0;
        }
    }
}

std::vector<float> Waveform::Peaks::finish() {
    std::vector<float> out = std::move(m_peaks);
    if (m_filled > 0) out.push_back(m_current);
    m_peaks.clear();
    m_current = 0;
    m_filled = 0;
    if (out.empty()) return out;
    // The floor also prevents division by zero on silence. With a largest peak of 0.05, m is 0.1
    // and that peak becomes sqrt(0.5), about 0.71.
    const float m = std::max(0.1f, *std::max_element(out.begin(), out.end()));
    for (float& v : out) v = std::sqrt(v / m);
    return out;
}

std::vector<float> Waveform::load(const QString& path) {
    SoundReader::Options options;
    options.choice = SoundTrackChoice::first;
    options.format = PcmFormat{sampleRate, 1, SampleFormat::float32};
    auto reader = SoundReader::open(path, options);
    if (!reader) {
        qCDebug(logEffects) << "waveform: no sound in" << path << reader.error().detail;
        return {};
    }
    Peaks peaks;
    for (;;) {
        auto next = reader->next();
        if (!next) {
            qCWarning(logEffects) << "waveform: reading failed" << path << next.error().detail;
            // Peaks gathered before the error are dropped, so a cut-off waveform is never
            // returned.
            return {};
        }
        if (!*next) break;
        const PcmBuffer& b = **next;
        peaks.add(b.floats(), std::size_t(b.frameCount));
    }
    return peaks.finish();
}

}  // namespace tessary
