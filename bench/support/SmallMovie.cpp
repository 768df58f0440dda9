/*
 * Writes a tiny flat-coloured movie through MovieWriter and builds numbered recording names.
 */
#include "support/SmallMovie.h"

#include "platform/media/MovieWriter.h"

#include <QColor>

#include <cstdlib>

namespace tessary::bench {

void writeSmallMovie(const QString& path, int frames) {
    MovieWriterSettings s;
    s.path = path;
    VideoSettings v;
    v.width = 320;
    v.height = 180;
    v.fps = 10;
    v.bitrate = 200'000;
    s.video = v;
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) std::abort();
    // Times count in tenths of a second, matching 10 fps: frame i sits at i/10 s, and 10 frames
    // end at 1 s.
    writer.startSession(MediaTime{0, 10});
    for (int i = 0; i < frames; ++i) {
        Frame f = Frame::allocate(320, 180);
        // Red wraps within 0 to 255: frame 21 gives 252, frame 22 gives 8.
        f.image().fill(QColor((i * 12) % 256, 90, 160));
        if (!writer.appendVideo(f, MediaTime{i, 10})) std::abort();
    }
    writer.endSession(MediaTime{frames, 10});
    if (!writer.finishAndWait()) std::abort();
}

QString recordingName(int n, bool edited) {
    // Pads to at least three digits: 7 becomes 007, while 1000 keeps its four.
    const QString number = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    return edited ? QStringLiteral("Brimvo Studio %1 Edited.mp4").arg(number)
                  : QStringLiteral("Brimvo Studio %1.mp4").arg(number);
}

}  // namespace tessary::bench
