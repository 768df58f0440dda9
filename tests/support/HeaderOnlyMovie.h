#pragma once

// A movie as a take killed between its muxer's first two flushes leaves it: the file type and
// the movie header of a fragmented MP4 (a video and a sound track described) and not one
// fragment of media. It opens, yet has nothing to play.

#include <QString>

namespace tessary::test {

// Writes such a movie at `path` (made with ffmpeg, then cut before its first fragment); false
// when ffmpeg fails or the movie has no fragment to cut at.
bool writeHeaderOnlyMovie(const QString& path);

}  // namespace tessary::test
