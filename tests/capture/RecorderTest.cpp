#include "capture/Recorder.h"
#include "capture/SourceWriter.h"

#include "RecordingFixture.h"
#include "platform/files/Files.h"
#include "support/MediaProbe.h"
#include "support/RecordedMovie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <set>
#include <thread>

using namespace tessary;
using fixture::clockAt;

namespace {

constexpr int kWidth = 240, kHeight = 320, kFps = 30;
const Rect kCameraRect{0, 0.5, 1, 0.5};

struct FeedOptions {
    double amplitude = 0.1;       // of the tone that goes with every frame
    bool screen = true;           // raw screen frames in the sources
    bool camera = true;           // raw camera frames in the sources
    bool sources = true;          // hand over sources at all
    int layoutChangeAt = -1;      // frame index from which the layout's split is 0.6
    std::set<int> clicks;         // frame indexes that carry a click
    std::set<int> withoutCursor;  // frame indexes without a pointer sample
    std::set<int> settle;         // frame indexes that must not be dropped (besides the first and last)
};

// Hands `count` frames to the recorder at 30 fps from capture second `start`, each followed by
// the microphone and system sound of its interval. Paced faster than real time; a loaded
// machine may make the real-time writer drop a frame now and then, so before the frames a test
// looks at closely (and the first and last) the queues are given time to drain.
void feed(Recorder& r, double start, int count, const FeedOptions& o = {}) {
    const Frame screen = fixture::patternFrame(320, 200, 1);
    const Frame camera = fixture::patternFrame(160, 120, 2);
    for (int i = 0; i < count; ++i) {
        const double t = start + double(i) / kFps;
        std::optional<Recorder::Sources> sources;
        if (o.sources) {
            sources.emplace();
            if (o.screen) sources->screen = screen;
            if (o.camera) sources->camera = camera;
            if (o.layoutChangeAt >= 0 && i >= o.layoutChangeAt) sources->layout.split = 0.6;
        }
        if (i == 0 || i == count - 1 || o.settle.count(i)) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::optional<CursorSample> cursor;
        if (!o.withoutCursor.count(i)) cursor = CursorSample{{double(i) / count, 0.5}, 0.01, CursorKind::arrow, true};
        r.appendVideo(fixture::patternFrame(kWidth, kHeight, i), clockAt(t), kCameraRect, cursor, o.clicks.count(i) > 0,
                      sources);
        r.appendAudio(fixture::tone(clockAt(t), 1, o.amplitude, 1600).view());
        r.appendSystemAudio(fixture::tone(clockAt(t), 2, o.amplitude, 1600).view());
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// Finishes the recording, failing the test (rather than hanging it) when that takes too long.
Result<Recorder::Finished, RecorderError> finished(Recorder& r) {
    auto result = fixture::finishRecording(r);
    if (result) return std::move(*result);
    ADD_FAILURE() << "the recording did not finish in time";
    return RecorderError{RecorderError::Code::none, {}};
}

class RecorderTest : public ::testing::Test {
protected:
    QString movie() const { return m_dir.filePath("Clip 1.mp4"); }
    QString sidecar(const char* suffix) const { return files::sidecarPath(movie(), suffix); }
    std::optional<Json> sidecarJson(const char* suffix) const {
        auto bytes = files::readAll(sidecar(suffix));
        if (!bytes) return std::nullopt;
        auto j = Json::parse(bytes->toStdString(), nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    }
    // Every file in the movie's folder and its ".edits" folder, by name.
    std::set<std::string> filesPresent() const {
        std::set<std::string> out;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files)) out.insert(name.toStdString());
        for (const QString& name : QDir(files::sidecarFolder(movie())).entryList(QDir::Files))
            out.insert(".edits/" + name.toStdString());
        return out;
    }
    Recorder::Configuration configuration() const {
        Recorder::Configuration c;
        c.url = movie();
        c.width = kWidth;
        c.height = kHeight;
        c.fps = kFps;
        c.bitrate = 1'000'000;
        c.includesAudio = true;
        c.includesSystemAudio = true;
        c.tracksCursor = true;
        c.showsCursor = false;
        c.recordsSources = true;
        return c;
    }

    QTemporaryDir m_dir;
};

TEST_F(RecorderTest, ThreeSecondsGiveAMovieWithTwoSoundTracksAndItsSidecars) {
    Recorder recorder;
    ASSERT_TRUE(recorder.start(configuration()));
    EXPECT_TRUE(recorder.recording());
    FeedOptions o;
    o.layoutChangeAt = 45;
    o.clicks = {10, 20};
    o.withoutCursor = {20};  // a click without a pointer sample still counts
    o.settle = {10, 20, 44};
    feed(recorder, 0, 45, o);
    // A second frame with the capture time of the last one is dropped.
    recorder.appendVideo(fixture::patternFrame(kWidth, kHeight, 99), clockAt(44.0 / kFps), kCameraRect, std::nullopt, false,
                         std::nullopt);
    o.clicks.clear();
    o.withoutCursor.clear();
    o.layoutChangeAt = 0;
    o.settle.clear();
    feed(recorder, 45.0 / kFps, 45, o);
    auto result = finished(recorder);
    ASSERT_TRUE(result) << result.error().message().toStdString();
    EXPECT_EQ(result->url, movie());
    EXPECT_TRUE(result->unsavedSidecars.empty());
    EXPECT_FALSE(recorder.recording());

    // The movie: index in front, H.264 High with BT.709 / sRGB tags, a mono and a stereo AAC track.
    const auto boxes = probe::topLevelBoxes(movie());
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    EXPECT_LT(moov, mdat) << "the index comes before the media data";
    const auto report = probe::ffprobe(movie(), {"-count_packets"});
    ASSERT_TRUE(report);
    const auto video = probe::streamsOf(*report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], "h264");
    EXPECT_EQ(video[0]["profile"], "High");
    {
        // High profile for real: arithmetic coding, 8x8 transforms and the loop filter, as the
        // encoder's settings note in the stream says; no B-frames, which cost a two-core
        // machine more than they give at the recording's bit rate.
        QFile f(movie());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        for (const char* setting : {"cabac=1", "8x8dct=1", "deblock=1", "bframes=0"})
            EXPECT_TRUE(bytes.contains(setting)) << setting;
    }
    EXPECT_EQ(video[0]["width"], kWidth);
    EXPECT_EQ(video[0]["height"], kHeight);
    EXPECT_EQ(video[0]["color_primaries"], "bt709");
    EXPECT_EQ(video[0]["color_space"], "bt709");
    EXPECT_EQ(video[0]["color_transfer"], "iec61966-2-1");
    const int packets = std::stoi(video[0]["nb_read_packets"].get<std::string>());
    // At most the 90 frames handed over (the second one of a capture time is dropped); how many
    // a busy machine keeps is bench_recorder's figure (dropped_canvas).
    EXPECT_GE(packets, 2);
    EXPECT_LE(packets, 90);
    const auto audio = probe::streamsOf(*report, "audio");
    ASSERT_EQ(audio.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(audio[i]["codec_name"], "aac");
        EXPECT_EQ(audio[i]["sample_rate"], "48000");
        EXPECT_EQ(audio[i]["channels"], i + 1);
    }
    EXPECT_NEAR(std::stod((*report)["format"]["duration"].get<std::string>()), 3.0, 0.15);

    // Sidecars, times in seconds from the first frame.
    const auto regions = sidecarJson(".camera.json");
    ASSERT_TRUE(regions);
    ASSERT_EQ(regions->size(), 1u) << "one camera rectangle, one region";
    EXPECT_EQ((*regions)[0]["time"], 0.0);

    const auto cursor = sidecarJson(".cursor.json");
    ASSERT_TRUE(cursor);
    EXPECT_EQ((*cursor)["showsCursor"], false);
    const auto t = (*cursor)["t"].get<std::vector<double>>();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), 0.0);
    EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<>()) == t.end()) << "ascending, no repeat";
    EXPECT_EQ(int(t.size()), packets - 1) << "every written frame but the one without a sample";
    EXPECT_NEAR(t.back(), 89.0 / kFps, 1e-6);
    const auto clicks = (*cursor)["clicks"].get<std::vector<double>>();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_NEAR(clicks[0], 10.0 / kFps, 1e-6);
    EXPECT_NEAR(clicks[1], 20.0 / kFps, 1e-6);

    const auto sources = sidecarJson(".sources.json");
    ASSERT_TRUE(sources);
    EXPECT_EQ((*sources)["hasScreen"], true);
    EXPECT_EQ((*sources)["hasCamera"], true);
    EXPECT_FALSE(sources->contains("look")) << "no look configured";
    const auto& frames = (*sources)["frames"];
    ASSERT_EQ(frames.size(), 2u) << "the first frame and the layout change";
    EXPECT_EQ(frames[0]["time"], 0.0);
    EXPECT_NEAR(frames[1]["time"].get<double>(), 45.0 / kFps, 1e-6);
    EXPECT_EQ(frames[1]["layout"]["split"], 0.6);

    // The source movies: QuickTime, H.264 at the sources' own sizes, on the recording's clock.
    for (const auto& [suffix, w, h] : {std::tuple{".screen.mov", 320, 200}, std::tuple{".camera.mov", 160, 120}}) {
        const auto src = probe::ffprobe(sidecar(suffix));
        ASSERT_TRUE(src) << suffix;
        EXPECT_NE((*src)["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
        const auto v = probe::streamsOf(*src, "video");
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0]["codec_name"], "h264");
        EXPECT_EQ(v[0]["width"], w);
        EXPECT_EQ(v[0]["height"], h);
        EXPECT_TRUE(probe::streamsOf(*src, "audio").empty());
        EXPECT_NEAR(std::stod((*src)["format"]["duration"].get<std::string>()), 3.0, 0.15) << suffix;
    }
}

