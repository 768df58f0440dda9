/*
 * Turns an error code into its message; none, or a value outside the enum, gives an empty string.
 */
#include "platform/vision/VisionError.h"

namespace tessary {

QString VisionError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::modelMissing: return QStringLiteral("The text and face recognition data is not installed.");
    case Code::engineFailed: return QStringLiteral("Text and face recognition could not be started.");
    }
    return {};
}

}  // namespace tessary
