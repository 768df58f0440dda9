/*
 * Defines the two logging categories, "capture" and "render", used by capture code.
 */
#include "capture/CaptureLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logCapture, "capture");
TESSARY_DEFINE_LOG(logCaptureRender, "render");
}  // namespace tessary
