#include "capture/ClickSound.h"

#include "platform/files/Files.h"
#include "support/MediaProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace tessary;

TEST(ClickSound, SamplesFollowTheSynthesis) {
    const auto s = ClickSound::samples();
    ASSERT_EQ(s.size(), 2880u);
    EXPECT_NEAR(s[0], 0.0204027, 1e-6);
    EXPECT_NEAR(s[1], 0.1824613, 1e-6);
    EXPECT_NEAR(s.back(), -0.0002257, 1e-6);
    std::size_t peak = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (std::abs(s[i]) > std::abs(s[peak])) peak = i;
    EXPECT_EQ(peak, 6u);
    EXPECT_NEAR(std::abs(s[peak]), 1.0668, 1e-4);
}

TEST(ClickSound, WaveIsSixteenBitMonoWithClampedPeak) {
    const QByteArray wave = ClickSound::waveData();
    ASSERT_EQ(wave.size(), 44 + 2 * 2880);
    const auto sampleAt = [&](int i) { return qFromLittleEndian<qint16>(wave.constData() + 44 + 2 * i); };
    // The peak above full scale is clamped, not wrapped around to a negative value.
    const auto s = ClickSound::samples();
    EXPECT_EQ(sampleAt(6), s[6] > 0 ? 32767 : -32767);
    EXPECT_EQ(sampleAt(1), qint16(std::lrint(s[1] * 32767.0)));
}

// The file lands in the private temporary folder, which follows XDG_RUNTIME_DIR.
class ClickSoundFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }

    QTemporaryDir m_runtime;
    QByteArray m_saved;
};

TEST_F(ClickSoundFile, IsMadeAndReadsAsAWave) {
    const auto url = ClickSound::url();
    ASSERT_TRUE(url);
    EXPECT_EQ(files::fileName(*url), "TessaryClick-v2.wav");
    EXPECT_EQ(files::parentFolder(*url), *files::privateTempFolder());

    const auto report = probe::ffprobe(*url);
    ASSERT_TRUE(report);
    const auto audio = probe::streamsOf(*report, "audio");
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio[0]["sample_rate"], "48000");
    EXPECT_EQ(audio[0]["channels"], 1);
    EXPECT_EQ(audio[0]["duration_ts"], 2880);
}

TEST_F(ClickSoundFile, MissingOrWrongFileIsWrittenAgainAndIntactOneKept) {
    const auto url = ClickSound::url();
    ASSERT_TRUE(url);

    // A file with other bytes (a truncated earlier write, something planted) is replaced.
    for (const QByteArray& wrong : {QByteArray("RIFF"), QByteArray(), ClickSound::waveData().left(1000)}) {
        QFile f(*url);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(wrong);
        f.close();
        ASSERT_EQ(ClickSound::url(), url);
        EXPECT_EQ(*files::readAll(*url), ClickSound::waveData());
    }

    // A removed file comes back on the next request.
    ASSERT_TRUE(QFile::remove(*url));
    ASSERT_EQ(ClickSound::url(), url);
    EXPECT_TRUE(QFileInfo::exists(*url));

    // An intact file is not rewritten.
    const auto inodeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto inode = inodeOf(*url);
    ASSERT_EQ(ClickSound::url(), url);
    EXPECT_EQ(inodeOf(*url), inode);  // an atomic rewrite would give a new inode
}
