#pragma once

// A face drawn in memory that the face detector takes for one, for the tests and benchmarks of
// the analysis.

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

namespace tessary::fixtures {

// A shaded cartoon face (hair, skin, eye sockets, brows, nose, mouth), centred on `centre`,
// `width` pixels wide (about 1.2 x as tall), softened the way a camera softens a face.
void drawFace(const Frame& frame, Point centre, double width);

}  // namespace tessary::fixtures
