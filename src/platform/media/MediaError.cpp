/*
 * Turns an error code into the sentence shown to the user. Only the code decides the text; path
 * and detail play no part in it. The switch names every code and has no default, so a compiler
 * that checks enum switches can point out a new code left without a message.
 */
#include "platform/media/MediaError.h"

namespace tessary {

QString MediaError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::fileExists: return QStringLiteral("A file with this name already exists.");
    case Code::cannotCreateFile: return QStringLiteral("The movie file could not be created.");
    case Code::cannotOpen: return QStringLiteral("The file could not be opened.");
    // Both codes share one sentence, so only the code itself tells them apart.
    case Code::notMedia:
    case Code::damaged: return QStringLiteral("The file is damaged or is not a movie.");
    case Code::noVideoTrack: return QStringLiteral("The movie has no picture.");
    case Code::noAudioTrack: return QStringLiteral("The movie has no sound.");
    case Code::encoderUnavailable: return QStringLiteral("The video encoder could not be set up.");
    case Code::encodingFailed: return QStringLiteral("The movie could not be encoded.");
    case Code::decodingFailed: return QStringLiteral("The movie could not be read.");
    case Code::writingFailed: return QStringLiteral("The movie file could not be written.");
    case Code::invalidSettings: return QStringLiteral("The movie settings are not valid.");
    case Code::notWriting: return QStringLiteral("The movie is not being written.");
    case Code::cancelled: return QStringLiteral("Writing the movie was cancelled.");
    case Code::audioOutputUnavailable: return QStringLiteral("No sound output is available.");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace tessary
