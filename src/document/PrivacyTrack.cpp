/*
 * Picks the areas to hide at a moment of a recording and stores the scan they come from. A lookup
 * gathers the spots of the stills around the time asked for, so an area stays hidden between two
 * samples. Loading with a known duration limits the file twice, first by its bytes and then by its
 * decoded counts.
 */
#include "document/PrivacyTrack.h"

#include "document/SidecarFile.h"

#include <cmath>

namespace tessary {

// The output is emptied before the early return, so a reused vector never carries over the spots
// of an earlier picture.
void PrivacyTrack::spots(double t, bool text, bool faces, std::vector<Spot>& out) const {
    out.clear();
    if (!text && !faces) return;
    // Reaching past one full step takes in the stills on both sides of t: with a step of 0.5 the
    // reach is 0.55, so t = 10.2 uses the stills at 10.0 and 10.5, and t = 10.0 also the one at
    // 9.5. Overlapping finds are all kept, not merged.
    const double reach = step * 1.1;
    for (const Frame& frame : frames) {
        if (!(std::abs(frame.time - t) <= reach)) continue;
        for (const Spot& spot : frame.spots)
            if ((text && spot.kind == Kind::text) || (faces && spot.kind == Kind::face)) out.push_back(spot);
    }
}

void PrivacyTrack::unscannedSpots(bool text, bool faces, std::vector<Spot>& out) {
    out.clear();
    if (text || faces) out.push_back(Spot{Rect{0, 0, 1, 1}, faces ? Kind::face : Kind::text});
}

std::vector<PrivacyTrack::Spot> PrivacyTrack::spots(double t, bool text, bool faces) const {
    std::vector<Spot> out;
    spots(t, text, faces, out);
    return out;
}

Json toJson(const PrivacyTrack::Spot& spot) {
    return JsonObjectWriter().add("rect", spot.rect).add("kind", spot.kind).take();
}

void fromJson(const Json& json, PrivacyTrack::Spot& spot) {
    JsonObjectReader r(json);
    spot.rect = r.required<Rect>("rect");
    spot.kind = r.required<PrivacyTrack::Kind>("kind");
}

Json toJson(const PrivacyTrack::Frame& frame) {
    return JsonObjectWriter().add("time", frame.time).add("spots", frame.spots).take();
}

void fromJson(const Json& json, PrivacyTrack::Frame& frame) {
    JsonObjectReader r(json);
    frame.time = r.required<double>("time");
    frame.spots = r.required<std::vector<PrivacyTrack::Spot>>("spots");
}

Json toJson(const PrivacyTrack& track) {
    return JsonObjectWriter().add("frames", track.frames).add("step", track.step).take();
}

void fromJson(const Json& json, PrivacyTrack& track) {
    JsonObjectReader r(json);
    track.frames = r.required<std::vector<PrivacyTrack::Frame>>("frames");
    track.step = r.required<double>("step");
    // Spots are found within 1.1 x step of a time: a step of 0 or less would find none and
    // silently show everything the track was made to hide.
    if (!(track.step > 0)) throwJson(JsonError::Kind::invalidValue, "a step must be positive", "step");
}

namespace PrivacyStore {

Status<DocumentError> save(const PrivacyTrack& track, const QString& moviePath) {
    return sidecar::save(track, moviePath, suffix, sidecar::Folder::mustExist);
}

Result<PrivacyTrack, DocumentError> load(const QString& moviePath, std::optional<double> duration) {
    if (!duration) return sidecar::load<PrivacyTrack>(moviePath, suffix);
    // A still is at most 64 bytes without its spots, a spot 160 (a rectangle's four numbers and
    // its kind).
    constexpr qint64 spotsPerStill = 128;
    const qint64 stills = sidecar::listBound(*duration, 4);
    // The byte limit is the sum of what the permitted stills and spots could take at their
    // largest, so it can be applied before anything is decoded.
    auto track = sidecar::load<PrivacyTrack>(
        moviePath, suffix, sidecar::bytesBound(stills, 64) + sidecar::bytesBound(stills * spotsPerStill, 160));
    if (!track) return track;
    const QString path = sidecar::sidecarPath(moviePath, suffix);
    // Entries shorter than the assumed sizes could fit in more than the permitted number within
    // the byte limit, so the decoded ones are counted too.
    if (qint64(track->frames.size()) > stills) return sidecar::overBound(path, "the stills", track->frames.size(), stills);
    std::size_t spots = 0;
    for (const PrivacyTrack::Frame& frame : track->frames) spots += frame.spots.size();
    // The limit is on the total: one crowded still may hold 200 spots when others hold fewer.
    if (qint64(spots) > stills * spotsPerStill) return sidecar::overBound(path, "the spots", spots, stills * spotsPerStill);
    return track;
}

}  // namespace PrivacyStore
}  // namespace tessary
