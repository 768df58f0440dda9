/*
 * Works out where the screen and camera lie on the canvas in each capture mode, and stores the
 * layout as JSON. `normalizedRect` answers in fractions of the canvas, and `screenRect` scales
 * that answer to pixels. Desktop mode takes another path there, because the card's place also
 * depends on the content's size.
 */
#include "layout/Layout.h"

namespace tessary {

// The format counts only in camera mode; a dual layout is never landscape, whatever its format
// says.
bool Layout::isLandscape() const {
    return mode == CaptureMode::desktop || (mode == CaptureMode::camera && format == CanvasFormat::landscape);
}

std::optional<Rect> Layout::normalizedRect(Panel panel) const {
    switch (mode) {
    case CaptureMode::camera:
        if (panel == Panel::camera) return Rect(0, 0, 1, 1);
        return std::nullopt;
    case CaptureMode::dual: {
        // The two panels share the edge at `split` and together fill the canvas: 0.6 gives the top
        // one heights 0 to 0.6 and the other 0.6 to 1.
        const Panel top = screenOnTop ? Panel::screen : Panel::camera;
        if (panel == top) return Rect(0, 0, 1, split);
        return Rect(0, split, 1, 1 - split);
    }
    case CaptureMode::desktop: {
        const Size canvas = kLandscapeCanvas;
        if (panel == Panel::screen) {
            // The margin is the same number of pixels on both axes, so its fractions differ: on a
            // 1920 x 1080 canvas, 0.07 gives 75.6 pixels, about 0.039 across and 0.07 down.
            const double p = desktop.padding * canvas.height;
            return Rect(p / canvas.width, p / canvas.height, (canvas.width - 2 * p) / canvas.width,
                        (canvas.height - 2 * p) / canvas.height);
        }
        auto bubble = desktop.cameraRect(canvas);
        if (!bubble) return std::nullopt;
        return Rect(bubble->x() / canvas.width, bubble->y() / canvas.height, bubble->width() / canvas.width,
                    bubble->height() / canvas.height);
    }
    }
    return std::nullopt;
}

Rect Layout::screenRect(Size content) const {
    if (mode == CaptureMode::desktop) return desktop.screenRect(kLandscapeCanvas, content);
    auto unit = normalizedRect(Panel::screen);
    // Camera mode has no screen panel, so the result is an empty rectangle.
    if (!unit) return {};
    return unit->denormalized(Rect({0, 0}, canvasSize()));
}

Json toJson(const Layout& l) {
    return JsonObjectWriter()
        .add("mode", l.mode)
        .add("split", l.split)
        .add("screenOnTop", l.screenOnTop)
        .add("mirrorCamera", l.mirrorCamera)
        .add("screen", l.screen)
        .add("camera", l.camera)
        .add("followPointer", l.followPointer)
        .add("format", l.format)
        .add("desktop", l.desktop)
        .take();
}

namespace {
// A fraction of the canvas height.
constexpr JsonNumber liveLayoutFields[] = {{"split", 0, 1}};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const Layout&) { return liveLayoutFields; }

void fromJson(const Json& json, Layout& l) {
    JsonObjectReader r(json);
    // Fallbacks come from a fresh layout, not from `l`, so values the caller left in `l` do not
    // survive a missing key.
    const Layout d;
    l.mode = r.value("mode", d.mode);
    l.split = r.value(liveLayoutFields[0], d.split);
    l.screenOnTop = r.value("screenOnTop", d.screenOnTop);
    l.mirrorCamera = r.value("mirrorCamera", d.mirrorCamera);
    l.screen = r.value("screen", d.screen);
    l.camera = r.value("camera", d.camera);
    l.followPointer = r.value("followPointer", d.followPointer);
    l.format = r.value("format", d.format);
    l.desktop = r.value("desktop", d.desktop);
}

}  // namespace tessary
