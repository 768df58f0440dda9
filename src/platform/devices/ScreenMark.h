#pragma once

#include "platform/core/Geometry.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessary {

class Frame;

// Tells which of several screens a picture shows, where nothing else can: the desktop's picker
// shares one screen and its portal says only the size (several screens of one size are alike).
// Each screen shows its own mark for a moment (a row of coloured cells, see cells()); a picture
// of the shared screen then holds exactly one of them.
//
// The mark of screen `index` differs from every other index's in every cell, so a partly
// covered or half-drawn mark is never read as another screen's. Plain functions; any thread.
namespace ScreenMark {

struct Colour {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline constexpr int kCells = 4;
// Screens told apart at once: one mark per colour of the palette.
inline constexpr int kMarks = 6;

// The colours of screen `index`'s mark (0 <= index < kMarks), left to right.
std::array<Colour, kCells> cells(int index);
// Where cell `cell` lies on a screen of `size` (screen pixels, from its top-left corner): square
// cells side by side, centred across, a third of the way down (clear of the recorder bar, the
// camera bubble's corners and the hint in the middle).
Rect cellRect(int cell, Size screen);

// The mark among the first `marks` found in `picture`, a picture of a whole screen of logical
// `screen` size at any scale. None when no mark shows whole, or more than one seems to.
std::optional<int> find(const Frame& picture, Size screen, int marks);

}  // namespace ScreenMark
}  // namespace tessary
