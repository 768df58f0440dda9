#pragma once

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"
#include "platform/vision/TextRecognizer.h"

#include <optional>

namespace tessary {

// Where the ink of a run of glyphs really ends on a still.
//
// Text recognition gives a box per character, and a run's box is their union. Those boxes
// are not always where the glyphs are: before a full stop or a comma the engine hands part of
// the last glyph to the mark, and the run's box ends short of the ink it must cover. This
// measures the ink on the still itself, in the run's own band of rows, and moves each end of
// the box outward over the ink that touches it, crossing no gap wider than the glyphs' own
// spacing (a space between words stops it). widen() goes no further than one line height (the
// ink of the glyphs the box holds, plus at most a mark that sits against them); boxOf() also
// follows the item where the recogniser split it or left part of it unread.
//
// The ground and the ink are told apart in the band around the box (its own threshold, and the
// ground's side of it as the rows just above and below show), so light text on a dark or
// coloured window beside a light one is measured as well as dark text on white, and so are small
// glyphs of a scaled recording that fill most of their box. A band without clear contrast leaves
// the box as it is.
class InkReach {
public:
    // `box` in the still's unit square (top-left origin); the box, widened to the ink, in the
    // same coordinates, never past `leftLimit` and `rightLimit` (unit x). Never narrower than
    // `box`.
    static Rect widen(const Frame& still, const Rect& box, double leftLimit = 0, double rightLimit = 1);
    // The box of [from, from + length) of a recognised line, widened to its ink on the still.
    // A word beside the range that the ink runs into with no gap wider than between the range's
    // own glyphs is taken in whole (the recogniser read a space, or a misread glyph the
    // patterns dropped, where the item goes on), and so is the ink of closely following glyphs
    // the recogniser did not read at all; a word parted from it by a space is not entered (a
    // mark against the range, such as a full stop, may be taken in, with the range's end glyph
    // where the recogniser boxed that glyph with the mark). Where the range's glyphs run
    // together, no column between them blank, a single blank column is still a gap between
    // glyphs, not a space. Its rows are those its glyphs' ink fills, where the recogniser gave
    // some of them the rows of a whole stretch of small text, over the lines about it, or boxed
    // them all a few rows taller than their ink. Nothing when the range holds no boxed
    // character.
    static std::optional<Rect> boxOf(const Frame& still, const RecognizedLine& line, qsizetype from, qsizetype length);
};

}  // namespace tessary
