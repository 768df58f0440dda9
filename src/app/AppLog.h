#pragma once

#include "platform/log/Log.h"

namespace tessary {
TESSARY_DECLARE_LOG(logApp);
// The updater logs under the product's own subsystem name.
TESSARY_DECLARE_LOG(logUpdater);
}  // namespace tessary
