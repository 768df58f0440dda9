/*
 * Feeds Waveform::Peaks short sample lists in pieces and compares the values with worked results,
 * then loads whole files to check the number of values, their levels and the answer to unusable
 * input. The expected values are the largest magnitude in each 40 samples, set against the loudest
 * one and put through a square root.
 */
#include "effects/Waveform.h"

#include "SoundFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;
using namespace tessary::soundtest;

TEST(Waveform, PeaksOfFortySampleWindowsAcrossPieces) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::size_t piece;  // fed in pieces of this many samples
        std::vector<float> expected;
    };
    std::vector<float> hundred(100, 0.0f);
    hundred[10] = -0.5f;  // first window
    hundred[70] = 0.2f;   // second window
    hundred[99] = 0.05f;  // the incomplete third window of 20 samples
    std::vector<float> spanning(120, 0.0f);
    spanning[45] = 0.8f;  // in the second window, which spans the pieces of 30
    // Against the loudest 0.5, a peak of 0.2 gives the root of 0.4, about 0.63. The quiet case
    // sets 0.05 against 0.1 instead of against itself, giving about 0.71.
    const std::vector<Case> cases = {
        {"no samples", {}, 40, {}},
        {"two full windows and a last one of 20", hundred, 100, {1.0f, std::sqrt(0.2f / 0.5f), std::sqrt(0.05f / 0.5f)}},
        {"windows run across pieces of 30", spanning, 30, {0.0f, 1.0f, 0.0f}},
        {"silence stays zero", std::vector<float>(80, 0.0f), 7, {0.0f, 0.0f}},
        {"a quiet recording never reaches 1", std::vector<float>(40, -0.05f), 40, {std::sqrt(0.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Waveform::Peaks peaks;
        // The last piece may be shorter: 80 samples in sevens end with 3. With no samples, add()
        // is not called at all.
        for (std::size_t at = 0; at < c.samples.size(); at += c.piece)
            peaks.add(c.samples.data() + at, std::min(c.piece, c.samples.size() - at));
        const auto out = peaks.finish();
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << i;
    }
}

TEST(Waveform, LoadsTwoHundredValuesASecondOrNothing) {
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("tone.m4a"));
    // 3 s: loud for the first second, a tenth as loud for the rest.
    writeSoundMovie(song, 3, {{2, [](std::int64_t i) {
                                   const double v = 0.8 * std::sin(2 * M_PI * 440 * double(i) / 48000);
                                   return float(i < 48000 ? v : v / 10);
                               }}});
    const auto wave = Waveform::load(song);
    // 3 s at 200 values a second make 600.
    ASSERT_NEAR(double(wave.size()), 600, 6);
    EXPECT_NEAR(wave[100], 1.0, 0.05);
    // Value 400 lies at 2 s, in the quiet part: the root of a tenth is about 0.32.
    EXPECT_NEAR(wave[400], std::sqrt(0.1), 0.05);

    const QString notSound = dir.filePath(QStringLiteral("notes.m4a"));
    QFile f(notSound);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound file at all");
    f.close();
    EXPECT_TRUE(Waveform::load(notSound).empty());
    EXPECT_TRUE(Waveform::load(dir.filePath(QStringLiteral("missing.m4a"))).empty());
}
