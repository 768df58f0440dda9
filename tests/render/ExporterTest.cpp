// The export engine: movies and GIFs of a short generated edit, checked from outside with
// ffprobe and by decoding what was written.
#include "render/Exporter.h"

#include "MediaFixtures.h"
#include "platform/image/FrameMat.h"
#include "platform/media/FrameReader.h"
#include "platform/media/ReadStop.h"
#include "support/TimeScale.h"

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

// Writes a movie into its own temporary directory and renders an edit of one segment over its
// whole length. The order of the members matters: `movie` is built from `dir`, so `dir` has to
// come first, and it is destroyed last, taking the movie and the exports written beside it along.
struct Edit {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    RenderedEdit rendered;

    Edit(double seconds, bool withSound) {
        FixtureOptions o;
        o.width = 320;
        o.height = 240;
        o.fps = 30;
        o.seconds = seconds;
        o.keyFrameInterval = 30;
        if (withSound) o.audio = {AudioSettings{AudioCodec::aac, 48000, 2, 96000}};
        writeFixture(movie, o);
        EditDocument d;
        d.segments = {Segment{Uuid::create(), 0, seconds, 1, false}};
        auto r = render(d, movie, std::make_shared<GainBox>(1.0f), nullptr, {});
        // A constructor cannot use ASSERT, which returns from the function, so a failed render is
        // recorded here and leaves `rendered` as it was default-built.
        EXPECT_TRUE(r.ok());
        if (r) rendered = *r;
    }
};

// Paints every frame one colour, so the test can tell the look ran.
class Paint final : public FrameFunction {
public:
    explicit Paint(Size size) : m_size(size) {}
    Frame render(const FrameRequest& request) override {
        // EXPECT, since ASSERT needs a function that returns void. The recorded picture is not
        // used for the painting; this checks that the look was handed the track it asked for.
        EXPECT_NE(request.source(1), nullptr);
        Frame f = Frame::allocate(int(m_size.width), int(m_size.height));
        frameMat(f).setTo(cv::Scalar(40, 200, 30, 255));  // B, G, R, A
        return f;
    }

private:
    Size m_size;
};

// Collects what an export reports. The callback holds a pointer to this object, so the object must
// stay in place until the export has returned; `values` has no lock and is read after that.
struct Progress {
    std::vector<double> values;
    ExportProgress callback() {
        return [this](double v) { values.push_back(v); };
    }
};

