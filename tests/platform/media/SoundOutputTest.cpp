#include "platform/media/SoundOutput.h"
#include "support/TimeScale.h"

#include "MediaFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace tessary;
using namespace tessary::fixtures;

// Plays a 1 kHz tone into the test sound server's null sink and listens on its monitor.
TEST(SoundOutput, ToneIsHeardOnTheSinkMonitor) {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the test sound server (scripts/run-tests.sh)";
    QProcess recorder;
    recorder.start("parec", {"--device=tessary_null.monitor", "--format=s16le", "--rate=48000", "--channels=1",
                             "--latency-msec=20", "--raw"});
    ASSERT_TRUE(recorder.waitForStarted());
    QThread::msleep(200);

    SoundOutput output;
    const PcmFormat format{48000, 1, SampleFormat::float32};
    auto started = output.start(format, 0.2);
    ASSERT_TRUE(started) << started.error().detail.toStdString();
    const int total = 48000;  // one second
    const auto samples = tone(1000, 48000, 1, total, 0.5);
    int written = 0;
    QElapsedTimer clock;
    clock.start();
    double lastPlayed = 0;
    bool clockMoved = false;
    while (written < total && clock.elapsed() < tessary::test::scaled(5000)) {
        written += output.write(samples.data() + written, total - written);
        QCoreApplication::processEvents();
        QThread::msleep(10);
        const double played = output.playedSeconds();
        EXPECT_GE(played + 1e-9, lastPlayed);
        EXPECT_LE(played, double(written) / 48000 + 1e-9);
        if (played > lastPlayed) clockMoved = true;
        lastPlayed = played;
    }
    ASSERT_EQ(written, total);
    while (output.queuedSeconds() > 0.01 && clock.elapsed() < tessary::test::scaled(6000)) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_TRUE(clockMoved);
    EXPECT_NEAR(output.playedSeconds(), 1.0, 0.1);
    QThread::msleep(300);
    output.stop();
    recorder.terminate();
    recorder.waitForFinished(tessary::test::scaled(3000));
    const QByteArray heard = recorder.readAllStandardOutput();
    const auto* pcm = reinterpret_cast<const std::int16_t*>(heard.constData());
    const int n = int(heard.size() / 2);
    // Find the loud stretch and measure its frequency and length.
    int first = -1, last = -1, crossings = 0;
    for (int i = 1; i < n; ++i) {
        if (std::abs(pcm[i]) > 8000) {
            if (first < 0) first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0) << "nothing was heard in " << n << " samples";
    const double seconds = double(last - first) / 48000;
    EXPECT_NEAR(seconds, 1.0, 0.05);
    // The pitch in each fifth of a second, and the middle one of those: the recording tool can
    // drop a few samples on a busy machine, which would shift a count over the whole stretch.
    std::vector<double> pitches;
    for (int start = first; start + 9600 <= last; start += 9600) {
        crossings = 0;
        for (int i = start + 1; i < start + 9600; ++i)
            if (pcm[i - 1] < 0 && pcm[i] >= 0) ++crossings;
        pitches.push_back(crossings / 0.2);
    }
    ASSERT_GE(pitches.size(), 3u);
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    EXPECT_NEAR(pitches[pitches.size() / 2], 1000, 10);
}
