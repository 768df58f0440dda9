#pragma once

// Counts every heap allocation of the benchmark program (a replaced operator new), so that a
// benchmark can report allocations per frame. Linking a call to heapAllocations() brings the
// replacement into the program.
namespace tessary::bench {

long long heapAllocations();

} // namespace tessary::bench
