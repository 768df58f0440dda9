/*
 * Turns an error code into the user's text, empty for none.
 */
#include "capture/RecorderError.h"

namespace tessary {

QString RecorderError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::cannotAddInput: return QStringLiteral("The video file could not be set up.");
    case Code::noFrames: return QStringLiteral("Nothing was recorded.");
    case Code::notRecording: return QStringLiteral("No recording is in progress.");
    case Code::writer: return writerError.message();
    }
    // Reached only when `code` holds no listed enumerator, since each case returns.
    return {};
}

}  // namespace tessary
