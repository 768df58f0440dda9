#include "layout/SceneRegion.h"

#include <algorithm>

namespace tessary {

namespace {
constexpr SceneKind sceneKinds[] = {SceneKind::bubble,    SceneKind::split, SceneKind::camera,  SceneKind::screen,
                                    SceneKind::presenter, SceneKind::cards, SceneKind::overlap, SceneKind::tilt};
constexpr TiltDirection tiltDirections[] = {TiltDirection::right, TiltDirection::left, TiltDirection::back,
                                            TiltDirection::showcase};
}  // namespace

std::span<const SceneKind> allSceneKinds() { return sceneKinds; }
std::span<const TiltDirection> allTiltDirections() { return tiltDirections; }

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
    region.start = r.required<double>("start");
    region.end = r.required<double>("end");
    if (!(region.end >= region.start))
        throwJson(JsonError::Kind::invalidValue, "a layout cannot end before it starts", "end");
    region.kind = r.required<SceneKind>("kind");
    region.transition = r.optional<double>("transition");
    // A morph takes no time at the least.
    if (region.transition) region.transition = std::max(*region.transition, 0.0);
    region.corner = r.optional<BubbleCorner>("corner");
    region.size = r.optional<double>("size");
    if (region.size && region.kind == SceneKind::bubble)
        region.size = std::clamp(*region.size, minimumBubbleSize, maximumBubbleSize);
    else if (region.size && region.kind == SceneKind::presenter)
        region.size = std::clamp(*region.size, minimumPresenterSize, maximumPresenterSize);
    region.cameraFirst = r.optional<bool>("cameraFirst");
    region.framed = r.optional<bool>("framed");
    region.ratio = r.optional<SplitRatio>("ratio");
    region.slide = r.optional<double>("slide");
    if (region.slide) region.slide = std::clamp(*region.slide, 0.0, 1.0);
    region.tilt = r.optional<TiltDirection>("tilt");
    region.strength = r.optional<double>("strength");
    region.drift = r.optional<bool>("drift");
}

}  // namespace tessary
