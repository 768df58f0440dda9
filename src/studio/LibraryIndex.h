#pragma once

#include "platform/core/Result.h"
#include "platform/files/Files.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace tessary {

// What the library remembers of one movie file across launches. It is trusted for a file
// exactly when the file's size still equals `bytes`.
struct LibraryIndexEntry {
    std::int64_t bytes = 0;
    int kind = 0;                    // a RecordingKind's number; other numbers are kept but ignored
    std::optional<double> duration;  // seconds; none when the movie gave none

    friend bool operator==(const LibraryIndexEntry&, const LibraryIndexEntry&) = default;
};

// The library index, "library-index.json" in the ".edits" folder of the recordings folder: one
// JSON object keyed by file name (extension included), each value {"bytes", "kind",
// "duration"?}. An entry goes only with a recording moved to the Trash; a file gone from the
// folder otherwise keeps its entry. Stateless; any thread.
namespace LibraryIndex {

using Entries = QHash<QString, LibraryIndexEntry>;

inline constexpr const char* fileName = "library-index.json";
QString filePath(const QString& recordingsFolder);

// The stored index; empty when the file is missing or any entry lacks "bytes" or "kind" or has
// a value of the wrong type (the file then counts as unreadable as a whole). Other keys are
// ignored; a null "duration" reads as none.
Entries read(const QString& recordingsFolder);
Entries decode(const QByteArray& bytes);

// Writes the whole index atomically (compact JSON), creating the ".edits" folder first. A
// failure leaves the old file in place and is returned.
Status<FileError> write(const Entries& entries, const QString& recordingsFolder);

}  // namespace LibraryIndex
}  // namespace tessary