TEST_F(RecorderTest, PauseIsCutOutOfTheMovieTheSoundAndTheSidecars) {
    Recorder recorder;
    auto c = configuration();
    c.recordsSources = false;
    ASSERT_TRUE(recorder.start(c));
    recorder.pause();  // before the first frame: no effect
    // Loud sound before the first frame is dropped.
    recorder.appendAudio(fixture::tone(clockAt(-0.5), 1, 0.9, 24000).view());
    FeedOptions quiet;
    feed(recorder, 0, 151, quiet);  // the last frame at 5.000 s
    recorder.pause();
    // Sound during the pause and between resume and the next frame is loud; none of it may land.
    for (double t = 5.1; t < 15; t += 1.0) recorder.appendAudio(fixture::tone(clockAt(t), 1, 0.9, 4800).view());
    recorder.appendVideo(fixture::patternFrame(kWidth, kHeight, 0), clockAt(10), kCameraRect, std::nullopt, false,
                         std::nullopt);  // paused: not written
    recorder.resume();
    recorder.appendAudio(fixture::tone(clockAt(15.1), 1, 0.9, 4800).view());
    feed(recorder, 15.2, 30, quiet);
    auto result = finished(recorder);
    ASSERT_TRUE(result) << result.error().message().toStdString();

    // The first frame after the pause lands one frame interval after the last one before it.
    const auto cursor = sidecarJson(".cursor.json");
    ASSERT_TRUE(cursor);
    const auto t = (*cursor)["t"].get<std::vector<double>>();
    EXPECT_EQ(t.front(), 0.0) << "the early pause did not stop the first frame";
    const auto afterPause = std::upper_bound(t.begin(), t.end(), 5.0 + 1e-6);
    ASSERT_NE(afterPause, t.end());
    ASSERT_NEAR(*(afterPause - 1), 5.0, 1e-6);
    EXPECT_NEAR(*afterPause, 5.0 + 1.0 / kFps, 1e-6);
    EXPECT_NEAR(t.back(), 5.0 + 30.0 / kFps, 1e-6);

    const auto report = probe::ffprobe(movie());
    ASSERT_TRUE(report);
    EXPECT_NEAR(std::stod((*report)["format"]["duration"].get<std::string>()), 6.03, 0.15);
    const auto sound = fixture::decodedSound(movie());
    EXPECT_NEAR(double(sound.size()) / 48000, 6.03, 0.15);
    const float peak = sound.empty() ? 1.f : *std::max_element(sound.begin(), sound.end());
    EXPECT_GT(peak, 0.05f) << "the quiet tone is there";
    EXPECT_LT(peak, 0.3f) << "no sound from before the first frame, the pause or before the next frame";
}

