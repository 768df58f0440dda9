#pragma once

namespace tessary {

// The desktop's alert sound (the X11 bell through the window system). Does nothing without a
// graphical application object, so tools and tests that have none stay silent. GUI thread only.
void systemBeep();

}  // namespace tessary
