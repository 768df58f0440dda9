// What the opening of a movie costs is judged over the whole of it, as every reader opens it
// (the demuxer's opening, its stream-info pass and a first seek), against what the file holds:
// a long real recording opens whole, and damage that only the stream-info pass or a seek shows
// is refused as damaged once, then remembered.
#include "platform/media/FrameGrabber.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MovieBoxCheck.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/OpeningTrial.h"
#include "platform/media/SoundReader.h"

#include "support/ChildrenCpu.h"
#include "support/DamagedMovie.h"
#include "support/MovieCopies.h"
#include "support/PeakMemory.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace tessary;

namespace {

// A second of a recording, written once for the suite.
class WholeOpening : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(test::writeRecordedSecond(second()));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString second() { return s_dir->filePath(QStringLiteral("Second.mov")); }
    static QString path(const char* name) { return s_dir->filePath(QLatin1String(name)); }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* WholeOpening::s_dir = nullptr;

// Every reader refuses `movie` as damaged, and the refusal is the trial's, remembered: after
// the first opening, no reader tries it again.
void expectDamagedOnce(const QString& movie) {
    test::PeakMemory memory;
    auto info = MovieInfo::probe(movie);
    ASSERT_FALSE(info) << "opened with " << info->tracks.size() << " tracks";
    EXPECT_EQ(info.error().code, MediaError::Code::damaged) << info.error().detail.toStdString();
    const double tried = test::childrenCpuSeconds();
    for (int i = 0; i < 3; ++i) {
        auto again = MovieInfo::probe(movie);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().code, MediaError::Code::damaged);
        auto frames = FrameReader::open(movie);
        ASSERT_FALSE(frames);
        EXPECT_EQ(frames.error().code, MediaError::Code::damaged);
        auto grabber = FrameGrabber::open(movie);
        ASSERT_FALSE(grabber);
        EXPECT_EQ(grabber.error().code, MediaError::Code::damaged);
        EXPECT_FALSE(SoundReader::open(movie, {}));
    }
    EXPECT_EQ(test::childrenCpuSeconds(), tried) << "the movie was tried again";
    EXPECT_LT(memory.extraMb(), 64) << "what the openings took in this process";
}

}  // namespace

// A small movie holding a thousand copies of one picture track: its boxes are all in order, its
// opening cheap, but the stream-info pass opens a decoder for each track. The trial goes through
// that pass too and refuses the movie for what it costs; the verdict is kept.
TEST_F(WholeOpening, AMovieOfAThousandTracksIsDamaged) {
    const QString movie = path("Thousand.mov");
    ASSERT_TRUE(test::writeManyTrackMovie(second(), movie, 1000));
    EXPECT_FALSE(MovieBoxCheck::damage(movie));
    expectDamagedOnce(movie);

    // A few copies are a movie like any other.
    const QString few = path("Few.mov");
    ASSERT_TRUE(test::writeManyTrackMovie(second(), few, 4));
    auto info = MovieInfo::probe(few);
    ASSERT_TRUE(info) << info.error().detail.toStdString();
    EXPECT_EQ(info->videoTracks().size(), 4u);
}

// Matroska under a movie's name whose cue list, after the clusters, holds points in an order
// that makes the demuxer's index cost the square of their count. The opening reads no cue; the
// first seek reads them all. The trial seeks once, so the movie is refused before any reader
// seeks. The cue list a muxer writes is read in no time, and such a movie seeks as any.
TEST_F(WholeOpening, AMatroskaCueListIsReadWhereItIsBounded) {
    const QString movie = path("Take.mp4");
    ASSERT_TRUE(test::writeMatroskaWithCues(second(), movie, 200'000));
    expectDamagedOnce(movie);

    const QString real = path("Cued.mkv");
    ASSERT_TRUE(test::remuxMovie(second(), real, test::MuxerSetting::matroska));
    auto grabber = FrameGrabber::open(real);
    ASSERT_TRUE(grabber) << grabber.error().detail.toStdString();
    auto frame = grabber->frame(MediaTime{30, 60});
    ASSERT_TRUE(frame) << frame.error().detail.toStdString();
}

// A recording of sixteen hours at 60 frames a second with its sound, made by copying the
// packets of a second: its index holds more samples than the index budget of any file pays for,
// but its file pays for them. It opens whole, shows its last pictures and plays its last sound.
TEST_F(WholeOpening, ARecordingOfSixteenHoursOpensWhole) {
    const double seconds = 16 * 3600.0;
    const QString movie = path("Sixteen hours.mov");
    ASSERT_TRUE(test::linkLongRecording(movie, seconds));
    const MovieBoxCheck::Look look = MovieBoxCheck::look(movie);
    EXPECT_FALSE(look.damage) << look.damage->toStdString();
    EXPECT_GT(look.indexedSamples, MovieBoxCheck::indexBudgetBytes / MovieBoxCheck::bytesPerIndexedSample);

    auto info = MovieInfo::probe(movie);
    ASSERT_TRUE(info) << info.error().detail.toStdString();
    EXPECT_NEAR(info->duration.seconds(), seconds, 1.0);
    EXPECT_FALSE(info->truncated);
    ASSERT_TRUE(info->firstVideoTrack());
    EXPECT_NEAR(info->firstVideoTrack()->frameCount, seconds * 60, 60);

    auto grabber = FrameGrabber::open(movie);
    ASSERT_TRUE(grabber) << grabber.error().detail.toStdString();
    auto last = grabber->frame(MediaTime::fromSeconds(seconds - 0.5, 60));
    ASSERT_TRUE(last) << last.error().detail.toStdString();
    EXPECT_NEAR(last->time, seconds - 0.5, 0.05);

    SoundReader::Options end;
    end.range = MediaTimeRange{MediaTime::fromSeconds(seconds - 2, 48000), MediaTime::fromSeconds(1, 48000)};
    auto sound = SoundReader::open(movie, end);
    ASSERT_TRUE(sound) << sound.error().detail.toStdString();
    auto pcm = sound->readAll();
    ASSERT_TRUE(pcm) << pcm.error().detail.toStdString();
    EXPECT_NEAR(pcm->frameCount, end.format.sampleRate, 1100);
}

// A trial ended for its processor time (a signal whose default leaves a core) leaves no core
// file, even where this process would leave one.
TEST_F(WholeOpening, ATrialEndedForItsProcessorTimeLeavesNoCore) {
    const QString movie = path("Cores.mp4");
    ASSERT_TRUE(test::writeMatroskaWithCues(second(), movie, 200'000));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
    if (before.rlim_max == 0) GTEST_SKIP() << "core files are off for good here";
    QTemporaryDir where;
    const QString home = QDir::currentPath();
    rlimit cores = before;
    cores.rlim_cur = before.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &cores), 0);
    ASSERT_TRUE(QDir::setCurrent(where.path()));
    const auto verdict = OpeningTrial::run(movie, nullptr, std::chrono::milliseconds(60'000));
    QDir::setCurrent(home);
    setrlimit(RLIMIT_CORE, &before);
    EXPECT_EQ(verdict.outcome, OpeningTrial::Verdict::Outcome::beyond);
    EXPECT_TRUE(verdict.reason.contains(QStringLiteral("processor"))) << verdict.reason.toStdString();
    EXPECT_EQ(QDir(where.path()).entryList(QDir::Files), QStringList());
}
