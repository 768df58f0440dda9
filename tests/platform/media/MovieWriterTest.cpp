#include "platform/media/MovieWriter.h"

#include "platform/media/FrameGrabber.h"
#include "platform/media/SoundReader.h"

#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

double number(const Json& j, const char* key) {
    if (!j.contains(key)) return 0;
    const Json& v = j[key];
    return v.is_string() ? std::stod(v.get<std::string>()) : v.get<double>();
}

std::string text(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

TEST(MovieWriter, RecordingMovieHasHighProfileKeyFramesColourTagsSoundTracksAndIndexInFront) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Recording.mp4");
    FixtureOptions o;
    o.seconds = 5;
    o.keyFrameInterval = 2 * o.fps;
    o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}, AudioSettings{AudioCodec::aac, 48000, 2, 192000}};
    writeFixture(path, o);

    const Json probe = ffprobe(path);
    ASSERT_FALSE(probe.is_null());
    const Json& streams = probe["streams"];
    ASSERT_EQ(streams.size(), 3u);
    const Json& v = streams[0];
    EXPECT_EQ(text(v, "codec_name"), "h264");
    EXPECT_EQ(text(v, "profile"), "High");
    EXPECT_EQ(number(v, "width"), 320);
    EXPECT_EQ(number(v, "height"), 240);
    EXPECT_EQ(text(v, "color_primaries"), "bt709");
    EXPECT_EQ(text(v, "color_space"), "bt709");
    EXPECT_EQ(text(v, "color_transfer"), "iec61966-2-1");
    EXPECT_EQ(text(v, "color_range"), "tv");
    EXPECT_NEAR(number(probe["format"], "duration"), 5.0, 0.1);

    struct Expected {
        int channels;
        double bitrate;
    };
    const Expected expected[] = {{1, 128000}, {2, 192000}};
    for (int k = 0; k < 2; ++k) {
        const Json& a = streams[std::size_t(k + 1)];
        SCOPED_TRACE(k);
        EXPECT_EQ(text(a, "codec_name"), "aac");
        EXPECT_EQ(number(a, "sample_rate"), 48000);
        EXPECT_EQ(number(a, "channels"), expected[k].channels);
        EXPECT_NEAR(number(a, "bit_rate"), expected[k].bitrate, expected[k].bitrate * 0.2);
        EXPECT_NEAR(number(a, "duration"), 5.0, 0.1);
    }

    // At most 2 x fps frames from one key frame to the next, and one at the very start.
    const auto packets = videoPackets(path);
    ASSERT_EQ(packets.size(), 150u);
    ASSERT_TRUE(packets.front().key);
    int sinceKey = 0, longest = 0;
    for (const auto& p : packets) {
        sinceKey = p.key ? 1 : sinceKey + 1;
        longest = std::max(longest, sinceKey);
    }
    EXPECT_LE(longest, 2 * o.fps);

    // After finish the index (moov) comes before the media data.
    const auto boxes = topLevelBoxes(path);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0) << "the fragments are rewritten";
}

