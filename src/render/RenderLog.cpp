/*
 * Defines the log category that the render code's warnings go to.
 */
#include "render/RenderLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logRender, "render");
}  // namespace tessary
