/*
 * Gives each error code one fixed sentence to show the user; none gives an empty string, and
 * detail is left out of the text.
 */
#include "platform/speech/SpeechError.h"

namespace tessary {

QString SpeechError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::unsupportedLanguage: return QStringLiteral("This language isn't available for transcripts on this computer.");
    case Code::modelMissing: return QStringLiteral("Transcripts need the speech model, which is not installed.");
    case Code::engineFailed: return QStringLiteral("Speech recognition failed.");
    }
    return {};
}

}  // namespace tessary
