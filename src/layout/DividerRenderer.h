#pragma once

#include "layout/DividerSettings.h"
#include "platform/image/Frame.h"

#include <mutex>
#include <string>
#include <string_view>

namespace tessary {

// Draws the seam decoration of a dual edit (a line, a shadow falling onto the lower half, or a
// band with a centred caption) over an edited frame. Sizes are given for a 1080-pixel-wide
// frame and scale with the frame's width.
//
// The owner (the editor's frame renderer, an export) holds one renderer and may call it from
// any thread: the only state is the picture of the last label drawn, read and replaced under
// the renderer's lock; the text itself is drawn outside it, so two threads drawing a new label
// at once both draw it and the later one is kept. Once a label's picture is made, later frames
// with the same text, colour, size and width only composite it: no allocation.
class DividerRenderer {
public:
    // Draws the decoration over `frame` in place. `seam` is the fraction of the frame's height
    // from its top edge down to the seam. Nothing is drawn for `none`, for a label without
    // visible text, or for a seam or size that is not a finite number.
    void draw(const DividerSettings& settings, double seam, const Frame& frame);

    // The text on a transparent picture sized tightly around it (2 pixels of margin), in the
    // interface's bold font at `size` pixels, shrunk by 3 pixels at a time while it is wider
    // than `maxWidth` and the smaller size stays above 14; a line still too wide at the
    // smallest size is drawn whole. Null when there is nothing to draw or no picture can be made.
    // The returned frame is shared with the cache: read it, never write it.
    Frame label(std::string_view text, const RGBA& color, double size, double maxWidth);

    // The font size `label` ends up using for this text.
    static double fittedSize(std::string_view text, double size, double maxWidth);

private:
    struct Cached {
        std::string text;
        RGBA color;
        double size = 0;
        double maxWidth = 0;
        Frame picture;
    };

    std::mutex m_lock;  // guards m_cached
    Cached m_cached;
};

}  // namespace tessary
