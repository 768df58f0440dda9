#include "capture/Recorder.h"

#include "RecordingFixture.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "platform/image/FrameMat.h"
#include "platform/media/MovieInfo.h"
#include "support/EventWait.h"
#include "support/FinishRecording.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <sched.h>

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

using namespace tessary;
using fixture::clockAt;

namespace {

// Pictures of fresh noise: every one costs an encoder all it can give.
std::vector<Frame> noisePictures(int width, int height, int count, int seed) {
    std::vector<Frame> out;
    cv::RNG random{std::uint64_t(seed)};
    for (int i = 0; i < count; ++i) {
        Frame f = Frame::allocate(width, height);
        cv::Mat m = frameMat(f);
        random.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
        for (int y = 0; y < height; ++y) m.row(y).reshape(1, width).col(3).setTo(255);  // rows may be padded
        out.push_back(f);
    }
    return out;
}

std::int64_t framesIn(const QString& path) {
    auto info = MovieInfo::probe(path);
    if (!info || !info->firstVideoTrack()) return 0;
    return info->firstVideoTrack()->frameCount;
}

// Keeps the calling thread, and every thread it makes meanwhile, on the core it runs on; the
// thread gets its cores back when this goes.
class OneCore {
public:
    OneCore() {
        m_saved = sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore() {
        if (m_saved) sched_setaffinity(0, sizeof m_allowed, &m_allowed);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    bool pinned() const { return m_pinned; }

private:
    cpu_set_t m_allowed;
    bool m_saved = false;
    bool m_pinned = false;
};

// The recorder's line at finish, which counts the recording's own dropped frames, the source
// frames and the sound buffers apart.
std::mutex g_finishLock;
QStringList g_finishLines;
QtMessageHandler g_previousHandler = nullptr;

void keepFinishLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("recording finishing:"))) {
        std::lock_guard guard(g_finishLock);
        g_finishLines.push_back(message);
    }
    if (g_previousHandler) g_previousHandler(type, context, message);
}

struct DropCounts {
    std::int64_t recording = 0, sources = 0, sound = 0;
    std::int64_t sourcesGivenWay = 0;  // of `sources`, those dropped for the recording's movie
};

std::optional<DropCounts> dropsLogged() {
    std::lock_guard guard(g_finishLock);
    static const QRegularExpression counts(
        QStringLiteral(R"((\d+) frames, (\d+) source frames and (\d+) sound buffers dropped; (\d+) source frames gave way)"));
    if (g_finishLines.size() != 1) return std::nullopt;
    const auto match = counts.match(g_finishLines.front());
    if (!match.hasMatch()) return std::nullopt;
    return DropCounts{match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong(),
                      match.captured(4).toLongLong()};
}

}  // namespace

