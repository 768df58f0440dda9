/*
 * Passes camera tracks to the shared sidecar code under one suffix; an empty track returns before
 * that, so a sidecar saved earlier stays on disk.
 */
#include "document/CameraTrackStore.h"

#include "document/SidecarFile.h"

namespace tessary::CameraTrackStore {

Status<DocumentError> save(const std::vector<CameraRegion>& track, const QString& moviePath) {
    if (track.empty()) return {};
    return sidecar::save(track, moviePath, suffix, sidecar::Folder::create);
}

Result<std::vector<CameraRegion>, DocumentError> load(const QString& moviePath) {
    return sidecar::load<std::vector<CameraRegion>>(moviePath, suffix);
}

}  // namespace tessary::CameraTrackStore
