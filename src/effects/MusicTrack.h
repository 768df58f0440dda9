#pragma once

#include <QString>

namespace tessary {

// One song of the music folder. Its identity is its path.
struct MusicTrack {
    QString path;         // absolute path of the song file
    double duration = 0;  // seconds; 0 when it cannot be read

    friend bool operator==(const MusicTrack&, const MusicTrack&) = default;
};

}  // namespace tessary
