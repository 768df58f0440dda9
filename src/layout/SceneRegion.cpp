/*
 * Converts scene regions to and from JSON and lists the available kinds and tilt directions. One
 * table of numeric fields serves both the reader, which picks its rows by position, and callers
 * asking for the ranges. The reader checks the order of the times and then narrows the size to the
 * range of the kind, so the kind has to be read before that step.
 */
#include "layout/SceneRegion.h"

#include <algorithm>

namespace tessary {

namespace {
// Kept by hand beside the enum: a kind added there has to be added here too, or allSceneKinds()
// won't list it.
constexpr SceneKind sceneKinds[] = {SceneKind::bubble,    SceneKind::split, SceneKind::camera,  SceneKind::screen,
                                    SceneKind::presenter, SceneKind::cards, SceneKind::overlap, SceneKind::tilt};
constexpr TiltDirection tiltDirections[] = {TiltDirection::right, TiltDirection::left, TiltDirection::back,
                                            TiltDirection::showcase};
// A morph takes no time at the least; the size is the widest of the kinds' ranges (each kind's
// own is applied after); slide and strength run over their sliders' range and a little beyond.
constexpr JsonNumber sceneFields[] = {
    {"start", 0, maximumStoredSeconds},
    {"end", 0, maximumStoredSeconds},
    {"transition", 0, 10},
    {"size", minimumBubbleSize, maximumPresenterSize},
    {"slide", 0, 1},
    {"strength", 0, 2},
};
}  // namespace

// The argument only selects the overload; its values are not read. The span refers to a static
// table and stays valid for the whole run.
std::span<const JsonNumber> jsonNumbers(const SceneRegion&) { return sceneFields; }

std::span<const SceneKind> allSceneKinds() { return sceneKinds; }
std::span<const TiltDirection> allTiltDirections() { return tiltDirections; }

// The keys here have to match those fromJson() reads, including the names in sceneFields, or a
// stored region won't read back.
Json toJson(const SceneRegion& region) {
    return JsonObjectWriter()
        .add("id", region.id)
        .add("start", region.start)
        .add("end", region.end)
        .add("kind", region.kind)
        .add("transition", region.transition)
        .add("corner", region.corner)
        .add("size", region.size)
        .add("cameraFirst", region.cameraFirst)
        .add("framed", region.framed)
        .add("ratio", region.ratio)
        .add("slide", region.slide)
        .add("tilt", region.tilt)
        .add("strength", region.strength)
        .add("drift", region.drift)
        .take();
}

void fromJson(const Json& json, SceneRegion& region) {
    JsonObjectReader r(json);
    region.id = r.required<Uuid>("id");
    // The indices into sceneFields follow its row order, so inserting or moving a row means
    // renumbering them here.
    region.start = r.required<double>(sceneFields[0]);
    region.end = r.required<double>(sceneFields[1]);
    // Written as a negation so that a NaN, which fails every comparison, is refused as well. Equal
    // times pass, giving a region of zero length.
    if (!(region.end >= region.start))
        throwJson(JsonError::Kind::invalidValue, "a layout cannot end before it starts", "end");
    region.kind = r.required<SceneKind>("kind");
    region.transition = r.optional<double>(sceneFields[2]);
    region.corner = r.optional<BubbleCorner>("corner");
    region.size = r.optional<double>(sceneFields[3]);
    // The table's range spans both kinds, so a size of 0.6 gets through it and becomes 0.45 for a
    // bubble but stays 0.6 for a presenter. Other kinds keep the value as read.
    if (region.size && region.kind == SceneKind::bubble)
        region.size = std::clamp(*region.size, minimumBubbleSize, maximumBubbleSize);
    else if (region.size && region.kind == SceneKind::presenter)
        region.size = std::clamp(*region.size, minimumPresenterSize, maximumPresenterSize);
    region.cameraFirst = r.optional<bool>("cameraFirst");
    region.framed = r.optional<bool>("framed");
    region.ratio = r.optional<SplitRatio>("ratio");
    region.slide = r.optional<double>(sceneFields[4]);
    region.tilt = r.optional<TiltDirection>("tilt");
    region.strength = r.optional<double>(sceneFields[5]);
    region.drift = r.optional<bool>("drift");
}

}  // namespace tessary
