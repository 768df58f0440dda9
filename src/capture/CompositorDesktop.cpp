#include "capture/Compositor.h"

namespace tessary {

// The desktop canvas belongs to the desktop layers (backdrop, screen card, shadows, camera
// bubble or split, person cut-out), which are built on top of this compositor; until they are
// in place a desktop layout composes to the plain background.
void Compositor::composeDesktop(const Layout&, const Frame&, const Frame&, const Frame& canvas) {
    image::fill(canvas, backgroundColor);
}

} // namespace tessary