TEST_F(RecorderTest, FinishingWithoutAFrameLeavesNothing) {
    Recorder recorder;
    ASSERT_TRUE(recorder.start(configuration()));
    recorder.appendAudio(fixture::tone(clockAt(0), 1, 0.1).view());  // sound alone records nothing
    auto result = finished(recorder);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, RecorderError::Code::noFrames);
    EXPECT_EQ(result.error().message(), "Nothing was recorded.");
    EXPECT_TRUE(filesPresent().empty());

    // And finishing again: nothing is being recorded.
    auto again = finished(recorder);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "No recording is in progress.");
}

// Sidecars that cannot be written do not make a failed recording look like a complete one:
// finish reports each of them, and the movie itself is kept whole. Made unwritable in ways
// that hold for root too: a file where the ".edits" folder goes, or folders where the files go.
TEST_F(RecorderTest, SidecarsThatCannotBeWrittenAreReportedAndTheMovieIsKept) {
    struct Case {
        const char* name;
        std::vector<const char*> foldersInTheWay;  // sidecar paths made folders; none: ".edits" is a file
        std::set<std::string> unsaved;             // sidecars reported
        std::set<std::string> kept;                // sidecars still written
    };
    const Case cases[] = {
        {"no sidecar folder", {}, {".camera.json", ".cursor.json"}, {}},
        {"pointer track and sources",
         {".cursor.json", ".sources.json"},
         {".cursor.json", ".sources.json"},
         {".camera.json", ".screen.mov", ".camera.mov"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("Clip 1.mp4");
        if (c.foldersInTheWay.empty()) {
            QFile blocker(files::sidecarFolder(path));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        for (const char* suffix : c.foldersInTheWay) ASSERT_TRUE(files::ensureFolder(files::sidecarPath(path, suffix)));

        Recorder recorder;
        auto config = configuration();
        config.url = path;
        ASSERT_TRUE(recorder.start(config));
        feed(recorder, 0, 15);
        fixture::RecordedMovie recorded;
        ASSERT_TRUE(fixture::finishAndProbe(recorder, recorded)) << "the movie is kept";
        const Recorder::Finished& done = recorded.finished;
        EXPECT_EQ(done.url, path);
        std::set<std::string> unsaved;
        for (const Recorder::UnsavedSidecar& u : done.unsavedSidecars) {
            EXPECT_NE(u.error.code, DocumentError::Code::none);
            unsaved.insert(u.suffix);
        }
        EXPECT_EQ(unsaved, c.unsaved);
        for (const std::string& suffix : c.kept) EXPECT_TRUE(QFileInfo(files::sidecarPath(path, suffix)).isFile()) << suffix;
        EXPECT_GE(recorded.frames, 1) << "the movie holds the frames it kept";
    }
}

TEST_F(RecorderTest, CancelDeletesTheMovieTheSourceMoviesAndTheSidecarsSavedSoFar) {
    Recorder recorder;
    ASSERT_TRUE(recorder.start(configuration()));
    feed(recorder, 0, 75);  // past the first sidecar checkpoint
    std::promise<void> done;
    recorder.cancel([&] { done.set_value(); });
    EXPECT_FALSE(recorder.recording());
    done.get_future().get();
    EXPECT_TRUE(filesPresent().empty());
}

TEST_F(RecorderTest, AMovieNameNearTheFileSystemLimitFinishesWithEverySidecar) {
    // 230 bytes: the hidden names of the finishing rewrites would pass 255 unless shortened.
    const QString name = QString(226, QLatin1Char('n')) + ".mp4";
    auto c = configuration();
    c.url = m_dir.filePath(name);
    Recorder recorder;
    ASSERT_TRUE(recorder.start(c));
    feed(recorder, 0, 20);
    auto done = finished(recorder);
    ASSERT_TRUE(done) << done.error().message().toStdString();
    EXPECT_TRUE(done->unsavedSidecars.empty());
    std::set<std::string> present;
    for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden)) present.insert(f.toStdString());
    for (const QString& f : QDir(files::sidecarFolder(c.url)).entryList(QDir::Files | QDir::Hidden))
        present.insert(".edits/" + f.toStdString());
    const std::string n = name.toStdString();
    EXPECT_EQ(present, (std::set<std::string>{n, ".edits/" + n + ".camera.json", ".edits/" + n + ".cursor.json",
                                              ".edits/" + n + ".sources.json", ".edits/" + n + ".screen.mov",
                                              ".edits/" + n + ".camera.mov"}));
    // Finished as plain movies, index in front, not left fragmented.
    for (const QString& movie : {c.url, files::sidecarPath(c.url, ".screen.mov")}) {
        const auto boxes = probe::topLevelBoxes(movie);
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0) << movie.toStdString();
    }
}

