#pragma once

#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <string_view>

namespace tessary {

struct FileError {
    enum class Code {
        none,
        cannotCreateFolder,
        cannotWrite,
        cannotRead,
        exists,        // exclusive creation found a file in the way
        unsafeFolder,  // a private folder is not ours or not private
        nameTooLong,   // the file system takes no name that long
        notPermitted,  // the folder takes no new files from this user
        isFolder,      // a folder has the name
        noFolder,      // the folder is not there
        notFile,       // a pipe, device, socket or folder stands where a file was asked for
        tooLarge,      // the file holds more than its reader takes
    };
    Code code = Code::none;
    QString path;
    QString detail;  // errno text or the library's message; logged, not shown

    QString message() const;
};

// Paths are absolute local file paths as QString throughout the application.
namespace files {

// The application's own temporary files beside the files they become (a save's, an export's)
// carry a name no file of the user has: ".<name>.brimvo-studio-temp-<32 hex digits>.<ext>", the
// name shortened at a character boundary so the whole stays within the file system's limit. Such
// a file is claimed (an advisory lock the kernel drops when the process dies) from its creation
// until it is renamed or removed, so that one a killed process left is told from a running
// write's. Hidden files of any other form, even ones that look alike, are never ours to remove.
struct OwnTemporary {
    QString path;
    int claim = -1;  // the descriptor that holds the claim; closing it drops the claim
};
// Creates, exclusively and claimed, a new temporary for `target` in its folder whose name ends
// in "." + `extension` (mode 0600).
Result<OwnTemporary, FileError> createOwnTemporary(const QString& target, const QString& extension);
// The name createOwnTemporary() gives, with `random` standing for the random part.
QString ownTemporaryName(const QString& targetName, const QString& random, const QString& extension,
                         qsizetype nameLimit = 255);
// Whether `fileName` has the form of the application's own temporaries.
bool isOwnTemporaryName(const QString& fileName);

// Writes `data` to a temporary file in the destination's folder (an own temporary ending in
// ".part"), flushes it and renames it over `path`. On any failure the old file (if any) is
// untouched and the temporary file is removed.
Status<FileError> writeAtomically(const QString& path, const QByteArray& data);
// Whether `fileName` has the form of writeAtomically()'s temporaries.
bool isAtomicTempName(const QString& fileName);
// Removes the application's own temporaries in `folder` (not below it) that no running write
// claims: what writes and exports killed midway left. Symbolic links and anything but regular
// files are left alone, and so is everything on a file system that cannot tell a claimed file.
// Returns how many were removed.
int removeAbandonedTemporaries(const QString& folder);
// The same for one file: removes `path` when it is an own temporary no running write claims.
bool removeAbandonedTemporary(const QString& path);
// Opens `path` (following links) for reading when it names a regular file, never waiting on it:
// a path kept in an edit or a setting may name a pipe with no writer, whose open() and reads
// would block for ever, or a device that never ends. Anything but a regular file is refused with
// Code::notFile. The descriptor is blocking again and close-on-exec; the caller closes it.
Result<int, FileError> openRegularFile(const QString& path);
// The whole regular file at `path` (see openRegularFile); tooLarge for one of more than
// `maxBytes`, refused before anything of it is read.
Result<QByteArray, FileError> readAll(const QString& path, qint64 maxBytes = std::numeric_limits<qint64>::max());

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
QString fileName(const QString& path);               // last component
QString parentFolder(const QString& path);           // everything before the last component
QString pathExtension(const QString& path);          // "mp4" for "/a/Clip.mp4", "" for "/a/.edits"
QString deletingPathExtension(const QString& path);  // "/a/Clip" for "/a/Clip.mp4"
QString appendingPathExtension(const QString& path, const QString& extension);  // adds ".ext"
QString appendingPathComponent(const QString& folder, const QString& name);

// The application's own folder in the user's XDG cache folder ("brimvo-studio", the name its
// settings and temporary folders carry): every cache of the application lives inside it.
QString cacheFolder();

// A private per-user temporary folder ($XDG_RUNTIME_DIR or the system temp folder, then
// "brimvo-studio-<uid>"), created with mode 0700; refused when it exists but is not a folder
// owned by this user with mode 0700 (a symbolic link is refused too).
Result<QString, FileError> privateTempFolder();
// Creates a new empty file in the private temporary folder, exclusively, mode 0600, named
// prefix + random + suffix. Returns its path.
Result<QString, FileError> createTempFile(const QString& prefix, const QString& suffix);
// Creates `path` exclusively (O_CREAT | O_EXCL); fails with Code::exists when it is there.
Status<FileError> createExclusively(const QString& path);
// The permission bits a new document of the user gets: 0666 less the process's umask (read
// without changing it, so other threads creating files meanwhile are not affected).
unsigned newFileMode();
// Gives a file written under a temporary name the mode newFileMode() says, before it is renamed
// over what the user asked for; a file first made private (0600) would otherwise keep that.
Status<FileError> setNewFileMode(const QString& path);
// Whether a file can be put at `path` as a save does (a new file there, or one that replaces
// the file of that name): fails when the name is too long, the folder is missing or takes no
// new files, or `path` is a folder. A file made to find out is removed again.
Status<FileError> checkCanSave(const QString& path);

}  // namespace files
}  // namespace tessary
