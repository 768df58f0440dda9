#pragma once

#include "layout/DesktopStyle.h"
#include "layout/Framer.h"
#include "platform/core/Geometry.h"
#include "platform/json/Json.h"

#include <optional>

namespace tessary {

// What a recording captures.
enum class CaptureMode {
    camera,   // the camera alone
    dual,     // screen and camera one above the other on a vertical canvas
    desktop,  // the screen on a backdrop with the camera over it or beside it
};
TESSARY_JSON_ENUM(CaptureMode,
                  {{CaptureMode::camera, "camera"}, {CaptureMode::dual, "dual"}, {CaptureMode::desktop, "desktop"}})

// Canvas of camera recordings (the other modes have a fixed canvas).
enum class CanvasFormat { vertical, landscape };
TESSARY_JSON_ENUM(CanvasFormat, {{CanvasFormat::vertical, "vertical"}, {CanvasFormat::landscape, "landscape"}})

// The two sources on a canvas. Not stored; the names are the raw values.
enum class Panel { screen, camera };
TESSARY_JSON_ENUM(Panel, {{Panel::screen, "screen"}, {Panel::camera, "camera"}})

// The studio's one-word summary of a dual canvas's screen framing. Not stored.
enum class ScreenFraming {
    fit,     // the whole screen is visible in its panel
    fill,    // the screen fills its panel
    follow,  // the screen panel follows the pointer
};
TESSARY_JSON_ENUM(ScreenFraming,
                  {{ScreenFraming::fit, "fit"}, {ScreenFraming::fill, "fill"}, {ScreenFraming::follow, "follow"}})

// The canvas sizes: 1920 × 1080 landscape, 1080 × 1920 otherwise.
inline constexpr Size kLandscapeCanvas{1920, 1080};
inline constexpr Size kVerticalCanvas{1080, 1920};

// What a recording captures and how each source sits on the canvas. A plain value; the
// capture engine and the compositors read a copy every frame.
struct Layout {
    CaptureMode mode = CaptureMode::dual;
    double split = 0.5;                            // dual: fraction of the canvas height given to the top panel
    bool screenOnTop = true;                       // dual: the screen panel is the top one
    bool mirrorCamera = true;                      // the camera picture is mirrored horizontally
    Framing screen;                                // framing of the screen inside its panel
    Framing camera;                                // framing of the camera inside its panel
    bool followPointer = false;                    // the screen panel's focus follows the pointer while capturing
    CanvasFormat format = CanvasFormat::vertical;  // canvas of camera recordings
    DesktopStyle desktop;                          // the look of desktop recordings

    friend bool operator==(const Layout&, const Layout&) = default;

    // Desktop mode, or camera mode on the landscape format.
    bool isLandscape() const;
    // kLandscapeCanvas or kVerticalCanvas, by isLandscape().
    Size canvasSize() const { return isLandscape() ? kLandscapeCanvas : kVerticalCanvas; }
    // The panel's rectangle in unit canvas coordinates, or none when the layout has no such panel.
    std::optional<Rect> normalizedRect(Panel panel) const;
    // The screen panel in canvas pixels for screen content of the given size; the zero
    // rectangle when there is no screen panel. The content size matters only in desktop mode.
    Rect screenRect(Size content) const;
};

// JSON: all nine keys always written in declaration order. Reading fills a missing key or null
// with its default; a wrong type, an unknown case or an incomplete framing fails the read.
Json toJson(const Layout& layout);
void fromJson(const Json& json, Layout& layout);
// The stored numbers with their ranges, as the reader applies them.
std::span<const JsonNumber> jsonNumbers(const Layout&);

}  // namespace tessary
