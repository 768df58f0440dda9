/*
 * Defines logLayout once, in a source file, under the name "layout".
 */
#include "layout/LayoutLog.h"

namespace tessary {
TESSARY_DEFINE_LOG(logLayout, "layout");
}  // namespace tessary
