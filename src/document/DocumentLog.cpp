/*
 * Defines the logging category that EditStore's warning is written to.
 */
#include "document/DocumentLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logDocument, "document");
}  // namespace tessary
