#include "render/EditPlayer.h"

#include "MediaFixtures.h"
#include "render/RenderedEdit.h"
#include "support/EditSegments.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace tessary;
using tessary::fixtures::FixtureOptions;
using tessary::fixtures::paintFrameNumber;
using tessary::fixtures::readFrameNumber;

namespace {

constexpr int fps = 30;

using test::t;

using test::runEventsFor;
using test::seg;
using test::waitUntil;

// A recording whose frames carry their number, with a sound track, and a player on its edit.
struct PlayerFixture {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    EditPlayer player;

    void write(double seconds) {
        FixtureOptions o;
        o.width = 256;
        o.height = 144;
        o.fps = fps;
        o.seconds = seconds;
        o.keyFrameInterval = fps;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 96000}};
        tessary::fixtures::writeFixture(movie, o);
    }
    void load(std::vector<Segment> segments, std::shared_ptr<FrameFunction> function = nullptr) {
        EditDocument doc;
        doc.segments = std::move(segments);
        auto edit = render(doc, movie, std::make_shared<GainBox>(), nullptr, {});
        ASSERT_TRUE(edit) << edit.error().detail.toStdString();
        ASSERT_TRUE(player
                        .replaceComposition(edit->composition, edit->audioMix, edit->renderSize, edit->frameRate,
                                            std::move(function))
                        .ok());
    }
    bool seek(double seconds, SeekTolerance tolerance = SeekTolerance::exact) {
        bool done = false, finished = false;
        player.seek(t(seconds), tolerance, [&](bool f) {
            done = true;
            finished = f;
        });
        return waitUntil([&] { return done; }) && finished;
    }
    int shownNumber() const { return readFrameNumber(player.currentFrame()); }
};

// Shows each recorded frame with the number after its own, so a swap is visible on screen.
class NextNumber final : public FrameFunction {
public:
    Frame render(const FrameRequest& request) override {
        const TrackFrame* recorded = request.source(1);
        if (!recorded) return {};
        Frame copy = recorded->frame.clone();
        paintFrameNumber(copy, readFrameNumber(recorded->frame) + 1);
        return copy;
    }
};

// Renders each frame in three frame periods, slower than the frame rate on any machine.
class SlowFrames final : public FrameFunction {
public:
    Frame render(const FrameRequest& request) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000 / fps));
        const TrackFrame* recorded = request.source(1);
        return recorded ? recorded->frame : Frame();
    }
};

}  // namespace

// A renderer slower than the frame rate: the picture keeps up with the sound by leaving frames
// out, never showing one twice or out of order, and a pause rests where the sound was heard and
// then shows the frame of that time.
TEST(PlayerAudio, SlowRenderingDropsFramesAndPauseRestsWhereTheSoundWas) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(6));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 6)}, std::make_shared<SlowFrames>()));
    ASSERT_TRUE(f.seek(0.5)) << "the seek to 0.5 s completes";
    std::vector<int> shown;  // the frames shown while playing, in order
    QObject::connect(&f.player, &EditPlayer::frameChanged, [&] {
        if (f.player.status() == PlaybackStatus::playing) shown.push_back(f.shownNumber());
    });
    f.player.play();
    ASSERT_TRUE(waitUntil([&] { return f.player.status() == PlaybackStatus::playing; }, 15000)) << "playback starts";
    ASSERT_TRUE(waitUntil([&] { return f.player.currentTime().seconds() > 2.5; }, 30000)) << "the sound clock passes 2.5 s";
    const double heard = f.player.currentTime().seconds();
    f.player.pause();
    const double rest = f.player.currentTime().seconds();
    EXPECT_NEAR(rest, heard, 2.0 / fps) << "the pause rests where the sound was heard";

    const int resting = int(std::floor(rest * fps + 1e-6));
    EXPECT_TRUE(waitUntil([&] { return f.shownNumber() == resting; }, 15000))
        << "the frame of the time the pause rests at, " << resting << ", is shown (shows " << f.shownNumber() << ")";
    EXPECT_EQ(f.player.currentTime().seconds(), rest) << "showing it leaves the time alone";

    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<int>()) == shown.end())
        << "no frame is shown twice or out of order";
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), [](int a, int b) { return b - a > 1; }) != shown.end())
        << "frames the sound has passed are left out";
    EXPECT_GT(f.player.droppedFrames(), 0);
}

