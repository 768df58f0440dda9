/*
 * Decodes and draws an export's frames on several threads and hands them out in order. One thread
 * decodes into m_jobs, the workers draw each job and file the result in m_done under its index,
 * and next waits for index m_taken. m_lock guards the queues and counters, and m_wake announces
 * their changes. The decoder pauses once m_capacity frames are decoded but not taken, so the
 * caller has to keep calling next for the export to advance.
 */
#include "render/ExportPipeline.h"

#include "platform/core/ThreadName.h"
#include "platform/image/FramePool.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/ReadStop.h"
#include "render/RenderLog.h"
#include "render/RenderedEdit.h"
#include "render/TrackDecoder.h"

#include <QThread>

#include <algorithm>
#include <cmath>

#include <sched.h>

namespace tessary {

struct ExportPipeline::Job {
    std::int64_t index = 0;
    MediaTime time;
    // Runs parallel to planes: entry i of both belongs to the same track.
    std::vector<TrackFrame> sources;
    std::vector<YuvPicture> planes;  // with keepPlanes: each source's decoded planes, or null
};

// Counts the processors this process may run on, so one pinned to 4 of 16 gets 4. Qt's count is
// the fallback, and the result is at least 1.
int ExportPipeline::usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

// A part of a frame at the end counts as one: 2.01 s at 30 gives 61. The small subtraction keeps a
// product like 60.0000000001 at 60. An invalid duration or rate gives 0.
std::int64_t ExportPipeline::frameCount(MediaTime duration, double frameRate) {
    if (!duration.isValid() || !(frameRate > 0) || !std::isfinite(frameRate)) return 0;
    return std::max<std::int64_t>(0, std::int64_t(std::ceil(duration.seconds() * frameRate - 1e-6)));
}

ExportPipeline::ExportPipeline(Settings settings) : m_settings(std::move(settings)) {
    // Has to be noted before the default function fills the empty setting.
    m_recordedAsIs = !m_settings.function;
    if (!m_settings.function) m_settings.function = std::make_shared<RecordedPictureFunction>();
    m_count = m_settings.composition ? frameCount(m_settings.composition->duration(), m_settings.frameRate) : 0;
    const int workers = m_settings.workers > 0 ? m_settings.workers : usableCores();
    // Eight workers allow 18 frames between decoding and next.
    m_capacity = std::size_t(2 * workers + 2);
    if (m_settings.keepPlanes) m_converted = FramePool::create("export.converted", int(m_capacity) * 2);
    // The threads start last because they read the settings, count, capacity and pool set above.
    m_decoder = std::thread([this] { decode(); });
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this, i] { render(i); });
}

ExportPipeline::~ExportPipeline() {
    {
        std::lock_guard lock(m_lock);
        // Set under the lock, so a thread about to wait cannot miss it. Frames not yet taken are
        // dropped.
        m_stop = true;
    }
    m_wake.notify_all();
    m_decoder.join();
    for (auto& w : m_workers) w.join();
}

void ExportPipeline::decode() {
    setCurrentThreadName("export.decode");
    // Used by this thread alone, so the decoders need no lock.
    std::vector<TrackDecoder> decoders;
    const Composition& composition = *m_settings.composition;
    const MediaTime end = composition.duration();
    const auto fps = m_settings.frameRate;
    std::vector<const CompositionTrack*> tracks;
    for (const CompositionTrack* track : composition.tracks(MediaKind::video))
        if (m_settings.trackIds.empty() ||
            std::find(m_settings.trackIds.begin(), m_settings.trackIds.end(), track->trackId) != m_settings.trackIds.end())
            tracks.push_back(track);

    for (std::int64_t i = 0; i < m_count; ++i) {
        {
            std::unique_lock lock(m_lock);
            // The difference counts frames queued, being drawn and finished but not taken.
            m_wake.wait(lock, [&] { return m_stop || std::size_t(m_decoded - m_taken) < m_capacity; });
            if (m_stop) break;
        }
        if (cancelled()) break;
        Job job;
        job.index = i;
        // Computed from the index instead of adding up durations, so rounding errors do not
        // accumulate: frame 1 at 30 is 3000/90000.
        job.time = MediaTime::fromSeconds(double(i) / fps, 90000);
        // At the very end nothing starts any more: the last picture stays.
        const MediaTime lookup = job.time >= end && end > MediaTime::zero() ? end - MediaTime{1, Composition::timescale}
                                                                            : job.time;
        for (const CompositionTrack* track : tracks) {
            const CompositionPiece* piece = track->piece(lookup);
            // A track with a gap here adds no source; the frame is still made.
            if (!piece) continue;
            const MediaTime sourceTime = piece->sourceTime(lookup);
            auto frame = TrackDecoder::of(decoders, *track, m_settings.keepPlanes)
                             .pictureAt(sourceTime.seconds(), m_settings.renderSize);
            if (!frame) {
                qCWarning(logRender) << "export cannot decode" << track->source.path << frame.error().detail;
                std::lock_guard lock(m_lock);
                // The error is kept for next, which reports it only after the frames decoded
                // before it have been handed out.
                if (!m_error) m_error = frame.error();
                m_decodeEnded = true;
                m_wake.notify_all();
                return;
            }
            if (frame->frame || frame->planes) {
                job.sources.push_back(TrackFrame{track->trackId, frame->frame, sourceTime});
                job.planes.push_back(frame->planes);
            }
        }
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(job));
            ++m_decoded;
        }
        m_wake.notify_all();
    }
    std::lock_guard lock(m_lock);
    m_decodeEnded = true;
    m_wake.notify_all();
}

