#include "platform/image/ComponentTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessary {
namespace {

// Every component value goes through the table in each of blue, green and red, alpha is kept,
// and rows of every length (the vector steps and the pixels left after them) come out alike,
// into another frame and in place.
TEST(ComponentTable, EveryValueOfEachColourComponentGoesThroughTheTable) {
    ComponentTable table;
    for (int i = 0; i < 256; ++i) table.values[std::size_t(i)] = std::uint32_t((i * 7 + 3) % 256);
    for (const int width : {1, 7, 8, 9, 16, 23, 256}) {
        SCOPED_TRACE(width);
        Frame src = Frame::allocate(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = src.pixel(x, y);
                const int v = (x * 3 + y * 85) % 256;
                p[0] = std::uint8_t(v);
                p[1] = std::uint8_t(255 - v);
                p[2] = std::uint8_t((v + 128) % 256);
                p[3] = std::uint8_t((v * 5) % 256);
            }
        Frame dst = Frame::allocate(width, 3);
        table.apply(src, dst);
        Frame inPlace = Frame::allocate(width, 3);
        for (int y = 0; y < 3; ++y) std::copy(src.row(y), src.row(y) + 4 * width, inPlace.row(y));
        table.apply(inPlace, inPlace);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* s = src.pixel(x, y);
                for (const Frame* out : {&dst, &inPlace}) {
                    const std::uint8_t* d = out->pixel(x, y);
                    for (int c = 0; c < 3; ++c) ASSERT_EQ(d[c], table.values[s[c]]) << x << "," << y << " component " << c;
                    ASSERT_EQ(d[3], s[3]) << x << "," << y;
                }
            }
    }
}

}  // namespace
}  // namespace tessary