// Seeks on an edit with a cut and a fast segment land on the source frame of that output time.
TEST(PlayerAudio, SeeksShowTheFrameOfTheirTime) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(5));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 1), seg(1, 2, 1, true), seg(2, 5, 2)}));
    struct Case {
        double output;
        SeekTolerance tolerance;
        int frame;
        double time;
    } cases[] = {
        {1.75, SeekTolerance::exact, 105, 1.75},  // 2 + (1.75 - 1) × 2 = 3.5 s of source
        {0.5, SeekTolerance::exact, 15, 0.5},
        {1.0, SeekTolerance::exact, 60, 1.0},   // the cut: the later segment's first frame
        {0.51, SeekTolerance::frame, 15, 0.5},  // snapped to the frame grid
        {9.0, SeekTolerance::exact, 149, 2.5},  // clamped to the end: the last frame
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(f.seek(c.output, c.tolerance)) << c.output;
        EXPECT_EQ(f.shownNumber(), c.frame) << c.output;
        EXPECT_NEAR(f.player.currentTime().seconds(), c.time, 1e-6) << c.output;
        EXPECT_EQ(f.player.status(), PlaybackStatus::paused);
    }
}

TEST(PlayerAudio, PauseReportsTheShownFrame) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(4));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 4)}));
    ASSERT_TRUE(f.seek(0.5));
    std::vector<double> periodic;
    QObject::connect(&f.player, &EditPlayer::periodicTime, [&](double s) { periodic.push_back(s); });
    f.player.play();
    ASSERT_TRUE(waitUntil("playing", [&] { return f.player.status() == PlaybackStatus::playing; }));
    // The sound clock leads: wait for it rather than for the wall clock.
    ASSERT_TRUE(waitUntil(
        "the sound clock past 1.3 s", [&] { return f.player.currentTime().seconds() > 1.3; }, 15000));
    f.player.pause();
    EXPECT_EQ(f.player.status(), PlaybackStatus::paused);
    const double now = f.player.currentTime().seconds();
    EXPECT_GT(now, 1.2);
    const int resting = int(std::floor(now * fps + 1e-6));
    EXPECT_TRUE(waitUntil([&] { return f.shownNumber() == resting; }, 15000))
        << "the frame of the time the pause rests at, " << resting << ", is shown (shows " << f.shownNumber() << ")";
    runEventsFor(200);
    EXPECT_EQ(f.player.currentTime().seconds(), now) << "a paused player stays put";
    // Callbacks while playing (how many a second is bench_render's PlayEdit figure), never going
    // back.
    EXPECT_FALSE(periodic.empty());
    EXPECT_TRUE(std::is_sorted(periodic.begin(), periodic.end()));
}

TEST(PlayerAudio, RateChangesKeepPlaying) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(4));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 4)}));
    ASSERT_TRUE(f.seek(0));
    f.player.play();
    ASSERT_TRUE(waitUntil([&] { return f.player.status() == PlaybackStatus::playing; }));
    f.player.setRate(2);
    f.player.setRate(std::nan(""));
    f.player.setRate(-1);
    EXPECT_EQ(f.player.rate(), 2) << "rates that cannot play are ignored";
    const double from = f.player.currentTime().seconds();
    ASSERT_TRUE(waitUntil(
        [&] { return f.player.status() == PlaybackStatus::playing && f.player.currentTime().seconds() > from + 0.6; }, 15000));
    f.player.setRate(0);
    EXPECT_EQ(f.player.status(), PlaybackStatus::paused);
    // As with a pause, the frame of the resting time is drawn after it, on the player's thread.
    const int resting = int(std::floor(f.player.currentTime().seconds() * fps + 1e-6));
    EXPECT_TRUE(waitUntil([&] { return f.shownNumber() == resting; }, 15000))
        << "the frame of the time the player rests at, " << resting << ", is shown (shows " << f.shownNumber() << ")";
}

TEST(PlayerAudio, SupersededSeeksCompleteOnce) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(3));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 3)}));
    int calls[3] = {0, 0, 0};
    bool finished[3] = {false, false, false};
    const double targets[3] = {0.5, 1.5, 2.5};
    for (int i = 0; i < 3; ++i)
        f.player.seek(t(targets[i]), SeekTolerance::exact, [&, i](bool done) {
            ++calls[i];
            finished[i] = done;
        });
    ASSERT_TRUE(waitUntil([&] { return calls[2] > 0; }));
    runEventsFor(300);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i], 1) << i;
    EXPECT_FALSE(finished[0]);
    EXPECT_FALSE(finished[1]);
    EXPECT_TRUE(finished[2]);
    EXPECT_EQ(f.shownNumber(), 75) << "the exact seek to 2.5 s shows the frame of 2.5 s";
    EXPECT_EQ(f.player.currentTime(), t(2.5));
}

