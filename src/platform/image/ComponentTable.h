#pragma once

#include "platform/image/Frame.h"

#include <array>
#include <cstdint>

namespace tessary {

// A table of the 256 values of a colour component, applied alike to blue, green and red of
// every pixel as stored, alpha kept: an adjustment of opaque pictures (the camera's gamma) that
// a filter can apply to each row while it first reads the picture, instead of in a pass of its
// own over the whole of it.
struct ComponentTable {
    // Each value (0...255) takes a word, so that vector gathers read eight at once.
    std::array<std::uint32_t, 256> values{};

    // One row of `width` pixels of s into d; d may be s.
    void applyRow(const std::uint8_t* s, std::uint8_t* d, int width) const;
    // src into dst, of the same size (views of larger frames too); dst may be src.
    void apply(const Frame& src, const Frame& dst) const;
};

}  // namespace tessary
