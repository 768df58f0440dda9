/*
 * Makes test input at run time: movies encoded from painted frames and samples, speech read back
 * from an external program's sound file, and text painted together with the measured boxes of its
 * ink. Speech comes out as mono 48 kHz floats, the form the movie writer takes, so one can feed
 * the other directly. Errors are reported as failures of the running test and do not stop the
 * caller.
 */
#include "effects/AnalysisFixtures.h"
#include "support/TimeScale.h"

#include "platform/image/ImageOps.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/SoundReader.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tessary::fixtures {

// The ASSERT macros need a void function and leave only this one, so a caller goes on after a
// failure and may find an incomplete movie.
void writeMovie(const QString& path, const MovieSpec& spec) {
    MovieWriterSettings s;
    s.path = path;
    s.crashSafe = false;
    if (spec.video) {
        VideoSettings v;
        v.width = spec.width;
        v.height = spec.height;
        v.fps = spec.fps;
        v.encoderThreads = 2;
        s.video = v;
    }
    if (!spec.sound.empty()) s.audio.push_back(AudioSettings{AudioCodec::aac, 48000, 1, 96000});
    MovieWriter writer(s);
    auto started = writer.start();
    ASSERT_TRUE(started) << started.error().detail.toStdString();
    writer.startSession(MediaTime::zero(spec.fps));
    // Rounding matters because products of decimals can fall just short: 0.29 s at 100 fps gives
    // 28.999..., which a plain cast would cut to 28 frames.
    const int frames = int(std::lround(spec.seconds * spec.fps));
    const std::int64_t soundFrames = std::int64_t(spec.sound.size());
    std::int64_t soundDone = 0;
    // Runs until pictures and sound are both used up, so sound longer than the picture is still
    // written in full.
    for (int i = 0; i < frames || soundDone < soundFrames; ++i) {
        if (spec.video && i < frames) {
            Frame f = Frame::allocate(spec.width, spec.height);
            image::fill(f, Color{0.5, 0.5, 0.5, 1});
            if (spec.paint) spec.paint(f, i);
            ASSERT_TRUE(writer.appendVideo(f, MediaTime{i, spec.fps}));
        }
        // Sound is written up to the end of frame i, which keeps both tracks side by side: 4800
        // samples after the first frame at 10 fps, 9600 after the second. Working from i + 1
        // avoids drift; at 7 fps, seven steps of 6857 would give 47999, not 48000. The 64-bit cast
        // comes first because the product outgrows an int after 44739 frames.
        const std::int64_t until = std::min<std::int64_t>(soundFrames, std::int64_t(i + 1) * 48000 / spec.fps);
        while (soundDone < until) {
            const int chunk = int(std::min<std::int64_t>(1024, until - soundDone));
            PcmView pcm{{48000, 1, SampleFormat::float32},
                        reinterpret_cast<const std::uint8_t*>(spec.sound.data() + soundDone),
                        chunk,
                        MediaTime{soundDone, 48000}};
            ASSERT_TRUE(writer.appendAudio(0, pcm));
            soundDone += chunk;
        }
    }
    // The session ends with the longer track: 10 frames at 10 fps and 72000 samples give 1.5 s.
    const double length = std::max(spec.video ? double(frames) / spec.fps : 0.0, double(soundFrames) / 48000);
    writer.endSession(MediaTime::fromSeconds(length, 48000));
    auto finished = writer.finishAndWait();
    ASSERT_TRUE(finished) << finished.error().detail.toStdString();
}

std::vector<float> speak(const QString& text, double pauseBefore) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("speech.wav"));
    // flite's "slt" voice: a recorded American English speaker, which the recogniser's
    // acoustic model understands far better than a formant synthesiser.
    QProcess flite;
    flite.start(QStringLiteral("flite"),
                {QStringLiteral("-voice"), QStringLiteral("slt"), QStringLiteral("-t"), text, QStringLiteral("-o"), wav});
    // The wait also returns false when the program could not be started, so a missing flite ends
    // here too.
    if (!flite.waitForFinished(tessary::test::scaled(60000)) || flite.exitCode() != 0) {
        ADD_FAILURE() << "flite could not speak (is the flite package installed?)";
        return {};
    }
    SoundReader::Options o;
    o.format = PcmFormat{48000, 1, SampleFormat::float32};
    auto reader = SoundReader::open(wav, o);
    if (!reader) {
        ADD_FAILURE() << reader.error().detail.toStdString();
        return {};
    }
    auto all = reader->readAll();
    if (!all) {
        ADD_FAILURE() << all.error().detail.toStdString();
        return {};
    }
    // Half a second of pause becomes 24000 zeros. The frame count can serve as the number of
    // floats below only because the sound is mono.
    std::vector<float> samples(std::size_t(std::lround(pauseBefore * 48000)), 0.0f);
    samples.insert(samples.end(), all->floats(), all->floats() + all->frameCount);
    return samples;
}

// At 24 pixels a line takes 53 pixels and the margins 132, so eleven lines (715) still fit in 720
// while twelve make the still 768 high.
TypedScreen drawTyped(const char* family, int pixels, bool dark, const std::vector<TypedLine>& lines) {
    // 1280 x 720, or taller when the lines need it.
    const int height = std::max(720, int(60 + 3 * pixels + lines.size() * std::round(pixels * 2.2)));
    TypedScreen s{Frame::allocate(1280, height), {}};
    QImage image = s.frame.image();
    image.fill(dark ? QColor(18, 20, 26) : QColor(Qt::white));
    QPainter p(&image);
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(dark ? QColor(215, 220, 210) : QColor(30, 30, 30));
    const QFontMetricsF metrics(font);
    double y = 60 + 2 * pixels;
    for (const TypedLine& line : lines) {
        p.drawText(QPointF(80, y), line.before + line.value + line.after);
        std::vector<Rect> groups;
        qsizetype from = 0;
        // Tracks where each group starts within the value: in "12 345" the second starts at 2 + 1
        // = 3. Two spaces in a row would give an empty group.
        for (const QString& group : line.value.split(u' ')) {
            // Measuring all the text before the group counts its spaces too. The tight box is
            // relative to the pen position on the baseline, hence the shift by x and y before
            // scaling to the unit square.
            const double x = 80 + metrics.horizontalAdvance(line.before + line.value.left(from));
            const QRectF ink = metrics.tightBoundingRect(group).translated(x, y);
            groups.push_back(Rect(ink.x() / 1280, ink.y() / height, ink.width() / 1280, ink.height() / height));
            from += group.size() + 1;
        }
        s.groups.push_back(groups);
        y += std::round(pixels * 2.2);
    }
    return s;
}

}  // namespace tessary::fixtures
