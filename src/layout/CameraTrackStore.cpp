/*
 * Stores a movie's camera track as JSON beside the movie and reads it back. Both directions build
 * the path from the movie path and the same suffix, and the text is fully encoded before the
 * sidecar is written.
 */
#include "layout/CameraTrackStore.h"

#include "layout/LayoutLog.h"
#include "platform/files/Files.h"

namespace tessary {

void CameraTrackStore::save(const std::vector<CameraRegion>& track, const QString& moviePath) {
    // A sidecar from an earlier save stays as it is, so saving an empty track does not clear a
    // stored one.
    if (track.empty()) return;
    // The folder may already exist; a real failure shows up as a failed write below.
    (void)files::ensureFolder(files::sidecarFolder(moviePath));
    auto text = encodeJsonText(track);
    if (!text) {
        qCWarning(logLayout) << "camera track not saved:" << QString::fromStdString(text.error().message());
        return;
    }
    auto written = files::writeAtomically(files::sidecarPath(moviePath, suffix), QByteArray::fromStdString(*text));
    if (!written) qCWarning(logLayout) << "camera track not saved:" << written.error().message();
}

std::vector<CameraRegion> CameraTrackStore::load(const QString& moviePath) {
    auto bytes = files::readAll(files::sidecarPath(moviePath, suffix));
    if (!bytes) return {};
    auto track = decodeJson<std::vector<CameraRegion>>(std::string_view(bytes->constData(), std::size_t(bytes->size())));
    if (!track) return {};
    return std::move(*track);
}

} // namespace tessary
