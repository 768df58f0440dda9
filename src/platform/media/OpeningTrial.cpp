#include "platform/media/OpeningTrial.h"

#include "platform/media/MediaLog.h"
#include "platform/media/MovieBoxCheck.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

namespace tessary::OpeningTrial {

namespace {

// What the child reports before it ends.
constexpr char openedByte = 'o';
constexpr char refusedByte = 'r';

// Resident bytes of a process, from its statm; -1 when it cannot be read. Uses no allocation,
// so the child may call it too.
std::int64_t residentBytes(const char* statm) {
    const int fd = ::open(statm, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return -1;
    text[n] = 0;
    char* after = nullptr;
    (void)std::strtoll(text, &after, 10);  // the size; the resident pages follow
    const long long pages = std::strtoll(after, nullptr, 10);
    return pages * ::sysconf(_SC_PAGESIZE);
}

void silent(void*, int, const char*, va_list) {}

// The indexes of a long recording cost processor time and memory in proportion to its samples:
// these are four times what the whole opening takes for them on a busy machine (1.8 million
// samples a second, 45 bytes a sample).
constexpr std::uint64_t samplesPerProcessorSecond = 400'000;
constexpr std::uint64_t memoryBytesPerSample = 3 * MovieBoxCheck::bytesPerIndexedSample;

// In the child: only async-signal-safe calls and the demuxer's own work, never Qt or our log
// (a lock another thread of the parent held at the fork stays held here).
[[noreturn]] void tryOpening(const char* path, int report, int processorSeconds) {
    av_log_set_callback(silent);
    // A child ended for its processor time leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{rlim_t(processorSeconds), rlim_t(processorSeconds + 1)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    AVFormatContext* c = nullptr;
    char result = refusedByte;
    if (avformat_open_input(&c, path, nullptr, nullptr) >= 0) {
        // As every opening goes on: the stream-info pass, whatever it finds (the opening judges
        // its result itself).
        (void)avformat_find_stream_info(c, nullptr);
        result = openedByte;
        // The first packets (and with them the first fragments' boxes of a fragmented movie),
        // then a seek halfway, where a demuxer reads the index it left for its first seek.
        AVPacket* packet = av_packet_alloc();
        for (int i = 0; packet && i < 64 && av_read_frame(c, packet) >= 0; ++i) av_packet_unref(packet);
        const std::int64_t half = c->duration > 0 ? c->duration / 2 : 0;
        if (av_seek_frame(c, -1, half, AVSEEK_FLAG_BACKWARD) >= 0 && packet && av_read_frame(c, packet) >= 0)
            av_packet_unref(packet);
        av_packet_free(&packet);
        avformat_close_input(&c);
    }
    (void)!::write(report, &result, 1);
    ::_exit(0);
}

// A file as the verdict cache knows it: the same file unchanged has the same key.
using FileKey = std::tuple<dev_t, ino_t, off_t, std::int64_t, std::int64_t>;

std::mutex cacheLock;                 // guards `verdicts`
std::map<FileKey, Verdict> verdicts;  // of files tried, within or beyond
constexpr std::size_t maxVerdicts = 4096;

std::optional<FileKey> keyOf(const QByteArray& local) {
    struct stat info {};
    if (::stat(local.constData(), &info) != 0) return std::nullopt;
    return FileKey{info.st_dev, info.st_ino, info.st_size,
                   std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                   std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// `lasting` tells a verdict that holds for the file from one that holds for this moment only (a
// machine too busy to finish the trial in time).
Verdict tryInChild(const QString& path, const QByteArray& local, const std::shared_ptr<const std::atomic_bool>& stop,
                   std::chrono::milliseconds wallLimit, const Limits& limits, bool& lasting) {
    lasting = false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        qCWarning(logMedia) << "the opening of a movie could not be tried apart; it is opened as it is:" << path;
        return {};
    }
    const std::int64_t before = residentBytes("/proc/self/statm");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        tryOpening(local.constData(), pipeFds[1], limits.processorSeconds);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        qCWarning(logMedia) << "the opening of a movie could not be tried apart; it is opened as it is:" << path;
        return {};
    }
    const QByteArray statm = "/proc/" + QByteArray::number(child) + "/statm";
    const auto deadline = std::chrono::steady_clock::now() + wallLimit;
    Verdict verdict;
    bool ended = false;
    char result = 0;
    while (!ended) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, 5);
        if (ready > 0) {
            ended = true;
            if (::read(pipeFds[0], &result, 1) != 1) result = 0;
            lasting = true;
            break;
        }
        if (ready < 0 && errno != EINTR) break;
        if (stop && stop->load(std::memory_order_relaxed)) {
            verdict = {Verdict::Outcome::stopped, {}};
            break;
        }
        const std::int64_t now = residentBytes(statm.constData());
        if (before >= 0 && now - before > limits.memoryBytes) {
            verdict = {Verdict::Outcome::beyond,
                       QStringLiteral("opening it took more than %1 MB of memory").arg(limits.memoryBytes >> 20)};
            lasting = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // Within both limits all this time: the machine gave the child too little of its
            // processor to tell.
            lasting = false;
            verdict = {Verdict::Outcome::undecided,
                       QStringLiteral("trying to open it took longer than %1 ms within its limits").arg(wallLimit.count())};
            break;
        }
    }
    ::close(pipeFds[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (ended && result == 0) {
        // The child ended without a word: killed for its processor time, or the demuxer crashed.
        const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        verdict = {Verdict::Outcome::beyond,
                   signal == SIGXCPU || signal == SIGKILL
                       ? QStringLiteral("opening it took more than %1 s of processor time").arg(limits.processorSeconds)
                       : QStringLiteral("the demuxer failed opening it (signal %1)").arg(signal)};
    }
    return verdict;
}

}  // namespace

Limits limitsFor(std::uint64_t indexedSamples) {
    const std::uint64_t samples = std::min<std::uint64_t>(indexedSamples, std::uint64_t(1) << 40);
    Limits limits;
    limits.memoryBytes += std::int64_t(samples * memoryBytesPerSample);
    limits.processorSeconds += int((samples + samplesPerProcessorSecond - 1) / samplesPerProcessorSecond);
    return limits;
}

Verdict run(const QString& path, const std::shared_ptr<const std::atomic_bool>& stop, std::chrono::milliseconds wallLimit,
            Limits limits) {
    const QByteArray local = QFile::encodeName(path);
    const auto key = keyOf(local);
    if (key) {
        const std::lock_guard lock(cacheLock);
        if (const auto known = verdicts.find(*key); known != verdicts.end()) return known->second;
    }
    bool lasting = false;
    Verdict verdict = tryInChild(path, local, stop, wallLimit, limits, lasting);
    if (verdict.outcome == Verdict::Outcome::beyond) qCInfo(logMedia) << "refused a movie:" << verdict.reason << path;
    if (verdict.outcome == Verdict::Outcome::undecided)
        qCInfo(logMedia) << "could not try a movie:" << verdict.reason << path;
    // A stop or a busy machine says nothing of the file; a file that changed while it was tried
    // is tried again.
    if (key && lasting && keyOf(local) == key) {
        const std::lock_guard lock(cacheLock);
        if (verdicts.size() >= maxVerdicts) verdicts.clear();
        verdicts.emplace(*key, verdict);
    }
    return verdict;
}

}  // namespace tessary::OpeningTrial
