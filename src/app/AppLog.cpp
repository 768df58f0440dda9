/*
 * Defines the log categories for the application and its updater.
 */
#include "app/AppLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logApp, "app");
TESSARY_DEFINE_LOG_IN(logUpdater, "app.tessary.Brimvo Studio", "updater");
}  // namespace tessary