// A name so long that its sidecars' names would not fit the file system is shortened before the
// recording starts (never inside a character), and the recording keeps every sidecar.
TEST_F(RecorderTest, AMovieNameTooLongForItsSidecarsIsShortenedBeforeItStarts) {
    const QString names[] = {QString(246, QLatin1Char('n')) + ".mp4", QString(125, QChar(0xE9)) + ".mp4",
                             QString(239, QLatin1Char('s')) + ".mp4"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toUtf8().size());
        QTemporaryDir dir;
        auto c = configuration();
        c.url = dir.filePath(name);
        Recorder recorder;
        ASSERT_TRUE(recorder.start(c));
        feed(recorder, 0, 15);
        auto done = finished(recorder);
        ASSERT_TRUE(done) << done.error().message().toStdString();
        EXPECT_TRUE(done->unsavedSidecars.empty());
        const QString used = files::fileName(done->url);
        EXPECT_NE(done->url, c.url);
        EXPECT_FALSE(QFileInfo::exists(c.url));
        EXPECT_TRUE(QFileInfo(done->url).isFile());
        EXPECT_LE(used.toUtf8().size(), 255 - 20);
        EXPECT_TRUE(used.endsWith(".mp4"));
        EXPECT_TRUE(name.startsWith(used.chopped(4)));
        for (const char* suffix : {".camera.json", ".cursor.json", ".sources.json", ".screen.mov", ".camera.mov"})
            EXPECT_TRUE(QFileInfo(files::sidecarPath(done->url, suffix)).isFile()) << suffix;
    }
}