void ExportPipeline::render(int worker) {
    setCurrentThreadName("export.render." + std::to_string(worker));
    // A cancel also stops the frame being drawn (its captions), not only the frames after it.
    ReadStop::Scope stop(m_settings.cancel);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            // The end of decoding also wakes the workers, but the queue is checked first, so jobs
            // left in it are still drawn.
            m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty() || m_decodeEnded; });
            if (m_stop) return;
            if (m_jobs.empty()) return;  // decoding ended and nothing is left
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // After a cancel the empty frame is still filed, since next would otherwise wait for an
        // index that never arrives.
        ExportFrame frame{job.index, job.time, {}, {}};
        if (!cancelled()) frame = rendered(job);
        job.sources.clear();  // the decoders' pool gets its pictures back
        job.planes.clear();
        {
            std::lock_guard lock(m_lock);
            m_done.emplace(job.index, std::move(frame));
        }
        m_wake.notify_all();
    }
}

// Tries the cheapest way first: decoded planes go to finishPlanes or straight out when no function
// was set, and only otherwise are pictures converted and drawn.
ExportFrame ExportPipeline::rendered(Job& job) {
    ExportFrame out{job.index, job.time, {}, {}};
    const FrameRequest request{job.time, m_settings.renderSize, job.sources};
    const YuvPicture* recorded = nullptr;
    for (std::size_t i = 0; i < job.planes.size(); ++i)
        if (job.sources[i].trackId == EditTrack::recorded && job.planes[i]) recorded = &job.planes[i];
    if (recorded && m_recordedAsIs && m_settings.finishPlanes) {
        out.frame = m_settings.finishPlanes(*recorded);
        return out;
    }
    if (recorded && m_recordedAsIs && !m_settings.finish) {
        out.planes = *recorded;
        return out;
    }
    // The function draws: it gets every picture as BGRA.
    for (std::size_t i = 0; i < job.planes.size(); ++i) {
        TrackFrame& source = job.sources[i];
        // Sources that already have a drawable picture, or have no planes, are left as they are.
        if (source.frame || !job.planes[i]) continue;
        Frame converted = m_converted->acquire(job.planes[i].width, job.planes[i].height);
        if (converted && image::yuv420pToBgra(job.planes[i], converted)) source.frame = converted;
    }
    out.frame = m_settings.function->render(request);
    if (m_settings.finish) {
        out.frame = m_settings.finish(out.frame);
    } else if (recorded) {
        // Handed back untouched: its decoded form is better than the BGRA.
        const TrackFrame* source = request.source(EditTrack::recorded);
        if (source && samePicture(out.frame, source->frame)) {
            out.frame = {};
            out.planes = *recorded;
        }
    }
    return out;
}

// Blocks until the next frame in order is ready, even if later ones finished earlier. An empty
// optional marks the end.
Result<std::optional<ExportFrame>, MediaError> ExportPipeline::next() {
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [&] {
        if (m_done.count(m_taken)) return true;
        // Every frame decoded so far is out and the decoder has stopped: the end, or an error.
        return m_decodeEnded && m_taken >= m_decoded;
    });
    auto it = m_done.find(m_taken);
    if (it == m_done.end()) {
        if (m_error) return *m_error;
        return std::optional<ExportFrame>();
    }
    ExportFrame frame = std::move(it->second);
    m_done.erase(it);
    ++m_taken;
    // Unlocked before notifying, so the decoder waiting for room can take the lock at once.
    lock.unlock();
    m_wake.notify_all();
    return std::optional<ExportFrame>(std::move(frame));
}

}  // namespace tessary
