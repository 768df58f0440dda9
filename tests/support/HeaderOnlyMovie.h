#pragma once

// A movie as a take killed between its muxer's first two flushes leaves it: the file type and
// the movie header of a fragmented MP4 (a video and a sound track described) and not one
// fragment of media. It opens, yet has nothing to play.

#include <QString>

namespace tessary::test {

// Writes such a movie at `path` (made with ffmpeg, then cut before its first fragment); false
// when ffmpeg fails or the movie has no fragment to cut at.
bool writeHeaderOnlyMovie(const QString& path);

// A whole fragmented MP4 of a second (a video and a sound track, the sound track first when
// `soundFirst`, so each fragment holds its sound before its pictures), with where its first
// picture lies; empty bytes when ffmpeg fails.
struct FragmentedMovie {
    QByteArray bytes;
    qint64 firstPicture = -1;      // the offset of the first picture's bytes
    qint64 firstPictureSize = -1;  // their count
    qint64 firstFragmentEnd = -1;  // where the first fragment's media ends
};
FragmentedMovie fragmentedMovie(bool soundFirst);

}  // namespace tessary::test
