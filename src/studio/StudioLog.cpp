/*
 * Defines the logging category that the studio's messages go through.
 */
#include "studio/StudioLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logStudio, "studio");
}  // namespace tessary
