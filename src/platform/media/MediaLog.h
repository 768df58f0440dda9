/*
 * Declares the media log for its users; MediaLog.cpp defines it.
 */
#pragma once

#include "platform/log/Log.h"

namespace tessary {
TESSARY_DECLARE_LOG(logMedia);
}  // namespace tessary
