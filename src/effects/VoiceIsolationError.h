#pragma once

#include "platform/media/MediaError.h"

#include <QString>

namespace tessary {

// Why cleaning up a recording's voice failed. The cleanup's own cases have fixed messages; a
// failure of reading, filtering or writing the sound passes on the media layer's error.
struct VoiceIsolationError {
    enum class Code {
        none,
        unavailable,  // the filters the cleanup needs are missing from this FFmpeg
        noVoice,      // the recording has no mono sound track
        failed,       // the filter chain could not be built or a step failed without its own error
        media,        // reading, filtering or writing failed; see `mediaError`
        cancelled,    // stopped before the end; the destination was not touched
    };
    Code code = Code::none;
    MediaError mediaError;  // set for Code::media
    QString detail;         // library detail for the log, never shown

    static VoiceIsolationError fromMedia(MediaError error) {
        QString detail = error.detail;
        return {Code::media, std::move(error), std::move(detail)};
    }

    QString message() const;
};

}  // namespace tessary
