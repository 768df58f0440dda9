#pragma once

#include "document/DocumentError.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/json/Json.h"

#include <QString>

#include <vector>

namespace tessary {

// Places of sensitive text and faces found on stills sampled every `step` seconds of a
// recording's screen. Stored as the ".privacy.json" sidecar.
struct PrivacyTrack {
    enum class Kind { text, face };

    struct Spot {
        Rect rect;  // unit square of the picture, top-left origin; may stick out of it slightly
        Kind kind = Kind::text;
        friend bool operator==(const Spot&, const Spot&) = default;
    };

    struct Frame {
        double time = 0;          // source seconds of the sampled still
        std::vector<Spot> spots;  // empty when nothing was found on it
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::vector<Frame> frames;  // increasing time
    double step = 0.5;          // seconds between samples

    friend bool operator==(const PrivacyTrack&, const PrivacyTrack&) = default;

    // The spots of every frame within 1.1 x step of source time t (both ends included), in frame
    // order, keeping text spots when `text` and face spots when `faces`. Replaces the contents of
    // `out`, so a renderer that reuses its vector allocates nothing per frame.
    void spots(double t, bool text, bool faces, std::vector<Spot>& out) const;
    std::vector<Spot> spots(double t, bool text, bool faces) const;

    // What hides a screen whose scan has not run yet, for every picture drawn of it: nothing
    // tells yet where its text and faces are, so the whole picture is one spot, of the face
    // kind's stronger blur when `faces` (it would lie over a text one anyway), else of text.
    // Empty when neither is hidden. Replaces the contents of `out`.
    static void unscannedSpots(bool text, bool faces, std::vector<Spot>& out);
};

TESSARY_JSON_ENUM(PrivacyTrack::Kind, {{PrivacyTrack::Kind::text, "text"}, {PrivacyTrack::Kind::face, "face"}})

// JSON, every key required: {"frames": [{"time", "spots": [{"rect": [[x, y], [w, h]], "kind"}]}], "step"}.
// A step that is not positive is refused when read.
Json toJson(const PrivacyTrack& track);
void fromJson(const Json& json, PrivacyTrack& track);
Json toJson(const PrivacyTrack::Frame& frame);
void fromJson(const Json& json, PrivacyTrack::Frame& frame);
Json toJson(const PrivacyTrack::Spot& spot);
void fromJson(const Json& json, PrivacyTrack::Spot& spot);

// The ".privacy.json" sidecar. The ".edits" folder must exist (a desktop recording has it).
namespace PrivacyStore {

inline constexpr const char* suffix = ".privacy.json";

Status<DocumentError> save(const PrivacyTrack& track, const QString& moviePath);
// Beside a recording of `duration` seconds the track holds at most a still every quarter second
// (twice the scan's rate) with 128 spots each on average; a file too large for that is refused
// before it is read. Without a duration, the file is read up to sidecar::sidecarMaxBytes.
Result<PrivacyTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration = std::nullopt);

}  // namespace PrivacyStore
}  // namespace tessary