TEST(PlayerAudio, PlaybackPausesAtTheEnd) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(2));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 2)}));
    ASSERT_TRUE(f.seek(1.6));
    int pauses = 0;
    f.player.play();
    ASSERT_TRUE(waitUntil([&] { return f.player.status() != PlaybackStatus::paused; }));
    QObject::connect(&f.player, &EditPlayer::statusChanged, [&] { pauses += f.player.status() == PlaybackStatus::paused; });
    ASSERT_TRUE(waitUntil([&] { return pauses > 0; }));
    EXPECT_EQ(f.player.currentTime(), f.player.duration());
    EXPECT_EQ(f.shownNumber(), 59);
    runEventsFor(200);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(f.player.status(), PlaybackStatus::paused);
}

// A new frame function or composition redraws the frame on screen; one that cannot be read
// leaves the player as it was, with the error reported.
TEST(PlayerAudio, SwapsRedrawAndFailedSwapsKeepThePrevious) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(3));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 3)}));
    ASSERT_TRUE(f.seek(1.0));
    EXPECT_EQ(f.shownNumber(), 30);
    f.player.setFrameFunction(std::make_shared<NextNumber>());
    ASSERT_TRUE(waitUntil([&] { return f.shownNumber() == 31; }));

    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 1, 1, true), seg(1, 3)}));  // now output 1 s is source 2 s
    ASSERT_TRUE(waitUntil([&] { return f.shownNumber() == 60; })) << "redrawn at the same output time";
    EXPECT_EQ(f.player.currentTime(), t(1));

    Composition broken = *std::make_shared<Composition>();
    const int id = *broken.addTrack(MediaKind::video, 1);
    ASSERT_TRUE(broken.insert(id, {f.dir.filePath(QStringLiteral("gone.mp4")), 1}, {t(0), t(5)}, t(0)).ok());
    QString reported;
    QObject::connect(&f.player, &EditPlayer::failed, [&](const QString& m) { reported = m; });
    auto st = f.player.replaceComposition(std::make_shared<Composition>(broken), std::nullopt, {256, 144}, 30, nullptr);
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(reported.isEmpty());
    EXPECT_EQ(f.player.duration(), t(2)) << "the previous composition stays";
    ASSERT_TRUE(f.seek(0.5));
    EXPECT_EQ(f.shownNumber(), 45);
}

// While playing, each picture shown is a later frame than the one before (none twice, none going
// back) and none is ahead of the sound clock; at pause the last one shown stays, the frame of the
// time the player reports. How far the pictures lag the sound clock, and how many come too late
// to be shown, depend on the machine: bench_render's PlayEdit prints them.
TEST(PlayerAudioSync, PicturesFollowTheSoundClock) {
    PlayerFixture f;
    ASSERT_NO_FATAL_FAILURE(f.write(4));
    ASSERT_NO_FATAL_FAILURE(f.load({seg(0, 4)}));
    ASSERT_TRUE(f.seek(0));
    std::vector<double> shown;
    std::vector<double> ahead;  // times of frames shown before the sound clock reached them
    QObject::connect(&f.player, &EditPlayer::frameChanged, [&] {
        if (f.player.status() != PlaybackStatus::playing) return;
        const double frame = f.player.currentFrameTime().seconds(), clock = f.player.currentTime().seconds();
        shown.push_back(frame);
        if (frame > clock + 1e-6) ahead.push_back(frame);
    });
    f.player.play();
    ASSERT_TRUE(waitUntil("playing", [&] { return f.player.status() == PlaybackStatus::playing; }));
    ASSERT_TRUE(waitUntil(
        "the sound clock past 2 s", [&] { return f.player.currentTime().seconds() > 2; }, 30000));
    f.player.pause();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()) == shown.end())
        << "a frame shown twice or out of order";
    EXPECT_TRUE(ahead.empty()) << "frame of " << ahead.front() << " s shown before its time";
    EXPECT_EQ(f.shownNumber(), int(std::floor(f.player.currentTime().seconds() * fps + 1e-6)));
    EXPECT_GE(f.player.currentFrameTime().seconds(), shown.back());
}
