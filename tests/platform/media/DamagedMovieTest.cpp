// Movies damaged in the tables that size what the demuxer allocates, and reads stopped from
// another thread: both end in an error from every reader, never in a read that costs without
// bound.
#include "platform/media/FrameGrabber.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MovieBoxCheck.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/OpeningTrial.h"
#include "platform/media/ReadStop.h"
#include "platform/media/SoundReader.h"

#include "MediaFixtures.h"
#include "support/DamagedMovie.h"
#include "support/PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <thread>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

// A screen movie with its microphone as a killed recording leaves it (fragmented), written
// once for the suite.
class DamagedMovie : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeFragmentedMovie(fragmented(), 3, true));
        ASSERT_TRUE(test::writeFinishedMovie(finished()));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString fragmented() { return s_dir->filePath(QStringLiteral("Fragmented.screen.mov")); }
    static QString finished() { return s_dir->filePath(QStringLiteral("Finished.mp4")); }
    // The generator's change `change` applied to a copy of its movie.
    static QString changed(const test::MovieDamage& change) {
        QByteArray bytes = bytesOf(change.base == test::DamageBase::finished ? finished() : fragmented());
        if (!change.apply(bytes)) return {};
        const QString path = s_dir->filePath(QLatin1String(change.name) +
                                             (change.base == test::DamageBase::finished ? ".mp4" : ".mov"));
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() ? path : QString();
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* DamagedMovie::s_dir = nullptr;

}  // namespace

// One byte of the sample count of a fragment's run (picture or sound, first, middle or last
// fragment, any of the count's high bytes) makes the run count more samples than its box holds.
// Every reader refuses such a movie as damaged, and refusing it costs no more than a reading
// of a whole movie would. A movie cut short, whose last run ends with the file, is no such
// damage and still opens.
TEST_F(DamagedMovie, AFragmentsRunCountingMoreThanItsBoxHoldsIsDamaged) {
    const QByteArray whole = bytesOf(fragmented());
    const int fragments = test::countBoxes(whole, "moof");
    ASSERT_GE(fragments, 3);
    ASSERT_EQ(test::countBoxes(whole, "moof/traf/trun"), 2 * fragments) << "a run of the picture and the sound in each";
    struct Case {
        const char* name;
        int run;     // the picture's run of fragment n is 2n, the sound's 2n + 1
        int offset;  // into the run's payload: its count is bytes 4 to 7
        char value;
    };
    const Case cases[] = {
        {"the first fragment's picture, top byte", 0, 4, 0x05},
        {"the first fragment's picture, second byte", 0, 5, 0x7f},
        {"the second fragment's sound, top byte", 3, 4, 0x02},
        {"the second fragment's sound, third byte", 3, 6, 0x7f},
        {"the last fragment's picture, top byte", 2 * (fragments - 1), 4, 0x03},
        {"the last fragment's sound, second byte", 2 * fragments - 1, 5, 0x40},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString movie = s_dir->filePath(QStringLiteral("damaged %1.mov").arg(n++));
        ASSERT_TRUE(QFile::copy(fragmented(), movie));
        ASSERT_TRUE(test::setBoxByte(movie, "moof/traf/trun", c.offset, c.value, c.run));
        test::PeakMemory memory;
        auto info = MovieInfo::probe(movie);
        ASSERT_FALSE(info) << "opened with " << info->duration.seconds() << " s";
        EXPECT_EQ(info.error().code, MediaError::Code::damaged) << info.error().detail.toStdString();
        auto grabber = FrameGrabber::open(movie);
        ASSERT_FALSE(grabber);
        EXPECT_EQ(grabber.error().code, MediaError::Code::damaged);
        EXPECT_FALSE(FrameReader::open(movie));
        EXPECT_FALSE(SoundReader::open(movie, {}));
        EXPECT_LT(memory.extraMb(), 256) << "what reading it took";
    }

    // Undamaged, and cut short in the middle of its last fragment's media: every reader opens
    // them.
    const auto lastMedia = test::findBox(whole, "mdat", fragments - 1);
    ASSERT_TRUE(lastMedia);
    const QString cut = s_dir->filePath(QStringLiteral("cut short.mov"));
    {
        QFile f(cut);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole.left(lastMedia->payload() + (lastMedia->size - lastMedia->header) / 2));
    }
    for (const QString& movie : {fragmented(), cut}) {
        SCOPED_TRACE(movie.toStdString());
        auto info = MovieInfo::probe(movie);
        ASSERT_TRUE(info) << info.error().detail.toStdString();
        EXPECT_GT(info->duration.seconds(), 0.3);
        EXPECT_TRUE(FrameGrabber::open(movie));
        EXPECT_TRUE(SoundReader::open(movie, {}));
    }
}