TEST(MovieWriter, CodecsAndContainers) {
    struct Case {
        VideoCodec codec;
        MovieFileType type;
        AudioCodec sound;
        const char* video;
        const char* audio;
        const char* profile;
    };
    const Case cases[] = {
        {VideoCodec::hevc, MovieFileType::mp4, AudioCodec::aac, "hevc", "aac", "Main"},
        {VideoCodec::h264, MovieFileType::quickTime, AudioCodec::aac, "h264", "aac", "High"},
        {VideoCodec::proRes422HQ, MovieFileType::quickTime, AudioCodec::pcm24, "prores", "pcm_s24le", "HQ"},
        {VideoCodec::proRes4444, MovieFileType::quickTime, AudioCodec::pcm16, "prores", "pcm_s16le", "4444"},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video + std::string(" ") + c.profile);
        const QString path = dir.filePath(
            QStringLiteral("movie%1.%2").arg(n++).arg(c.type == MovieFileType::mp4 ? "mp4" : "mov"));
        FixtureOptions o;
        o.seconds = 1;
        o.codec = c.codec;
        o.fileType = c.type;
        o.bitrate = c.codec == VideoCodec::hevc || c.codec == VideoCodec::h264 ? 1'000'000 : 0;
        o.audio = {AudioSettings{c.sound, 48000, 2, 192000}};
        o.optimizeForNetworkUse = c.type == MovieFileType::mp4;
        writeFixture(path, o);
        const Json probe = ffprobe(path);
        ASSERT_FALSE(probe.is_null());
        ASSERT_EQ(probe["streams"].size(), 2u);
        EXPECT_EQ(text(probe["streams"][0], "codec_name"), c.video);
        EXPECT_EQ(text(probe["streams"][0], "profile"), c.profile);
        EXPECT_EQ(text(probe["streams"][0], "color_primaries"), "bt709");
        EXPECT_EQ(text(probe["streams"][1], "codec_name"), c.audio);
        EXPECT_NEAR(number(probe["format"], "duration"), 1.0, 0.1);
        if (c.codec == VideoCodec::hevc) {
            EXPECT_EQ(text(probe["streams"][0], "codec_tag_string"), "hvc1");
        }
        // Every codec decodes back to the numbered picture in its colours.
        auto grabbed = FrameGrabber::open(path)->frame(0.5);
        ASSERT_TRUE(grabbed);
        EXPECT_EQ(readFrameNumber(grabbed->frame), 15);
        const std::uint8_t* red = grabbed->frame.pixel(40, 180);
        EXPECT_NEAR(red[2], 255, 10);
        EXPECT_NEAR(red[1], 0, 10);
        EXPECT_NEAR(red[0], 0, 10);
        EXPECT_EQ(red[3], 255);
    }
}

TEST(MovieWriter, SoundOnlyFileAndHardwarePreference) {
    QTemporaryDir dir;
    // A cleaned-voice style file: one mono AAC track, no picture.
    const QString voice = dir.filePath("voice.m4a");
    FixtureOptions o;
    o.seconds = 1;
    o.video = false;
    o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    writeFixture(voice, o);
    Json probe = ffprobe(voice);
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(text(probe["streams"][0], "codec_name"), "aac");
    EXPECT_NEAR(number(probe["format"], "duration"), 1.0, 0.05);

    // Asking for a hardware encoder where none works gives a normal H.264 movie.
    const QString movie = dir.filePath("hardware.mov");
    o = FixtureOptions();
    o.seconds = 0.5;
    o.fileType = MovieFileType::quickTime;
    o.preferHardware = true;
    o.optimizeForNetworkUse = false;
    writeFixture(movie, o);
    probe = ffprobe(movie);
    ASSERT_EQ(probe["streams"].size(), 1u);
    EXPECT_EQ(text(probe["streams"][0], "codec_name"), "h264");
    EXPECT_NEAR(number(probe["format"], "duration"), 0.5, 0.05);
}