// Exports the same edit once per codec, smaller than its source, and reads each file back through
// ffprobe, its top-level boxes, its packets and, for H.264, its raw bytes.
TEST(Exporter, MoviesCarryTheirCodecTagsIndexAndSound) {
    Edit edit(2.0, true);
    struct Case {
        const char* name;
        VideoCodec codec;
        const char* file;
        const char* videoCodec;
        const char* soundCodec;
        bool indexInFront;
    };
    const std::vector<Case> cases{
        {"H.264", VideoCodec::h264, "a.mp4", "h264", "aac", true},
        {"HEVC", VideoCodec::hevc, "b.mp4", "hevc", "aac", true},
        {"ProRes", VideoCodec::proRes422HQ, "c.mov", "prores", "pcm_s24le", false},
    };
    for (const Case& c : cases) {
        const QString path = edit.dir.filePath(c.file);
        // A fresh one for each movie: values carried over from the last export would end at 1.0
        // and break the rising order checked below.
        Progress progress;
        MovieExportSettings s;
        s.path = path;
        s.codec = c.codec;
        s.bitrate = 800'000;
        // Smaller than the 320 by 240 source but of the same 4:3 shape, so the size checks below
        // show that the export scaled the picture.
        s.size = Size{240, 180};
        s.frameRate = 30;
        auto st = Exporter::exportMovie(edit.rendered, std::nullopt, s, progress.callback());
        ASSERT_TRUE(st.ok()) << c.name << ": " << st.error().message().toStdString();
        // Has to stop the test, as `back()` on an empty vector is undefined.
        ASSERT_FALSE(progress.values.empty());
        EXPECT_EQ(progress.values.back(), 1.0) << c.name;
        EXPECT_TRUE(std::is_sorted(progress.values.begin(), progress.values.end())) << c.name;

        const Json report = ffprobe(path);
        const auto video = probe::streamsOf(report, "video");
        const auto sound = probe::streamsOf(report, "audio");
        ASSERT_EQ(video.size(), 1u) << c.name;
        ASSERT_EQ(sound.size(), 1u) << c.name;
        EXPECT_EQ(video[0]["codec_name"], c.videoCodec) << c.name;
        EXPECT_EQ(video[0]["width"], 240);
        EXPECT_EQ(video[0]["height"], 180);
        EXPECT_EQ(video[0].value("color_primaries", ""), "bt709") << c.name;
        // Shared movies carry the transfer players read as a video's own.
        EXPECT_EQ(video[0].value("color_transfer", ""), "bt709") << c.name;
        EXPECT_EQ(video[0].value("color_space", ""), "bt709") << c.name;
        EXPECT_EQ(sound[0]["codec_name"], c.soundCodec) << c.name;
        // ffprobe's JSON gives the sample rate as a string but the channel count as a number.
        EXPECT_EQ(sound[0]["sample_rate"], "48000") << c.name;
        EXPECT_EQ(sound[0]["channels"], 2) << c.name;
        const auto boxes = topLevelBoxes(path);
        const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
        ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end()) << c.name;
        // With the index (moov) ahead of the samples (mdat), a player can start before it has the
        // whole file. The comparison orders two iterators into the same list, which is why both
        // had to be found first.
        if (c.indexInFront) {
            EXPECT_LT(moov, mdat) << c.name;
        }
        if (c.codec == VideoCodec::h264) {
            EXPECT_EQ(video[0]["profile"], "High");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // x264 writes its options as plain text into the stream, so the entropy coder it used
            // can be found by searching the file's bytes.
            EXPECT_TRUE(f.readAll().contains("cabac=1"));
        }
        if (c.codec == VideoCodec::hevc) {
            // The hvc1 tag, unlike hev1, says that the parameter sets are in the sample
            // description and not in the samples; Apple's players ask for it.
            EXPECT_EQ(video[0]["codec_tag_string"], "hvc1");
        }
        if (c.codec != VideoCodec::proRes422HQ) {
            // At most 2 × fps frames from one key frame to the next.
            double lastKey = -1, longest = 0;
            for (const auto& p : videoPackets(path))
                if (p.key) {
                    // Times are in seconds, so 2 × 30 frames at 30 fps make the limit of 2.0
                    // below. The first key frame has none before it and just sets the starting
                    // point, hence the -1.
                    if (lastKey >= 0) longest = std::max(longest, p.time - lastKey);
                    lastKey = p.time;
                }
            EXPECT_LE(longest, 2.0 + 1e-3) << c.name;
            // The tolerance leaves room for the sound, which is coded in whole AAC frames of 1024
            // samples, about 21 ms each at 48 kHz.
            EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), 2.0, 0.1) << c.name;
        }
    }
}

TEST(Exporter, LookDrawsEveryFrameAndSilentEditsHaveNoSoundTrack) {
    Edit edit(1.0, false);
    const QString path = edit.dir.filePath("look.mp4");
    MovieExportSettings s;
    s.path = path;
    s.bitrate = 500'000;
    ExportLook look{std::make_shared<Paint>(edit.rendered.renderSize), {EditTrack::recorded}, edit.rendered.renderSize};
    ASSERT_TRUE(Exporter::exportMovie(edit.rendered, look, s, {}).ok());
    const Json report = ffprobe(path);
    EXPECT_TRUE(probe::streamsOf(report, "audio").empty());
    auto reader = FrameReader::open(path);
    ASSERT_TRUE(reader.ok());
    int frames = 0;
    // The loop ends on a read error as well as at the end of the movie, where the result holds no
    // frame; the count after it tells whether reading stopped early.
    while (auto next = reader->next()) {
        if (!*next) break;
        // Pixels are B, G, R, A, so these are the green of 200 and the red of 30 that `Paint` set,
        // give or take the loss of the conversion to YUV and the encoding.
        const std::uint8_t* p = (*next)->frame.pixel(100, 100);
        EXPECT_NEAR(p[1], 200, 8);
        EXPECT_NEAR(p[2], 30, 8);
        ++frames;
    }
    EXPECT_EQ(frames, 30);  // the edit's own rate without a frame rate given
}