// Two names too long for their sidecars that differ only past the cut make two recordings side
// by side: the second is not refused for the name the first was shortened to.
TEST_F(RecorderTest, TwoLongNamesThatShortenAlikeMakeTwoRecordings) {
    QTemporaryDir dir;
    QStringList used;
    for (const char* ending : {"first.mp4", "second.mp4"}) {
        SCOPED_TRACE(ending);
        auto c = configuration();
        c.url = dir.filePath(QString(246, QLatin1Char('n')) + ending);
        Recorder recorder;
        auto started = recorder.start(c);
        ASSERT_TRUE(started) << started.error().message().toStdString();
        feed(recorder, 0, 15);
        auto done = finished(recorder);
        ASSERT_TRUE(done) << done.error().message().toStdString();
        EXPECT_TRUE(done->unsavedSidecars.empty());
        const QString name = files::fileName(done->url);
        EXPECT_LE(name.toUtf8().size(), 255 - 20);
        EXPECT_TRUE(name.startsWith(QString(200, QLatin1Char('n'))));
        EXPECT_TRUE(name.endsWith(".mp4"));
        for (const char* suffix : {".camera.json", ".cursor.json", ".sources.json"})
            EXPECT_TRUE(QFileInfo(files::sidecarPath(done->url, suffix)).isFile()) << suffix;
        used << done->url;
    }
    ASSERT_EQ(used.size(), 2);
    EXPECT_NE(used[0], used[1]);
    for (const QString& movie : used) EXPECT_GT(QFileInfo(movie).size(), 0) << movie.toStdString();
}

TEST_F(RecorderTest, HevcConfigurationWritesAnHevcMovie) {
    Recorder recorder;
    auto c = configuration();
    c.codec = OutputSettings::Codec::hevc;
    c.recordsSources = false;
    ASSERT_TRUE(recorder.start(c));
    feed(recorder, 0, 10);
    ASSERT_TRUE(finished(recorder));
    const auto report = probe::ffprobe(movie());
    ASSERT_TRUE(report);
    const auto video = probe::streamsOf(*report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], "hevc");
    EXPECT_EQ(video[0]["color_primaries"], "bt709");
}

TEST_F(RecorderTest, DestroyingTheRecorderFinishesItsRecording) {
    {
        Recorder recorder;
        ASSERT_TRUE(recorder.start(configuration()));
        feed(recorder, 0, 10);
    }
    const auto report = probe::ffprobe(movie());
    ASSERT_TRUE(report);
    const auto boxes = probe::topLevelBoxes(movie());
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "moov") << "finished, not left as fragments";
    EXPECT_TRUE(sidecarJson(".cursor.json"));
}

