/*
 * Defines the logging category under which desktop panels report views that fail to load and
 * refused input shapes.
 */
#include "ui/desktop/DesktopLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logDesktop, "ui.desktop");
}  // namespace tessary
