/*
 * Writes test movies whose pictures and sound can be recognised by content, and helps to read them
 * back. writeFixture paints each picture's index as black and white bars and hands it to a
 * MovieWriter together with a 1 kHz tone; after decoding, readFrameNumber turns the bars back into
 * the index. The remaining functions run ffprobe on a file to list its contents.
 */
#include "MediaFixtures.h"
#include "support/TimeScale.h"

#include <QFile>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessary::fixtures {

// Upper half: one bar for each bit, the highest at the left. Lower half: red, green, blue and grey
// patches for colour checks. Bits above codeBits are dropped, so larger numbers wrap.
void paintFrameNumber(const Frame& frame, int number) {
    QImage image = frame.image();
    QPainter p(&image);
    const int w = frame.width(), h = frame.height();
    const int half = h / 2;
    for (int bit = 0; bit < codeBits; ++bit) {
        // Both edges come from the same formula, so neighbouring bars meet without a gap when the
        // width does not divide evenly.
        const int x0 = bit * w / codeBits, x1 = (bit + 1) * w / codeBits;
        p.fillRect(x0, 0, x1 - x0, half, (number >> (codeBits - 1 - bit)) & 1 ? Qt::white : Qt::black);
    }
    p.fillRect(0, half, w / 4, h - half, QColor(255, 0, 0));
    p.fillRect(w / 4, half, w / 4, h - half, QColor(0, 255, 0));
    p.fillRect(w / 2, half, w / 4, h - half, QColor(0, 0, 255));
    p.fillRect(3 * w / 4, half, w - 3 * w / 4, h - half, QColor(128, 128, 128));
}

int readFrameNumber(const Frame& frame) {
    const int w = frame.width(), h = frame.height();
    int number = 0;
    for (int bit = 0; bit < codeBits; ++bit) {
        // The middle of the bar, read halfway down the upper half, is farthest from the edges that
        // compression blurs.
        const int x = (2 * bit + 1) * w / (2 * codeBits);
        const std::uint8_t* px = frame.pixel(x, h / 4);
        // A plain mean of the three colour bytes. Anything from 55 to 200 is neither black nor
        // white, so the frame gives -1 rather than a guessed number.
        const int luma = (px[0] + px[1] + px[2]) / 3;
        if (luma > 200) number = number * 2 + 1;
        else if (luma < 55) number = number * 2;
        else return -1;
    }
    return number;
}

// Interleaved samples, the same in each channel. firstFrame sets the phase, so buffers made one
// after another join into an unbroken sine.
std::vector<float> tone(double frequency, int sampleRate, int channels, int frames, double amplitude, std::int64_t firstFrame) {
    std::vector<float> out(std::size_t(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * M_PI * frequency * double(firstFrame + i) / sampleRate));
        for (int c = 0; c < channels; ++c) out[std::size_t(i) * channels + c] = v;
    }
    return out;
}

// 12345.6789 s: far from zero, so times not taken relative to the session's start would show up in
// the movie.
MediaTime fixtureClockStart() { return MediaTime{12'345'678'900'000, 1'000'000'000}; }

// A failed ASSERT only leaves this function; the calling test goes on.
void writeFixture(const QString& path, const FixtureOptions& o) {
    MovieWriterSettings s;
    s.path = path;
    s.fileType = o.fileType;
    VideoSettings v;
    v.codec = o.codec;
    v.width = o.width;
    v.height = o.height;
    v.fps = o.fps;
    v.bitrate = o.bitrate;
    v.maxKeyFrameInterval = o.keyFrameInterval;
    v.preferHardware = o.preferHardware;
    if (o.video) s.video = v;
    s.audio = o.audio;
    s.crashSafe = o.crashSafe;
    s.optimizeForNetworkUse = o.optimizeForNetworkUse;
    MovieWriter writer(s);
    auto started = writer.start();
    ASSERT_TRUE(started) << started.error().detail.toStdString();
    const MediaTime t0 = fixtureClockStart();
    writer.startSession(t0);
    const int frameCount = int(std::lround(o.seconds * o.fps));
    // Sound in 10 ms buffers, handed over between the frames as a capture would.
    const int chunk = 480;
    std::vector<std::int64_t> soundDone(o.audio.size(), 0);
    for (int i = 0; i < frameCount; ++i) {
        const MediaTime t = t0 + MediaTime{i, o.fps};
        // With dropEvery 5, frames 4, 9, 14 and so on are left out; 0 or 1 drops none. The others
        // keep their own number and time, which leaves a gap.
        if (o.video && !(o.dropEvery > 1 && i % o.dropEvery == o.dropEvery - 1)) {
            Frame f = Frame::allocate(o.width, o.height);
            paintFrameNumber(f, i);
            ASSERT_TRUE(writer.appendVideo(f, t));
        }
        // At 30 fps frame 0 needs sound up to sample 1600, which takes four buffers (1920
        // samples); frame 1 needs 3200 and takes three more.
        const std::int64_t soundUntil = std::int64_t(i + 1) * 48000 / o.fps;
        for (std::size_t k = 0; k < o.audio.size(); ++k) {
            while (soundDone[k] < soundUntil) {
                const int channels = o.audio[k].channels;
                auto samples = tone(1000, 48000, channels, chunk, 0.5, soundDone[k]);
                PcmView pcm{{48000, channels, SampleFormat::float32},
                            reinterpret_cast<const std::uint8_t*>(samples.data()),
                            chunk,
                            t0 + MediaTime{soundDone[k], 48000}};
                ASSERT_TRUE(writer.appendAudio(int(k), pcm));
                soundDone[k] += chunk;
            }
        }
    }
    writer.endSession(t0 + MediaTime{frameCount, o.fps});
    auto finished = writer.finishAndWait();
    ASSERT_TRUE(finished) << finished.error().detail.toStdString();
    ASSERT_EQ(writer.status(), WriterStatus::completed);
}

// A timeout or a non-zero exit gives an empty result, the same as a program that printed nothing.
static QByteArray run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(tessary::test::scaled(60000)) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

// Null when the probe yields nothing, which tests check with is_null().
Json ffprobe(const QString& path) { return probe::ffprobe(path).value_or(Json()); }

std::vector<PacketFlag> videoPackets(const QString& path) {
    const QByteArray out = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time,flags",
                                           "-of", "csv=p=0", path});
    std::vector<PacketFlag> packets;
    for (const QByteArray& line : out.split('\n')) {
        const auto parts = line.split(',');
        // Skips lines without a comma, such as the empty one after the last newline.
        if (parts.size() < 2) continue;
        packets.push_back({parts[0].toDouble(), parts[1].contains('K')});
    }
    // Packets are listed in decoding order, which differs from display order when frames are
    // reordered.
    std::sort(packets.begin(), packets.end(), [](auto a, auto b) { return a.time < b.time; });
    return packets;
}

}  // namespace tessary::fixtures
