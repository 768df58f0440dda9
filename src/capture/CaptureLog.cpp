#include "capture/CaptureLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logCapture, "capture");
} // namespace tessary
