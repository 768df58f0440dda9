#pragma once

#include "layout/ZoomRegion.h"
#include "platform/json/Json.h"

#include <QString>

#include <optional>
#include <string>

namespace tessary {

// The background song of an edit: a file of the music folder, its level, where in the song to
// begin and which part of the recording (source seconds) it covers.
struct MusicSettings {
    std::string file;                 // the song's file name inside the music folder
    double volume = 1;                // linear gain of the music
    double start = 0;                 // seconds into the song
    std::optional<double> videoFrom;  // absent: from the start of the recording
    std::optional<double> videoTo;    // absent: to its end

    friend bool operator==(const MusicSettings&, const MusicSettings&) = default;

    // The song's file in `musicFolder`, or nothing when it is missing. Only a plain file name
    // inside that folder counts: a name that is empty or holds a path separator or ".." is
    // treated as missing, and so is a symbolic link to a file outside the folder, so a stored
    // document can never point the mix at another file.
    std::optional<QString> songPath(const QString& musicFolder) const;
};

// JSON: "file", "volume", "start" always written and required; "videoFrom", "videoTo" only when
// present. A negative volume is refused when read, the numbers are read within jsonNumbers'
// ranges, and a window that ends before it starts reads as an empty one.
Json toJson(const MusicSettings& music);
void fromJson(const Json& json, MusicSettings& music);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const MusicSettings&);

}  // namespace tessary
