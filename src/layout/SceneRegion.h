#pragma once

#include "layout/DesktopStyle.h"
#include "layout/ZoomRegion.h"
#include "platform/core/Uuid.h"
#include "platform/json/Json.h"

#include <optional>
#include <span>

namespace tessary {

// The eight arrangements of screen and camera a scene region can hold, stored by case name.
enum class SceneKind { bubble, split, camera, screen, presenter, cards, overlap, tilt };

TESSARY_JSON_ENUM(SceneKind, {
                                 {SceneKind::bubble, "bubble"},
                                 {SceneKind::split, "split"},
                                 {SceneKind::camera, "camera"},
                                 {SceneKind::screen, "screen"},
                                 {SceneKind::presenter, "presenter"},
                                 {SceneKind::cards, "cards"},
                                 {SceneKind::overlap, "overlap"},
                                 {SceneKind::tilt, "tilt"},
                             })

// The direction in which a `tilt` scene turns the screen card, stored by case name.
enum class TiltDirection { right, left, back, showcase };

TESSARY_JSON_ENUM(TiltDirection, {
                                     {TiltDirection::right, "right"},
                                     {TiltDirection::left, "left"},
                                     {TiltDirection::back, "back"},
                                     {TiltDirection::showcase, "showcase"},
                                 })

std::span<const SceneKind> allSceneKinds();
std::span<const TiltDirection> allTiltDirections();

// The sizes the scene section offers: a bubble's camera size and a presenter's screen card
// width. A stored size of those kinds outside its range reads as the nearest end.
inline constexpr double minimumBubbleSize = 0.14, maximumBubbleSize = 0.45;
inline constexpr double minimumPresenterSize = 0.3, maximumPresenterSize = 0.7;

// A stretch of a desktop recording (source seconds, both ends included) with its own
// arrangement of screen and camera. Stored as an element of the edit document's "scenes".
// Which kind reads which optional field, and what an absent one means, is the scene
// geometry's business; a field a kind does not read has no effect.
struct SceneRegion {
    Uuid id;
    double start = 0;
    double end = 0;
    SceneKind kind = SceneKind::bubble;
    std::optional<double> transition;    // morph length in and out; absent means 0.6 s
    std::optional<BubbleCorner> corner;  // bubble: camera corner; presenter: card corner
    std::optional<double> size;          // bubble: bubble size; presenter: card width share
    std::optional<bool> cameraFirst;     // split, overlap, cards: camera half first / left
    std::optional<bool> framed;          // split: padded halves; camera: inset full frame
    std::optional<SplitRatio> ratio;     // split: the split ratio
    std::optional<double> slide;         // presenter: zoom-in and slide of the camera, 0...1
    std::optional<TiltDirection> tilt;   // tilt: direction of the turn
    std::optional<double> strength;      // tilt: how strongly the card turns
    std::optional<bool> drift;           // tilt: whether the card keeps drifting

    friend bool operator==(const SceneRegion&, const SceneRegion&) = default;
};

// JSON: "id", "start", "end", "kind" required and always written; every other key written only
// when present, and read as absent when missing or null.
Json toJson(const SceneRegion& region);
void fromJson(const Json& json, SceneRegion& region);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const SceneRegion&);

}  // namespace tessary
