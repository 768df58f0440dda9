#include "render/FrameAhead.h"
#include "support/TimeScale.h"

#include "MediaFixtures.h"
#include "render/RenderedEdit.h"
#include "support/EditSegments.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tessary;
using tessary::fixtures::FixtureOptions;
using tessary::fixtures::readFrameNumber;
using test::seg;
using test::t;

namespace {

// Passes each recorded frame through, taking far longer over every third one, so that frames
// rendered side by side would finish out of order.
class UnevenFrames final : public FrameFunction {
public:
    Frame render(const FrameRequest& request) override {
        const TrackFrame* recorded = request.source(1);
        if (!recorded) return {};
        const int number = readFrameNumber(recorded->frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(number % 3 == 0 ? 25 : 2));
        return recorded->frame.clone();
    }
};

// Passes each recorded frame through and counts how often, and when, it was asked to ready
// itself: done after `steps` steps.
class ReadyingFrames final : public FrameFunction {
public:
    struct Call {
        int rendered;  // frames rendered before the call
        Size size;
        int framesHeld;
    };
    explicit ReadyingFrames(int steps) : m_steps(steps) {}
    Frame render(const FrameRequest& request) override {
        std::lock_guard g(lock);
        ++rendered;
        changed.notify_all();
        const TrackFrame* recorded = request.source(1);
        return recorded ? recorded->frame.clone() : Frame();
    }
    bool prepare(Size size, int framesHeld) override {
        std::lock_guard g(lock);
        calls.push_back({rendered, size, framesHeld});
        changed.notify_all();
        return int(calls.size()) < m_steps;
    }
    // Waits until `count` frames were rendered and `calls` calls made; false if they were not
    // within the time limit.
    bool waitFor(int frames, std::size_t count) {
        std::unique_lock g(lock);
        return changed.wait_for(g, tessary::test::scaled(std::chrono::milliseconds(5000)),
                                [&] { return rendered >= frames && calls.size() >= count; });
    }

    std::mutex lock;
    std::condition_variable changed;
    int rendered = 0;
    std::vector<Call> calls;

private:
    int m_steps;
};

// An edit of the whole of a numbered movie (30 fps, a key frame a second) written in `dir`.
Result<RenderedEdit, MediaError> numberedEdit(const QTemporaryDir& dir, int width, int height, int seconds) {
    const QString movie = dir.filePath(QStringLiteral("Numbered.mp4"));
    FixtureOptions o;
    o.width = width;
    o.height = height;
    o.fps = 30;
    o.seconds = seconds;
    o.keyFrameInterval = 30;
    tessary::fixtures::writeFixture(movie, o);
    EditDocument doc;
    doc.segments = {seg(0, seconds)};
    return render(doc, movie, std::make_shared<GainBox>(), nullptr, {});
}

// The frames queued for one generation, taken as they arrive, as the player does.
struct Taken {
    double time;
    int number;  // the recorded frame's own number, read from its picture
    bool first;
};

}  // namespace

