#pragma once

#include "document/DocumentError.h"
#include "document/EditDocument.h"
#include "platform/core/Result.h"

#include <QString>

namespace tessary {

// The edit document's file, ".edits/<movie's file name>.json" beside the recording, and the
// name of an export. Stateless; every call runs synchronously on the caller's thread.
namespace EditStore {

inline constexpr const char* suffix = ".json";

// Writes the document atomically, creating the ".edits" folder first: the file is the earlier
// complete document or the new one, never part of one. A stored file that cannot be read as a
// document (damaged, or from a newer version) is never replaced silently: it is first renamed
// to "<movie's file name> (unreadable).json" (numbered when that is taken), and when that rename
// fails nothing is written. Every failure is logged and returned.
Status<DocumentError> save(const EditDocument& document, const QString& moviePath);

// Renames the stored document to "<movie's file name> (<label>).json" (numbered when that is
// taken), so that the next save cannot replace it; cannotKeepAside when the rename fails.
Status<DocumentError> keepAside(const QString& moviePath, const QString& label);

// The stored document: cannotRead when there is none or it cannot be read, cannotDecode when it
// is not a valid document. Callers also discard a document whose last segment ends 0.25 s or
// more away from the recording's duration.
Result<EditDocument, DocumentError> load(const QString& moviePath);

// The export target beside the recording: "<name> Edited.<ext>", else the first free
// "<name> Edited <n>.<ext>" for n = 2, 3, ... (only the movie's last extension is replaced).
// Chooses a name only; nothing is created or reserved.
QString exportPath(const QString& moviePath, const QString& fileExtension);

} // namespace EditStore
} // namespace tessary
