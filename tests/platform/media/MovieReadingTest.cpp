#include "platform/media/FrameGrabber.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/SoundReader.h"

#include "MediaFixtures.h"
#include "support/HeaderOnlyMovie.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

// One fixture for every reading test: 3 s of numbered 320x240 frames at 30 fps with a key
// frame every second, a stereo tone track first and a mono tone track second.
class MovieReading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        s_path = s_dir->filePath("Fixture.mp4");
        FixtureOptions o;
        o.seconds = 3;
        o.keyFrameInterval = 30;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 2, 192000}, AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
        writeFixture(s_path, o);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QTemporaryDir* s_dir;
    static QString s_path;

    QString damagedCopy(const QString& name, qint64 keepBytes) {
        QFile in(s_path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QString path = s_dir->filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.read(keepBytes));
        return path;
    }
};
QTemporaryDir* MovieReading::s_dir = nullptr;
QString MovieReading::s_path;

void expectColour(const Frame& f, int x, int y, int r, int g, int b) {
    const std::uint8_t* px = f.pixel(x, y);
    EXPECT_NEAR(px[2], r, 8) << "at " << x << "," << y;
    EXPECT_NEAR(px[1], g, 8) << "at " << x << "," << y;
    EXPECT_NEAR(px[0], b, 8) << "at " << x << "," << y;
    EXPECT_EQ(px[3], 255);
}

}  // namespace

TEST_F(MovieReading, ProbeDescribesTracks) {
    auto info = MovieInfo::probe(s_path);
    ASSERT_TRUE(info) << info.error().detail.toStdString();
    EXPECT_NEAR(info->duration.seconds(), 3.0, 0.05);
    ASSERT_EQ(info->tracks.size(), 3u);
    const TrackInfo* v = info->firstVideoTrack();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->trackId, 1);
    EXPECT_EQ(v->codec, "h264");
    EXPECT_EQ(v->profile, "High");
    EXPECT_EQ(v->width, 320);
    EXPECT_EQ(v->height, 240);
    EXPECT_NEAR(v->frameRate, 30, 0.01);
    EXPECT_EQ(v->frameCount, 90);
    EXPECT_EQ(v->colorPrimaries, "bt709");
    EXPECT_EQ(v->colorTransfer, "iec61966-2-1");
    EXPECT_EQ(v->colorMatrix, "bt709");
    ASSERT_EQ(info->audioTracks().size(), 2u);
    EXPECT_EQ(info->firstAudioTrack()->channels, 2);
    const TrackInfo* mono = info->firstMonoAudioTrack();
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->trackId, 3);
    EXPECT_EQ(mono->sampleRate, 48000);
    EXPECT_EQ(mono->codec, "aac");
    EXPECT_NEAR(mono->timeRange.duration.seconds(), 3.0, 0.05);
}

