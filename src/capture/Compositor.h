#pragma once

#include "capture/DesktopCompositor.h"
#include "capture/PanelScaler.h"
#include "layout/Layout.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/image/ImageOps.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessary {

class FramePool;
class PersonSegmenter;

// Turns one Layout, an optional camera picture and an optional screen picture into one canvas
// picture (1080 × 1920, or 1920 × 1080 when the layout is landscape), drawn into a buffer of
// the compositor's own FramePool.
//
// Camera mode draws the camera panel alone; dual mode draws the screen panel, then the camera
// panel, each at Layout::normalizedRect of the canvas, placed with Framer::place by the
// layout's framing, over a dark background. A missing source shows the placeholder colour over
// its panel. A picture shrunk below its panel sits on a blurred, darkened, enlarged copy of
// itself. Desktop mode is drawn by the compositor's DesktopCompositor (backdrop, screen card,
// cameras and their layer caches) into the same pooled landscape canvas.
//
// Not safe for concurrent use: the capture engine uses its instance only on its render
// thread, the editor only while holding its own lock. Returned frames are read-only to
// everyone and may cross threads; they go back to the pool when the last handle goes.
// Per frame nothing is allocated once the canvas and picture sizes settle.
//
// A compositor that keeps its last canvas (setKeepsLastCanvas) copies the rows of a camera or
// dual panel whose picture, place and framing are those of the last canvas from it instead of
// drawing them again: the live camera and screen deliver out of step, so most live canvases
// change one panel only. When nobody but the compositor holds the last canvas any more, the
// next one is drawn into its buffer, over the changed panel only. It holds the last canvas and
// the pictures it was drawn from until the next compose or releaseLastCanvas().
class Compositor {
public:
    static constexpr Color backgroundColor{0.04, 0.04, 0.05, 1};
    static constexpr Color placeholderColor{0.1, 0.1, 0.11, 1};

    // `segmenter` cuts the person out of the camera for desktop layouts that ask for it.
    explicit Compositor(Size canvas = kVerticalCanvas, std::shared_ptr<PersonSegmenter> segmenter = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    Size canvas() const { return m_canvas; }
    // The desktop layers, for callers that draw desktop pictures piece by piece (the editor).
    DesktopCompositor& desktop() { return m_desktop; }

    // The canvas for `layout`. Null frames mean the source is missing. Never fails; the canvas
    // size follows the layout's orientation (the old size's idle buffers are released).
    Frame compose(const Layout& layout, const Frame& camera, const Frame& screen);

    // Whether compose() keeps its canvas to copy unchanged panels into the next one (off by
    // default). The canvas and the pictures are identified by their memory, so nobody may
    // draw into a returned canvas or a picture passed in while it is kept.
    void setKeepsLastCanvas(bool keeps);
    // Lets go of the kept canvas and its pictures (say when the live loop pauses).
    void releaseLastCanvas();

    // Draws `picture` over `dst` inside `panel` (canvas pixels, top-left origin) as the framing
    // places it, cropped to the panel; when the placed picture is narrower or lower than the
    // panel by more than a pixel, the blurred fill of backdrop() goes under it first.
    // `mirrored`: the picture is flipped left to right first (the framing applies to the flipped
    // picture); the flip happens while drawing, without a copy.
    void place(const Frame& picture, const Rect& panel, const Framing& framing, const Frame& dst, bool mirrored = false);

    // The part of a camera picture of `pictureSize` that compose() draws for `layout`, in
    // picture pixels (whole pixels, with `margin` pixels more on every side for filters that
    // read neighbours, clipped to the picture): the whole picture in desktop mode, when the
    // layout has no camera panel, or when the placed picture does not cover its panel (its
    // blurred backdrop shows all of it). A camera look needs to be computed only there.
    static Rect shownCameraPart(const Layout& layout, Size pictureSize, double margin);

    // Draws over `dst`, inside `clip`, the fill shown behind a picture that does not cover its
    // panel: the picture scaled to fill `target` (centred on it), blurred with a sigma of 48
    // pixels at full size (blurred at an eighth of the size), darkened by 0.12 and saturated
    // by 1.15.
    void backdrop(const Frame& picture, const Rect& target, const Rect& clip, const Frame& dst);

private:
    // One panel of a camera or dual canvas as drawn: where, what and how.
    struct PanelDrawing {
        bool drawn = false;  // the layout has this panel, with an area
        Rect rect;           // canvas pixels
        Frame picture;       // null: the placeholder
        Framing framing;
        bool mirrored = false;
        int firstRow = 0, endRow = 0;  // the rows whose pixel centres lie inside rect
    };
    PanelDrawing panelDrawing(const Layout& layout, Panel panel, const Frame& camera, const Frame& screen) const;
    void drawPanel(const PanelDrawing& panel, const Frame& canvas);
    // Fills the panel's rows with the background and draws its picture over them.
    void drawPanelInBands(const PanelDrawing& panel, const Frame& canvas);
    // Draws `picture` placed at `p`, inside `clip` (canvas pixels).
    void drawPlaced(const Frame& picture, const Placement& p, const Rect& clip, const Frame& dst, bool mirrored);
    // Whether the kept canvas holds `panel` as it is to be drawn now.
    bool keptHolds(const PanelDrawing& panel, int index) const;

    Size m_canvas;
    std::shared_ptr<FramePool> m_pool;
    DesktopCompositor m_desktop;
    Frame m_backdropSmall;                            // the picture at an eighth of its filling size, blurred
    PanelScaler m_scaler;                             // the panels' pictures, scaled by more than a half
    std::array<std::uint8_t, 4> m_backgroundPixel{};  // backgroundColor as stored
    bool m_keepsLastCanvas = false;
    // The last camera or dual canvas and its panels (screen, camera), while kept.
    Frame m_lastCanvas;
    std::array<PanelDrawing, 2> m_lastPanels;
};

}  // namespace tessary
