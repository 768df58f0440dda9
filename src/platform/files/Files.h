#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <string_view>

namespace tessary {

struct FileError {
    enum class Code {
        none,
        cannotCreateFolder,
        cannotWrite,
        cannotRead,
        exists,  // exclusive creation found a file in the way
        unsafeFolder,  // a private folder is not ours or not private
    };
    Code code = Code::none;
    QString path;
    QString detail;  // errno text or the library's message; logged, not shown

    QString message() const;
};

// Paths are absolute local file paths as QString throughout the application.
namespace files {

// Writes `data` to a temporary file in the destination's folder, flushes it to the disk and
// renames it over `path` (over the file a symbolic link at `path` points to), keeping the old
// file's permissions. Each step is checked before the rename, so a full disk or an I/O error
// fails the call (with the system's reason in `detail`) and leaves the old file, if any, byte
// for byte as it was; the temporary file is removed.
Status<FileError> writeAtomically(const QString& path, const QByteArray& data);
Result<QByteArray, FileError> readAll(const QString& path);

// Puts a finished file in place for good: flushes `from` to the disk, renames it over `to` and
// flushes the folder, so that after a power loss `to` is either the old file or all of the new
// one (never a name pointing at data that never reached the disk). On failure `from` is left
// where it is and `to` untouched.
Status<FileError> renameDurably(const QString& from, const QString& to);
// Flushes a file's data, or a folder's entries, to the disk.
Status<FileError> syncToDisk(const QString& path);

// Creates the folder and any missing parents; succeeds when it already exists.
Status<FileError> ensureFolder(const QString& path);

// The hidden folder ".edits" beside a movie.
QString sidecarFolder(const QString& moviePath);
// The sidecar of a movie: ".edits/<movie's full file name><suffix>" beside it, for example
// "/v/.edits/Clip.mp4.cursor.json" for ("/v/Clip.mp4", ".cursor.json"). Creates nothing.
QString sidecarPath(const QString& moviePath, std::string_view suffix);
// Same, creating the ".edits" folder (and parents) first.
Result<QString, FileError> preparedSidecarPath(const QString& moviePath, std::string_view suffix);

// Path-extension rules: the extension is the text after the last "." of the last path
// component, unless that "." is the component's first character; "" otherwise.
QString fileName(const QString& path);            // last component
QString parentFolder(const QString& path);        // everything before the last component
QString pathExtension(const QString& path);       // "mp4" for "/a/Clip.mp4", "" for "/a/.edits"
QString deletingPathExtension(const QString& path);       // "/a/Clip" for "/a/Clip.mp4"
QString appendingPathExtension(const QString& path, const QString& extension);  // adds ".ext"
QString appendingPathComponent(const QString& folder, const QString& name);

// The longest file name, in bytes, the file system of `folder` takes: pathconf's NAME_MAX of
// the folder, or of its nearest parent that exists; 255 when it does not say.
int maxNameBytes(const QString& folder);
// `name` shortened to at most `bytes` bytes of UTF-8: characters come off the end of the part
// before its extension (never half a character), the extension stays. Unchanged when it fits.
QString shortenedName(const QString& name, int bytes);

// Whether a file name, as its bytes on disk, is valid UTF-8: only such names survive a trip
// through QString (and Qt's folder listings leave the others out).
bool isDecodableName(const QByteArray& native);
// The name as text: its valid UTF-8 characters as they are, and every other byte read as
// Latin-1, what such names mostly are (bytes 0x80-0x9F, control characters there, become
// U+FFFD). Decodable names come back unchanged.
QString decodedName(const QByteArray& native);

// A private per-user temporary folder ($XDG_RUNTIME_DIR or the system temp folder, then
// "brimvo-studio-<uid>"), created with mode 0700; refused when it exists but is not a folder
// owned by this user with mode 0700 (a symbolic link is refused too).
Result<QString, FileError> privateTempFolder();
// Creates a new empty file in the private temporary folder, exclusively, mode 0600, named
// prefix + random + suffix. Returns its path.
Result<QString, FileError> createTempFile(const QString& prefix, const QString& suffix);
// Creates `path` exclusively (O_CREAT | O_EXCL); fails with Code::exists when it is there.
Status<FileError> createExclusively(const QString& path);

} // namespace files
} // namespace tessary