TEST_F(MovieReading, DamagedMissingAndNonMediaFilesGiveErrors) {
    QByteArray noise(64 * 1024, 0);
    QRandomGenerator random(20261214);  // fixed: some noise happens to pass for raw sound
    for (auto& c : noise) c = char(random.generate());
    const QString noisePath = s_dir->filePath("random.mp4");
    {
        QFile f(noisePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noise);
    }
    struct Case {
        QString path;
        MediaError::Code code;
    };
    const Case cases[] = {
        {noisePath, MediaError::Code::notMedia},
        {damagedCopy("empty.mp4", 0), MediaError::Code::notMedia},
        {damagedCopy("header.mp4", 100), MediaError::Code::notMedia},
        {s_dir->filePath("missing.mp4"), MediaError::Code::cannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto info = MovieInfo::probe(c.path);
        ASSERT_FALSE(info);
        EXPECT_EQ(info.error().code, c.code);
        auto grabber = FrameGrabber::open(c.path);
        ASSERT_FALSE(grabber);
        EXPECT_EQ(grabber.error().code, c.code);
        EXPECT_FALSE(FrameReader::open(c.path));
        EXPECT_FALSE(SoundReader::open(c.path, {}));
    }

    // The index survives at the front, the media data is cut off a third of the way in: times
    // whose frames are gone give an error, earlier ones still decode.
    QFile original(s_path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const qint64 media = bytes.indexOf("mdat") + 4;
    ASSERT_GT(media, 8);
    const QString truncated = damagedCopy("truncated.mp4", media + (bytes.size() - media) / 3);
    auto grabber = FrameGrabber::open(truncated);
    ASSERT_TRUE(grabber);
    auto late = grabber->frame(2.5);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, MediaError::Code::decodingFailed);
    auto early = grabber->frame(0.2);
    ASSERT_TRUE(early);
    EXPECT_EQ(readFrameNumber(early->frame), 6);
    auto reader = FrameReader::open(truncated);
    ASSERT_TRUE(reader);
    int frames = 0;
    for (;;) {
        auto f = reader->next();
        ASSERT_TRUE(f);
        if (!*f) break;
        ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 90);
}

// A movie whose header describes its tracks but which holds no sample of them opens, and says
// it has nothing to play: the header a killed take's muxer wrote before its first fragment, and
// an index whose media was cut off before the first sample. A movie with media says it has some.
TEST_F(MovieReading, AMovieWithAHeaderAndNoMediaSaysSo) {
    const QString headerOnly = s_dir->filePath("header only.mp4");
    ASSERT_TRUE(test::writeHeaderOnlyMovie(headerOnly));
    QFile original(s_path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const qint64 media = bytes.indexOf("mdat") + 4;
    ASSERT_GT(media, 8);
    struct Case {
        const char* name;
        QString path;
        bool noMedia;
    };
    const Case cases[] = {
        {"a fragmented movie's header alone", headerOnly, true},
        {"an index whose media is cut off", damagedCopy("index only.mp4", media), true},
        {"a movie cut a third of the way in", damagedCopy("a third.mp4", media + (bytes.size() - media) / 3), false},
        {"a whole movie", s_path, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = MovieInfo::probe(c.path);
        ASSERT_TRUE(info) << info.error().detail.toStdString();
        EXPECT_EQ(info->noMedia, c.noMedia);
        EXPECT_TRUE(info->firstVideoTrack());
    }
}

// A take killed inside its first fragment leaves the fragment cut short: the sound before its
// first picture may be whole, the picture is not, and the movie has no picture to show. Once its
// first picture is whole it has one.
TEST_F(MovieReading, AMovieCutInsideItsFirstFragmentHoldsNoPictureUntilItsFirstPictureIsWhole) {
    for (const bool soundFirst : {false, true}) {
        SCOPED_TRACE(soundFirst ? "sound first" : "pictures first");
        const test::FragmentedMovie movie = test::fragmentedMovie(soundFirst);
        ASSERT_FALSE(movie.bytes.isEmpty()) << "ffmpeg made no fragmented movie";
        struct Case {
            const char* name;
            qint64 keep;
            bool noMedia;
        };
        const Case cases[] = {
            {"the fragment's media box alone", movie.bytes.indexOf("mdat") + 4, true},
            {"a byte of its first picture", movie.firstPicture + 1, true},
            {"half of its first picture", movie.firstPicture + movie.firstPictureSize / 2, true},
            {"its first picture but a byte", movie.firstPicture + movie.firstPictureSize - 1, true},
            {"its first picture whole", movie.firstPicture + movie.firstPictureSize, false},
            {"its first fragment whole", movie.firstFragmentEnd, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString path = s_dir->filePath(QStringLiteral("cut %1 %2.mp4").arg(soundFirst).arg(c.keep));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(movie.bytes.left(c.keep)), c.keep);
            out.close();
            auto info = MovieInfo::probe(path);
            ASSERT_TRUE(info) << info.error().detail.toStdString();
            EXPECT_EQ(info->noMedia, c.noMedia);
        }
    }
}

TEST_F(MovieReading, GrabberFindsTheFrameAtATime) {
    struct Case {
        double seconds;
        GrabTolerance tolerance;
        int frame;
    };
    const Case cases[] = {
        {1.5, GrabTolerance::exact, 45},    {1.51, GrabTolerance::exact, 45}, {1.55, GrabTolerance::exact, 46},
        {0.0, GrabTolerance::exact, 0},     {2.99, GrabTolerance::exact, 89}, {10.0, GrabTolerance::exact, 89},
        {-1.0, GrabTolerance::exact, 0},    {0.9, GrabTolerance::exact, 27},  {1.5, GrabTolerance::keyFrame, -1},
        {2.2, GrabTolerance::keyFrame, -1},
    };
    // Key frames come at least every 30 frames, and also where the encoder saw a cut.
    const auto packets = videoPackets(s_path);
    auto keyFrameAtOrBefore = [&](double seconds) {
        int found = 0;
        for (std::size_t i = 0; i < packets.size(); ++i)
            if (packets[i].key && packets[i].time <= seconds + 1e-9) found = int(i);
        return found;
    };
    FrameGrabber::Options options;
    auto exact = FrameGrabber::open(s_path, options);
    options.tolerance = GrabTolerance::keyFrame;
    auto keyFrames = FrameGrabber::open(s_path, options);
    ASSERT_TRUE(exact);
    ASSERT_TRUE(keyFrames);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto& grabber = c.tolerance == GrabTolerance::exact ? *exact : *keyFrames;
        auto got = grabber.frame(c.seconds);
        ASSERT_TRUE(got) << got.error().detail.toStdString();
        const int expected = c.frame >= 0 ? c.frame : keyFrameAtOrBefore(c.seconds);
        if (c.frame < 0) {
            EXPECT_LE(c.seconds - expected / 30.0, 1.0);
        }
        EXPECT_EQ(readFrameNumber(got->frame), expected);
        EXPECT_NEAR(got->time, expected / 30.0, 1e-6);
    }
    // A sweep forwards (decoding on), with repeats, exact frame times and a jump back.
    auto sweep = FrameGrabber::open(s_path);
    ASSERT_TRUE(sweep);
    std::vector<std::pair<double, int>> steps;
    for (int i = 0; i < 90; i += 1) steps.push_back({i / 30.0 + (i % 3 == 0 ? 0 : 0.01), i});
    steps.insert(steps.begin() + 40, {40 / 30.0 - 0.005, 39});  // a little back, same frame
    steps.push_back({0.5, 15});                                 // far back: seeks
    steps.push_back({5.0, 89});                                 // past the end
    steps.push_back({5.5, 89});
    for (const auto& [seconds, expected] : steps) {
        auto got = sweep->frame(seconds);
        ASSERT_TRUE(got) << seconds;
        EXPECT_EQ(readFrameNumber(got->frame), expected) << seconds;
    }

    // BT.709 limited range decodes back to the painted colours.
    auto f = exact->frame(1.0);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->frame.width(), 320);
    expectColour(f->frame, 40, 180, 255, 0, 0);
    expectColour(f->frame, 120, 180, 0, 255, 0);
    expectColour(f->frame, 200, 180, 0, 0, 255);
    expectColour(f->frame, 280, 180, 128, 128, 128);
    expectColour(f->frame, 20, 20, 0, 0, 0);         // frame 30 = 00011110: first bit black
    expectColour(f->frame, 140, 20, 255, 255, 255);  // fourth bit white

    // Scaled to fit, keeping the aspect ratio; never scaled up.
    options.tolerance = GrabTolerance::exact;
    options.maximumSize = Size{100, 100};
    auto small = FrameGrabber::open(s_path, options)->frame(2.0);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->frame.width(), 100);
    EXPECT_EQ(small->frame.height(), 75);
    EXPECT_EQ(readFrameNumber(small->frame), 60);
    options.maximumSize = Size{1920, 1920};
    auto large = FrameGrabber::open(s_path, options)->frame(2.0);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->frame.width(), 320);
}

