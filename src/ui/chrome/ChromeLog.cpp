#include "ui/chrome/ChromeLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logUi, "ui");
}  // namespace tessary
