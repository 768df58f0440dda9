#include "capture/SourceWriter.h"

#include "RecordingFixture.h"
#include "support/MediaProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace tessary;
using fixture::clockAt;

namespace {

bool finishedWith(SourceWriter& w, MediaTime end) {
    std::promise<bool> done;
    w.finish(end, [&](bool completed) { done.set_value(completed); });
    return done.get_future().get();
}

// Frame presentation times of a movie's video track, in seconds.
std::vector<double> frameTimes(const QString& path) {
    const auto report = probe::ffprobe(path, {"-show_packets", "-select_streams", "v:0"});
    std::vector<double> out;
    if (!report) return out;
    for (const auto& p : (*report)["packets"]) out.push_back(std::stod(p["pts_time"].get<std::string>()));
    std::sort(out.begin(), out.end());
    return out;
}

class SourceWriterTest : public ::testing::Test {
protected:
    QString url() const { return m_dir.filePath(".edits/Clip.mp4.camera.mov"); }
    QTemporaryDir m_dir;
};

TEST_F(SourceWriterTest, NothingOnDiskWithoutAFrame) {
    SourceWriter w(url(), 8'000'000, 30, 2);
    EXPECT_FALSE(finishedWith(w, clockAt(1)));
    EXPECT_FALSE(QFileInfo::exists(url()));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(".edits")));
}

TEST_F(SourceWriterTest, FirstFrameFixesTheSizeAndTimesMustGrow) {
    // A leftover of an earlier recording of the same name is replaced.
    QDir().mkpath(m_dir.filePath(".edits"));
    {
        QFile old(url());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    SourceWriter w(url(), 2'000'000, 10, 2);
    const MediaTime start = clockAt(0);
    const Frame small = fixture::patternFrame(160, 120, 0);
    const Frame other = fixture::patternFrame(200, 120, 0);
    struct Step {
        double time;
        const Frame* frame;
    };
    const Step steps[] = {
        {0.0, &small},  {0.1, &small}, {0.2, &other},  // another size: dropped
        {0.3, &small},                                 // the first size again: written
        {0.3, &small},                                 // the same time: dropped
        {0.25, &small},                                // earlier: dropped
        {0.4, &small},
    };
    for (const Step& s : steps) {
        w.append(*s.frame, clockAt(s.time), start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(w.width(), 160);
    EXPECT_EQ(w.height(), 120);
    ASSERT_TRUE(finishedWith(w, clockAt(0.4)));
    const auto times = frameTimes(url());
    ASSERT_EQ(times.size(), 4u);
    const double expected[] = {0.0, 0.1, 0.3, 0.4};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(times[i], expected[i], 0.002);
}

TEST_F(SourceWriterTest, OddSizedPicturesAreWrittenAtTheEvenSizeBelow) {
    // A window 161 x 121 pixels: the encoder takes even sides only.
    SourceWriter w(url(), 2'000'000, 10, 2);
    const MediaTime start = clockAt(0);
    for (int i = 0; i < 3; ++i) {
        w.append(fixture::patternFrame(161, 121, i), clockAt(i * 0.1), start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(finishedWith(w, clockAt(0.3)));
    const auto report = probe::ffprobe(url(), {"-show_streams", "-select_streams", "v:0"});
    ASSERT_TRUE(report);
    EXPECT_EQ((*report)["streams"][0]["width"].get<int>(), 160);
    EXPECT_EQ((*report)["streams"][0]["height"].get<int>(), 120);
    EXPECT_EQ(frameTimes(url()).size(), 3u);
}

TEST_F(SourceWriterTest, EndsAtTheRecordingsLastFrameNotItsOwn) {
    // A camera that stopped at 9.5 s of a 10 s recording: the movie still lasts 10 s, whichever
    // frames a busy machine skipped on the way (a skipped frame makes the rate fall short of
    // the movie's nominal rate, from which a reader would guess its last picture's length).
    struct Case {
        const char* name;
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {"every frame", {}},
        {"two skipped in the middle", {3, 4}},
        {"three skipped apart", {1, 8, 14}},
        {"the last two skipped", {18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(url());
        SourceWriter w(url(), 2'000'000, 2, 2);
        const MediaTime start = clockAt(0);
        for (int i = 0; i <= 19; ++i) {
            if (std::find(c.skipped.begin(), c.skipped.end(), i) != c.skipped.end()) continue;
            w.append(fixture::patternFrame(160, 120, i), clockAt(i * 0.5), start);
            // Time for the writer to take each frame, so the skips are the case's own: a
            // real-time writer refuses what it cannot take yet.
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_TRUE(finishedWith(w, clockAt(10)));
        const auto report = probe::ffprobe(url());
        ASSERT_TRUE(report);
        EXPECT_NEAR(std::stod((*report)["format"]["duration"].get<std::string>()), 10.0, 0.002);
    }
}

// With a quantizer the software encoder runs without rate control (as the settings note it
// leaves in the stream says); without one it keeps to the bit rate.
TEST_F(SourceWriterTest, AQuantizerReplacesTheBitRatesRateControl) {
    struct Case {
        int quantizer;
        std::vector<const char*> settings;
    };
    const Case cases[] = {{0, {"rc=abr", "bitrate=2000"}}, {12, {"rc=cqp", "qp=12"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantizer);
        QFile::remove(url());
        SourceWriter w(url(), 2'000'000, 30, 1, c.quantizer);
        for (int n = 0; n < 5; ++n) ASSERT_TRUE(w.append(fixture::patternFrame(160, 120, n), clockAt(n / 30.0), clockAt(0)));
        ASSERT_TRUE(finishedWith(w, clockAt(5 / 30.0)));
        QFile f(url());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const char* setting : c.settings) EXPECT_TRUE(bytes.contains(setting)) << setting;
    }
}

TEST_F(SourceWriterTest, CancelDeletesTheMovie) {
    SourceWriter w(url(), 2'000'000, 30, 2);
    w.append(fixture::patternFrame(160, 120, 0), clockAt(0), clockAt(0));
    EXPECT_TRUE(QFileInfo::exists(url()));
    w.cancel();
    EXPECT_FALSE(QFileInfo::exists(url()));
}

}  // namespace
