/*
 * Defines the logMedia log, named "media", that the header declares.
 */
#include "platform/media/MediaLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logMedia, "media");
}  // namespace tessary