TEST_F(MovieReading, ReaderDeliversEveryFrameOfARangeInOrder) {
    struct Case {
        double start, duration;
        int first, last;
    };
    const Case cases[] = {
        {1.0, 1.0, 30, 59},    // starts on a frame
        {1.01, 0.5, 30, 45},   // frame 30 is still shown at 1.01 s
        {0.0, 100.0, 0, 89},   // past the end
        {2.995, 1.0, 89, 89},  // after the last frame began
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        FrameReader::Options options;
        options.range = MediaTimeRange{MediaTime::fromSeconds(c.start, 90000), MediaTime::fromSeconds(c.duration, 90000)};
        options.maximumSize = Size{160, 160};
        auto reader = FrameReader::open(s_path, options);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->outputSize(), (Size{160, 120}));
        std::vector<int> numbers;
        std::vector<Frame> kept;  // holding frames must not disturb later ones
        for (;;) {
            auto f = reader->next();
            ASSERT_TRUE(f);
            if (!*f) break;
            numbers.push_back(readFrameNumber((*f)->frame));
            EXPECT_NEAR((*f)->time, numbers.back() / 30.0, 1e-6);
            kept.push_back((*f)->frame);
        }
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(numbers.front(), c.first);
        EXPECT_EQ(numbers.back(), c.last);
        EXPECT_EQ(int(numbers.size()), c.last - c.first + 1);
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(readFrameNumber(kept[i]), numbers[i]);
    }
}

