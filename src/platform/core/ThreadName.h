#pragma once

#include <string>
#include <string_view>

namespace tessary {

// Every thread of ours is named through here, after the label of the queue or loop it runs
// ("app.tessary.writer"). Linux keeps 15 characters of a thread's name, so a label longer than
// that loses its "app.tessary." prefix, and what is still too long is cut at 15:
//   "app.tessary.writer"          shows as "writer"
//   "app.tessary.camera.session"  shows as "camera.session"
//   "render"                      shows as "render"
// Comments that picture a type's threads give the label; a debugger shows the short name.

// Names the calling thread after `label`.
void setCurrentThreadName(std::string_view label);

// Lowers the calling thread to background priority (nice 10; threads it starts inherit it), so
// long analysis never competes with playback and the user interface.
void lowerCurrentThreadPriority();

// The name the kernel keeps for `label`.
std::string shortThreadName(std::string_view label);

}  // namespace tessary
