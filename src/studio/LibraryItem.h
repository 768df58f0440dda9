#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessary {

// One movie file of the recordings folder. A plain value fixed at the scan; two items are equal
// only when all four fields are equal, and an item's identity is its path.
struct LibraryItem {
    // The creation date of a file whose file system gives none: 0001-01-01, older than any file.
    static constexpr std::int64_t distantPastMs = -62135596800000;

    QString path;                         // absolute file path
    std::int64_t dateMs = distantPastMs;  // creation date, milliseconds since 1970
    std::int64_t bytes = 0;               // file size; 0 when it cannot be read
    bool isExport = false;                // the name marks a file exported from the editor

    friend bool operator==(const LibraryItem&, const LibraryItem&) = default;

    QString fileName() const;

    // Whether a file name without its extension is one that exports get: it ends with
    // " Edited", or with " Edited " and one or more decimal digits. Case-sensitive.
    static bool isExportName(const QString& baseName);

    // The movie files directly inside `folder`: regular files (or links to one) whose
    // lower-cased extension is "mp4", "mov" or "m4v", hidden entries skipped (so ".edits" never
    // shows), newest creation date first; the order of equal dates is the listing's.
    // A folder that cannot be listed gives an empty list. Any thread. It also removes the
    // hidden temporary files that finishes cut short by a kill left in the folder
    // (RewriteTempFile::removeLeftovers), and finishes what killed recordings left
    // (RecordingJournal::recoverLeftovers: their sidecars saved, a movie without media removed).
    // No other file is removed: an empty (0-byte) movie is listed (it shows as a recording that
    // failed to save), except a take still waiting for its first media (its journal is claimed,
    // or it is `recording`, the take this process records).
    // The creation date is the file's birth time; on a file system that keeps none, its
    // modification time, which for a recording is when it was finished.
    static std::vector<LibraryItem> scan(const QString& folder, const QString& recording = {});
};

}  // namespace tessary
