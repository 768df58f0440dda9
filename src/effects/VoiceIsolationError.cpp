/*
 * Maps an error code to the text to display; `detail` never enters it. `mediaError` is read only
 * for Code::media, while a cancelled run borrows the media layer's wording through a temporary
 * error.
 */
#include "effects/VoiceIsolationError.h"

namespace tessary {

QString VoiceIsolationError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::unavailable: return QStringLiteral("Voice isolation isn't available on this computer.");
    case Code::noVoice: return QStringLiteral("This recording has no microphone sound.");
    case Code::failed: return QStringLiteral("The voice couldn't be cleaned up.");
    case Code::media: return mediaError.message();
    case Code::cancelled: return MediaError{MediaError::Code::cancelled}.message();
    }
    return {};
}

}  // namespace tessary
