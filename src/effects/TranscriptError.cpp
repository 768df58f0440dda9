/*
 * Sorts a recogniser failure into a transcript case, then turns the case into text for the user or
 * the log, where the code alone decides which nested error, if any, is read.
 */
#include "effects/TranscriptError.h"

namespace tessary {

TranscriptError TranscriptError::fromSpeech(SpeechError e) {
    switch (e.code) {
    // The speech error is kept even though message() has its own text for this case, because
    // detail() still reads it.
    case SpeechError::Code::unsupportedLanguage: return {Code::unsupportedLanguage, {}, {}, std::move(e)};
    case SpeechError::Code::modelMissing: return {Code::needsSpeechModel, {}, {}, std::move(e)};
    // Without a default label, a compiler can warn here when a speech code is added.
    case SpeechError::Code::none:
    case SpeechError::Code::engineFailed: break;
    }
    return {Code::recognizer, {}, {}, std::move(e)};
}

QString TranscriptError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::unsupportedLanguage: return QStringLiteral("This language isn't available for transcripts on this computer.");
    case Code::noAudio: return QStringLiteral("This recording has no sound to transcribe.");
    case Code::noSpeech: return QStringLiteral("No speech was found in this recording.");
    case Code::needsSpeechModel: return QStringLiteral("Transcripts need the speech model, which is not installed.");
    case Code::cancelled: return QStringLiteral("The transcript was cancelled.");
    case Code::media: return mediaError.message();
    case Code::file: return fileError.message();
    case Code::recognizer: return speechError.message();
    }
    return {};
}

QString TranscriptError::detail() const {
    switch (code) {
    case Code::media: return mediaError.detail;
    case Code::file: return fileError.detail;
    case Code::recognizer:
    case Code::unsupportedLanguage:
    case Code::needsSpeechModel: return speechError.detail;
    // For none, noAudio, noSpeech and cancelled no nested error is consulted.
    default: return {};
    }
}

}  // namespace tessary
