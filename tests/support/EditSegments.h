#pragma once

// Edits for tests, written as their segments:
//   document({seg(0, 4), seg(4, 6, 1, true), seg(6, 10, 2)})

#include "document/Composition.h"
#include "document/EditDocument.h"

#include <utility>
#include <vector>

namespace tessary::test {

// The recording's [start, end] seconds, played at `speed`, or cut out when `removed`.
inline Segment seg(double start, double end, double speed = 1, bool removed = false) {
    return Segment{Uuid::create(), start, end, speed, removed};
}

// `seconds` on the composition's clock.
inline MediaTime t(double seconds) { return MediaTime::fromSeconds(seconds, Composition::timescale); }

// A document with these segments and nothing else.
inline EditDocument document(std::vector<Segment> segments) {
    EditDocument d;
    d.segments = std::move(segments);
    return d;
}

// [0, 4] kept, [4, 6] removed, [6, 10] kept at 2x (output duration 6).
inline EditDocument cutDocument() { return document({seg(0, 4), seg(4, 6, 1, true), seg(6, 10, 2)}); }

}  // namespace tessary::test
