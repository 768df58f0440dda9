#pragma once

#include "platform/log/Log.h"

namespace tessary {
TESSARY_DECLARE_LOG(logCapture);
// The capture engine's render statistics (category "render").
TESSARY_DECLARE_LOG(logCaptureRender);
}  // namespace tessary
