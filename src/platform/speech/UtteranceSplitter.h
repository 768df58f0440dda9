#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tessary {

// Cuts a stream of 16 kHz mono sound into utterances at the pauses between them, by loudness
// against a tracked noise floor. Recognisers decode one utterance at a time: short pieces keep
// their search small and their results come while the stream is still read, and the silence
// between them is never decoded at all.
//
// An utterance starts a little before its first loud 10 ms frame, ends after half a second of
// quiet (or, in a long run of speech, at the first short pause after 15 s, and at 30 s at the
// latest) and must hold at least a tenth of a second of loud frames; anything shorter is a
// click or a breath and is dropped.
class UtteranceSplitter {
public:
    struct Utterance {
        std::int64_t firstSample = 0;    // index in the stream of samples[0]
        std::span<const float> samples;  // valid during the handler call only
    };
    using Handler = std::function<void(const Utterance&)>;

    explicit UtteranceSplitter(int sampleRate);

    void accept(std::span<const float> samples, const Handler& handler);
    // Ends the utterance in progress, if any.
    void finish(const Handler& handler);

private:
    void frame(const float* samples, const Handler& handler);
    void deliver(const Handler& handler);

    int m_frameLength;             // samples per 10 ms
    std::vector<float> m_partial;  // an incomplete frame carried to the next accept()
    std::vector<float> m_preroll;  // the frames just before an utterance (ring, m_prerollFrames long)
    int m_prerollFrames;
    int m_prerollCount = 0;        // frames held in the ring
    int m_prerollNext = 0;         // the ring's next slot
    std::vector<float> m_current;  // the utterance being collected
    std::int64_t m_currentStart = 0;
    std::int64_t m_framesSeen = 0;  // frames of the stream so far
    int m_voicedFrames = 0;
    int m_quietRun = 0;  // quiet frames at the end of m_current
    bool m_inUtterance = false;
    double m_noiseFloor;  // RMS level of the background
};

}  // namespace tessary
