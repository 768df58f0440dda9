#pragma once

namespace tessary {

// Waits until the X server has handled every request this application's windows have sent it
// (a round trip on Qt's own connection to it), so that what it shows from then on is what
// they asked for: a window hidden is gone from the screen. Through XWayland also until the
// Wayland compositor, which draws the screen there, has heard of it. Nothing where the
// application's windows are not on an X server. GUI thread.
void syncWithWindowServer();

}  // namespace tessary