// Frames come out in time order, one per grid time from the restart's time to the end, none
// lost, each showing its own source frame; a restart drops the old generation's frames.
TEST(FrameAhead, FramesComeInTimeOrderAndNoneIsLost) {
    QTemporaryDir dir;
    auto edit = numberedEdit(dir, 256, 144, 2);
    ASSERT_TRUE(edit) << edit.error().detail.toStdString();

    std::mutex lock;
    std::condition_variable arrived;
    int readyCalls = 0;
    FrameAhead ahead(
        3,
        [&] {
            std::lock_guard g(lock);
            ++readyCalls;
            arrived.notify_all();
        },
        nullptr);
    const FrameAhead::Settings settings{edit->composition, std::make_shared<UnevenFrames>(), edit->renderSize, 30};
    // Takes frames of `generation` until `count` have come or none comes for 5 s.
    auto take = [&](std::uint64_t generation, std::size_t count) {
        std::vector<Taken> taken;
        while (taken.size() < count) {
            std::optional<AheadFrame> f = ahead.front();
            if (!f) {
                std::unique_lock g(lock);
                if (!arrived.wait_for(g, tessary::test::scaled(std::chrono::milliseconds(5000)),
                                      [&] { return ahead.front().has_value(); }))
                    break;
                continue;
            }
            ahead.pop();
            EXPECT_EQ(f->generation, generation);
            taken.push_back({f->time.seconds(), f->frame ? readFrameNumber(f->frame) : -1, f->first});
        }
        return taken;
    };

    struct Case {
        double from;
        std::uint64_t generation;
    } cases[] = {{0.5, 1}, {0, 2}, {1.2, 3}};
    for (const Case& c : cases) {
        ahead.restart(settings, t(c.from), c.generation);
        // The restart's own frame, then every grid frame after it up to the end of 2 s.
        const int firstGrid = int(std::floor(c.from * 30 + 1e-6)) + 1;
        const std::size_t expected = std::size_t(1 + 60 - firstGrid);
        const std::vector<Taken> taken = take(c.generation, expected);
        ASSERT_EQ(taken.size(), expected) << "from " << c.from;
        EXPECT_TRUE(taken[0].first);
        EXPECT_NEAR(taken[0].time, c.from, 1e-6);
        EXPECT_EQ(taken[0].number, int(std::lround(c.from * 30)));
        for (std::size_t i = 1; i < taken.size(); ++i) {
            const int k = firstGrid + int(i) - 1;
            EXPECT_NEAR(taken[i].time, k / 30.0, 1e-6) << "from " << c.from << ", frame " << i;
            EXPECT_EQ(taken[i].number, k) << "from " << c.from << ", frame " << i;
            EXPECT_FALSE(taken[i].first);
        }
        // Nothing more after the end.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(ahead.front().has_value()) << "from " << c.from;
    }
    std::lock_guard g(lock);
    EXPECT_GT(readyCalls, 0);
}

// With its queue full and the sound not playing, the thread lets the frame function ready
// itself, one step a wake, until it is done; it asks again only after it has rendered another
// frame, never while frames are missing or the sound plays.
TEST(FrameAhead, AFullQueueLetsTheFrameFunctionReadyItselfWhileTheSoundIsStill) {
    QTemporaryDir dir;
    auto edit = numberedEdit(dir, 128, 72, 1);
    ASSERT_TRUE(edit) << edit.error().detail.toStdString();

    auto function = std::make_shared<ReadyingFrames>(3);
    std::atomic<bool> playing = true;
    FrameAhead ahead(
        3, [] {}, nullptr,
        [&](std::uint64_t) -> std::optional<Playhead> {
            if (playing) return Playhead{0, 1};
            return std::nullopt;
        });
    ahead.restart({edit->composition, function, edit->renderSize, 30}, t(0), 1);
    // While the sound plays: a full queue, a frame taken and the queue full again, no readying.
    ASSERT_TRUE(function->waitFor(3, 0)) << "three frames were not rendered";
    ahead.pop();
    ASSERT_TRUE(function->waitFor(4, 0)) << "a fourth frame was not rendered";
    // Still: once the next frame fills the queue, three steps; then one more after another frame.
    playing = false;
    ahead.pop();
    ASSERT_TRUE(function->waitFor(5, 3)) << "the frame function was not asked to ready itself three times";
    ahead.pop();
    ASSERT_TRUE(function->waitFor(6, 4)) << "the frame function was not asked again after a frame was taken";

    std::lock_guard g(function->lock);
    ASSERT_EQ(function->calls.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(function->calls[i].rendered, i < 3 ? 5 : 6) << "call " << i;
        EXPECT_EQ(function->calls[i].size, edit->renderSize) << "call " << i;
        EXPECT_EQ(function->calls[i].framesHeld, 5) << "call " << i;
    }
}
