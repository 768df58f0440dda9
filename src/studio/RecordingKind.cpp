#include "studio/RecordingKind.h"

#include "document/CameraTrackStore.h"
#include "document/EditStore.h"
#include "document/SourceInfo.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"

#include <QFileInfo>

#include <algorithm>

namespace tessary {

std::optional<RecordingKind> recordingKindFromRaw(int raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<RecordingKind>(raw);
}

namespace RecordingProbe {

namespace {

std::optional<NaturalSize> probeNaturalSize(const QString& moviePath) {
    auto info = MovieInfo::probe(moviePath);
    if (!info) return std::nullopt;
    const TrackInfo* video = info->firstVideoTrack();
    if (!video) return std::nullopt;
    return NaturalSize{video->width, video->height};
}

double modificationSeconds(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return 0;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid()) return 0;
    return double(modified.toMSecsSinceEpoch()) / 1000.0;
}

template <class SizeOf>
RecordingKind detect(const QString& moviePath, SizeOf naturalSize) {
    if (auto sources = SourceStore::load(moviePath); sources && !sources->frames.empty()) {
        switch (sources->frames.front().layout.mode) {
        case CaptureMode::dual: return RecordingKind::dual;
        case CaptureMode::desktop: return RecordingKind::desktop;
        case CaptureMode::camera: break;
        }
    }
    // A missing or damaged track means none was recorded.
    const std::vector<CameraRegion> regions = CameraTrackStore::load(moviePath).valueOr({});
    // The full-width test runs over every region before the narrow one: a recording that was
    // ever split counts as dual even when it also held a small camera window.
    const auto fullWidthBand = [](const CameraRegion& r) { return r.rect.size.width > 0.999 && r.rect.size.height < 0.999; };
    const auto narrow = [](const CameraRegion& r) { return r.rect.size.width < 0.999; };
    if (std::any_of(regions.begin(), regions.end(), fullWidthBand)) return RecordingKind::dual;
    if (std::any_of(regions.begin(), regions.end(), narrow)) return RecordingKind::desktop;

    const std::optional<NaturalSize> size = naturalSize();
    if (!size) return RecordingKind::cameraVertical;
    return size->width > size->height ? RecordingKind::cameraLandscape : RecordingKind::cameraVertical;
}

}  // namespace

RecordingKind detectKind(const QString& moviePath) {
    return detect(moviePath, [&] { return probeNaturalSize(moviePath); });
}

RecordingKind detectKind(const QString& moviePath, const std::function<std::optional<NaturalSize>()>& naturalSize) {
    return detect(moviePath, naturalSize);
}

double changeStamp(const QString& moviePath) {
    return std::max(modificationSeconds(moviePath), modificationSeconds(files::sidecarPath(moviePath, EditStore::suffix)));
}

}  // namespace RecordingProbe
}  // namespace tessary