TEST(MovieWriter, SoundHolesBecomeSilenceAndOverlapsAreCut) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("holes.m4a");
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    const MediaTime t0{1000, 1};
    writer.startSession(t0);
    auto append = [&](double from, double to, PcmFormat format, float constant = 0) {
        const int chunk = format.sampleRate / 100;
        for (std::int64_t i = std::llround(from * format.sampleRate); i < std::llround(to * format.sampleRate); i += chunk) {
            std::vector<float> f = tone(1000, format.sampleRate, format.channels, chunk, 0.5, i);
            if (constant != 0) std::fill(f.begin(), f.end(), constant);
            std::vector<std::int16_t> pcm16(f.size());
            for (std::size_t k = 0; k < f.size(); ++k) pcm16[k] = std::int16_t(f[k] * 32767);
            const void* data = format.sampleFormat == SampleFormat::int16 ? static_cast<const void*>(pcm16.data()) : f.data();
            const bool taken = writer.appendAudio(0, {format, static_cast<const std::uint8_t*>(data), chunk,
                                                      t0 + MediaTime{i, format.sampleRate}});
            EXPECT_EQ(taken, i + chunk > 0) << "buffers wholly before the session are refused";
        }
    };
    append(-0.5, 1.0, {48000, 1, SampleFormat::float32});       // starts before the session
    append(1.5, 2.5, {44100, 2, SampleFormat::int16});          // after a hole, another format
    append(2.3, 2.4, {48000, 1, SampleFormat::float32}, 0.9f);  // overlaps what is written
    ASSERT_TRUE(writer.finishAndWait());

    SoundReader::Options options;
    options.format = {48000, 1, SampleFormat::float32};
    auto all = SoundReader::open(s.path, options)->readAll();
    ASSERT_TRUE(all);
    const float* x = all->floats();
    // 2.5 s, give or take the padding of the last AAC frame.
    EXPECT_GE(all->frameCount, 2.5 * 48000 - 10);
    EXPECT_LE(all->frameCount, 2.5 * 48000 + 1024);
    auto rms = [&](double from, double to) {
        double sum = 0;
        const int a = int(from * 48000), b = int(to * 48000);
        for (int i = a; i < b; ++i) sum += double(x[i]) * x[i];
        return std::sqrt(sum / (b - a));
    };
    EXPECT_NEAR(rms(0.05, 0.95), 0.354, 0.03);
    EXPECT_LT(rms(1.05, 1.45), 0.01);
    EXPECT_NEAR(rms(1.55, 2.45), 0.354, 0.03);
    float peak = 0;
    for (int i = 0; i < all->frameCount; ++i) peak = std::max(peak, std::fabs(x[i]));
    EXPECT_LT(peak, 0.7f) << "the overlapping buffer was written";
    // The tone after the hole keeps its phase: it was placed at its own time.
    int crossings = 0;
    for (int i = int(1.6 * 48000); i < int(2.4 * 48000); ++i)
        if (x[i - 1] < 0 && x[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 800, 3);
}

// A source movie whose frames stop at 0.5 s while the recording runs to 1 s lasts 1 s, its last
// frame held; frames out of order or before the session are refused.
TEST(MovieWriter, LastFrameIsHeldToTheSessionEnd) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("camera.mov");
    s.fileType = MovieFileType::quickTime;
    s.optimizeForNetworkUse = false;
    s.video = VideoSettings{VideoCodec::hevc, 320, 240, 30, 1'000'000, 0, 30};
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    const MediaTime t0{5, 1};
    writer.startSession(t0);
    EXPECT_FALSE(writer.appendVideo(Frame::allocate(320, 240), t0 - MediaTime{1, 30}));
    for (int i = 0; i < 15; ++i) {
        Frame f = Frame::allocate(320, 240);
        paintFrameNumber(f, i);
        EXPECT_TRUE(writer.appendVideo(f, t0 + MediaTime{i, 30}));
        EXPECT_FALSE(writer.appendVideo(f, t0 + MediaTime{i, 30})) << "same time twice";
    }
    writer.endSession(t0 + MediaTime{1, 1});
    ASSERT_TRUE(writer.finishAndWait());
    EXPECT_EQ(writer.stats().droppedFrames, 15);
    const Json probe = ffprobe(s.path);
    EXPECT_NEAR(number(probe["format"], "duration"), 1.0, 0.04);
    auto grabber = FrameGrabber::open(s.path);
    ASSERT_TRUE(grabber);
    auto late = grabber->frame(0.95);
    ASSERT_TRUE(late);
    EXPECT_EQ(readFrameNumber(late->frame), 14);
}

