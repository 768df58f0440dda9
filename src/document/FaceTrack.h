#pragma once

#include "document/DocumentError.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessary {

// The smoothed path of the face in a recording's camera movie: sample times (source seconds,
// increasing) and face centres in the camera picture's unit square (top-left origin).
// Stored as the ".face.json" sidecar.
struct FaceTrack {
    std::vector<double> times;
    std::vector<Point> points;

    friend bool operator==(const FaceTrack&, const FaceTrack&) = default;

    // The face at source time t: the first point at or before the first sample, the last point
    // after the last, linear between samples (a span below 0.001 s counts as 0.001 s); nothing
    // for an empty track. A track read from a file with fewer points than times uses only the
    // samples that have both. Pure and allocation-free (per frame).
    std::optional<Point> point(double t) const;
};

// JSON: {"times": [numbers], "points": [[x, y], ...]}, both required.
Json toJson(const FaceTrack& track);
void fromJson(const Json& json, FaceTrack& track);

// The ".face.json" sidecar. The ".edits" folder must exist (a desktop recording has it).
namespace FaceTrackStore {

inline constexpr const char* suffix = ".face.json";

Status<DocumentError> save(const FaceTrack& track, const QString& moviePath);
// Beside a recording of `duration` seconds the track holds at most 8 points a second (twice the
// scan's); a file too large for that is refused before it is read. Without a duration, the file is
// read up to sidecar::sidecarMaxBytes.
Result<FaceTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration = std::nullopt);

}  // namespace FaceTrackStore
}  // namespace tessary
