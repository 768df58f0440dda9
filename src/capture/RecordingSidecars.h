#pragma once

#include "document/RecordingJournal.h"
#include "platform/core/SerialQueue.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace tessary {

// The sidecars of one recording while it records: the camera's places, the pointer track with
// its clicks, and the sources description (live layout and content over time), kept in the
// recording's journal (RecordingJournal). Every couple of seconds the recorder hands over what
// it collected since the previous checkpoint and it is appended to the journal and flushed to
// the disk, so a process killed at any moment leaves a journal that reaches to about the last
// checkpoint, next to a movie that plays to its last fragment; the next start or library scan
// turns it into the sidecars. A checkpoint costs the same however long the recording is.
// At finish the recorder appends the rest, saves the sidecars itself and removes the journal.
//
// Threads: checkpoint(), wait(), removeJournal() and the destructor are called on the
// recorder's queue. Appending runs on this object's own thread ("sidecars", label
// "app.tessary.sidecars"), started at the first checkpoint, so a slow disk never delays the
// frames and a short recording has no thread for it. A checkpoint that finds an earlier one
// still waiting joins it: both are appended as one line.
class RecordingSidecars {
public:
    using Entries = RecordingJournal::Entries;

    // Takes the recording's journal; without one (it could not be created, which was logged)
    // checkpoints are dropped and a killed recording keeps no sidecars.
    explicit RecordingSidecars(std::optional<RecordingJournal> journal);
    ~RecordingSidecars();  // waits for an append under way; the journal stays on disk
    RecordingSidecars(const RecordingSidecars&) = delete;
    RecordingSidecars& operator=(const RecordingSidecars&) = delete;

    // Queues an append of `entries`, what was collected since the previous checkpoint; returns
    // at once. Failures are logged once (the movie goes on recording; the final save at finish
    // reports its own failures).
    void checkpoint(Entries entries);
    // Returns when every checkpoint queued so far is appended (or has failed).
    void wait();
    // Waits, then deletes the journal: the sidecars are saved, or the recording was abandoned.
    void removeJournal();

private:
    void appendNext();

    std::mutex m_lock;  // guards m_pending and m_scheduled; the journal is touched on m_queue only
    std::optional<Entries> m_pending;
    bool m_scheduled = false;
    std::optional<RecordingJournal> m_journal;
    std::unique_ptr<SerialQueue> m_queue;  // made by the first checkpoint
};

}  // namespace tessary
