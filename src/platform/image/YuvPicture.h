#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tessary {

// A decoded 8-bit 4:2:0 picture in three planes (Y of the picture's size, Cb and Cr of
// ((width + 1) / 2) × ((height + 1) / 2)), kept as the decoder left it so that a frame no
// effect touches reaches the encoder without a trip through BGRA. A cheap handle with shared
// ownership, like Frame; the planes are read-only for everyone.
struct YuvPicture {
    enum class Matrix {
        bt709 = 1,  // high definition: what the movie writer tags its tracks with
        bt601,      // standard definition
    };

    std::array<const std::uint8_t*, 3> planes{};  // Y, Cb, Cr
    std::array<int, 3> strides{};                 // bytes per row of each plane
    int width = 0;
    int height = 0;
    Matrix matrix = Matrix::bt709;
    bool fullRange = false;             // false: video range (Y 16...235, Cb and Cr 16...240)
    std::shared_ptr<const void> owner;  // keeps the planes alive

    bool isNull() const { return planes[0] == nullptr; }
    explicit operator bool() const { return !isNull(); }
    // The colours the movie writer encodes: BT.709 in video range.
    bool isVideoRange709() const { return matrix == Matrix::bt709 && !fullRange; }
};

}  // namespace tessary
