#pragma once

#include "platform/log/Log.h"

namespace tessary {
// Engine set-up and failures only. Recognised text is never logged, at any level: on a screen
// it is exactly the secrets the privacy scan hides.
TESSARY_DECLARE_LOG(logVision);
}  // namespace tessary
