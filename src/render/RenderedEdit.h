#pragma once

#include "document/Composition.h"
#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "render/OpenedRecording.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>

namespace tessary {

// One build of an edit: the composition on the output timeline, the sound mix, and the size and
// rate the edited picture is drawn at. The editor's rebuild, the edit preview and the export
// start from it. The composition is immutable once built and shared with the player and the
// exporter's threads.
struct RenderedEdit {
    std::shared_ptr<const Composition> composition;
    std::optional<AudioMix> audioMix;  // none when no sound track got parameters
    Size renderSize;                   // pixels
    float frameRate = 30;              // 30 or 60
};

// Composition track IDs the frame functions find their pictures by.
namespace EditTrack {
inline constexpr int recorded = 1;  // the recording's picture as composed live
inline constexpr int screen = 101;  // the separately recorded screen movie
inline constexpr int camera = 102;  // the separately recorded camera movie
}  // namespace EditTrack

// Builds the composition of `document` over the recording `moviePath`: the kept segments one
// after the other at their speeds (removed ones left out) on the recorded picture, the screen and
// camera movies when a fullscreen stretch or a desktop recording needs them, and every sound
// track of the recording (the voice-isolated sound in place of the microphone when it is on and
// ready); the recorded sound reads `gain` live; the music is mixed only when `musicGain` is given;
// `clicks` (source seconds, any order) are heard at 0.8 where they fall in kept footage.
//
// Reads the movie's and the sidecars' headers only (nothing is decoded); runs on any thread and
// does not change the document. Fails with the media layer's error when a file that is needed
// cannot be read, and with invalidSettings when a segment's bounds or speed are not finite or
// its speed is not positive (such a stretch never reaches the timeline). Returns a complete
// result or nothing.
Result<RenderedEdit, MediaError> render(const EditDocument& document, const QString& moviePath,
                                        const std::shared_ptr<GainBox>& gain, const std::shared_ptr<GainBox>& musicGain,
                                        std::span<const double> clicks);
// The same over a recording opened before: its movie facts, sources and separate movies as read
// then (a separate movie it did not read is read now).
Result<RenderedEdit, MediaError> render(const EditDocument& document, const OpenedRecording& recording,
                                        const std::shared_ptr<GainBox>& gain, const std::shared_ptr<GainBox>& musicGain,
                                        std::span<const double> clicks);

}  // namespace tessary
