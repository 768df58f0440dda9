#pragma once

// Counts every heap allocation of the benchmark program: the C allocation calls (malloc,
// calloc, realloc, the aligned ones) are replaced for the whole process, so what OpenCV,
// Qt, FFmpeg and our own operator new allocate all counts, on every thread. A benchmark reports
// allocations per frame from the difference of two readings. Linking a call to
// heapAllocations() brings the replacement into the program.
namespace tessary::bench {

long long heapAllocations();

}  // namespace tessary::bench
