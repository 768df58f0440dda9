#pragma once

#include "document/Composition.h"
#include "document/GainBox.h"
#include "document/MusicSettings.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tessary {

// Adds the song of `music` (in `musicFolder`) to `composition` over the output window
// (from, to), repeated from its beginning until the window is full, and returns its mix input:
// a fade in over min(L / 4, 0.4 s) and out over min(L / 3, 1.5 s) and the live gain `gain`.
// Nothing when the song is missing, has no sound, lasts 0.5 s or less or the window 0.1 s or
// less. Fails when the song cannot be read or a piece cannot be inserted.
Result<std::optional<AudioMixInput>, MediaError> addMusic(const MusicSettings& music, Composition& composition,
                                                          std::pair<double, double> during,
                                                          const std::shared_ptr<GainBox>& gain, const QString& musicFolder);

}  // namespace tessary
