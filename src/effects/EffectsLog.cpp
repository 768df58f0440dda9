/*
 * Defines the log category that the effects code writes to.
 */
#include "effects/EffectsLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logEffects, "effects");
}  // namespace tessary
