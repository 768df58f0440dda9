#include "effects/ScrubAudio.h"
#include "support/EventWait.h"

#include "SoundFixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tessary;
using namespace tessary::soundtest;

using Snippet = ScrubAudio::Snippet;
using Position = ScrubAudio::Position;

// What one drag position plays.
TEST(ScrubPlan, FollowsTheDragWithinItsClamps) {
    struct Case {
        const char* name;
        std::optional<Position> last;
        double x, now, queuedUntil;
        std::optional<Snippet> expected;
    };
    const std::vector<Case> cases = {
        {"the first position only sets the reference", std::nullopt, 5, 100, 0, std::nullopt},
        {"after a pause: 0.06 s forward at normal speed", Position{9, 99.5}, 4, 100, 0, Snippet{4, 0.06, 0.06}},
        {"after a pause, backwards too", Position{9, 99.5}, 8, 100, 0, Snippet{8, 0.06, 0.06}},
        {"3 ms within 20 ms is silent", Position{10, 99.98}, 10.003, 100, 0, std::nullopt},
        {"fast forward: speed clamped to 3", Position{10, 99.95}, 10.5, 100, 0, Snippet{10.35, 0.15, 0.05}},
        {"slow backwards: speed raised to 0.25", Position{10, 99.9}, 9.99, 100, 0, Snippet{10.015, -0.025, 0.1}},
        {"a tiny dt plays 0.02 s", Position{10, 99.9997}, 10.01, 100, 0, Snippet{10.0, 0.01, 0.02}},
        {"a long dt within the pause plays 0.12 s", Position{10, 99.8}, 10.12, 100, 0, Snippet{10.0, 0.12, 0.12}},
        {"more than 0.1 s queued: nothing", Position{10, 99.98}, 10.02, 100, 100.15, std::nullopt},
        {"0.1 s queued exactly: plays", Position{10, 99.98}, 10.02, 100, 100.1, Snippet{10.0, 0.02, 0.02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = ScrubAudio::plan(c.last, c.x, c.now, c.queuedUntil);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->start, c.expected->start, 1e-9);
        EXPECT_NEAR(got->span, c.expected->span, 1e-9);
        EXPECT_NEAR(got->length, c.expected->length, 1e-9);
    }
}

// How a snippet is made from the decoded sound.
TEST(ScrubPlan, SnippetsInterpolateFadeAndFallSilentOutsideTheSound) {
    std::vector<std::int16_t> ramp(48000);  // two seconds rising by 1 per sample
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(i % 30000);
    std::vector<float> out;

    ASSERT_TRUE(ScrubAudio::render(ramp, {1.0, 0.02, 0.02}, 1.0f, out));
    ASSERT_EQ(out.size(), 480u);
    EXPECT_EQ(out.front(), 0.0f);
    EXPECT_EQ(out.back(), 0.0f);
    // Past the fade in: sample 24000 + i at unit speed, at full level.
    EXPECT_NEAR(out[200] * 32768, 24200, 1e-2);
    // Inside the fade in (96 frames): scaled by i / 96.
    EXPECT_NEAR(out[48] * 32768, 24048 * 0.5, 1e-2);

    ASSERT_TRUE(ScrubAudio::render(ramp, {1.0, -0.06, 0.06}, 0.5f, out));
    ASSERT_EQ(out.size(), 1440u);
    EXPECT_NEAR(out[700] * 32768, 0.5 * (24000 - 700), 1e-2) << "backwards, at half gain";
    // Half-way between two samples: their mean.
    ASSERT_TRUE(ScrubAudio::render(ramp, {1.0, 0.01, 0.02}, 1.0f, out));
    EXPECT_NEAR(out[201] * 32768, 24100.5, 1e-2);

    ASSERT_TRUE(ScrubAudio::render(ramp, {1.99, 0.06, 0.06}, 1.0f, out));
    for (std::size_t i = 300; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "beyond the end at " << i;
    ASSERT_TRUE(ScrubAudio::render(ramp, {1.0, 0.06, 0.06}, 0.0f, out));
    for (float v : out) ASSERT_EQ(v, 0.0f);
    EXPECT_FALSE(ScrubAudio::render(ramp, {1.0, 0.0003, 0.0003}, 1.0f, out));
}

namespace {

// The frequency of second k of the fixture.
double fixtureHertz(int second) { return 300 + 200 * second; }

// Power of `hertz` in samples [a, b) at 48 kHz (Goertzel).
double powerAt(const std::int16_t* s, int a, int b, double hertz) {
    const double w = 2 * M_PI * hertz / 48000, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = a; i < b; ++i) {
        const double s0 = s[i] / 32768.0 + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

}  // namespace

// Drags through two places of a sound whose pitch says where it is, and listens on the null
// sink's monitor: each drag is heard at the pitch of its place.
TEST(ScrubAudio, SnippetsAreHeardAtTheScrubbedPositions) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server (scripts/run-tests.sh)";
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("steps.m4a"));
    writeSoundMovie(movie, 6, {{1, [](std::int64_t i) {
                                    const double t = double(i) / 48000;
                                    return float(0.5 * std::sin(2 * M_PI * fixtureHertz(int(t)) * t));
                                }}});
    ScrubAudio scrub;
    scrub.prepare(movie);
    QTRY_VERIFY_WITH_TIMEOUT(scrub.isDecoded(), tessary::test::scaled(10000));

    QProcess recorder;
    recorder.start(QStringLiteral("parec"), {QStringLiteral("--device=tessary_null.monitor"), QStringLiteral("--format=s16le"),
                                             QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                                             QStringLiteral("--latency-msec=20"), QStringLiteral("--raw")});
    ASSERT_TRUE(recorder.waitForStarted());
    QTest::qWait(500);
    // Forward through second 4 at about normal speed, then a pause, then backwards through
    // second 1 (a position every 20 ms for 0.6 s each). The drag's times are given: a busy
    // machine that hands the moves over late changes when they are heard, not what is heard.
    double dragClock = 1000;
    auto drag = [&](double from, double step) {
        for (int i = 0; i < 30; ++i) {
            scrub.move(from + step * i, dragClock);
            dragClock += 0.02;
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
    };
    // The pitch of every loud 50 ms of what was heard, in order. (The monitor of an idle sink
    // may deliver nothing, so pauses cannot be told by silence.)
    QByteArray heard;
    std::string classes;
    const auto heardSeconds = [&] {
        heard += recorder.readAllStandardOutput();
        const auto* pcm = reinterpret_cast<const std::int16_t*>(heard.constData());
        const int n = int(heard.size() / 2);
        constexpr int chunk = 2400;
        std::vector<int> seconds;
        classes.clear();
        for (int a = 0; a + chunk <= n; a += chunk) {
            // Chunks that are mostly sound: a stretch straddling a pause has too little to tell.
            double power = 0;
            for (int i = a; i < a + chunk; ++i) power += double(pcm[i]) * pcm[i];
            if (std::sqrt(power / chunk) < 5000) continue;
            int best = -1;
            double bestPower = 0;
            for (int second = 0; second < 6; ++second) {
                const double p = powerAt(pcm, a, a + chunk, fixtureHertz(second));
                if (p > bestPower) {
                    bestPower = p;
                    best = second;
                }
            }
            seconds.push_back(best);
            classes += std::to_string(best);
        }
        return seconds;
    };
    // What the drags played, from the first snippet of second 4 on (what comes before it is left
    // over from earlier users of the shared sink).
    const auto drags = [&] {
        const std::vector<int> all = heardSeconds();
        return std::vector<int>(std::find(all.begin(), all.end(), 4), all.end());
    };
    const auto heardOf = [](const std::vector<int>& d, int second) { return std::count(d.begin(), d.end(), second); };

    drag(4.1, 0.02);
    QTest::qWait(700);  // a pause in the gesture
    dragClock += 0.7;
    drag(1.9, -0.02);
    // The second drag's snippets reach the monitor after they were played.
    EXPECT_TRUE(test::waitUntil("the second drag heard on the sink's monitor", [&] {
        const std::vector<int> d = drags();
        return heardOf(d, 4) > 0 && heardOf(d, 1) > 0;
    })) << classes;
    scrub.shutDown();
    recorder.terminate();
    recorder.waitForFinished(tessary::test::scaled(3000));
    const std::vector<int> d = drags();

    // Forwards through second 4, then backwards through second 1; a chunk that straddles two
    // snippets may read as a neighbouring pitch. How much of each drag's 0.6 s is heard depends on
    // the machine and the sound server (bench_effects_sound prints it: ScrubDrag).
    ASSERT_FALSE(d.empty()) << classes;
    double sum4 = 0, sum1 = 0;
    int n4 = 0, n1 = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] == 4) sum4 += double(i), ++n4;
        if (d[i] == 1) sum1 += double(i), ++n1;
    }
    EXPECT_GE(n4, 1) << classes;
    EXPECT_GE(n1, 1) << classes;
    EXPECT_LT(sum4 / std::max(1, n4), sum1 / std::max(1, n1)) << "the first drag is heard before the second: " << classes;
    EXPECT_LE(int(d.size()) - n4 - n1, 3) << "nothing else is heard: " << classes;
}