// A stop requested for a thread's reads fails the opening of a movie on that thread, and the
// next read of one it had opened before, with `cancelled`; a reader of another thread, or one
// opened outside the scope, reads on.
TEST_F(DamagedMovie, AStoppedReadFailsAsCancelled) {
    // Longer than the demuxer's read buffer (32 kB): reading the frames goes back to the file.
    const QString movie = s_dir->filePath(QStringLiteral("Long.mp4"));
    FixtureOptions o;
    o.width = 1280;
    o.height = 720;
    o.seconds = 3;
    o.bitrate = 4'000'000;
    o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 128000}};
    writeFixture(movie, o);
    ASSERT_GT(QFile(movie).size(), 4 * 32 * 1024);

    ReadStop stop;
    auto outside = FrameReader::open(movie);
    ASSERT_TRUE(outside);
    ReadStop::Scope reads(stop);
    auto frames = FrameReader::open(movie);
    ASSERT_TRUE(frames);
    auto sound = SoundReader::open(movie, {});
    ASSERT_TRUE(sound);
    ASSERT_TRUE(frames->next());
    ASSERT_TRUE(sound->next());

    std::thread([&] { stop.request(); }).join();

    // Each read goes on until it needs the file again; none of them reaches the end.
    const auto stoppedAt = [](auto& reader) -> std::optional<MediaError> {
        for (;;) {
            auto read = reader.next();
            if (!read) return read.error();
            if (!*read) return std::nullopt;
        }
    };
    const auto framesStopped = stoppedAt(*frames);
    ASSERT_TRUE(framesStopped) << "the frames were read to the end";
    EXPECT_EQ(framesStopped->code, MediaError::Code::cancelled);
    const auto soundStopped = stoppedAt(*sound);
    ASSERT_TRUE(soundStopped) << "the sound was read to the end";
    EXPECT_EQ(soundStopped->code, MediaError::Code::cancelled);

    auto probed = MovieInfo::probe(movie);
    ASSERT_FALSE(probed);
    EXPECT_EQ(probed.error().code, MediaError::Code::cancelled);
    EXPECT_FALSE(FrameGrabber::open(movie));

    EXPECT_FALSE(stoppedAt(*outside)) << "a reader opened outside the scope reads to the end";
    std::thread([&] { EXPECT_TRUE(MovieInfo::probe(movie)) << "another thread's reads go on"; }).join();
}

// Every kind of damage the generator makes, each table that sizes the demuxer's index declaring
// more than the demuxer may index (a constant sample size with a huge count, sound indexed by
// huge chunks, composition offsets or edits multiplying the samples, a count that only the
// file's size would allow, a fragment's run behind a leading box or nested deeper) and a length
// beyond sense: every reader refuses the movie as damaged, and refusing it costs no more than
// reading a whole movie would.
TEST_F(DamagedMovie, EveryKindOfDamageTheGeneratorMakesIsRefused) {
    for (const test::MovieDamage& damage : test::movieDamages()) {
        SCOPED_TRACE(damage.name);
        const QString movie = changed(damage);
        ASSERT_FALSE(movie.isEmpty()) << "the fixture lacks what this damages";
        test::PeakMemory memory;
        auto info = MovieInfo::probe(movie);
        EXPECT_LT(memory.extraMb(), 256) << "what reading it took";
        if (info) {
            ADD_FAILURE() << "opened with " << info->duration.seconds() << " s";
            continue;
        }
        EXPECT_EQ(info.error().code, MediaError::Code::damaged) << info.error().detail.toStdString();
        EXPECT_EQ(info.error().message(), QStringLiteral("The file is damaged or is not a movie."));
        EXPECT_FALSE(FrameReader::open(movie));
        EXPECT_FALSE(SoundReader::open(movie, {}));
        EXPECT_LT(memory.extraMb(), 256) << "what reading it took";
        QFile::remove(movie);
    }
}

