#pragma once

// Private to the media layer: the movie writer's last step for a crash-safe movie.

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"

#include <cstdint>

namespace tessary {

// Rewrites the finished fragmented movie at `path` as a plain movie: its packets are copied,
// unchanged, into a hidden file beside it (RewriteTempFile), which is then flushed and renamed
// over it. With the index in
// front, room for the index is reserved before the media data so the copy is written once;
// should the estimate (from the number of packets) be short, the muxer's own second pass
// moves the data behind the index instead. On failure the fragmented movie stays as it is.
class MovieRemux {
public:
    MovieRemux(QString path, MovieFileType fileType, bool indexInFront)
        : m_path(std::move(path)), m_fileType(fileType), m_indexInFront(indexInFront) {}

    Status<MediaError> rewriteAsPlainMovie(std::int64_t packetCount);

private:
    // `reserveIndexBytes` > 0: room for the index before the media data; 0: a plain copy, with
    // the index moved to the front afterwards when it belongs there.
    Status<MediaError> copyInto(const QString& to, std::int64_t reserveIndexBytes);
    MediaError failure(MediaError::Code code, QString detail) const { return MediaError{code, m_path, std::move(detail)}; }

    QString m_path;
    MovieFileType m_fileType;
    bool m_indexInFront;
};

}  // namespace tessary
