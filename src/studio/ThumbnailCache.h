#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tessary {

// The library's pictures on disk: one JPEG per recording, change stamp and size in a folder of
// the user's cache folder, so that a later load or launch reads the picture instead of opening
// the movie. A recording that is edited, replaced or moved simply gets new files; only those of
// a recording whose style hides part of its screen are ever deleted (dropOthers()). Stateless apart from the folder; every call is safe from any thread.
namespace ThumbnailCache {

// "<XDG cache folder>/brimvo-studio/Thumbnails" (the application's own name when it has one),
// worked out and created once per process on first use; a failure to create it is ignored
// (every write then fails quietly).
QString folder();

// 64-bit FNV-1a of the bytes.
std::uint64_t fnv1a64(const QByteArray& bytes);

// The file for a recording and stamp in `cacheFolder`: the FNV-1a hash of the UTF-8 key
// "<path>|<whole seconds of the stamp>" in lower-case hexadecimal without leading zeros, then
// ".jpg" for the card picture or "-large.jpg" for the hero picture. A recording whose pictures
// depend on more than its movie and edit adds that `state` (RecordingProbe::pictureState) to the
// key after another "|", and its name starts with the hash of its path and a "-", so that all
// its files can be found (dropOthers()); without one the key and name are as above.
QString cacheFile(const QString& cacheFolder, const QString& moviePath, double stamp, bool large, const QString& state = {});
inline QString cacheFile(const QString& moviePath, double stamp, bool large, const QString& state = {}) {
    return cacheFile(folder(), moviePath, stamp, large, state);
}

// Deletes every file of the recording at `moviePath` in `cacheFolder` but those in `keep`: the
// files named with a state, and those named without one for the stamp `stamp` and for the
// movie's own modification time (an edit-less recording's stamp), which showed its movie alone.
// Called while the recording's style hides part of its screen, so that no picture drawn before
// a switch was turned on stays on disk. Failures to delete are ignored.
void dropOthers(const QString& cacheFolder, const QString& moviePath, double stamp, const QStringList& keep);

// Encodes the picture at its own size as JPEG at quality 82 and replaces the file atomically.
// Returns false when encoding or writing failed (the old file, if any, stays).
bool write(const QImage& picture, const QString& file);

// The picture stored in the file; a null image when it is missing or does not decode.
QImage read(const QString& file);

}  // namespace ThumbnailCache
}  // namespace tessary