namespace {
QStringList g_scrubMessages;
void collectScrubMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtCriticalMsg && QLatin1String(context.category) == QLatin1String("app.tessary.Tessary.scrub"))
        g_scrubMessages << text;
}
}  // namespace

// Without a sound server the drag goes on silently and the failed start is logged.
TEST(ScrubAudio, AFailedStartIsLoggedAndTheDragGoesOn) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("tone.m4a"));
    writeSoundMovie(movie, 1, {{1, sine(440, 0.5)}});
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/brimvo-no-server");
    ScrubAudio scrub;
    scrub.prepare(movie);
    QTRY_VERIFY_WITH_TIMEOUT(scrub.isDecoded(), tessary::test::scaled(10000));
    g_scrubMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectScrubMessages);
    scrub.move(0.2, 100.0);
    scrub.move(0.25, 100.02);  // would play a snippet
    scrub.move(0.3, 100.04);
    qInstallMessageHandler(previous);
    if (server.isNull()) qunsetenv("PULSE_SERVER");
    else qputenv("PULSE_SERVER", server);
    ASSERT_FALSE(g_scrubMessages.isEmpty());
    EXPECT_TRUE(g_scrubMessages.front().startsWith(QStringLiteral("scrub engine: "))) << g_scrubMessages.front().toStdString();
}
