// A recording in a process of its own, for the tests that kill it or starve it of disk space.
//   recording_child <movie> forever       records in real time until killed
//   recording_child <movie> sidecars      the same with a pointer track and a screen source
//   recording_child <movie> noframes      starts a recording and never hands it a frame
//   recording_child <movie> filelimit     records 3 s with a 400 kB file-size limit, then
//                                         finishes and prints the result's message
//   recording_child <folder> tmpfs <kB> <frames> [<free kB>]
//                                         records into a tmpfs of that size mounted on the folder
//                                         in a mount namespace of its own (root only; prints
//                                         "no tmpfs" otherwise), stops at the recorder's
//                                         failure report or after the frames, (fills the disk
//                                         up to the free kB given), finishes, and
//                                         reads back what it kept with the project's readers
#include "capture/Recorder.h"
#include "document/CursorTrack.h"
#include "platform/media/FrameReader.h"

#include "RecordingFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <thread>

using namespace tessary;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A private mount namespace with a tmpfs of `kilobytes` on `folder`; gone with the process.
bool mountTmpfs(const QString& folder, int kilobytes) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const QByteArray options = QByteArray("size=") + QByteArray::number(kilobytes) + "k";
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

std::int64_t freeBytes(const QString& folder) {
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder).constData(), &s) != 0) return -1;
    return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    QString movie = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    const bool limited = mode == "filelimit";
    const bool onTmpfs = mode == "tmpfs";
    int frameCount = 90;
    if (limited) {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit fail with EFBIG instead
        rlimit limit{400 * 1024, 400 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    QString folder;
    if (onTmpfs) {
        if (argc < 5) return 2;
        folder = movie;
        if (!mountTmpfs(folder, std::atoi(argv[3]))) {
            std::printf("no tmpfs\n");
            return 0;
        }
        frameCount = std::atoi(argv[4]);
        movie = QDir(folder).filePath("Full.mp4");
    }

    Recorder recorder;
    Recorder::Configuration c;
    c.url = movie;
    c.width = 320;
    c.height = 240;
    c.fps = 30;
    c.bitrate = 4'000'000;
    c.includesAudio = true;
    const bool withSidecars = mode == "sidecars";
    c.tracksCursor = withSidecars || onTmpfs;
    c.recordsSources = withSidecars;
    std::atomic<bool> failed{false};
    std::atomic<double> failedAt{0};
    const auto begin = Clock::now();
    recorder.setFailureHandler([&](const RecorderError&) {
        failedAt = since(begin);
        failed = true;
    });
    auto started = recorder.start(c);
    if (!started) {
        std::printf("start failed: %s\n", qPrintable(started.error().message()));
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    if (mode == "noframes")
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));

    // Noise frames: hard to compress, so the file grows quickly.
    std::mt19937 random(7);
    Frame frames[8];
    for (Frame& f : frames) {
        f = Frame::allocate(c.width, c.height);
        auto* p = reinterpret_cast<std::uint32_t*>(f.data());
        for (int i = 0; i < f.stride() / 4 * f.height(); ++i) p[i] = random() | 0xff000000u;
    }
    // When the movie last grew: with a full disk, when the disk filled.
    std::atomic<double> lastGrowth{-1};
    std::atomic<bool> watching{onTmpfs};
    std::thread watcher([&] {
        std::int64_t largest = 0;
        while (watching) {
            const std::int64_t size = QFileInfo(movie).size();
            if (size > largest) {
                largest = size;
                lastGrowth = since(begin);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int n = 0; (limited || onTmpfs) ? n < frameCount : true; ++n) {
        if (failed) break;  // as the studio does: the recording stops at the report
        const double t = double(n) / c.fps;
        std::optional<CursorSample> cursor;
        std::optional<Recorder::Sources> sources;
        if (c.tracksCursor) cursor = CursorSample{{0.5, double(n % 100) / 100}, 0.01, CursorKind::arrow, true};
        if (withSidecars) sources = Recorder::Sources{frames[n % 8], Frame(), Layout{}, std::nullopt};
        recorder.appendVideo(frames[n % 8], fixture::clockAt(t), Rect(0.6, 0.6, 0.3, 0.3), cursor, n % 30 == 0, sources);
        recorder.appendAudio(fixture::tone(fixture::clockAt(t), 1, 0.2, 1600).view());
        std::this_thread::sleep_until(begin + std::chrono::microseconds(std::int64_t((n + 1) * 1e6 / c.fps)));
    }
    if (onTmpfs && argc > 5) {
        // Room for the end of the movie, none for a copy of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QFile filler(QDir(folder).filePath("filler"));
        if (filler.open(QIODevice::WriteOnly)) {
            const std::int64_t leave = std::int64_t(std::atoi(argv[5])) * 1024;
            const QByteArray block(64 * 1024, 'x');
            while (freeBytes(folder) - leave > block.size() && filler.write(block) == block.size()) filler.flush();
        }
    }
    watching = false;
    watcher.join();
    if (failed && onTmpfs) std::printf("failure reported %.2f s after the disk filled\n", failedAt - lastGrowth);

    std::promise<Result<Recorder::Finished, RecorderError>> done;
    recorder.finish([&](Result<Recorder::Finished, RecorderError> r) { done.set_value(std::move(r)); });
    auto result = done.get_future().get();
    std::printf("%s\n", result ? "finished" : qPrintable(result.error().message()));
    if (onTmpfs) {
        // What was kept, through the project's own reader, to its last frame.
        auto reader = FrameReader::open(movie);
        int read = 0;
        QString problem;
        if (!reader) problem = reader.error().detail;
        while (reader) {
            auto next = reader->next();
            if (!next) {
                problem = next.error().detail;
                break;
            }
            if (!*next) break;
            ++read;
        }
        if (problem.isEmpty()) std::printf("frames %d\n", read);
        else std::printf("unreadable after %d frames: %s\n", read, qPrintable(problem));
        std::printf("pointer track %s\n", CursorTrackStore::load(movie) ? "kept" : "missing");
        std::printf("hidden files %d\n", int(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden).size()));
    }
    std::fflush(stdout);
    return 0;
}
