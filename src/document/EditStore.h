#pragma once

#include "document/DocumentError.h"
#include "document/EditDocument.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessary {

// The edit document's file, ".edits/<movie's file name>.json" beside the recording, and the
// name of an export. Stateless; every call runs synchronously on the caller's thread.
namespace EditStore {

inline constexpr const char* suffix = ".json";

// Bounds of a stored document, checked before it is parsed: the longest transcript and the most
// clips anyone cuts take a few megabytes and a few hundred thousand values.
inline constexpr qint64 maxBytes = 32 * 1024 * 1024;
inline constexpr std::size_t maxValues = 2'000'000;

// The document in `bytes`, within the bounds above.
Result<EditDocument, JsonError> decode(const QByteArray& bytes);

// Writes the document atomically, creating the ".edits" folder first: the file is the earlier
// complete document or the new one, never part of one. A stored file that cannot be read as a
// document (damaged, or from a newer version) is never replaced silently: it is first renamed
// to "<movie's file name> (unreadable).json" (numbered when that is taken), and when that rename
// fails nothing is written. Every failure is logged and returned.
Status<DocumentError> save(const EditDocument& document, const QString& moviePath);

// What a load or a save saw of the stored file: a digest of its bytes, empty when there was no
// file. An editor keeps it, so that its next save can tell whether someone else (a second editor
// of the same recording) wrote the file meanwhile.
using StoredVersion = QByteArray;

struct Saved {
    std::optional<QString> keptAside;  // where another writer's version of the file went
};

// Saves like save(), unless the file on disk is no longer the version `seen`: then that file,
// written by someone else since this caller's load or last save, is first renamed to
// "<movie's file name> (changed elsewhere).json" (numbered when that is taken) and its new path
// returned in `keptAside`, so both edits are kept; when that rename fails nothing is written
// (cannotKeepAside). After a successful save `seen` is the version written. (Another process
// writing between the look and the rename is not guarded against: an editor saves on a queue of
// its own, a change at a time.)
Result<Saved, DocumentError> save(const EditDocument& document, const QString& moviePath, StoredVersion& seen);

// Renames the stored document to "<movie's file name> (<label>).json" (numbered when that is
// taken), so that the next save cannot replace it. Returns the new path; cannotKeepAside when
// the rename fails.
Result<QString, DocumentError> keepAside(const QString& moviePath, const QString& label);

// The stored document: cannotRead when there is none or it cannot be read, cannotDecode when it
// is not a valid document. Callers also discard a document whose last segment ends 0.25 s or
// more away from the recording's duration.
Result<EditDocument, DocumentError> load(const QString& moviePath);
// Same, also noting in `seen` the version of the file read (whether or not it decodes).
Result<EditDocument, DocumentError> load(const QString& moviePath, StoredVersion& seen);

// The export target beside the recording: "<name> Edited.<ext>", else the first free
// "<name> Edited <n>.<ext>" for n = 2, 3, ... (only the movie's last extension is replaced).
// The name is shortened first where the export's sidecars would not fit the file system
// otherwise (sidecar::fittingMoviePath). Chooses a name only; nothing is created or reserved.
QString exportPath(const QString& moviePath, const QString& fileExtension);

}  // namespace EditStore
}  // namespace tessary
