#pragma once

#include "document/CursorTrack.h"
#include "document/DocumentError.h"
#include "document/SourceInfo.h"
#include "layout/CameraRegion.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tessary {

// What a recording collects for its sidecars while it records, kept as an append-only journal
// beside the movie (".edits/<movie's full file name>.journal") instead of sidecars rewritten
// whole: each checkpoint appends only what was collected since the one before, as one line of
// compact JSON, and flushes it to the disk, so its cost stays the same at hour three as in the
// first minute. A finished recording saves its sidecars from memory and removes the journal;
// the journal of a recording that was killed is turned into the sidecars by the next start of
// a recording in its folder or the next library scan (recoverLeftovers), in the stored formats
// of the camera-region, pointer and sources stores.
//
// The writer holds the file claimed (an advisory lock the kernel drops when the process dies),
// so a journal still being written, here or in another process, is told from a killed one.
//
//   auto journal = RecordingJournal::create(moviePath);  // at the start of the take
//   journal->append(entries);                            // every checkpoint
//   journal->remove();                                   // the sidecars are saved
//   // going out of scope without remove() leaves the file, as a kill does
//
// One thread at a time; the recorder's sidecar thread appends.
class RecordingJournal {
public:
    static constexpr const char* suffix = ".journal";

    // What a recording collected over a stretch: the camera regions, pointer samples and clicks,
    // and live-layout frames added in it (appended to those of earlier stretches when read),
    // with the pointer track's `showsCursor` and the sources' look and source movies as they
    // stood at its end.
    struct Entries {
        std::vector<CameraRegion> cameraRegions;
        std::optional<CursorTrack> cursorTrack;
        std::optional<SourceInfo> sourceInfo;

        // Adds a later stretch to this one.
        void append(Entries&& later);
    };

    // Creates the journal of the recording of `moviePath` (its ".edits" folder too),
    // exclusively, and claims it. cannotWrite when one is there already (a recording of that
    // movie runs, or the journal of a killed one waits for its sidecars to be saved).
    static Result<RecordingJournal, DocumentError> create(const QString& moviePath);
    RecordingJournal(RecordingJournal&& other) noexcept;
    RecordingJournal& operator=(RecordingJournal&&) = delete;
    RecordingJournal(const RecordingJournal&) = delete;
    ~RecordingJournal();  // lets go of the claim; the file stays

    const QString& path() const { return m_path; }
    // Appends one line and flushes it to the disk. On failure (a full disk) the file is cut
    // back to its last whole line, so the lines before stay readable.
    Status<DocumentError> append(const Entries& entries);
    // Deletes the file: the sidecars are saved, or the recording was abandoned.
    void remove();

    // Every whole line of the journal of `moviePath`, merged; a line cut short by a kill and
    // whatever follows it are left out. cannotRead when there is no journal.
    static Result<Entries, DocumentError> read(const QString& moviePath);
    // Saves merged entries as the recording's sidecars, as a finished recording does: the camera
    // regions when there are any, the pointer track when it has samples, the sources description
    // when it has frames and names a source movie. The first failure is returned.
    static Status<DocumentError> saveSidecars(const Entries& entries, const QString& moviePath);
    // Whether a recording is writing the movie now: its journal exists and is claimed.
    static bool isRecording(const QString& moviePath);
    // Finishes what killed recordings in `folder` left, for each unclaimed journal in its
    // ".edits" folder: a movie that got no media (0 bytes, or a header alone) is removed with its source movies; a
    // movie that has media gets its sidecars from the journal. The journal is removed once
    // that is done (kept for the next try when a sidecar could not be saved), and so is a
    // journal whose movie is gone. Symbolic links are never followed. Returns the journals done.
    static int recoverLeftovers(const QString& folder);

private:
    RecordingJournal(QString path, int fd);

    QString m_path;
    int m_fd = -1;              // holds the claim
    std::int64_t m_length = 0;  // bytes of whole lines written
    bool m_failureLogged = false;
};

// JSON of one journal line: {"camera": [...]?, "cursor": {...}?, "sources": {...}?}, each in
// its store's form; only what the stretch has.
Json toJson(const RecordingJournal::Entries& entries);
void fromJson(const Json& json, RecordingJournal::Entries& entries);

}  // namespace tessary
