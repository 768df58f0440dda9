/*
 * Gives a failed scan its texts: the scan's own cases have fixed messages and no detail, while
 * media and vision failures pass on the carried error's.
 */
#include "effects/ScanError.h"

namespace tessary {

QString ScanError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::cancelled: return QStringLiteral("The scan was cancelled.");
    case Code::noReadableFrame: return QStringLiteral("The recording has no picture that could be read.");
    case Code::media: return mediaError.message();
    case Code::vision: return visionError.message();
    }
    // Reached only when code holds no listed enumerator.
    return {};
}

QString ScanError::detail() const {
    if (code == Code::media) return mediaError.detail;
    if (code == Code::vision) return visionError.detail;
    return {};
}

}  // namespace tessary