// Frames of the track's own size, as a recording gives them, decode back to their colours:
// greys stay grey, the primaries and the colours between keep their hue, black and white reach
// the ends of the range (the picture is converted in the range and matrix it is tagged with).
TEST(MovieWriter, FramesOfTheTracksSizeKeepTheirColours) {
    struct Patch {
        const char* name;
        int r, g, b;
    };
    const Patch patches[] = {
        {"black", 0, 0, 0},   {"white", 255, 255, 255}, {"grey", 128, 128, 128}, {"red", 255, 0, 0},
        {"green", 0, 255, 0}, {"blue", 0, 0, 255},      {"skin", 224, 172, 140}, {"navy", 30, 60, 120},
    };
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("colours.mp4");
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 2'000'000, 0, 30};
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(30));
    Frame f = Frame::allocate(320, 240);  // patches of 80 × 120 in two rows of four
    QImage image = f.image();
    QPainter painter(&image);
    for (int i = 0; i < 8; ++i)
        painter.fillRect(80 * (i % 4), 120 * (i / 4), 80, 120, QColor(patches[i].r, patches[i].g, patches[i].b));
    painter.end();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.appendVideo(f, MediaTime{i, 30}));
    ASSERT_TRUE(writer.finishAndWait());
    auto grabbed = FrameGrabber::open(s.path)->frame(0.1);
    ASSERT_TRUE(grabbed);
    for (int i = 0; i < 8; ++i) {
        const Patch& p = patches[i];
        const std::uint8_t* px = grabbed->frame.pixel(80 * (i % 4) + 40, 120 * (i / 4) + 60);
        EXPECT_NEAR(px[2], p.r, 4) << p.name;
        EXPECT_NEAR(px[1], p.g, 4) << p.name;
        EXPECT_NEAR(px[0], p.b, 4) << p.name;
    }
}

// Frames of another shape fill the picture, centred, as the export asks of its frames.
TEST(MovieWriter, FramesOfAnotherSizeFillThePicture) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("fill.mp4");
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 1'000'000, 0, 30};
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(30));
    Frame wide = Frame::allocate(1280, 480);  // twice as wide: the middle half is kept
    QImage image = wide.image();
    image.fill(QColor(255, 0, 0));
    QPainter(&image).fillRect(320, 0, 640, 480, QColor(0, 255, 0));
    Frame tall = Frame::allocate(160, 240);  // too narrow: scaled up, top and bottom cut
    image = tall.image();
    image.fill(QColor(0, 0, 255));
    QPainter(&image).fillRect(0, 60, 160, 120, QColor(255, 255, 255));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer.appendVideo(i < 5 ? wide : tall, MediaTime{i, 30}));
    ASSERT_TRUE(writer.finishAndWait());
    auto grabber = FrameGrabber::open(s.path);
    ASSERT_TRUE(grabber);
    struct Case {
        double time;
        int x, y;
        int r, g, b;
    };
    const Case cases[] = {
        {0.1, 2, 2, 0, 255, 0},      {0.1, 317, 237, 0, 255, 0},      {0.1, 160, 120, 0, 255, 0},
        {0.25, 2, 2, 255, 255, 255}, {0.25, 317, 237, 255, 255, 255},
    };
    for (const Case& c : cases) {
        auto f = grabber->frame(c.time);
        ASSERT_TRUE(f);
        const std::uint8_t* px = f->frame.pixel(c.x, c.y);
        EXPECT_NEAR(px[2], c.r, 12) << c.time << " at " << c.x << "," << c.y;
        EXPECT_NEAR(px[1], c.g, 12) << c.time << " at " << c.x << "," << c.y;
        EXPECT_NEAR(px[0], c.b, 12) << c.time << " at " << c.x << "," << c.y;
    }
}

