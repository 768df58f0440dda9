#include "effects/PrivacyScan.h"

#include "effects/EffectsLog.h"
#include "platform/image/FrameMat.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/MovieInfo.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tessary {

namespace {

// A still counts as changed when, in grey softened by a blur of one pixel, at least two pixels
// of some 8 x 8 block differ from the last scanned still by more than `changeLevel`. The
// encoder's noise on a still screen is faint and scattered (the blur brings it under half that
// level); a changed character, however small, differs by far more over several pixels.
constexpr int changeBlock = 8;
constexpr double changeLevel = 40.0;
constexpr double changedPixelsPerBlock = 2;

// Remembers the last still sent to a scanner, and tells whether a new one differs from it.
class ChangeDetector {
public:
    bool changed(const Frame& still) {
        cv::cvtColor(frameMat(still), m_gray, cv::COLOR_BGRA2GRAY);
        cv::GaussianBlur(m_gray, m_gray, cv::Size(0, 0), 1.0);
        bool differs = true;
        if (m_last.size() == m_gray.size()) {
            cv::absdiff(m_gray, m_last, m_diff);
            cv::threshold(m_diff, m_diff, changeLevel, 255, cv::THRESH_BINARY);
            const cv::Size blocks((m_diff.cols + changeBlock - 1) / changeBlock,
                                  (m_diff.rows + changeBlock - 1) / changeBlock);
            cv::resize(m_diff, m_blocks, blocks, 0, 0, cv::INTER_AREA);
            double most = 0;
            cv::minMaxLoc(m_blocks, nullptr, &most);
            differs = most >= 255.0 * changedPixelsPerBlock / (changeBlock * changeBlock) - 0.5;
        }
        if (differs) std::swap(m_gray, m_last);
        return differs;
    }

private:
    cv::Mat m_gray, m_last, m_diff, m_blocks;
};

// The stills waiting for a scanner and the spots found. One lock guards everything here; the
// scan's thread pushes, the workers pop and store.
struct Work {
    struct Job {
        int index = 0;
        Frame still;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::size_t capacity = 2;
    bool closed = false;
    std::vector<std::vector<PrivacyTrack::Spot>> spots;  // per job

    // Waits for room; false when the scan is being cancelled.
    bool push(Job job, const std::stop_token& stop) {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return queue.size() < capacity || stop.stop_requested(); });
        if (stop.stop_requested()) return false;
        spots.emplace_back();
        queue.push_back(std::move(job));
        changed.notify_all();
        return true;
    }

    void close() {
        std::lock_guard guard(lock);
        closed = true;
        changed.notify_all();
    }

    void work(PrivacyScanner& scanner, const std::stop_token& stop) {
        for (;;) {
            Job job;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return !queue.empty() || closed; });
                if (queue.empty()) return;
                job = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
            }
            if (stop.stop_requested()) continue;  // drain without scanning
            auto found = scanner.find(job.still);
            job.still = {};
            std::lock_guard guard(lock);
            spots[std::size_t(job.index)] = std::move(found);
        }
    }
};

}  // namespace

Result<PrivacyTrack, ScanError> PrivacyScan::run(const QString& moviePath, const Options& options, const Progress& progress,
                                                 std::stop_token stop, Stats* stats) {
    auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    const ScanError cancelled{ScanError::Code::cancelled, {}, {}};
    auto info = MovieInfo::probe(moviePath);
    if (!info) return ScanError::fromMedia(info.error());
    FrameGrabber::Options grab;
    grab.maximumSize = Size{options.maximumSide, options.maximumSide};
    grab.tolerance = GrabTolerance::exact;
    auto grabber = FrameGrabber::open(moviePath, grab);
    if (!grabber) return ScanError::fromMedia(grabber.error());

    const double step = options.step > 0 ? options.step : 0.5;
    const double duration = info->duration.seconds();
    const int count = std::max(1, int(std::ceil(duration / step - 1e-9)));

    std::vector<PrivacyScanner> scanners;
    for (int i = 0; i < std::max(1, options.workers); ++i) {
        auto scanner = options.scanner();
        if (!scanner) return ScanError::fromVision(scanner.error());
        scanners.push_back(std::move(*scanner));
    }

    // The workers stop with this source, whether the caller cancels or the scan fails.
    std::stop_source workersStop;
    std::stop_callback forward(stop, [&] { workersStop.request_stop(); });
    Work work;
    work.capacity = 2 * scanners.size();
    std::vector<std::jthread> workers;
    for (PrivacyScanner& scanner : scanners)
        workers.emplace_back([&work, &scanner, token = workersStop.get_token()] { work.work(scanner, token); });
    auto endWorkers = [&] {
        work.close();
        workers.clear();  // joins
    };

    ChangeDetector change;
    std::vector<int> jobOfStill(std::size_t(count), -1);  // which scan's spots each still takes
    int jobs = 0, unreadable = 0;
    for (int k = 0; k < count; ++k) {
        if (stop.stop_requested()) {
            endWorkers();
            return cancelled;
        }
        auto still = grabber->frame(k * step);
        if (!still || still->frame.isNull()) {
            ++unreadable;
            jobOfStill[std::size_t(k)] = jobs - 1;
            continue;
        }
        const bool differs = change.changed(still->frame);  // true for the first still
        if (jobs == 0 || differs) {
            if (!work.push({jobs, std::move(still->frame)}, workersStop.get_token())) {
                endWorkers();
                return cancelled;
            }
            ++jobs;
        }
        jobOfStill[std::size_t(k)] = jobs - 1;
        report(double(k + 1) / count * 0.99);
    }
    endWorkers();
    if (stop.stop_requested()) return cancelled;
    if (jobs == 0) {
        qCWarning(logEffects) << "privacy scan: no still of" << count << "could be read";
        return ScanError{ScanError::Code::noReadableFrame, {}, {}};
    }

    PrivacyTrack track;
    track.step = step;
    track.frames.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        // Stills before the first readable one take its spots; later unreadable ones hold the
        // spots before them.
        const int job = std::max(0, jobOfStill[std::size_t(k)]);
        track.frames.push_back({k * step, work.spots[std::size_t(job)]});
    }
    if (unreadable > 0)
        qCWarning(logEffects) << "privacy scan:" << unreadable << "of" << count << "stills could not be read";
    qCInfo(logEffects) << "privacy scan:" << count << "stills," << jobs << "searched";
    if (stats) *stats = {count, jobs, unreadable};
    report(1);
    return track;
}

}  // namespace tessary
