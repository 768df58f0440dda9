/*
 * Defines logEditor, the log category named "editor".
 */
#include "editor/EditorLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logEditor, "editor");
}  // namespace tessary