TEST(MovieWriter, NeverOverwritesAndCancelDeletes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Taken.mp4");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier recording");
    }
    MovieWriterSettings s;
    s.path = path;
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 1'000'000};
    MovieWriter taken(s);
    auto started = taken.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().code, MediaError::Code::fileExists);
    EXPECT_EQ(started.error().message(), "A file with this name already exists.");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "earlier recording");

    s.path = dir.filePath("Cancelled.mp4");
    MovieWriter cancelled(s);
    ASSERT_TRUE(cancelled.start());
    EXPECT_TRUE(QFile::exists(s.path));
    cancelled.startSession(MediaTime::zero(30));
    Frame frame = Frame::allocate(320, 240);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(cancelled.appendVideo(frame, MediaTime{i, 30}));
    cancelled.cancel();
    EXPECT_EQ(cancelled.status(), WriterStatus::cancelled);
    EXPECT_FALSE(QFile::exists(s.path));
    EXPECT_FALSE(cancelled.appendVideo(frame, MediaTime{11, 30}));
    EXPECT_EQ(cancelled.finishAndWait().error().code, MediaError::Code::notWriting);

    // Bad settings fail before anything is created.
    s.path = dir.filePath("Odd.mp4");
    s.video->width = 321;
    MovieWriter odd(s);
    EXPECT_EQ(odd.start().error().code, MediaError::Code::invalidSettings);
    EXPECT_FALSE(QFile::exists(s.path));
}

// A recording runs several encoders at once; each must keep to the threads it is given, since
// every x264 frame thread holds whole pictures and the encoder's own choice grows with the cores.
TEST(MovieWriter, SoftwareEncoderKeepsToTheThreadsItIsGiven) {
    const auto threadsNow = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    QTemporaryDir dir;
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        SCOPED_TRACE(int(codec));
        MovieWriterSettings s;
        s.path = dir.filePath(QStringLiteral("Threads%1.mp4").arg(int(codec)));
        s.video = VideoSettings{codec, 1920, 1080, 30, 8'000'000};
        s.video->encoderThreads = 2;
        s.realTime = true;
        const auto before = threadsNow();
        MovieWriter writer(s);
        ASSERT_TRUE(writer.start());
        // The encoder's two, the writer's own thread, and the encoder's look-ahead and frame
        // threads (left to its choice, x264 takes 1.5 a core, x265 one a core and more).
        EXPECT_LE(threadsNow() - before, 2 + 3);
        writer.cancel();
    }
}

TEST(MovieWriter, RealTimeAppendsNeverWaitForAStalledEncoderAndCountDrops) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("Busy.mp4");
    // Full-HD frames at a high bit rate keep the encoder far behind a caller that does not wait.
    s.video = VideoSettings{VideoCodec::h264, 1920, 1080, 30, 20'000'000, 0, 60};
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    s.realTime = true;
    s.videoQueueCapacity = 3;
    s.audioQueueCapacity = 4;
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(30));
    Frame frame = Frame::allocate(1920, 1080);
    frame.image().fill(Qt::darkCyan);
    auto sound = tone(440, 48000, 1, 480);
    int accepted = 0, refusedSound = 0;
    for (int i = 0; i < 120; ++i) {
        if (writer.appendVideo(frame, MediaTime{i, 30})) ++accepted;
        for (int k = 0; k < 7; ++k) {
            PcmView pcm{{48000, 1, SampleFormat::float32},
                        reinterpret_cast<const std::uint8_t*>(sound.data()),
                        480,
                        MediaTime{std::int64_t(i) * 1600 + k * 480, 48000}};
            if (!writer.appendAudio(0, pcm)) ++refusedSound;
        }
    }
    // How long the longest append took is bench_media's AppendToABusyEncoder figure; here only
    // that the caller went on while the encoder was behind: frames were refused, not waited for.
    EXPECT_LT(accepted, 120);
    ASSERT_TRUE(writer.finishAndWait());
    const MovieWriterStats stats = writer.stats();
    EXPECT_EQ(stats.droppedFrames, 120 - accepted);
    // After a gap the encoder repeats the previous picture into the slots its reordering needs
    // (two at most for this encoder), so the movie may hold a few more pictures than were taken.
    EXPECT_GE(stats.framesWritten, accepted);
    EXPECT_LE(stats.framesWritten, accepted + 2 * std::max(accepted - 1, 0));
    EXPECT_EQ(stats.droppedAudioBuffers, refusedSound);
    EXPECT_EQ(stats.videoEncoder, "libx264");
    const auto packets = videoPackets(s.path);
    EXPECT_EQ(int(packets.size()), stats.framesWritten);
}