// The writer throttled: the test, the recorder and every encoder thread they make share one
// core (threads inherit the core of the thread that makes them), and the recording's own movie
// is a 1080 × 1920 canvas of noise, which takes that core tens of milliseconds a frame. Frames
// come in bursts, as when the writer stalls while the render thread goes on: a burst is handed
// over at once, far faster than one canvas frame is encoded, and the next burst waits until
// every picture of the last has been let go, so the speed and load of the machine only set how
// long the test takes. A burst is a few frames longer than the backlog from which the source
// movies give way, and shorter than the recording's queue: the encoder takes at most the first
// frame of a burst before the rest are handed over, so from the frame after the backlog's on
// at the latest enough are waiting, and the source movies must give way; the recording's movie
// keeps every frame and the sound has no hole.
TEST(RecorderPriorityTest, SourcesGiveWayToTheRecordingAndSoundIsKept) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Priority.mp4");
    constexpr int backlog = Recorder::canvasBacklogForSources;
    constexpr int fps = 30, burst = backlog + 4, bursts = 8, frames = 1 + burst * bursts + 1;
    static_assert(burst < Recorder::canvasQueueFrames, "a burst fits in the recording's queue");
    constexpr int width = 1080, height = 1920;
    const std::vector<Frame> canvases = noisePictures(width, height, burst, 11);
    const std::vector<Frame> screens = noisePictures(1280, 720, burst, 12);
    const std::vector<Frame> cameras = noisePictures(640, 360, burst, 13);
    std::vector<PcmBuffer> sound;
    for (int n = 0; n < frames; ++n) sound.push_back(fixture::tone(clockAt(double(n) / fps), 1, 0.1, 48000 / fps));

    OneCore core;
    ASSERT_TRUE(core.pinned());
    Recorder recorder;
    Recorder::Configuration c;
    c.url = movie;
    c.width = width;
    c.height = height;
    c.fps = fps;
    c.bitrate = 4'000'000;
    c.includesAudio = true;
    c.recordsSources = true;
    ASSERT_TRUE(recorder.start(c).ok());

    const auto hand = [&](int n) {
        const std::size_t at = std::size_t(n % burst);
        Recorder::Sources sources;
        sources.screen = screens[at];
        sources.camera = cameras[at];
        recorder.appendVideo(canvases[at], clockAt(double(n) / fps), Rect{0, 0.5, 1, 0.5}, std::nullopt, false, sources);
        recorder.appendAudio(sound[std::size_t(n)].view());
    };
    const auto allLetGo = [&] {
        for (const auto* pictures : {&canvases, &screens, &cameras})
            for (const Frame& f : *pictures)
                if (f.useCount() > 1) return false;
        return true;
    };
    // A lone first frame opens the source movies, which takes the writer a while; then the
    // bursts; then a lone last frame, once the recording's movie has caught up.
    hand(0);
    ASSERT_TRUE(test::waitUntil(allLetGo));
    for (int b = 0; b < bursts; ++b) {
        for (int i = 0; i < burst; ++i) hand(1 + b * burst + i);
        ASSERT_TRUE(test::waitUntil(allLetGo)) << "burst " << b;
    }
    hand(frames - 1);

    {
        std::lock_guard guard(g_finishLock);
        g_finishLines.clear();
    }
    g_previousHandler = qInstallMessageHandler(keepFinishLine);
    auto result = fixture::finishRecording(recorder, std::chrono::seconds(120));
    qInstallMessageHandler(g_previousHandler);
    ASSERT_TRUE(result && result->ok());

    const std::int64_t canvas = framesIn(movie);
    const std::int64_t screen = framesIn(files::sidecarPath(movie, ".screen.mov"));
    const std::int64_t camera = framesIn(files::sidecarPath(movie, ".camera.mov"));
    const auto figures = [&] {
        return testing::Message() << "recording " << canvas << ", screen " << screen << ", camera " << camera << " of "
                                  << frames;
    };
    // The recording's own movie keeps every frame.
    EXPECT_EQ(canvas, frames) << figures();
    // Each source movie takes the lone frames and the first frame of every burst (nothing of
    // the recording's was waiting then), but not the frames that came while the backlog was
    // waiting: the last three of every burst at least, in both source movies. A source movie
    // that did not give way would only lose the frames its own queue has no room for.
    for (const std::int64_t taken : {screen, camera}) {
        EXPECT_GE(taken, bursts + 2) << figures();
        EXPECT_LE(taken, (backlog + 1) * bursts + 2) << figures();
    }
    // The finish line counts the drops apart: none of the recording's own frames or sound, and
    // every raw picture that is not in its source movie, of which those that gave way.
    const std::optional<DropCounts> drops = dropsLogged();
    ASSERT_TRUE(drops) << "no finish line with the drop counts was logged";
    EXPECT_EQ(drops->recording, 0);
    EXPECT_EQ(drops->sound, 0);
    EXPECT_EQ(drops->sources, 2 * frames - screen - camera) << figures();
    EXPECT_GE(drops->sourcesGivenWay, 2 * bursts * (burst - backlog - 1)) << figures();
    EXPECT_LE(drops->sourcesGivenWay, drops->sources);

    // Every 20 ms of the sound holds the tone: a dropped buffer would be a stretch of silence.
    const std::vector<float> decoded = fixture::decodedSound(movie);
    ASSERT_GT(decoded.size(), std::size_t(48000 * (frames - 2) / fps));
    const std::size_t window = 960;
    int quiet = 0;
    for (std::size_t at = 4800; at + window + 4800 <= decoded.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(decoded[i]) * decoded[i];
        if (std::sqrt(sum / window) < 0.03) ++quiet;
    }
    EXPECT_EQ(quiet, 0);
}

// A still screen sends few pictures. When the only one of a take comes while the recording's
// own movie is behind, it opens the screen movie all the same: the take keeps a playable movie
// of its screen and stays a recording of the screen. The burst is the one above: its last
// frame, the one with the screen's picture, comes while the backlog is waiting.
TEST(RecorderPriorityTest, TheScreensOnlyPictureOpensItsMovieWhileTheRecordingIsBehind) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("Still.mp4");
    constexpr int backlog = Recorder::canvasBacklogForSources;
    constexpr int fps = 30, burst = backlog + 4, frames = 1 + burst + 1;
    constexpr int width = 1080, height = 1920;
    const std::vector<Frame> canvases = noisePictures(width, height, burst, 21);
    const Frame screen = noisePictures(1280, 720, 1, 22).front();

    OneCore core;
    ASSERT_TRUE(core.pinned());
    Recorder recorder;
    Recorder::Configuration c;
    c.url = movie;
    c.width = width;
    c.height = height;
    c.fps = fps;
    c.bitrate = 4'000'000;
    c.recordsSources = true;
    ASSERT_TRUE(recorder.start(c).ok());

    const auto hand = [&](int n, bool withScreen) {
        Recorder::Sources sources;
        sources.layout.mode = CaptureMode::desktop;
        if (withScreen) sources.screen = screen;
        recorder.appendVideo(canvases[std::size_t(n % burst)], clockAt(double(n) / fps), std::nullopt, std::nullopt, false,
                             sources);
    };
    const auto allLetGo = [&] {
        if (screen.useCount() > 1) return false;
        for (const Frame& f : canvases)
            if (f.useCount() > 1) return false;
        return true;
    };
    hand(0, false);
    ASSERT_TRUE(test::waitUntil(allLetGo));
    for (int i = 0; i < burst; ++i) hand(1 + i, i == burst - 1);
    ASSERT_TRUE(test::waitUntil(allLetGo));
    hand(frames - 1, false);
    auto result = fixture::finishRecording(recorder, std::chrono::seconds(120));
    ASSERT_TRUE(result && result->ok());

    EXPECT_GE(framesIn(files::sidecarPath(movie, ".screen.mov")), 1) << "no screen movie";
    const auto sources = SourceStore::load(movie);
    ASSERT_TRUE(sources) << "no sources description";
    EXPECT_TRUE(sources->hasScreen);
    EXPECT_TRUE(sources->isDesktop());
}
