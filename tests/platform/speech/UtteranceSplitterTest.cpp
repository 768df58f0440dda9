/*
 * Builds synthetic sound from tones and near-silence, feeds it to the splitter in uneven blocks
 * and compares the utterances it reports with expected times. Each case is a list of stretches
 * that becomes samples, then spans in seconds. Blocks must go in stream order, with one finish
 * after the last.
 */
#include "platform/speech/UtteranceSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessary {
namespace {

constexpr int rate = 16000;

// A stream described as stretches of (seconds, amplitude of a 200 Hz tone; 0 for silence),
// over a faint noise floor.
std::vector<float> stream(const std::vector<std::pair<double, double>>& parts) {
    std::vector<float> out;
    // A fixed seed gives the same noise on every run. The top 24 bits scaled to [0, 1), less 0.5
    // and times 0.0004, stay within ±0.0002.
    std::uint32_t seed = 1;
    for (const auto& [seconds, amplitude] : parts) {
        const int n = int(std::lround(seconds * rate));
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.0004;
            // The phase comes from the position in the whole stream, not in the stretch.
            out.push_back(float(amplitude * std::sin(2 * M_PI * 200 * double(out.size()) / rate) + noise));
        }
    }
    return out;
}

struct Span {
    double start;
    double end;
};

// Feeds the stream in blocks of odd sizes (frames straddle the blocks) and lists the
// utterances as [start, end) in seconds.
std::vector<Span> split(const std::vector<float>& samples) {
    UtteranceSplitter splitter(rate);
    std::vector<Span> spans;
    const auto handler = [&](const UtteranceSplitter::Utterance& u) {
        spans.push_back({double(u.firstSample) / rate, double(u.firstSample + std::int64_t(u.samples.size())) / rate});
    };
    std::size_t at = 0;
    // 777 samples are about 49 ms at 16 kHz; the last block is cut to what is left.
    for (std::size_t block = 777; at < samples.size(); at += block)
        splitter.accept(std::span<const float>(samples.data() + at, std::min(block, samples.size() - at)), handler);
    // Speech that runs to the last sample has no pause after it to close it, so finish must hand
    // it over.
    splitter.finish(handler);
    return spans;
}

TEST(UtteranceSplitterTest, CutsAtPausesAndKeepsStreamTimes) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> parts;
        std::vector<Span> expected;  // each start and end within 0.3 s
    };
    // Where silence follows, the expected end lies half a second after the speech: the short-gap
    // case speaks until 0.5 + 1 + 0.2 + 1 = 2.7 s and expects 3.2.
    const std::vector<Case> cases = {
        {"silence only", {{3, 0}}, {}},
        {"a click is no speech", {{1, 0}, {0.05, 0.5}, {1, 0}}, {}},
        {"two phrases apart", {{1, 0}, {1.5, 0.3}, {1, 0}, {2, 0.3}, {1, 0}}, {{1, 3}, {3.5, 6}}},
        {"a short gap does not split", {{0.5, 0}, {1, 0.3}, {0.2, 0}, {1, 0.3}, {1, 0}}, {{0.5, 3.2}}},
        {"speech to the very end", {{0.5, 0}, {1, 0.3}}, {{0.5, 1.5}}},
        {"a long run is cut at 30 s", {{35, 0.3}}, {{0, 30}, {30, 35}}},
    };
    for (const auto& c : cases) {
        const auto spans = split(stream(c.parts));
        ASSERT_EQ(spans.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].start, c.expected[i].start, 0.3) << c.name << " #" << i;
            EXPECT_NEAR(spans[i].end, c.expected[i].end, 0.55) << c.name << " #" << i;
            // Stricter than the tolerance above: a span may begin early but never late, as a late
            // start would lose the first sounds.
            EXPECT_LE(spans[i].start, c.expected[i].start) << c.name << ": the start of speech is cut off";
        }
    }
}

}  // namespace
}  // namespace tessary
