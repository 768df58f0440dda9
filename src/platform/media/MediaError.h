#pragma once

#include <QString>

namespace tessary {

// What can go wrong in the media layer. Each code has one fixed message for the user; the
// library's own text (av_strerror, the encoder's name, errno) rides in `detail`, which is
// logged and never shown.
struct MediaError {
    enum class Code {
        none,
        fileExists,        // the writer never replaces a file
        cannotCreateFile,  // the file or its folder cannot be created or written
        cannotOpen,        // the file is missing or unreadable
        notMedia,          // damaged, truncated or not a movie or sound file at all
        damaged,           // a movie whose boxes declare what no movie holds or costs: never opened
        noVideoTrack,
        noAudioTrack,
        encoderUnavailable,  // the codec cannot be opened with these settings
        encodingFailed,
        decodingFailed,
        writingFailed,    // the container could not be written or finalised
        invalidSettings,  // size, rate or channel count out of range
        notWriting,       // the writer was not started, or has already ended
        cancelled,
        audioOutputUnavailable,
    };
    Code code = Code::none;
    QString path;
    QString detail;

    QString message() const;
};

}  // namespace tessary
