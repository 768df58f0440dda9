#pragma once

#include "document/DocumentError.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessary {

// The shape the system pointer had; stored inside a track as its bare number.
enum class CursorKind : std::uint8_t { arrow = 0, text = 1, hand = 2 };

// One pointer sample, taken with a recorded video frame.
struct CursorSample {
    Point point;       // fractions of the recorded canvas, top-left origin
    double scale = 0;  // one screen point as a fraction of the canvas width
    CursorKind kind = CursorKind::arrow;
    bool visible = false;  // the pointer was over the captured screen area

    friend bool operator==(const CursorSample&, const CursorSample&) = default;
};

// The pointer track of a recording as parallel arrays, one entry per sampled frame, plus the
// click times. Stored as the ".cursor.json" sidecar. The arrays are kept equal in length by
// `append`; a track read from a file is taken as it stands (the timeline refuses bad ones).
struct CursorTrack {
    bool showsCursor = true;  // the system pointer was also captured into the picture
    std::vector<double> t;    // sample times, source seconds, ascending
    std::vector<float> x;
    std::vector<float> y;
    std::vector<float> s;
    std::vector<std::uint8_t> k;  // raw CursorKind; other values are kept as they are
    std::vector<bool> v;
    std::vector<double> clicks;  // click times, source seconds, in the order they happened

    friend bool operator==(const CursorTrack&, const CursorTrack&) = default;

    // Appends one sample; positions and scale are narrowed to 32-bit floats. Never touches
    // `clicks` (the recorder appends click times itself). Called on the writer thread only.
    void append(const CursorSample& sample, double time);
};

// JSON: exactly "showsCursor", "t", "x", "y", "s", "k", "v", "clicks", in this order; all
// required when read. A float is written in its shortest form; a number that does not fit a
// float, or a kind outside 0...255, fails the read.
Json toJson(const CursorTrack& track);
void fromJson(const Json& json, CursorTrack& track);

// The ".cursor.json" sidecar beside a recording.
namespace CursorTrackStore {

inline constexpr const char* suffix = ".cursor.json";

// Writes the track (creating the ".edits" folder) atomically over an earlier sidecar. A track
// without samples writes nothing and succeeds. A failure is logged and returned.
Status<DocumentError> save(const CursorTrack& track, const QString& moviePath);
// The stored track; cannotRead when there is none, cannotDecode when it is damaged. A track
// whose `t` is empty loads as it is: callers treat it as no pointer timeline.
//
// Beside a recording of `duration` seconds the track holds at most the samples of 120 pictures a
// second (twice the fastest recording) and 60 clicks a second; a file too large for that is
// refused (cannotDecode) before it is read. Without a duration, the file is read up to
// sidecar::sidecarMaxBytes.
Result<CursorTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration = std::nullopt);

}  // namespace CursorTrackStore
}  // namespace tessary
