#pragma once

#include <cstddef>

namespace tessary {

// Blocks of this size or more are mapped apart by the C allocator and given back when freed.
inline constexpr std::size_t kSeparatelyMappedBytes = std::size_t(1) << 20;

// Makes glibc map every block of kSeparatelyMappedBytes or more on its own, for the rest of the
// process. Left to itself, glibc raises that threshold to the largest mapped block freed so far
// (up to 32 MB): once a movie fragment's buffer or a picture has been freed, the next ones come
// out of the heap arenas, one per encoder thread, and the holes they leave stay resident, so a
// recording's memory climbed with nothing alive to show for it. Large buffers here come from
// pools or grow in place, so mapping them apart costs a system call when one is made, not a
// frame. Call once, at the start of main(), before any thread.
void mapLargeBuffersApart();

}  // namespace tessary
