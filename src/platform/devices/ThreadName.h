#pragma once

#include <string_view>

namespace tessary {

// Names the calling thread after a queue label ("app.tessary.screen"). Linux keeps 15
// characters, so a longer label loses its "app.tessary." prefix ("camera.video").
void setCurrentThreadName(std::string_view label);
// The name the kernel keeps for a label.
std::string_view shortThreadName(std::string_view label);

} // namespace tessary
