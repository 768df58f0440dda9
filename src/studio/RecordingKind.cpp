/*
 * Works out what kind of recording a movie is, when it last changed and which privacy hiding its
 * picture needs, from the movie and its sidecars. Both detectKind overloads share detect, which
 * goes from the recorded layout to the camera track and last to the picture size; they differ only
 * in where the size comes from. hidesScreen and pictureState take their style from the same
 * helper, so they agree on what is hidden.
 */
#include "studio/RecordingKind.h"

#include "document/EditStore.h"
#include "document/PrivacyTrack.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "render/LookState.h"
#include "render/OpenedRecording.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <span>

namespace tessary {

// The bounds must follow the enum: a kind with a raw value above 5 would come back as none until
// they are raised.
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

// A missing file or an unreadable time gives 0, which loses to any later time in changeStamp and
// means unscanned in pictureState. 1500 ms gives 1.5.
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
    // Only the first frame's layout is consulted. Camera mode does not settle the kind, so it
    // falls through to the regions and the size.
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
    // Sizes are fractions of the canvas, with 0.999 absorbing rounding: a region 1.0 wide and 0.5
    // high gives dual, one 0.3 wide gives desktop, and 1.0 by 1.0 matches neither test.
    if (std::any_of(regions.begin(), regions.end(), fullWidthBand)) return RecordingKind::dual;
    if (std::any_of(regions.begin(), regions.end(), narrow)) return RecordingKind::desktop;

    // Asked this late because the path overload has to probe the movie file for it, which is
    // spared when the sidecars decide.
    const std::optional<NaturalSize> size = naturalSize();
    if (!size) return RecordingKind::cameraVertical;
    // The comparison is strict, so a square picture counts as vertical, as does a movie without a
    // readable size.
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
    // Saving an edit moves the stamp even though the movie itself is untouched; it is 0 when
    // neither file exists.
    return std::max(modificationSeconds(moviePath), modificationSeconds(files::sidecarPath(moviePath, EditStore::suffix)));
}

namespace {

DesktopStyle styleOf(const OpenedRecording& recording, const std::optional<EditDocument>& stored) {
    // Without a stored edit an empty document stands in, so the style still takes the recording's
    // sources into account.
    return stored ? editedDesktopStyle(*stored, recording.sources) : editedDesktopStyle(EditDocument(0), recording.sources);
}

}  // namespace

std::optional<EditDocument> storedEdit(const QString& moviePath) {
    auto loaded = EditStore::load(moviePath);
    // Every load failure is treated like having no edit; the reason is not passed on.
    if (!loaded) return std::nullopt;
    return std::move(*loaded);
}

bool hidesScreen(const OpenedRecording& recording, const std::optional<EditDocument>& stored) {
    if (!recording.isDesktop()) return false;
    const DesktopStyle style = styleOf(recording, stored);
    return style.hideSensitive || style.hideFaces;
}

QString pictureState(const OpenedRecording& recording, const std::optional<EditDocument>& stored) {
    if (!recording.isDesktop()) return {};
    const DesktopStyle style = styleOf(recording, stored);
    QString state = QStringLiteral("desktop");
    if (style.hideSensitive) state += QStringLiteral("-text");
    if (style.hideFaces) state += QStringLiteral("-faces");
    // With nothing hidden the scan has no effect on the picture, so its time is left out and a new
    // scan does not change the state.
    if (!style.hideSensitive && !style.hideFaces) return state;
    const double scanned = modificationSeconds(files::sidecarPath(recording.moviePath, PrivacyStore::suffix));
    if (!(scanned > 0)) return state + QStringLiteral("-unscanned");
    return state + QStringLiteral("-scan") + QString::number(static_cast<long long>(std::trunc(scanned)));
}

}  // namespace RecordingProbe
}  // namespace tessary
