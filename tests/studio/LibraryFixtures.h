#pragma once

// Fixtures of the library tests: a recordings folder in a temporary directory, movies made with
// our own writer whose frames carry their number as a flat colour, plain files standing in for
// movies, and the waits on the event loop (support/EventWait.h).

#include "platform/files/Files.h"
#include "platform/image/Frame.h"
#include "platform/media/MovieWriter.h"
#include "studio/Library.h"
#include "support/EventWait.h"
#include "support/QtPrinting.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string_view>

namespace tessary::test {

// Frame number n (0 to 255) as a flat colour: red carries n / 16, green n % 16, in steps of 16,
// which survives compression and scaling.
inline QColor frameColour(int n) { return QColor(8 + 16 * (n / 16), 8 + 16 * (n % 16), 128); }
inline int frameNumber(const QImage& picture) {
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return (c.red() / 16) * 16 + c.green() / 16;
}

// A movie of `seconds` at `fps` and `bitrate` whose frame n is `frameAt(n)`.
inline void writeMovie(const QString& path, int width, int height, double seconds, int fps, std::int64_t bitrate,
                       const std::function<Frame(int)>& frameAt) {
    MovieWriterSettings s;
    s.path = path;
    s.fileType = path.endsWith(QStringLiteral(".mov")) ? MovieFileType::quickTime : MovieFileType::mp4;
    VideoSettings v;
    v.width = width;
    v.height = height;
    v.fps = fps;
    v.bitrate = bitrate;
    v.encoderThreads = 2;
    s.video = v;
    s.crashSafe = false;
    MovieWriter writer(s);
    auto started = writer.start();
    ASSERT_TRUE(started) << started.error().detail.toStdString();
    writer.startSession(MediaTime{0, fps});
    const int frames = int(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(writer.appendVideo(frameAt(i), MediaTime{i, fps}));
    writer.endSession(MediaTime{frames, fps});
    auto finished = writer.finishAndWait();
    ASSERT_TRUE(finished) << finished.error().detail.toStdString();
}

// A movie of `seconds` at `fps` whose frame n shows frameColour(n).
inline void writeNumberedMovie(const QString& path, int width, int height, double seconds, int fps = 10) {
    writeMovie(path, width, height, seconds, fps, 400'000, [&](int i) {
        Frame f = Frame::allocate(width, height);
        f.image().fill(frameColour(i));
        return f;
    });
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(files::ensureFolder(files::parentFolder(path)));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A recordings folder and a picture cache folder of their own.
struct TempLibraryFolder {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Recordings"));
    QString cache = dir.filePath(QStringLiteral("Cache"));

    TempLibraryFolder() {
        (void)files::ensureFolder(folder);
        (void)files::ensureFolder(cache);
    }
    QString path(const QString& name) const { return files::appendingPathComponent(folder, name); }
    QString sidecar(const QString& name, std::string_view suffix) const { return files::sidecarPath(path(name), suffix); }
};

// A library over the fixture's folder and cache, on the real clock.
inline Library::Options optionsFor(const TempLibraryFolder& f) { return Library::Options{f.folder, f.cache, {}}; }

}  // namespace tessary::test
