#pragma once

#include <QLoggingCategory>

// Logging categories are named "app.tessary.Tessary.<category>", after the area that logs.
// Declare a category in a layer's header with TESSARY_DECLARE_LOG(name) and define it once
// in a source file with TESSARY_DEFINE_LOG(name, "render").
//   qCDebug(logRender) << "render avg" << ms;
// Nothing is logged per frame above debug level.
#define TESSARY_DECLARE_LOG(name) Q_DECLARE_LOGGING_CATEGORY(name)
#define TESSARY_DEFINE_LOG(name, category) Q_LOGGING_CATEGORY(name, "app.tessary.Tessary." category)
// The updater logs under its own subsystem.
#define TESSARY_DEFINE_LOG_IN(name, subsystem, category) Q_LOGGING_CATEGORY(name, subsystem "." category)

namespace tessary {
TESSARY_DECLARE_LOG(logPlatform);
}  // namespace tessary