// Which files a recording leaves, and what the sources description says, by configuration.
TEST_F(RecorderTest, SidecarsFollowTheConfigurationAndTheCompletedSources) {
    CameraLook warm;
    warm.warmth = 0.45;
    struct Case {
        const char* name;
        bool tracksCursor, recordsSources, screen, camera;
        std::optional<CameraLook> look;
        std::set<std::string> files;
        bool hasScreen, hasCamera, hasLook;
    };
    const std::vector<Case> cases{
        {"camera only, neutral look",
         true,
         true,
         false,
         true,
         CameraLook{},
         {"Clip 1.mp4", ".edits/Clip 1.mp4.camera.json", ".edits/Clip 1.mp4.cursor.json", ".edits/Clip 1.mp4.sources.json",
          ".edits/Clip 1.mp4.camera.mov"},
         false,
         true,
         false},
        {"screen only, warm look",
         false,
         true,
         true,
         false,
         warm,
         {"Clip 1.mp4", ".edits/Clip 1.mp4.camera.json", ".edits/Clip 1.mp4.sources.json", ".edits/Clip 1.mp4.screen.mov"},
         true,
         false,
         true},
        {"no pointer, no sources", false, false, true, true, warm, {"Clip 1.mp4", ".edits/Clip 1.mp4.camera.json"}, false, false, false},
        {"sources asked for, none came",
         true,
         true,
         false,
         false,
         std::nullopt,
         {"Clip 1.mp4", ".edits/Clip 1.mp4.camera.json", ".edits/Clip 1.mp4.cursor.json"},
         false,
         false,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        auto c = configuration();
        c.tracksCursor = k.tracksCursor;
        c.recordsSources = k.recordsSources;
        c.cameraLook = k.look;
        Recorder recorder;
        ASSERT_TRUE(recorder.start(c));
        FeedOptions o;
        o.screen = k.screen;
        o.camera = k.camera;
        feed(recorder, 0, 10, o);
        ASSERT_TRUE(finished(recorder));
        EXPECT_EQ(filesPresent(), k.files);
        if (k.files.count(".edits/Clip 1.mp4.sources.json")) {
            const auto sources = sidecarJson(".sources.json");
            ASSERT_TRUE(sources);
            EXPECT_EQ((*sources)["hasScreen"], k.hasScreen);
            EXPECT_EQ((*sources)["hasCamera"], k.hasCamera);
            EXPECT_EQ(sources->contains("look"), k.hasLook);
        }
    }
}

TEST_F(RecorderTest, NeverReplacesAnExistingFile) {
    // A file of that name is there already: the start fails clearly and the file keeps its bytes.
    {
        QFile existing(movie());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("precious");
    }
    Recorder recorder;
    auto refused = recorder.start(configuration());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "A file with this name already exists.");
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(*files::readAll(movie()), QByteArray("precious"));
    QFile::remove(movie());

    // Two recordings given the same name (started in the same second): the second is refused and
    // the first goes on to finish normally.
    Recorder first, second;
    ASSERT_TRUE(first.start(configuration()));
    auto clash = second.start(configuration());
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().code, RecorderError::Code::writer);
    EXPECT_EQ(clash.error().writerError.code, MediaError::Code::fileExists);
    feed(first, 0, 10);
    ASSERT_TRUE(finished(first));
    const auto report = probe::ffprobe(movie());
    ASSERT_TRUE(report);
    EXPECT_EQ(probe::streamsOf(*report, "video").size(), 1u);
}

}  // namespace

// A full recording runs three encoders (the canvas and both source movies). Left to their own
// choice each would take 1.5 threads a core, each thread holding whole pictures: on eight
// cores about twice the memory, for no gain in keeping up. They keep to a few threads each.
TEST_F(RecorderTest, ItsThreeEncodersKeepToAFewThreadsEach) {
    const auto threadsNow = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const int each = Recorder::encoderThreads(configuration().fps);
    EXPECT_GE(each, 1);
    EXPECT_LE(each, 4);

    Recorder r;
    const auto before = threadsNow();
    ASSERT_TRUE(r.start(configuration()));
    feed(r, 0, 3);  // the source movies open at their first frame
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Per movie: its encoder's threads, the movie writer's own, the encoder's look-ahead.
    EXPECT_LE(threadsNow() - before, 3 * (each + 2));
    ASSERT_TRUE(finished(r));
}
