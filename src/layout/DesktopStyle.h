#pragma once

#include "layout/RGBA.h"
#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tessary {

class Settings;

// Which backdrop a desktop recording is drawn on.
enum class BackgroundKind { wallpaper, gradient, color, image };
TESSARY_JSON_ENUM(BackgroundKind, {{BackgroundKind::wallpaper, "wallpaper"},
                                   {BackgroundKind::gradient, "gradient"},
                                   {BackgroundKind::color, "color"},
                                   {BackgroundKind::image, "image"}})

// Gradient presets (their colours belong to the desktop compositor, which draws them).
enum class DesktopBackground { aurora, sunset, ocean, mint, candy, graphite, midnight, paper };
TESSARY_JSON_ENUM(DesktopBackground, {{DesktopBackground::aurora, "aurora"},
                                      {DesktopBackground::sunset, "sunset"},
                                      {DesktopBackground::ocean, "ocean"},
                                      {DesktopBackground::mint, "mint"},
                                      {DesktopBackground::candy, "candy"},
                                      {DesktopBackground::graphite, "graphite"},
                                      {DesktopBackground::midnight, "midnight"},
                                      {DesktopBackground::paper, "paper"}})
// The display name: the case name with its first letter capitalised ("Aurora").
std::string title(DesktopBackground background);

// A soft shadow straight below the card, or one cast at an angle and distance.
enum class ShadowStyle { classic, directional };
TESSARY_JSON_ENUM(ShadowStyle, {{ShadowStyle::classic, "classic"}, {ShadowStyle::directional, "directional"}})

// The camera as a bubble over the screen, as a half beside it, or the person cut out.
enum class CameraLayout { overlay, split, cutout };
TESSARY_JSON_ENUM(CameraLayout,
                  {{CameraLayout::overlay, "overlay"}, {CameraLayout::split, "split"}, {CameraLayout::cutout, "cutout"}})

// The screen's share of a split.
enum class SplitRatio { automatic, half, twoThirds, third };
TESSARY_JSON_ENUM(SplitRatio, {{SplitRatio::automatic, "auto"},
                               {SplitRatio::half, "half"},
                               {SplitRatio::twoThirds, "twoThirds"},
                               {SplitRatio::third, "third"}})

// Corner roundness of the camera bubble: 0.5, 0.24 and 0.05 of its shorter side.
enum class BubbleShape { circle, rounded, square };
TESSARY_JSON_ENUM(BubbleShape,
                  {{BubbleShape::circle, "circle"}, {BubbleShape::rounded, "rounded"}, {BubbleShape::square, "square"}})

// Where the bubble sits; see cornerFractions().
enum class BubbleCorner { bottomRight, bottomLeft, topRight, topLeft, top, bottom, left, right };
TESSARY_JSON_ENUM(BubbleCorner, {{BubbleCorner::bottomRight, "bottomRight"},
                                 {BubbleCorner::bottomLeft, "bottomLeft"},
                                 {BubbleCorner::topRight, "topRight"},
                                 {BubbleCorner::topLeft, "topLeft"},
                                 {BubbleCorner::top, "top"},
                                 {BubbleCorner::bottom, "bottom"},
                                 {BubbleCorner::left, "left"},
                                 {BubbleCorner::right, "right"}})
// (x, y) fractions of the free room, y downward: bottomRight (1, 1), top (0.5, 0), ...
Point cornerFractions(BubbleCorner corner);

// Bubble width over height: 16/9, 4/3, 1, 0.75, 0.5625.
enum class CameraAspect { wide, classic, square, tall, vertical };
TESSARY_JSON_ENUM(CameraAspect, {{CameraAspect::wide, "wide"},
                                 {CameraAspect::classic, "classic"},
                                 {CameraAspect::square, "square"},
                                 {CameraAspect::tall, "tall"},
                                 {CameraAspect::vertical, "vertical"}})
double aspectRatio(CameraAspect aspect);

// The whole look of a desktop recording: backdrop, screen card, shadows, privacy switches of
// the editor and how the camera is shown. Rectangles are canvas pixels, top-left origin.
// "Unit" fractions are of the canvas's shorter side.
struct DesktopStyle {
    BackgroundKind backgroundKind = BackgroundKind::wallpaper;
    std::optional<std::string> wallpaper = std::string("tessary:0");  // wallpaper id
    DesktopBackground background = DesktopBackground::aurora;         // also the fallback backdrop
    RGBA color{0.12, 0.12, 0.16, 1};
    std::optional<std::string> imagePath;
    double blur = 0;            // backdrop blur, 0...1
    double shadowAmount = 0.6;  // 0 (none) ... 1
    ShadowStyle shadowStyle = ShadowStyle::classic;
    double shadowDistance = 0.35;  // directional shadow, 0...1
    double shadowAngle = 90;       // directional shadow, degrees
    double shadowBlur = 0.6;       // directional shadow softness, 0...1
    bool inset = false;
    bool hideSensitive = false;
    bool hideFaces = false;
    std::optional<Rect> cameraCrop;    // unit crop of the camera picture
    std::optional<bool> cameraMirror;  // none: the recording's mirrorCamera
    double sharpen = 0;
    bool faceTracking = false;
    CameraLayout cameraLayout = CameraLayout::overlay;
    SplitRatio splitRatio = SplitRatio::automatic;
    bool flipSplit = false;
    bool splitPadded = false;
    std::optional<double> cameraRadius;  // fraction of the bubble's shorter side; overrides shape
    double zoomCameraScale = 0.7;        // stored under the key "zoomCamera"
    bool avoidEmptyArea = false;
    bool hideDuringSilence = false;
    double padding = 0.07;     // unit fraction
    double cornerRadius = 18;  // pixels of a canvas whose shorter side is 1080
    bool showsCamera = true;
    BubbleCorner corner = BubbleCorner::bottomRight;
    BubbleShape shape = BubbleShape::circle;
    double cameraSize = 0.26;  // bubble height, unit fraction
    CameraAspect cameraAspect = CameraAspect::square;

    friend bool operator==(const DesktopStyle&, const DesktopStyle&) = default;

    // The screen card on a canvas for screen content of the given size.
    Rect screenRect(Size canvas, Size content) const;
    // The (screen, camera) halves of a split.
    std::pair<Rect, Rect> splitRects(Size canvas) const;
    // The camera bubble, or none when the camera is not shown.
    std::optional<Rect> cameraRect(Size canvas) const;
    // Bubble corner radius as a fraction of its shorter side.
    double cameraRoundness() const;
    // The same look without the camera: no bubble, and a split turned back into a plain card.
    DesktopStyle withCameraHidden() const;

    // The remembered desktop look (user default "desktopLook" in `settings`): the editor
    // remembers each committed style (without its camera crop); the next desktop recording
    // starts from it. Both swallow every error: nothing is stored when encoding fails, none is
    // returned when nothing readable is stored.
    static void remember(const DesktopStyle& style, Settings& settings);
    static std::optional<DesktopStyle> remembered(const Settings& settings);
};

// JSON: every field under its own name except zoomCameraScale ("zoomCamera"); absent optionals
// are not written. Reading fills missing keys with defaults (with the legacy rules for
// "backgroundKind", "wallpaper" and "shadow") and fails on a wrong type or unknown case; "blur"
// is clamped to 0...1 and "padding" to 0...0.5.
Json toJson(const DesktopStyle& style);
void fromJson(const Json& json, DesktopStyle& style);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const DesktopStyle&);

}  // namespace tessary
