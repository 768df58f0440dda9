#include "platform/core/AllocatorTuning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

using namespace tessary;

namespace {

std::size_t mappedBytes() { return mallinfo2().hblkhd; }

// Allocates `bytes`, touches them so the block is really made, and frees it. Returns how much
// more the allocator had mapped apart while the block was alive, and whether all of that was
// given back after.
std::pair<std::size_t, bool> mappedWhileAlive(std::size_t bytes) {
    const std::size_t before = mappedBytes();
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    block[0] = 1;
    block[bytes - 1] = 1;
    const std::size_t alive = mappedBytes();
    std::free(const_cast<char*>(block));
    return {alive - before, mappedBytes() == before};
}

}  // namespace

// A freed picture would otherwise raise glibc's threshold to its size, and the next pictures
// and fragment buffers would stay in the heap arenas after they are freed.
TEST(AllocatorTuning, LargeBlocksStayMappedApartAfterALargerOneIsFreed) {
    mapLargeBuffersApart();
    constexpr std::size_t picture = 1920 * 1080 * 4;
    (void)mappedWhileAlive(2 * picture);

    struct Case {
        std::size_t bytes;
        bool mappedApart;
    };
    const Case cases[] = {
        {kSeparatelyMappedBytes / 2, false},  // packets and sound stay in the arenas
        {kSeparatelyMappedBytes, true},
        {1280 * 720 * 4, true},
        {picture, true},
    };
    for (const Case& c : cases) {
        const auto [mapped, givenBack] = mappedWhileAlive(c.bytes);
        if (c.mappedApart) {
            EXPECT_GE(mapped, c.bytes) << c.bytes << " bytes came out of a heap arena";
            EXPECT_TRUE(givenBack) << c.bytes << " bytes stayed mapped after they were freed";
        } else {
            EXPECT_EQ(mapped, 0u) << c.bytes << " bytes were mapped apart";
        }
    }
}
