#pragma once

#include "document/CursorTrack.h"
#include "document/SourceInfo.h"
#include "layout/CameraRegion.h"
#include "platform/core/SerialQueue.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessary {

// The sidecars of one recording while it records: the camera's places, the pointer track with
// its clicks, and the sources description (live layout and content over time). The recorder
// hands a copy of them over every couple of seconds and they are saved atomically beside the
// movie, so a process killed at any moment leaves sidecars that reach to about the last
// checkpoint, next to a movie that plays to its last fragment. The final values are saved by
// the recorder itself when the recording finishes, after wait().
//
// Threads: checkpoint(), wait() and removeWritten() are called on the recorder's queue. Saving
// runs on this object's own thread ("sidecars", label "app.tessary.sidecars"), started at the
// first checkpoint, so a large pointer track never delays the frames and a short recording
// has no thread for it. A checkpoint that finds an earlier one still waiting
// replaces it: only the newest values are worth writing.
class RecordingSidecars {
public:
    struct Values {
        std::vector<CameraRegion> cameraRegions;
        std::optional<CursorTrack> cursorTrack;
        std::optional<SourceInfo> sourceInfo;  // saved only when it names a source movie
    };

    explicit RecordingSidecars(QString url);
    ~RecordingSidecars();  // waits for a save under way
    RecordingSidecars(const RecordingSidecars&) = delete;
    RecordingSidecars& operator=(const RecordingSidecars&) = delete;

    // Queues a save of `values`; returns at once. Failures are logged once (the movie goes on
    // recording; the final save at finish reports its own failures).
    void checkpoint(Values values);
    // Returns when every checkpoint queued so far is saved (or has failed).
    void wait();
    // Waits, then deletes the sidecars the checkpoints wrote: the recording was abandoned.
    void removeWritten();
    // Waits, then deletes the sources sidecar a checkpoint wrote, when the finished recording
    // kept neither source movie.
    void removeSources();

private:
    void saveNext();

    const QString m_url;
    std::mutex m_lock;  // guards m_pending and m_scheduled; the rest is touched on m_queue only
    std::optional<Values> m_pending;
    bool m_scheduled = false;
    bool m_wroteCamera = false;
    bool m_wroteCursor = false;
    bool m_wroteSources = false;
    bool m_failureLogged = false;
    std::unique_ptr<SerialQueue> m_queue;  // made by the first checkpoint
};

} // namespace tessary