TEST(Exporter, GifOfTheEditAtItsRateAndSize) {
    Edit edit(1.0, true);
    const QString path = edit.dir.filePath("clip.gif");
    Progress progress;
    ASSERT_TRUE(
        Exporter::exportGIF(edit.rendered, std::nullopt, path, Size{160, 120}, 10, true, true, progress.callback()).ok());
    EXPECT_EQ(progress.values.back(), 1.0);
    const Json report = ffprobe(path);
    const auto video = probe::streamsOf(report, "video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["codec_name"], "gif");
    EXPECT_EQ(video[0]["width"], 160);
    EXPECT_EQ(video[0]["height"], 120);
    // Ten frames of a tenth of a second each; the tolerance is half a frame, so one lost or added
    // frame fails.
    EXPECT_NEAR(std::stod(report["format"]["duration"].get<std::string>()), 1.0, 0.05);
}

TEST(Exporter, CancelEndsTheMovieAndRemovesIt) {
    Edit edit(2.0, true);
    const QString path = edit.dir.filePath("cancelled.mp4");
    std::atomic<bool> cancel{false};
    MovieExportSettings s;
    s.path = path;
    s.bitrate = 500'000;
    auto st = Exporter::exportMovie(
        edit.rendered, std::nullopt, s,
        [&](double v) {
            // Cancels from inside the export's own progress call, once a fifth is done, so that
            // the export is well under way when it has to stop and remove its file.
            if (v > 0.2) cancel = true;
        },
        &cancel);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().writerError.code, MediaError::Code::cancelled);
    EXPECT_FALSE(QFile::exists(path));
}

