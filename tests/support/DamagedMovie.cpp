#include "support/DamagedMovie.h"

#include "platform/image/Frame.h"
#include "platform/media/FragmentedMovieFile.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/Pcm.h"
#include "support/TimeScale.h"

#include <QColor>
#include <QFile>
#include <QtEndian>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tessary::test {

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The boxes that hold boxes, on the way to the sample tables and the fragments' runs.
bool holdsBoxes(const QByteArray& type) {
    static const QByteArray kinds[] = {"moov", "trak", "mdia", "minf", "stbl", "edts", "moof", "traf", "mvex", "mfra"};
    for (const QByteArray& k : kinds)
        if (type == k) return true;
    return false;
}

// Calls `found` for each box whose path matches, in file order, until it returns true.
template <class F>
bool eachBox(const QByteArray& movie, qint64 at, qint64 end, const QList<QByteArray>& path, int depth, F& found) {
    while (at + 8 <= end) {
        BoxPlace box;
        box.at = at;
        box.size = qFromBigEndian<quint32>(movie.constData() + at);
        if (box.size == 1 && at + 16 <= end) {
            box.size = qint64(qFromBigEndian<quint64>(movie.constData() + at + 8));
            box.header = 16;
        } else if (box.size == 0) {
            box.size = end - at;
        }
        if (box.size < box.header) return false;
        const QByteArray type = movie.mid(at + 4, 4);
        const qint64 boxEnd = std::min(end, at + box.size);
        if (type == path[depth]) {
            if (depth + 1 == path.size()) {
                if (found(box)) return true;
            } else if (holdsBoxes(type) && eachBox(movie, box.payload(), boxEnd, path, depth + 1, found)) {
                return true;
            }
        }
        at = boxEnd;
    }
    return false;
}

bool editBox(const QString& file, const QByteArray& path, int nth,
             const std::function<void(QByteArray&, const BoxPlace&)>& edit) {
    QByteArray movie = readFile(file);
    const auto box = findBox(movie, path, nth);
    if (!box) return false;
    edit(movie, *box);
    return writeFile(file, movie);
}

}  // namespace

std::optional<BoxPlace> findBox(const QByteArray& movie, const QByteArray& path, int nth) {
    std::optional<BoxPlace> result;
    int seen = 0;
    auto found = [&](const BoxPlace& box) {
        if (seen++ < nth) return false;
        result = box;
        return true;
    };
    eachBox(movie, 0, movie.size(), path.split('/'), 0, found);
    return result;
}

int countBoxes(const QByteArray& movie, const QByteArray& path) {
    int count = 0;
    auto found = [&](const BoxPlace&) {
        ++count;
        return false;
    };
    eachBox(movie, 0, movie.size(), path.split('/'), 0, found);
    return count;
}

bool setBoxByte(const QString& file, const QByteArray& path, int offset, char value, int nth) {
    return editBox(file, path, nth, [&](QByteArray& movie, const BoxPlace& box) { movie[box.payload() + offset] = value; });
}

bool renameBox(const QString& file, const QByteArray& path, const QByteArray& type, int nth) {
    return editBox(file, path, nth,
                   [&](QByteArray& movie, const BoxPlace& box) { movie.replace(box.at + 4, 4, type.left(4)); });
}

bool writeFragmentedMovie(const QString& path, int fragments, bool audio) {
    const QString writing = path + QStringLiteral(".writing");
    QFile::remove(writing);
    // As the recorder's source writer sets it up: a key frame each second, fragmented while
    // it writes.
    MovieWriterSettings s;
    s.path = writing;
    s.fileType = MovieFileType::quickTime;
    VideoSettings v;
    v.width = 160;
    v.height = 120;
    v.fps = 30;
    v.bitrate = 200'000;
    v.maxKeyFrameInterval = 30;
    s.video = v;
    if (audio) s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
    s.crashSafe = true;
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime{0, 30});
    const auto enough = [&]() -> qint64 {
        const auto complete = FragmentedMovieFile::completeLength(writing);
        if (!complete || *complete <= 0) return 0;
        QByteArray bytes = readFile(writing).left(*complete);
        return countBoxes(bytes, "moof") >= fragments ? *complete : 0;
    };
    // Frames go on until the fragments are on disk: the encoder holds some back before it
    // hands them over.
    const auto limit = std::chrono::steady_clock::now() + scaled(std::chrono::milliseconds(60'000));
    std::vector<float> sound(1600, 0.f);
    qint64 complete = 0;
    for (int i = 0; complete == 0 && std::chrono::steady_clock::now() < limit; ++i) {
        Frame frame = Frame::allocate(160, 120);
        frame.image().fill(QColor((i * 9) % 256, 120, 200 - (i * 5) % 200));
        if (!writer.appendVideo(frame, MediaTime{i, 30})) return false;
        if (audio) {
            for (std::size_t k = 0; k < sound.size(); ++k)
                sound[k] = 0.3f * float((std::int64_t(i) * 1600 + k) % 48 < 24 ? 1 : -1);
            writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                          reinterpret_cast<const std::uint8_t*>(sound.data()),
                                          1600,
                                          MediaTime{std::int64_t(i) * 1600, 48000}});
        }
        if (i >= 30 * fragments) {
            complete = enough();
            if (complete == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    const QByteArray bytes = readFile(writing).left(complete);
    writer.cancel();
    QFile::remove(writing);
    return complete > 0 && writeFile(path, bytes);
}

}  // namespace tessary::test
