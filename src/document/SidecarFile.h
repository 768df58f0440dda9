#pragma once

#include "document/DocumentError.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QByteArray>
#include <QString>

#include <string_view>

// Reading and writing one JSON file in the ".edits" folder beside a recording, shared by every
// store of this layer. Writes are atomic: the file on disk is the earlier complete value or the
// new complete value. Failures are logged here and returned; callers decide whether to show them.

namespace tessary::sidecar {

enum class Folder { create, mustExist };

// Writes `json` compactly to the sidecar `suffix` of the movie, creating the ".edits" folder
// first when asked. A symbolic link at the sidecar's path is never written through (that would
// overwrite whatever file it points to): it is moved aside first, as by keepAside(.., "link"),
// and nothing is written when that fails.
Status<DocumentError> writeJson(const QString& moviePath, std::string_view suffix, const Json& json, Folder folder);

// Renames the sidecar `suffix` of the movie (a file or a symbolic link, which is not followed)
// to "<movie's file name><suffix without ".json"> (<label>).json" in the ".edits" folder,
// numbered "(<label> <n>)" when that is taken, so that the next write cannot replace it.
// Returns the new path; cannotKeepAside when the rename fails.
Result<QString, DocumentError> keepAside(const QString& moviePath, std::string_view suffix, const QString& label);

// The most bytes a sidecar is read with: far beyond the longest recording's tracks, and small
// enough that reading and parsing a damaged one stays bounded.
inline constexpr qint64 sidecarMaxBytes = 256 * 1024 * 1024;

// The whole sidecar file, or cannotRead (also for a pipe, device or folder at its path, which is
// never opened for reading: see files::openRegularFile); cannotDecode for a file of more than
// `maxBytes`, which is refused before anything of it is read.
Result<QByteArray, DocumentError> readBytes(const QString& moviePath, std::string_view suffix,
                                            qint64 maxBytes = sidecarMaxBytes);

// The tracks beside a recording hold lists whose length follows the recording's: so many pointer
// samples, stills or face points a second. Each list is bounded by what a recording of
// `duration` seconds holds, `perSecond` entries for each second (rates twice what the recorder
// and the scans write) and for a minute more (a movie may end a little before what was recorded
// beside it); the file by what such lists take written out. A file beyond that is refused before
// it is read, so a damaged one costs no more than a real one of the same recording.
qint64 listBound(double duration, double perSecond);
// The bytes that `entries` entries of at most `entryBytes` each take, with room for the rest.
qint64 bytesBound(qint64 entries, qint64 entryBytes);
// A decoded list longer than its bound, as a logged cannotDecode naming it.
DocumentError overBound(const QString& path, const char* list, std::size_t count, qint64 bound);

// Room kept after a movie's file name for the name of its longest sidecar: ".sources.json" and
// ".privacy.json" take 13 bytes; the rest is a margin for suffixes to come. (Names kept aside
// and hidden temporary names shorten themselves.)
inline constexpr int sidecarSuffixRoom = 20;
// The movie's path with its file name shortened (files::shortenedName) so that the name of every
// sidecar made from it fits the file system of its folder; unchanged when they already fit. A
// shortened name that another recording has (its movie, or its journal) is numbered " (2)",
// " (3)", ... before the extension, shortened further to make room.
// Choosing a recording's or an export's name goes through this, before anything is written.
QString fittingMoviePath(const QString& moviePath);

// The sidecar's path (platform rule), here so the templates below need no more includes.
QString sidecarPath(const QString& moviePath, std::string_view suffix);

// For a notice that names the file: "“Clip.mp4.json” could not be saved: " and the system's
// reason (such as a full disk) for a file or folder that could not be written, else the file's
// name and the error's message().
QString noticeText(const DocumentError& error);

// A JsonError turned into a logged DocumentError about `path`.
DocumentError decodeFailure(const QString& path, const JsonError& error);
DocumentError encodeFailure(const QString& path, const JsonError& error);

template <class T>
Status<DocumentError> save(const T& value, const QString& moviePath, std::string_view suffix, Folder folder) {
    auto json = encodeJson(value);
    if (!json) return encodeFailure(moviePath, json.error());
    return writeJson(moviePath, suffix, *json, folder);
}

template <class T>
Result<T, DocumentError> load(const QString& moviePath, std::string_view suffix, qint64 maxBytes = sidecarMaxBytes) {
    auto bytes = readBytes(moviePath, suffix, maxBytes);
    if (!bytes) return bytes.error();
    auto value = decodeJson<T>(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    if (!value) return decodeFailure(sidecarPath(moviePath, suffix), value.error());
    return std::move(*value);
}

}  // namespace tessary::sidecar