// A drawing that goes on until the stop of its thread is asked, as a long caption drawing does;
// says whether the stop came.
class DrawsUntilStopped final : public FrameFunction {
public:
    explicit DrawsUntilStopped(Size size) : m_size(size) {}
    Frame render(const FrameRequest&) override {
        m_started.store(true);
        // The stop belongs to the calling thread, so it has to be fetched here, in the drawing
        // itself, and not in the constructor, which runs on the test's thread. It can be null.
        const auto stop = ReadStop::current();
        // A stop that does not come ends in a failed check after this limit instead of a test that
        // hangs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::scaled(20000));
        while (!(stop && stop->load()) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop also ends at the time limit, so the stop is looked at again before it is
        // recorded.
        if (stop && stop->load()) m_stopped.store(true);
        return Frame::allocate(int(m_size.width), int(m_size.height));
    }
    // Atomic because the export's render threads set them while the test's threads read them.
    std::atomic<bool> m_started{false}, m_stopped{false};

private:
    Size m_size;
};

// Cancelling an export stops the frames being drawn, not only those after them: the drawing
// on the export's render threads sees the cancel as its stop.
TEST(Exporter, CancelReachesTheFramesBeingDrawn) {
    Edit edit(1.0, false);
    const QString path = edit.dir.filePath("stopped.mp4");
    auto drawing = std::make_shared<DrawsUntilStopped>(edit.rendered.renderSize);
    std::atomic<bool> cancel{false}, ended{false};
    // Waits for a drawing to begin, since a cancel before that would not show that a frame in
    // progress is stopped. `ended` lets the thread finish when the export returns without having
    // drawn anything; otherwise the join would wait forever.
    std::thread canceller([&] {
        while (!drawing->m_started.load() && !ended.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cancel = true;
    });
    MovieExportSettings s;
    s.path = path;
    s.bitrate = 500'000;
    const ExportLook look{drawing, {EditTrack::recorded}, edit.rendered.renderSize};
    auto st = Exporter::exportMovie(edit.rendered, look, s, {}, &cancel);
    // Set before the join, and with no ASSERT between the thread's start and the join: returning
    // with the thread still joinable would end the whole program.
    ended = true;
    canceller.join();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().writerError.code, MediaError::Code::cancelled);
    EXPECT_TRUE(drawing->m_stopped.load()) << "the frame being drawn was not told to stop";
    EXPECT_FALSE(QFile::exists(path));
}

// A picture that asks for far more than the rate allows, so that the encoder has to hold back on
// every frame: fresh noise over the whole picture, frame after frame.
QString writeNoise(const QString& path, double seconds) {
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 0, 0, 30};
    // The source is held to a quantizer and names no bit rate, so the noise is not thinned out by
    // a rate limit before the export under test reads it.
    s.video->quantizer = 18;
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return {};
    writer.startSession(MediaTime::zero(30));
    // The fixed seed gives the same pictures on each run. The generator lives outside the loop, so
    // it runs on from frame to frame and does not repeat itself.
    cv::RNG rng(7);
    const int frames = int(seconds * 30);
    for (int i = 0; i < frames; ++i) {
        Frame f = Frame::allocate(320, 240);
        // The upper bound is exclusive, so bytes run from 0 to 255.
        rng.fill(frameMat(f), cv::RNG::UNIFORM, 0, 256);
        writer.appendVideo(f, MediaTime{i, 30});
    }
    // The end of the last frame, not its start: for 8 seconds, frame 239 starts at 239/30 and the
    // session ends at 240/30.
    writer.endSession(MediaTime{frames, 30});
    return writer.finishAndWait() ? path : QString();
}

TEST(Exporter, MoviesKeepTheBitRateTheSettingNames) {
    QTemporaryDir dir;
    constexpr double seconds = 8;
    const QString source = writeNoise(dir.filePath("noise.mp4"), seconds);
    ASSERT_FALSE(source.isEmpty());
    EditDocument d;
    d.segments = {Segment{Uuid::create(), 0, seconds, 1, false}};
    auto rendered = render(d, source, std::make_shared<GainBox>(1.0f), nullptr, {});
    ASSERT_TRUE(rendered.ok());
    struct Case {
        const char* name;
        VideoCodec codec;
    };
    for (const Case& c : {Case{"H.264", VideoCodec::h264}, Case{"HEVC", VideoCodec::hevc}}) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".mp4");
        MovieExportSettings s;
        s.path = path;
        s.codec = c.codec;
        s.bitrate = 1'000'000;
        s.frameRate = 30;
        ASSERT_TRUE(Exporter::exportMovie(*rendered, std::nullopt, s, {}).ok()) << c.name;
        const auto video = probe::streamsOf(ffprobe(path), "video");
        ASSERT_EQ(video.size(), 1u) << c.name;
        // The video track's own rate: its samples' bytes over its length. However many threads
        // encode (their timing moves the rate control), the movie stays near the rate named, and
        // over it by no more than the encoder's one-second buffer can hold.
        const double rate = std::stod(video[0].value("bit_rate", "0"));
        // For 8 seconds at 1,000,000 bits a second this allows 1,000,000 × 9 / 8 = 1,125,000; a
        // longer movie would bring the limit closer to the rate named.
        EXPECT_LE(rate, double(s.bitrate) * (seconds + 1) / seconds) << c.name;
        // At least 700,000. Noise can use up whatever rate it is given, so a lower figure means
        // that the setting was not followed. A missing `bit_rate` reads as 0 and fails here.
        EXPECT_GE(rate, 0.7 * double(s.bitrate)) << c.name;
    }
}

}  // namespace
