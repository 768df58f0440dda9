#include "render/FrameAhead.h"

#include "platform/core/ThreadName.h"
#include "render/RenderLog.h"
#include "render/TrackDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sched.h>

namespace tessary {

FrameAhead::FrameAhead(int capacity, std::function<void()> ready, std::function<void(const MediaError&)> failed)
    : m_capacity(std::size_t(std::max(1, capacity))), m_ready(std::move(ready)), m_failed(std::move(failed)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    for (int i = 0; i < std::clamp(cores, 1, 2); ++i) m_workers.emplace_back([this] { render(); });
    m_thread = std::thread([this] { run(); });
}

FrameAhead::~FrameAhead() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_work.notify_all();
    m_thread.join();
    for (auto& w : m_workers) w.join();
}

std::size_t FrameAhead::inFlight() const {
    return m_queue.size() + m_jobs.size() + m_rendered.size() + std::size_t(m_rendering);
}

void FrameAhead::restart(Settings settings, MediaTime time, std::uint64_t generation) {
    std::deque<AheadFrame> dropped;  // released outside the lock
    std::deque<Job> droppedJobs;
    std::map<std::uint64_t, AheadFrame> droppedRendered;
    {
        std::lock_guard lock(m_lock);
        m_settings = std::move(settings);
        m_restartTime = time;
        m_generation = generation;
        m_restarted = true;
        dropped.swap(m_queue);
        droppedJobs.swap(m_jobs);
        droppedRendered.swap(m_rendered);
        m_nextSequence = 0;
    }
    m_wake.notify_all();
}

std::optional<AheadFrame> FrameAhead::front() {
    std::lock_guard lock(m_lock);
    while (!m_queue.empty() && m_queue.front().generation != m_generation) m_queue.pop_front();
    if (m_queue.empty()) return std::nullopt;
    return m_queue.front();
}

void FrameAhead::pop() {
    {
        std::lock_guard lock(m_lock);
        if (!m_queue.empty()) m_queue.pop_front();
    }
    m_wake.notify_all();
}

void FrameAhead::run() {
    setCurrentThreadName("player.video");
    std::vector<TrackDecoder> decoders;
    std::vector<TrackFrame> sources;
    Settings settings;
    std::uint64_t generation = 0;
    std::uint64_t sequence = 0;  // of the next frame decoded
    std::int64_t nextIndex = 0;  // next frame on the grid
    std::optional<MediaTime> firstTime;
    bool reported = false;

    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] {
                if (m_stop || m_restarted) return true;
                if (!settings.composition || inFlight() >= m_capacity + m_workers.size()) return false;
                return firstTime || double(nextIndex) / settings.frameRate < settings.composition->duration().seconds();
            });
            if (m_stop) return;
            if (m_restarted) {
                m_restarted = false;
                const bool sameComposition = settings.composition == m_settings.composition;
                settings = m_settings;
                generation = m_generation;
                firstTime = m_restartTime;
                sequence = 0;
                nextIndex = std::int64_t(std::floor(m_restartTime.seconds() * settings.frameRate + frameTimeSlack)) + 1;
                reported = false;
                if (!sameComposition) decoders.clear();
            }
        }
        if (!settings.composition) continue;

        const MediaTime time = firstTime ? *firstTime : MediaTime{nextIndex, std::int32_t(std::lround(settings.frameRate))};
        const bool first = firstTime.has_value();
        if (first) firstTime.reset();
        else ++nextIndex;

        sources.clear();
        // At the very end nothing starts any more: the last picture stays on screen.
        const MediaTime end = settings.composition->duration();
        const MediaTime lookup = time >= end && end > MediaTime::zero() ? end - MediaTime{1, Composition::timescale} : time;
        for (const CompositionTrack* track : settings.composition->tracks(MediaKind::video)) {
            const CompositionPiece* piece = track->piece(lookup);
            if (!piece) continue;
            TrackDecoder& decoder = TrackDecoder::of(decoders, *track);
            const MediaTime sourceTime = piece->sourceTime(lookup);
            auto frame = decoder.frameAt(sourceTime.seconds(), settings.renderSize);
            if (!frame) {
                if (!reported) {
                    reported = true;
                    qCWarning(logRender) << "player cannot decode" << track->source.path << frame.error().detail;
                    if (m_failed) m_failed(frame.error());
                }
                decoder.reader.reset();
                continue;
            }
            if (*frame) sources.push_back(TrackFrame{track->trackId, *frame, sourceTime});
        }
        {
            std::lock_guard lock(m_lock);
            if (m_restarted || generation != m_generation) continue;  // superseded while decoding
            m_jobs.push_back(
                Job{generation, sequence++, time, first, settings.frameFunction, settings.renderSize, std::move(sources)});
        }
        sources = {};
        m_work.notify_one();
    }
}

void FrameAhead::render() {
    setCurrentThreadName("player.render");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_work.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_rendering;
        }
        const FrameRequest request{job.time, job.renderSize, job.sources};
        Frame rendered = job.frameFunction ? job.frameFunction->render(request) : Frame();
        job.sources.clear();
        bool queued = false;
        {
            std::lock_guard lock(m_lock);
            --m_rendering;
            if (job.generation == m_generation) {  // else superseded while rendering
                m_rendered.emplace(job.sequence, AheadFrame{std::move(rendered), job.time, job.generation, job.first});
                // In time order: frames rendered early wait for those before them.
                for (auto it = m_rendered.begin(); it != m_rendered.end() && it->first == m_nextSequence;
                     it = m_rendered.erase(it), ++m_nextSequence) {
                    m_queue.push_back(std::move(it->second));
                    queued = true;
                }
            }
        }
        m_wake.notify_all();
        if (queued && m_ready) m_ready();
    }
}

}  // namespace tessary
