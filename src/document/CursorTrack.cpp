/*
 * Holds a recorded pointer path as parallel columns and stores it as JSON in a sidecar next to the
 * movie. Index i in each sample column belongs to the same sample, while click times form a list
 * of their own. Reading checks values as it decodes them and names the failing element in the
 * error's path. When the movie's duration is known, loading also limits the file's size and the
 * length of each list.
 */
#include "document/CursorTrack.h"

#include "document/SidecarFile.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessary {

// One push to each of the six columns keeps them equally long. Time stays a double, while position
// and scale are narrowed to floats.
void CursorTrack::append(const CursorSample& sample, double time) {
    t.push_back(time);
    x.push_back(static_cast<float>(sample.point.x));
    y.push_back(static_cast<float>(sample.point.y));
    s.push_back(static_cast<float>(sample.scale));
    k.push_back(static_cast<std::uint8_t>(sample.kind));
    v.push_back(sample.visible);
}

namespace {

// The float's shortest decimal form as a double, so 0.3f is written "0.3", not
// "0.30000001192092896"; it reads back as the same float.
Json floatJson(float f) {
    // JSON has no form for infinity or NaN, so such a value stops the encoding.
    if (!std::isfinite(f)) throwJson(JsonError::Kind::nonFinite, "cannot encode a non-finite number");
    char text[32];
    // Called without a format or precision, to_chars gives the shortest text that reads back as
    // the same float; 32 characters are more than it needs.
    auto printed = std::to_chars(text, text + sizeof text, f);
    double d = f;
    std::from_chars(text, printed.ptr, d);
    return Json(d);
}

Json floatsJson(const std::vector<float>& values) {
    Json a = Json::array();
    for (float f : values) a.push_back(floatJson(f));
    return a;
}

std::vector<float> floatsAs(const Json& j) {
    if (!j.is_array()) throwJson(JsonError::Kind::wrongType, "expected an array");
    std::vector<float> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        double value = 0;
        try {
            value = jsonFiniteDouble(j[i]);
        } catch (JsonException& e) {
            // Only the index is known here; readKey puts the key in front, so a bad fourth number
            // in x is reported as "x[3]".
            e.error().path = "[" + std::to_string(i) + "]";
            throw;
        }
        // Tested before the cast, because converting a double beyond the float range is undefined:
        // 1e39 is a valid double but is refused here.
        if (std::abs(value) > std::numeric_limits<float>::max())
            throwJson(JsonError::Kind::wrongType, "number does not fit a 32-bit float", "[" + std::to_string(i) + "]");
        out.push_back(static_cast<float>(value));
    }
    return out;
}

std::vector<std::uint8_t> kindsAs(const Json& j) {
    // Decoding to 64 bits first lets the range check see the real number; read straight into a
    // byte, 256 could turn into 0.
    const auto numbers = jsonAs<std::vector<std::int64_t>>(j);
    std::vector<std::uint8_t> out;
    out.reserve(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < 0 || numbers[i] > 255)
            throwJson(JsonError::Kind::wrongType, "expected a number from 0 to 255", "[" + std::to_string(i) + "]");
        out.push_back(static_cast<std::uint8_t>(numbers[i]));
    }
    return out;
}

// Gives columns with their own decoder the behaviour of a required key: an absent key and a null
// one both fail as missing.
template <class T, class Decode>
T readKey(const JsonObjectReader& r, std::string_view key, Decode decode) {
    const Json* j = r.find(key);
    if (!j || j->is_null())
        throwJson(JsonError::Kind::missingKey, "missing key \"" + std::string(key) + "\"", std::string(key));
    try {
        return decode(*j);
    } catch (JsonException& e) {
        // The decoder's path starts at the array, so the key is prepended before the same
        // exception goes on.
        e.error().path = std::string(key) + e.error().path;
        throw;
    }
}

}  // namespace

// Written column by column, so the position in each list is all that ties a sample's values
// together.
Json toJson(const CursorTrack& track) {
    Json j = Json::object();
    j["showsCursor"] = track.showsCursor;
    j["t"] = jsonValue(track.t);
    j["x"] = floatsJson(track.x);
    j["y"] = floatsJson(track.y);
    j["s"] = floatsJson(track.s);
    j["k"] = jsonValue(track.k);
    j["v"] = jsonValue(track.v);
    j["clicks"] = jsonValue(track.clicks);
    return j;
}

void fromJson(const Json& json, CursorTrack& track) {
    JsonObjectReader r(json);
    track.showsCursor = r.required<bool>("showsCursor");
    track.t = r.required<std::vector<double>>("t");
    track.x = readKey<std::vector<float>>(r, "x", floatsAs);
    track.y = readKey<std::vector<float>>(r, "y", floatsAs);
    track.s = readKey<std::vector<float>>(r, "s", floatsAs);
    // A scale is the size of a screen point as a share of the canvas's width: never below nothing
    // (0 draws no pointer) and never more than all of it.
    for (std::size_t i = 0; i < track.s.size(); ++i)
        if (!(track.s[i] >= 0 && track.s[i] <= 1))
            throwJson(JsonError::Kind::invalidValue, "a pointer scale lies from 0 to 1", "s[" + std::to_string(i) + "]");
    track.k = readKey<std::vector<std::uint8_t>>(r, "k", kindsAs);
    track.v = r.required<std::vector<bool>>("v");
    track.clicks = r.required<std::vector<double>>("clicks");
}

namespace CursorTrackStore {

Status<DocumentError> save(const CursorTrack& track, const QString& moviePath) {
    // A recording without pointer samples writes no sidecar and counts as a success, even if the
    // track has clicks.
    if (track.t.empty()) return {};
    return sidecar::save(track, moviePath, suffix, sidecar::Folder::create);
}

Result<CursorTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration) {
    // Without a duration there is nothing to derive limits from, so the track loads without these
    // bounds.
    if (!duration) return sidecar::load<CursorTrack>(moviePath, suffix);
    // A sample is at most a time, three shortest floats, a kind and a visibility with their commas
    // (83 bytes); a click a time (25).
    const qint64 samples = sidecar::listBound(*duration, 120), clicks = sidecar::listBound(*duration, 60);
    // The byte limit allows 96 for a sample that needs at most 83 and 32 for a click that needs at
    // most 25, which leaves room for the keys and brackets.
    auto track = sidecar::load<CursorTrack>(moviePath, suffix,
                                            sidecar::bytesBound(samples, 96) + sidecar::bytesBound(clicks, 32));
    if (!track) return track;
    const QString path = sidecar::sidecarPath(moviePath, suffix);
    // The byte limit alone does not bound the counts, since short values take little room: the 96
    // bytes of one sample could hold 48 entries of "0,". Each column is therefore counted on its
    // own.
    for (const std::size_t count :
         {track->t.size(), track->x.size(), track->y.size(), track->s.size(), track->k.size(), track->v.size()})
        if (qint64(count) > samples) return sidecar::overBound(path, "the pointer samples", count, samples);
    if (qint64(track->clicks.size()) > clicks) return sidecar::overBound(path, "the clicks", track->clicks.size(), clicks);
    return track;
}

}  // namespace CursorTrackStore
}  // namespace tessary
