#pragma once

#include <QImage>
#include <QString>

#include <cstdint>

namespace tessary {

// The library's pictures on disk: one JPEG per recording, change stamp and size in a folder of
// the user's cache folder, so that a later load or launch reads the picture instead of opening
// the movie. A recording that is edited, replaced or moved simply gets new files; nothing here
// ever deletes one. Stateless apart from the folder; every call is safe from any thread.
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
// key after another "|"; without one the key is as above.
QString cacheFile(const QString& cacheFolder, const QString& moviePath, double stamp, bool large, const QString& state = {});
inline QString cacheFile(const QString& moviePath, double stamp, bool large, const QString& state = {}) {
    return cacheFile(folder(), moviePath, stamp, large, state);
}

// Encodes the picture at its own size as JPEG at quality 82 and replaces the file atomically.
// Returns false when encoding or writing failed (the old file, if any, stays).
bool write(const QImage& picture, const QString& file);

// The picture stored in the file; a null image when it is missing or does not decode.
QImage read(const QString& file);

}  // namespace ThumbnailCache
}  // namespace tessary
