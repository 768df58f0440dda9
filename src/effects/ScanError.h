#pragma once

#include "platform/media/MediaError.h"
#include "platform/vision/VisionError.h"

#include <QString>

namespace tessary {

// Why a privacy or face scan of a movie ended without a track. The scans' own cases have fixed
// messages; a failure of the movie or of the engines is passed on with that layer's message.
struct ScanError {
    enum class Code {
        none,
        cancelled,
        noReadableFrame,  // the movie opened but gave no picture at all
        media,            // see mediaError: the movie could not be opened or read
        vision,           // see visionError: the text or face engine is not installed
    };
    Code code = Code::none;
    MediaError mediaError;
    VisionError visionError;

    static ScanError fromMedia(MediaError e) { return {Code::media, std::move(e), {}}; }
    static ScanError fromVision(VisionError e) { return {Code::vision, {}, std::move(e)}; }

    QString message() const;
    QString detail() const;  // for the log, never shown
};

}  // namespace tessary
