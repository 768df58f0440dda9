/*
 * Defines the log category that the vision code writes to.
 */
#include "platform/vision/VisionLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logVision, "vision");
}  // namespace tessary
