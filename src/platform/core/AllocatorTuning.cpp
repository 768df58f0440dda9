#include "platform/core/AllocatorTuning.h"

#include <malloc.h>

namespace tessary {

void mapLargeBuffersApart() {
    // Setting the threshold also stops glibc from moving it (and the trim threshold) later.
    mallopt(M_MMAP_THRESHOLD, int(kSeparatelyMappedBytes));
}

}  // namespace tessary
