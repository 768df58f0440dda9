#include "studio/RecordingKind.h"

#include "document/EditStore.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "render/OpenedRecording.h"

#include <QFileInfo>

#include <algorithm>
#include <span>

namespace tessary {

std::optional<RecordingKind> recordingKindFromRaw(int raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<RecordingKind>(raw);
}

namespace RecordingProbe {

namespace {

struct NaturalSize {
    int width = 0;
    int height = 0;
};

std::optional<NaturalSize> naturalSizeOf(const TrackInfo* video) {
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

// `recording` needs its sidecars only; `naturalSize` is asked when the movie decides.
template <class SizeOf>
RecordingKind detect(const OpenedRecording& recording, SizeOf naturalSize) {
    if (const auto& sources = recording.sources; sources && !sources->frames.empty()) {
        switch (sources->frames.front().layout.mode) {
        case CaptureMode::dual: return RecordingKind::dual;
        case CaptureMode::desktop: return RecordingKind::desktop;
        case CaptureMode::camera: break;
        }
    }
    // A missing or damaged track means none was recorded.
    const std::span<const CameraRegion> regions = recording.cameraTrack
                                                      ? std::span<const CameraRegion>(*recording.cameraTrack)
                                                      : std::span<const CameraRegion>();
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
    return detect(OpenedRecording::readSidecars(moviePath), [&]() -> std::optional<NaturalSize> {
        auto info = MovieInfo::probe(moviePath);
        return info ? naturalSizeOf(info->firstVideoTrack()) : std::nullopt;
    });
}

RecordingKind detectKind(const OpenedRecording& recording) {
    return detect(recording, [&] { return naturalSizeOf(recording.video()); });
}

double changeStamp(const QString& moviePath) {
    return std::max(modificationSeconds(moviePath), modificationSeconds(files::sidecarPath(moviePath, EditStore::suffix)));
}

}  // namespace RecordingProbe
}  // namespace tessary
