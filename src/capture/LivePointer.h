#pragma once

#include "document/CursorSettings.h"
#include "document/CursorTrack.h"
#include "layout/Layout.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <optional>

namespace tessary {

class CursorRenderer;

// The pointer as the live canvas sees it: where it lands on the canvas, how the screen framing
// follows it, and how the preview draws it. Pure functions of their inputs, called by the
// capture engine on its render thread once per tick.
struct LivePointer {
    // One tick's readings.
    struct Inputs {
        std::optional<Rect> followRegion;   // the captured content on the desktop, in pointer coordinates
        std::optional<Size> screenContent;  // pixel size of the captured content in the newest screen frame
        std::optional<Point> location;      // the pointer, global display coordinates
    };

    // Moves the layout's screen framing a tenth of the way towards keeping the pointer inside
    // the central half of the visible content, starting from `focus` (the layout's own focus
    // when none). Returns the new focus; nothing, with the layout unchanged, when the layout is
    // in camera mode, does not follow, or a reading is missing or empty. A pointer outside the
    // captured region keeps the focus where it is.
    static std::optional<Point> applyFollow(Layout& layout, std::optional<Point> focus, const Inputs& inputs);

    // The pointer sample for a recorded frame of `layout` (not in camera mode): position in
    // canvas fractions, the size of one desktop point as a fraction of the canvas width, the
    // kind, and whether it lies over the captured content. Nothing when a reading is missing.
    static std::optional<CursorSample> sample(const Layout& layout, const Inputs& inputs, CursorKind kind);

    // Draws the pointer of `sample` in the live style with the pictures of `cursors` onto
    // `canvas`, clipped to the normalised screen rectangle (the whole canvas when none). No
    // click marks.
    static void draw(CursorRenderer& cursors, const Frame& canvas, const CursorSample& sample,
                     const std::optional<Rect>& screenRect);

    // The live style: size 1, the system's own pointers, every effect off.
    static const CursorSettings& style();
};

}  // namespace tessary
