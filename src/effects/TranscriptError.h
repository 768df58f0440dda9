#pragma once

#include "platform/files/Files.h"
#include "platform/media/MediaError.h"
#include "platform/speech/SpeechError.h"

#include <QString>

namespace tessary {

// Why a transcript could not be made. The transcriber's own cases have fixed messages; a
// failure of a lower layer (reading the movie, the temporary file, the recogniser) is passed on
// with that layer's message, its detail logged only.
struct TranscriptError {
    enum class Code {
        none,
        unsupportedLanguage,  // "This language isn't available for transcripts on this computer."
        noAudio,              // "This recording has no sound to transcribe."
        noSpeech,             // "No speech was found in this recording."
        needsSpeechModel,     // "Transcripts need the speech model, which is not installed."
        cancelled,
        media,       // see mediaError
        file,        // see fileError (the temporary sound file)
        recognizer,  // see speechError
    };
    Code code = Code::none;
    MediaError mediaError;
    FileError fileError;
    SpeechError speechError;

    static TranscriptError fromMedia(MediaError e) { return {Code::media, std::move(e), {}, {}}; }
    static TranscriptError fromFile(FileError e) { return {Code::file, {}, std::move(e), {}}; }
    static TranscriptError fromSpeech(SpeechError e);

    QString message() const;
    QString detail() const;  // for the log, never shown
};

}  // namespace tessary
