#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <cstdint>
#include <vector>

namespace tessary {

// Draws a picture scaled by more than a half into a destination, bilinearly, as a live canvas
// needs it on every tick: in one pass over the destination (a mirrored draw reads the source
// right to left, with no flipped copy), over what the destination holds (premultiplied "over";
// an opaque row is a plain store), and with no allocation once its tables have grown to the
// largest draw. Each destination row depends only on its own place, so a draw split into bands
// of rows gives the same pixels as one draw.
//
// The mapping is that of image::drawScaled: the destination pixels whose centres lie inside
// dstRect ∩ clip, each sampled at its centre mapped into srcRect (pixels outside srcRect but
// inside the picture are read by the samples at its edge; the picture's own edges are
// extended). Not safe for concurrent use.
class PanelScaler {
public:
    // Whether draw() takes a picture of `pictureSize` drawn at `scaleX` × `scaleY` (destination
    // pixels per picture pixel): at least two pixels each way and a scale above a half (below it
    // a bilinear sample skips pixels; callers average the picture down first).
    static bool handles(Size pictureSize, double scaleX, double scaleY);

    // Draws `srcRect` of `src` into `dstRect` of `dst`, inside `clip`, left to right flipped when
    // `mirrored` (srcRect stays in the unflipped picture's pixels). Does nothing when !handles().
    // `under`, when given (a premultiplied BGRA pixel), is what the covered pixels are drawn
    // over instead of what they hold: a caller that would fill them first need not.
    void draw(const Frame& src, const Rect& srcRect, const Frame& dst, const Rect& dstRect, const Rect& clip,
              bool mirrored = false, const std::uint8_t* under = nullptr);

    // The whole pixels of `dst` that draw() writes for `dstRect` inside `clip`: those whose
    // centres lie inside both (and inside dst). Empty when there are none.
    static Rect coveredPixels(const Frame& dst, const Rect& dstRect, const Rect& clip);

private:
    // What the column tables were made for.
    struct ColumnKey {
        int pictureWidth = 0;
        double fromX = 0, fromWidth = 0, toX = 0, toWidth = 0;
        int firstPixel = 0, endPixel = 0;
        bool mirrored = false;
        friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
    };
    ColumnKey m_columnKey;
    int m_firstColumn = 0, m_readBytes = 0;
    // Per destination column: the first of the two source columns sampled (relative to the
    // first column read) and the two weights, each four times (one per component), as 16-bit
    // fractions of 65536.
    std::vector<std::int32_t> m_columns;
    std::vector<std::uint16_t> m_weights;
    std::vector<std::uint16_t> m_mixed;  // one row of the two source rows mixed, 8.8 fixed point
    std::vector<std::uint8_t> m_row;     // one finished destination row
};

}  // namespace tessary
