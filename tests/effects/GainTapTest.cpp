#include "effects/GainTap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

using namespace tessary;

namespace {
std::vector<SoundBufferView> viewsOf(std::vector<std::vector<float>>& buffers) {
    std::vector<SoundBufferView> views;
    for (auto& b : buffers) views.push_back({b.data(), b.size() * sizeof(float)});
    return views;
}
}  // namespace

TEST(GainTap, ScalesAndClampsEverySampleOrLeavesThemBitForBit) {
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        const char* name;
        float gain;
        bool floatFormat;
        std::vector<float> in;
        std::vector<float> out;
    };
    const std::vector<Case> cases = {
        {"gain 1 is bit-exact, beyond the range too",
         1.0f,
         true,
         {0.1f, -0.3f, 1.7f, tiny, -0.0f},
         {0.1f, -0.3f, 1.7f, tiny, -0.0f}},
        {"gain 0.999 already processes and clamps", 0.999f, true, {1.7f, 0.5f}, {1.0f, 0.999f * 0.5f}},
        {"gain 2 clamps at both ends", 2.0f, true, {0.7f, -0.7f, 0.25f}, {1.0f, -1.0f, 0.5f}},
        {"gain 0 silences", 0.0f, true, {0.7f, -0.2f}, {0.0f, -0.0f}},
        {"integer samples pass at any gain", 0.5f, false, {0.7f, -0.2f}, {0.7f, -0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = std::make_shared<GainBox>(c.gain);
        auto tap = GainTap::make(box);
        ASSERT_TRUE(tap);
        tap->prepare(c.floatFormat);
        std::vector<std::vector<float>> buffers{c.in};
        auto views = viewsOf(buffers);
        tap->process(views);
        ASSERT_EQ(buffers[0].size(), c.out.size());
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(std::memcmp(&buffers[0][i], &c.out[i], sizeof(float)), 0) << i << ": " << buffers[0][i];
    }
    EXPECT_FALSE(GainTap::make(nullptr));
}

TEST(GainTap, SkipsBuffersWithoutASampleAndProcessesTheRest) {
    auto tap = GainTap::make(std::make_shared<GainBox>(0.5f));
    std::vector<float> whole{0.8f, -0.4f};
    std::uint8_t threeBytes[3] = {1, 2, 3};
    std::vector<SoundBufferView> list{{nullptr, 64}, {threeBytes, 3}, {whole.data(), 2 * sizeof(float) + 3}};
    tap->process(list);
    EXPECT_EQ(threeBytes[0], 1);
    EXPECT_EQ(threeBytes[2], 3);
    EXPECT_FLOAT_EQ(whole[0], 0.4f);
    EXPECT_FLOAT_EQ(whole[1], -0.2f);
}

// The editor moves the volume while the audio thread streams buffers through the tap: every
// buffer is processed with one value, and from the buffer after the change on at the new one.
TEST(GainTap, AGainSetWhileBuffersStreamTakesHoldFromTheNextBuffer) {
    auto box = std::make_shared<GainBox>();
    auto tap = GainTap::make(box);
    constexpr int frames = 512;
    std::vector<float> source(frames);
    for (int i = 0; i < frames; ++i) source[std::size_t(i)] = float(0.6 * std::sin(2 * M_PI * i / 64.0));
    double sourceRms = 0;
    for (float v : source) sourceRms += double(v) * v;
    sourceRms = std::sqrt(sourceRms / frames);

    std::atomic<bool> set{false};
    std::atomic<int> processedAfterSet{0};
    std::atomic<int> processed{0};
    std::vector<double> ratios;   // RMS out / in per buffer, in order
    std::vector<bool> setBefore;  // whether the gain had been set before the buffer started
    std::thread audio([&] {
        std::vector<float> buffer(frames);
        while (processedAfterSet.load() < 50) {
            const bool wasSet = set.load();
            buffer = source;
            std::vector<SoundBufferView> list{{buffer.data(), buffer.size() * sizeof(float)}};
            tap->process(list);
            double rms = 0;
            for (float v : buffer) rms += double(v) * v;
            ratios.push_back(std::sqrt(rms / frames) / sourceRms);
            setBefore.push_back(wasSet);
            if (wasSet) processedAfterSet++;
            processed++;
        }
    });
    while (processed.load() < 20) std::this_thread::yield();
    box->setGain(0.5f);
    set.store(true);
    audio.join();
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        // Each buffer saw one value: all of it at 1 or all of it at 0.5.
        EXPECT_TRUE(std::fabs(ratios[i] - 1) < 1e-6 || std::fabs(ratios[i] - 0.5) < 1e-6) << i << ": " << ratios[i];
        if (setBefore[i]) {
            EXPECT_NEAR(ratios[i], 0.5, 1e-6) << "buffer " << i << " started after the change";
        }
    }
}
