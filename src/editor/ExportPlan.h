#pragma once

#include "capture/RecorderError.h"
#include "document/EditDocument.h"
#include "platform/media/MediaError.h"

#include <QString>

namespace tessary {

// Why an export of the edit ended without a file. The export's own case has a fixed message;
// the render's and the engine's failures carry theirs.
struct ExportError {
    enum class Code {
        none,
        sensitiveTextNotFound,  // the style hides sensitive text or faces but no scan result exists
        render,                 // the edit could not be built; see `media`
        engine,                 // the movie or GIF could not be written; see `engine`
    };
    Code code = Code::none;
    MediaError media;
    RecorderError engine;

    QString message() const;
    QString detail() const;  // for the log, never shown
};

// What the export needs to know of the recording, besides the document.
struct ExportFacts {
    bool hasSplit = false;           // the camera once filled a full-width band
    bool hasCursorTimeline = false;  // the pointer was recorded separately
    bool isDesktop = false;          // a desktop recording with its screen movie
};

// Whether the frames of `document` need the edit's frame renderer at all; tested in this order:
// a camera look that is not neutral, an active divider over a split picture, a zoom, a shown
// recorded pointer, enabled captions with words, a fullscreen stretch, a desktop recording, a
// stored transition. Otherwise the recorded picture is exported as it is.
bool needsFrameProcessing(const EditDocument& document, const ExportFacts& facts);

}  // namespace tessary