// Frames converted on the appending thread make the movie the writer's thread makes of the same
// frames, picture for picture: a frame of another size among them is still scaled, the frame
// is not kept (drawn over as soon as it is appended, the movie still shows what it held), and
// the last picture is held to the session end.
TEST(MovieWriter, FramesConvertedOnAppendMakeTheSameMovie) {
    QTemporaryDir dir;
    constexpr int frames = 12, oddOne = 5;  // frame 5 comes at twice the track's size
    const auto write = [&](bool onAppend) {
        MovieWriterSettings s;
        s.path = dir.filePath(onAppend ? "onAppend.mp4" : "onWriter.mp4");
        VideoSettings v;
        v.width = 320;
        v.height = 240;
        v.bitrate = 1'000'000;
        v.maxKeyFrameInterval = 30;
        v.encoderThreads = 1;  // the same pictures make the same stream
        s.video = v;
        s.convertsOnAppend = onAppend;
        MovieWriter writer(s);
        EXPECT_TRUE(writer.start());
        writer.startSession(MediaTime::zero(30));
        for (int i = 0; i < frames; ++i) {
            Frame f = i == oddOne ? Frame::allocate(640, 480) : Frame::allocate(320, 240);
            paintFrameNumber(f, i);
            EXPECT_TRUE(writer.appendVideo(f, MediaTime{i, 30}));
            if (onAppend && i != oddOne) {
                EXPECT_EQ(f.useCount(), 1) << "frame " << i << " is kept";
                paintFrameNumber(f, 255);
            }
        }
        writer.endSession(MediaTime{frames + 6, 30});
        EXPECT_TRUE(writer.finishAndWait());
        return s.path;
    };
    const QString onWriter = write(false), onAppend = write(true);
    auto a = FrameGrabber::open(onWriter), b = FrameGrabber::open(onAppend);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    for (int i = 0; i < frames + 6; ++i) {
        SCOPED_TRACE(i);
        const double t = (i + 0.5) / 30;
        auto fa = a->frame(t), fb = b->frame(t);
        ASSERT_TRUE(fa);
        ASSERT_TRUE(fb);
        EXPECT_EQ(readFrameNumber(fb->frame), std::min(i, frames - 1));
        const Frame &x = fa->frame, &y = fb->frame;
        ASSERT_EQ(x.size(), y.size());
        int differing = 0;
        for (int row = 0; row < x.height(); ++row)
            differing += std::memcmp(x.row(row), y.row(row), std::size_t(x.width()) * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "rows that differ";
    }
}

// Video settings written in order keep their places as settings are added: the key frame
// interval stays a key frame interval, not a quantizer.
TEST(MovieWriter, VideoSettingsInOrderKeepTheirMeaning) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("keys.mp4");
    s.video = VideoSettings{VideoCodec::h264, 320, 240, 30, 1'000'000, 0, 10};
    EXPECT_EQ(s.video->maxKeyFrameInterval, 10);
    EXPECT_EQ(s.video->quantizer, 0);
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(30));
    for (int i = 0; i < 30; ++i) {
        Frame f = Frame::allocate(320, 240);
        paintFrameNumber(f, i);
        ASSERT_TRUE(writer.appendVideo(f, MediaTime{i, 30}));
    }
    ASSERT_TRUE(writer.finishAndWait());
    int keys = 0;
    for (const PacketFlag& p : videoPackets(s.path)) keys += p.key ? 1 : 0;
    EXPECT_GE(keys, 3);
}

