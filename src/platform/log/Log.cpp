/*
 * Defines the platform layer's log category, declared in the header.
 */
#include "platform/log/Log.h"

namespace tessary {
TESSARY_DEFINE_LOG(logPlatform, "platform");
}  // namespace tessary
