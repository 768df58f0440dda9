#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace tessary {

// Skimming frames of a recording: 16 pictures spread evenly over the shown video (the edited
// video when the edit changes the picture), at (i + 0.5) / 16 of its duration.
namespace Filmstrip {

inline constexpr int frameCount = 16;

// Makes the frames, each fitting `side` × `side` pixels with the recording's aspect ratio, on
// the calling (background) thread. `cancelled` is looked at before each frame: once it is set
// the result is none and the frames made so far are dropped. A frame that cannot be made is
// left out; a movie that cannot be opened or has no duration gives an empty strip.
std::optional<std::vector<QImage>> make(const QString& moviePath, int side, const std::atomic_bool& cancelled);

}  // namespace Filmstrip
}  // namespace tessary