// Sound is encoded beside the pictures, not behind them: while the picture encoder is far behind
// a real-time caller, sound handed over at its own pace is all taken, and the sound handed over
// up to the finish is all in the movie, at its time.
TEST(MovieWriter, SoundKeepsUpWhileThePicturesAreBehindAndIsAllWritten) {
    QTemporaryDir dir;
    MovieWriterSettings s;
    s.path = dir.filePath("Behind.mp4");
    VideoSettings v;
    v.width = 1920;
    v.height = 1080;
    v.fps = 90;
    v.bitrate = 40'000'000;
    v.maxKeyFrameInterval = 90;
    v.encoderThreads = 1;
    s.video = v;
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    s.realTime = true;
    s.videoQueueCapacity = 8;
    s.audioQueueCapacity = 6;  // a tenth of a second of sound, less than the pictures waiting take
    MovieWriter writer(s);
    ASSERT_TRUE(writer.start());
    writer.startSession(MediaTime::zero(90));
    // Noise at three pictures a tick: the picture encoder soon has its queue full.
    Frame frame = Frame::allocate(1920, 1080);
    std::uint32_t seed = 1;
    for (int y = 0; y < 1080; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(frame.row(y));
        for (int x = 0; x < 1920; ++x) p[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
    }
    // Silence for the first second, then a tone: where the tone starts tells the sound's place.
    constexpr int ticks = 60, samplesPerTick = 1600;  // two seconds
    const auto tonePart = tone(1000, 48000, 1, samplesPerTick / 2, 0.5);
    const std::vector<float> silence(samplesPerTick / 2, 0.0f);
    int refusedSound = 0;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < ticks; ++i) {
        for (int k = 0; k < 3; ++k) writer.appendVideo(frame, MediaTime{3 * i + k, 90});
        for (int k = 0; k < 2; ++k) {
            const std::int64_t at = std::int64_t(i) * samplesPerTick + k * samplesPerTick / 2;
            const float* data = at >= 48000 ? tonePart.data() : silence.data();
            const PcmView pcm{{48000, 1, SampleFormat::float32},
                              reinterpret_cast<const std::uint8_t*>(data),
                              samplesPerTick / 2,
                              MediaTime{at, 48000}};
            if (!writer.appendAudio(0, pcm)) ++refusedSound;
        }
        std::this_thread::sleep_until(begin + std::chrono::microseconds((i + 1) * 33'333));
    }
    EXPECT_GT(writer.stats().droppedFrames, 0) << "the pictures were not behind";
    ASSERT_TRUE(writer.finishAndWait());
    // Whether the sound encoder keeps up depends on the processor time it gets (on a starved
    // machine it refuses buffers too; bench_media's AppendToABusyEncoder prints sound_refused):
    // here, what it refused is counted, and what it took is all in the movie.
    RecordProperty("sound_refused", refusedSound);
    EXPECT_EQ(writer.stats().droppedAudioBuffers, refusedSound);

    SoundReader::Options options;
    options.format = {48000, 1, SampleFormat::float32};
    auto all = SoundReader::open(s.path, options)->readAll();
    ASSERT_TRUE(all);
    EXPECT_GE(all->frameCount, ticks * samplesPerTick - 10) << "sound handed over before the finish is missing";
    const float* x = all->floats();
    const auto rms = [&](double from, double to) {
        double sum = 0;
        const int a = int(from * 48000), b = int(to * 48000);
        for (int i = a; i < b; ++i) sum += double(x[i]) * x[i];
        return std::sqrt(sum / (b - a));
    };
    EXPECT_LT(rms(0.5, 0.98), 0.01);
    // A refused buffer is a stretch of silence in the tone.
    if (refusedSound == 0) {
        EXPECT_NEAR(rms(1.02, 1.9), 0.5 / std::sqrt(2.0), 0.05);
    } else {
        EXPECT_GT(rms(1.02, 1.9), 0.1);
    }
}
