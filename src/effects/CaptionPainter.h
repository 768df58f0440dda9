#pragma once

#include "effects/CaptionLayout.h"
#include "effects/CaptionMotion.h"
#include "platform/image/Frame.h"

#include <QPainterPath>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tessary {

class CaptionGlyphOutlines;
class FramePool;

// A drawn caption page: a transparent picture and where it goes.
struct CaptionPicture {
    Frame frame;  // premultiplied BGRA; read-only once returned (it may be shared by a cache)
    Rect rect;    // pixels of the destination, top-left origin, whole numbers; frame's size
};

// The outline bands of one word, one path per glyph, in the word's line coordinates.
using CaptionRings = std::vector<QPainterPath>;

// A laid-out page with the outlines its preset strokes, made once per page and reused for
// every frame of its animation.
struct PreparedCaptionPage {
    CaptionLayout layout;
    Size canvas;
    std::vector<CaptionRings> outlines;  // per word: the visible outline's band (2 k f wide), if drawn
    std::vector<CaptionRings> hollow;    // per word: the thin band of hollow letters, if drawn

    // `stop`, when given, is looked at before each word; once set, the page is left unfinished
    // with layout.stopped set.
    static PreparedCaptionPage make(std::span<const CaptionWord> page, int firstIndex, const CaptionStyle& style,
                                    Size canvas, CaptionGlyphOutlines& glyphOutlines, const std::atomic_bool* stop = nullptr);
};

// How a page looks at one moment: its fade-in, its scale, which word is being spoken and each
// word's look, in layout order.
struct CaptionMoment {
    double progress = 0;
    double pageScale = 1;
    int active = -1;  // position in the layout's words; -1 while no word has started
    std::vector<CaptionWordLook> looks;

    // Whether the two moments draw every word but the active one alike.
    bool othersMatch(const CaptionMoment& other) const;
};

// Draws one caption page at one moment: every word in the preset's colours with its
// animation, outlines, shadows, boxes, markers and bars, scaled from the layout's font size.
//
// Thread-safe: drawing uses only its own picture and per-thread scratch memory.
namespace CaptionPainter {

// `words` is the captions' whole word list (the layout's indices point into it). The picture
// covers the layout's bounds grown by 0.8 font sizes, rounded outward; it comes from `pool`
// (sizes rounded up, so a page's frames reuse one buffer). Nothing when the page has no words,
// was left unfinished, or `stop` (looked at before each word) is set.
std::optional<CaptionPicture> draw(const PreparedCaptionPage& page, std::span<const CaptionWord> words, double pageStart,
                                   double t, const CaptionStyle& style, FramePool& pool, CaptionGlyphOutlines& glyphOutlines,
                                   const std::atomic_bool* stop = nullptr);

// The moment of the page at t, into `moment` (its memory reused).
void momentOf(const PreparedCaptionPage& page, std::span<const CaptionWord> words, double pageStart, double t,
              const CaptionStyle& style, CaptionMoment& moment);

// The picture's rectangle on the canvas: the layout's bounds grown by 0.8 font sizes, whole
// pixels, and cut to the canvas (the frame shows nothing beyond it, and an absurd size in an
// edited document must not ask for a picture larger than the frame). Empty for a page without
// words.
Rect pictureRect(const PreparedCaptionPage& page);

// A picture of the page's size from `pool`, cleared unless `cleared` is false (then it holds
// whatever the buffer held). Null when the page has nothing to draw.
Frame blankPicture(const PreparedCaptionPage& page, FramePool& pool, bool cleared = true);

// Draws the words at layout positions [from, to) of `moment` over what `picture` (a picture of
// pictureRect()) holds, and the bubbles behind them first when `withBubbles`. Drawing a page in
// parts over one another gives the picture drawing it whole does. False when `stop` (looked at
// before each word) ended the drawing early: the picture is then not whole.
bool drawWords(const Frame& picture, const PreparedCaptionPage& page, const CaptionMoment& moment, const CaptionStyle& style,
               int from, int to, bool withBubbles, CaptionGlyphOutlines& glyphOutlines,
               const std::atomic_bool* stop = nullptr);

}  // namespace CaptionPainter
}  // namespace tessary