TEST_F(MovieReading, ToneDecodesAtTheRequestedRateAndFormat) {
    struct Case {
        SoundTrackChoice choice;
        int trackId;
        PcmFormat format;
        int expectedTrack;
    };
    const Case cases[] = {
        {SoundTrackChoice::firstMono, 0, {16000, 1, SampleFormat::float32}, 3},
        {SoundTrackChoice::first, 0, {24000, 1, SampleFormat::int16}, 2},
        {SoundTrackChoice::trackId, 3, {8000, 1, SampleFormat::float32}, 3},
        {SoundTrackChoice::first, 0, {48000, 2, SampleFormat::float32}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        SoundReader::Options options;
        options.choice = c.choice;
        options.trackId = c.trackId;
        options.format = c.format;
        auto reader = SoundReader::open(s_path, options);
        ASSERT_TRUE(reader) << reader.error().detail.toStdString();
        EXPECT_EQ(reader->trackId(), c.expectedTrack);
        // Buffers follow on from one another from time zero.
        std::vector<float> samples;
        double expectedTime = 0;
        for (;;) {
            auto b = reader->next();
            ASSERT_TRUE(b);
            if (!*b) break;
            EXPECT_NEAR((*b)->time.seconds(), expectedTime, 1.0 / c.format.sampleRate);
            expectedTime = (*b)->time.seconds() + (*b)->durationSeconds();
            for (int i = 0; i < (*b)->frameCount; ++i) {
                const int at = i * c.format.channels;  // first channel
                samples.push_back(c.format.sampleFormat == SampleFormat::int16 ? (*b)->int16s()[at] / 32768.0f
                                                                               : (*b)->floats()[at]);
            }
        }
        const double rate = c.format.sampleRate;
        EXPECT_NEAR(double(samples.size()), 3.0 * rate, 0.01 * rate);
        // Frequency from the rising zero crossings of the middle second (clear of the edges).
        int crossings = 0;
        for (std::size_t i = std::size_t(rate) + 1; i < std::size_t(2 * rate); ++i)
            if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
        EXPECT_NEAR(crossings, 1000, 5);
        float peak = 0;
        for (float s : samples) peak = std::max(peak, std::fabs(s));
        EXPECT_NEAR(peak, 0.5, 0.06);
    }
    // readAll gives the same samples as one buffer; a range cuts them.
    SoundReader::Options options;
    options.format = {16000, 1, SampleFormat::float32};
    options.range = MediaTimeRange{MediaTime{1, 2}, MediaTime{1, 1}};
    auto all = SoundReader::open(s_path, options)->readAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->time, (MediaTime{1, 2}));
    EXPECT_EQ(all->frameCount, 16000);

    // A movie without sound says so.
    const QString silent = s_dir->filePath("silent.mp4");
    FixtureOptions o;
    o.seconds = 0.5;
    writeFixture(silent, o);
    auto none = SoundReader::open(silent, {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, MediaError::Code::noAudioTrack);
    EXPECT_EQ(none.error().message(), "The movie has no sound.");
}
