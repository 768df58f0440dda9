#pragma once

#include "platform/media/MediaError.h"

#include <QString>

namespace tessary {

// Why a recording could not start or finish. The recorder's own cases have fixed messages; a
// failure of the movie writer itself (the file exists, the disk is full, ...) is passed on
// with the writer's message.
struct RecorderError {
    enum class Code {
        none,
        cannotAddInput,  // the video track was refused
        noFrames,        // finished before the first frame
        notRecording,    // finish without a recording
        writer,          // the movie writer failed; see `writerError`
    };
    Code code = Code::none;
    MediaError writerError;  // set for Code::writer

    static RecorderError fromWriter(MediaError error) { return {Code::writer, std::move(error)}; }

    QString message() const;
    // Library detail for the log, never shown.
    QString detail() const { return writerError.detail; }
};

}  // namespace tessary
