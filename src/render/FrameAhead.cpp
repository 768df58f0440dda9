#include "render/FrameAhead.h"

#include "platform/core/ThreadName.h"
#include "render/RenderLog.h"
#include "render/TrackDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace tessary {

FrameAhead::FrameAhead(int capacity, std::function<void()> ready, std::function<void(const MediaError&)> failed,
                       std::function<std::optional<Playhead>(std::uint64_t)> playhead)
    : m_capacity(std::size_t(std::max(1, capacity))),
      m_ready(std::move(ready)),
      m_failed(std::move(failed)),
      m_playhead(std::move(playhead)) {
    m_thread = std::thread([this] { run(); });
}

FrameAhead::~FrameAhead() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameAhead::restart(Settings settings, MediaTime time, std::uint64_t generation) {
    std::deque<AheadFrame> dropped;  // released outside the lock
    {
        std::lock_guard lock(m_lock);
        m_settings = std::move(settings);
        m_restartTime = time;
        m_generation = generation;
        m_restarted = true;
        dropped.swap(m_queue);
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

void FrameAhead::skipPassed(const Settings& settings, std::uint64_t generation, double renderSeconds, std::int64_t& nextIndex) {
    if (!m_playhead) return;
    const std::optional<Playhead> playhead = m_playhead(generation);
    if (!playhead) return;
    // The first frame still ahead of the sound when it is ready; the last one before the end at most.
    const double ready = playhead->time + renderSeconds * playhead->rate;
    const double fps = settings.frameRate;
    std::int64_t due = std::int64_t(std::ceil(ready * fps - frameTimeSlack));
    const std::int64_t last = std::int64_t(std::ceil(settings.composition->duration().seconds() * fps - frameTimeSlack)) - 1;
    due = std::min(due, last);
    if (due <= nextIndex) return;
    m_skipped.fetch_add(due - nextIndex, std::memory_order_relaxed);
    nextIndex = due;
}

void FrameAhead::run() {
    setCurrentThreadName("player.video");
    std::vector<TrackDecoder> decoders;
    std::vector<TrackFrame> sources;
    Settings settings;
    std::uint64_t generation = 0;
    std::int64_t nextIndex = 0;  // next frame on the grid
    std::optional<MediaTime> firstTime;
    bool reported = false;
    double renderSeconds = 0;  // how long a frame has been taking, decoding included
    bool preparing = false;    // the frame function may have something to ready

    for (;;) {
        bool full = false;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] {
                if (m_stop || m_restarted) return true;
                if (!settings.composition) return false;
                if (m_queue.size() >= m_capacity) return preparing;
                return firstTime || double(nextIndex) / settings.frameRate < settings.composition->duration().seconds();
            });
            if (m_stop) return;
            if (m_restarted) {
                m_restarted = false;
                const bool sameComposition = settings.composition == m_settings.composition;
                settings = m_settings;
                generation = m_generation;
                firstTime = m_restartTime;
                nextIndex = std::int64_t(std::floor(m_restartTime.seconds() * settings.frameRate + frameTimeSlack)) + 1;
                reported = false;
                if (!sameComposition) decoders.clear();
            }
            full = m_queue.size() >= m_capacity;
        }
        if (!settings.composition) continue;
        if (full) {
            // Frames enough in hand and the picture still: one step of readying what a later frame
            // would make on the spot. Not while the sound plays, where a long step would stall
            // the picture; the next frame rendered asks again. The function's frames held at
            // once: the queue's, the one shown and the one drawn.
            const bool playing = m_playhead && m_playhead(generation).has_value();
            const int framesHeld = int(m_capacity) + 2;
            preparing = !playing && settings.frameFunction && settings.frameFunction->prepare(settings.renderSize, framesHeld);
            continue;
        }

        const bool first = firstTime.has_value();
        if (!first) skipPassed(settings, generation, renderSeconds, nextIndex);
        const MediaTime time = firstTime ? *firstTime : MediaTime{nextIndex, std::int32_t(std::lround(settings.frameRate))};
        if (first) firstTime.reset();
        else ++nextIndex;
        const auto renderStart = std::chrono::steady_clock::now();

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
        const FrameRequest request{time, settings.renderSize, sources};
        Frame rendered = settings.frameFunction ? settings.frameFunction->render(request) : Frame();
        sources.clear();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - renderStart).count();
        renderSeconds = renderSeconds > 0 ? renderSeconds + (took - renderSeconds) * 0.25 : took;
        {
            std::lock_guard lock(m_lock);
            if (m_restarted || generation != m_generation) continue;  // superseded while rendering
            m_queue.push_back(AheadFrame{std::move(rendered), time, generation, first});
        }
        preparing = true;  // the function's settings may have changed since it was last asked
        if (m_ready) m_ready();
    }
}

}  // namespace tessary
