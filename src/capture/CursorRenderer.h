#pragma once

#include "document/CursorSettings.h"
#include "document/CursorTrack.h"
#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <memory>
#include <optional>

namespace tessary {

// The pictures of the pointer in every style and kind, and the two click-effect pictures.
//
// A renderer is an object its owner holds: the capture engine has one for the live pointer,
// and a renderer of edited frames makes its own or shares one passed in. Every picture is
// drawn once per renderer, at 8 pixels per point, and kept as long as the renderer; after that
// a lookup is one map search under the renderer's lock. Callers draw a picture scaled by
// (output pixels per pointer point) / 8 with its hot spot on the pointer position (see
// Picture::placement).
//
// Threads: every operation may be called from any thread. Drawing happens on the calling
// thread while the renderer's one lock is held, so the first lookup of a style draws it (a few
// milliseconds) and concurrent callers wait for that drawing; nothing ever waits for the GUI
// thread. Callers that must not pay for the first drawing call prepare() ahead of time.
class CursorRenderer {
public:
    static constexpr double pixelsPerPoint = 8;

    struct Picture {
        // Premultiplied BGRA, ceil(size × 8) pixels per axis, the drawing at its top-left corner.
        Frame image;
        Size size;      // points
        Point hotSpot;  // points from the top-left corner

        // Where the picture goes, in destination pixels (top-left origin), when one pointer
        // point covers `unit` destination pixels and the hot spot lies on `anchor`.
        Rect placement(Point anchor, double unit) const;
    };

    // The click marks: a dark disc with a white rim and a purple ring with a white core, each
    // 256 × 256 pixels.
    struct Effects {
        Frame disc;
        Frame ring;
    };

    // Draws the click effects if they do not exist yet (retried on every call until they do)
    // and the pictures of `style` unless that style was drawn (or tried) before.
    void prepare(CursorStyle style);

    // The picture of `kind` in `style`, drawing the style first if needed. A kind without a
    // picture of its own gives the style's arrow; a style whose drawing failed gives nothing.
    std::optional<Picture> picture(CursorStyle style, CursorKind kind);

    // The click effects, or nothing while they could not be made.
    std::optional<Effects> effects();

    // Writes `src` with its alpha (and, being premultiplied, its colour) multiplied by `alpha`
    // into `dst`, which has the size of `src` and may be `src` itself when the caller owns it.
    static void faded(const Frame& src, double alpha, const Frame& dst);

    CursorRenderer();
    ~CursorRenderer();
    CursorRenderer(const CursorRenderer&) = delete;
    CursorRenderer& operator=(const CursorRenderer&) = delete;

    struct State;  // the pictures drawn so far and the lock that guards them

private:
    std::unique_ptr<State> m_state;
};

}  // namespace tessary