// The opening tried in a child process is ended at its limits whatever the file declares: the
// movie whose sample sizes give one size to 84 million samples in chunks of two billion is
// refused for what opening it costs (memory or processor time), though nothing but the trial
// looks at its tables; a stop already requested ends the trial as stopped; an undamaged movie
// is within.
TEST_F(DamagedMovie, AnOpeningTriedApartEndsAtItsLimits) {
    const auto& damages = test::movieDamages();
    const auto huge = std::find_if(damages.begin(), damages.end(), [](const test::MovieDamage& d) {
        return std::string_view(d.name) == "sample_sizes_constant_huge_count_and_huge_chunks";
    });
    ASSERT_NE(huge, damages.end());
    const QString movie = changed(*huge);
    ASSERT_FALSE(movie.isEmpty());
    const std::chrono::milliseconds wall(60'000);
    test::PeakMemory memory;
    const auto beyond = OpeningTrial::run(movie, nullptr, wall);
    EXPECT_EQ(beyond.outcome, OpeningTrial::Verdict::Outcome::beyond);
    EXPECT_TRUE(beyond.reason.contains(QStringLiteral("memory")) || beyond.reason.contains(QStringLiteral("processor")))
        << beyond.reason.toStdString();
    EXPECT_LT(memory.extraMb(), 64) << "the trial's memory is the child's";

    ReadStop stop;
    stop.request();
    const QString copy = s_dir->filePath(QStringLiteral("Stopped.mp4"));
    ASSERT_TRUE(QFile::copy(movie, copy));
    EXPECT_EQ(OpeningTrial::run(copy, std::make_shared<std::atomic_bool>(true), wall).outcome,
              OpeningTrial::Verdict::Outcome::stopped);
    EXPECT_EQ(OpeningTrial::run(finished(), nullptr, wall).outcome, OpeningTrial::Verdict::Outcome::within);
}

// Real movies as other muxers lay them out (plain, index in front, fragmented, an empty header
// with fragments, QuickTime, Matroska), and the recorder's movies behind a leading box the
// demuxer skips or padded: none is taken for damaged, and each opens with the length, tracks
// and frames of the movie it was made from.
TEST_F(DamagedMovie, RealMoviesOfEveryMuxerSettingOpenAsTheyWere) {
    auto source = MovieInfo::probe(finished());
    ASSERT_TRUE(source) << source.error().detail.toStdString();
    for (const test::MuxerSettingName& setting : test::muxerSettings()) {
        SCOPED_TRACE(setting.name);
        const QString movie = s_dir->filePath(QLatin1String(setting.name) + QLatin1String(setting.suffix));
        ASSERT_TRUE(test::remuxMovie(finished(), movie, setting.setting));
        EXPECT_FALSE(MovieBoxCheck::damage(movie)) << MovieBoxCheck::damage(movie)->toStdString();
        auto info = MovieInfo::probe(movie);
        ASSERT_TRUE(info) << info.error().detail.toStdString();
        EXPECT_NEAR(info->duration.seconds(), source->duration.seconds(), 0.1);
        EXPECT_EQ(info->tracks.size(), source->tracks.size());
        EXPECT_FALSE(info->truncated);
        EXPECT_FALSE(info->noMedia);
        auto frames = FrameReader::open(movie);
        ASSERT_TRUE(frames);
        int read = 0;
        for (;;) {
            auto frame = frames->next();
            ASSERT_TRUE(frame);
            if (!*frame) break;
            ++read;
        }
        EXPECT_EQ(read, 60);
    }
    for (const test::MovieDamage& change : test::harmlessChanges()) {
        SCOPED_TRACE(change.name);
        const QString movie = changed(change);
        ASSERT_FALSE(movie.isEmpty());
        EXPECT_FALSE(MovieBoxCheck::damage(movie)) << MovieBoxCheck::damage(movie)->toStdString();
        auto info = MovieInfo::probe(movie);
        ASSERT_TRUE(info) << info.error().detail.toStdString();
        EXPECT_GT(info->duration.seconds(), 0.3);
        EXPECT_TRUE(FrameGrabber::open(movie));
        QFile::remove(movie);
    }
}
