#pragma once

#include "document/DocumentError.h"
#include "layout/CameraRegion.h"
#include "platform/core/Result.h"

#include <QString>

#include <string_view>
#include <vector>

namespace tessary {

// The ".camera.json" sidecar beside a recording: one compact JSON array of CameraRegion in
// ascending time, a list of change points (each entry holds until the next one's time).
namespace CameraTrackStore {

inline constexpr std::string_view suffix = ".camera.json";

// Writes the track (creating the ".edits" folder) atomically over an earlier sidecar. An empty
// track writes nothing, not even the folder, and succeeds. A failure is logged and returned.
// Any thread; touches only this movie's sidecar.
Status<DocumentError> save(const std::vector<CameraRegion>& track, const QString& moviePath);

// The stored track; cannotRead when there is none, cannotDecode when it is damaged. Readers
// take every failure, and an empty array, as "no camera track was recorded".
Result<std::vector<CameraRegion>, DocumentError> load(const QString& moviePath);

}  // namespace CameraTrackStore
}  // namespace tessary
