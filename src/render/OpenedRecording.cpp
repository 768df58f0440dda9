/*
 * Loads a recording's movie and the files stored beside it, then answers questions about them from
 * memory. Loading has two steps: readSidecars fetches the source description and camera track, and
 * readRest uses that description to decide which other movies and tracks to read. read does both
 * in order.
 */
#include "render/OpenedRecording.h"

#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Empty when the movie was not probed, the probe failed, or it has no video track with a positive
// size.
std::optional<Size> naturalSize(const std::optional<Result<MovieInfo, MediaError>>& info) {
    if (!info || !*info) return std::nullopt;
    const TrackInfo* video = (*info)->firstVideoTrack();
    if (!video || video->width <= 0 || video->height <= 0) return std::nullopt;
    return Size{double(video->width), double(video->height)};
}

}  // namespace

OpenedRecording OpenedRecording::read(const QString& moviePath) {
    OpenedRecording r = readSidecars(moviePath);
    r.readRest();
    return r;
}

OpenedRecording OpenedRecording::readSidecars(const QString& moviePath) {
    OpenedRecording r;
    r.moviePath = moviePath;
    if (auto sources = SourceStore::load(moviePath)) r.sources = std::move(*sources);
    // An empty track is treated like a missing one.
    if (auto track = CameraTrackStore::load(moviePath); track && !track->empty()) r.cameraTrack = std::move(*track);
    return r;
}

// Needs `sources` from readSidecars: without it the screen and camera movies are not probed.
void OpenedRecording::readRest() {
    movie = MovieInfo::probe(moviePath);
    movieRead = true;
    if (sources && sources->hasScreen) screenMovie = MovieInfo::probe(files::sidecarPath(moviePath, ".screen.mov"));
    if (sources && sources->hasCamera) cameraMovie = MovieInfo::probe(files::sidecarPath(moviePath, ".camera.mov"));
    // A pointer the desktop drew into the pictures is there already: no second one is drawn.
    const bool pointerInPicture = sources && sources->pointerInPicture;
    // Must follow the probe above, since the span is worked out from movie and movieRead; the
    // stores below are given it when loading.
    const std::optional<double> span = sidecarSpan();
    if (auto track = CursorTrackStore::load(moviePath, span); !pointerInPicture && track && !track->t.empty())
        if (auto timeline = CursorTimeline::make(std::move(*track)))
            cursorTimeline = std::make_shared<const CursorTimeline>(std::move(*timeline));
    // Sizes are noted only for recordings with both pictures, and each only if its movie could be
    // measured, so the map may hold a single entry.
    if (sources && sources->hasScreen && sources->hasCamera) {
        if (auto s = naturalSize(screenMovie)) sourceSizes[FullscreenTarget::screen] = *s;
        if (auto s = naturalSize(cameraMovie)) sourceSizes[FullscreenTarget::camera] = *s;
    }
    if (isDesktop()) {
        if (auto stored = PrivacyStore::load(moviePath, span)) privacy = std::move(*stored);
        if (auto stored = FaceTrackStore::load(moviePath, span)) face = std::move(*stored);
    }
}

bool OpenedRecording::fits(const EditDocument& document) const {
    const double end = document.segments.empty() ? 0 : document.segments.back().end;
    return std::abs(end - duration().value_or(0.0)) < 0.25;
}

EditDocument OpenedRecording::startingEdit() const {
    EditDocument fresh(duration().value_or(0.0));
    // The track notes that the pointer was not shown, so the new edit starts with it hidden.
    if (cursorTimeline && !cursorTimeline->track().showsCursor) {
        CursorSettings hidden;
        hidden.hidden = true;
        fresh.cursor = hidden;
    }
    return fresh;
}

std::optional<double> OpenedRecording::duration() const {
    if (!movie || !movie->duration.isValid() || movie->noMedia) return std::nullopt;
    return movie->duration.seconds();
}

// No value means the length cannot be relied on yet, because the movie is unread or truncated. A
// movie that was read but has no usable duration gives 0 instead.
std::optional<double> OpenedRecording::sidecarSpan() const {
    if (!movieRead || (movie && movie->truncated)) return std::nullopt;
    return duration().value_or(0.0);
}

std::optional<int> OpenedRecording::voiceTrack() const {
    if (!movie) return std::nullopt;
    const TrackInfo* mic = movie->firstMonoAudioTrack();
    if (!mic) return std::nullopt;
    return mic->trackId;
}

// One region of full width but less than full height is enough: 1 × 0.5 counts, while 1 × 1 and
// 0.3 × 0.3 do not. The 0.999 limits absorb rounding.
bool OpenedRecording::hasSplit() const {
    if (!cameraTrack) return false;
    return std::any_of(cameraTrack->begin(), cameraTrack->end(),
                       [](const CameraRegion& r) { return r.rect.height() < 0.999 && r.rect.width() > 0.999; });
}

std::optional<Size> OpenedRecording::screenSize() const {
    if (!isDesktop()) return std::nullopt;
    if (auto natural = naturalSize(screenMovie)) return sources->screenSize(*natural);
    return std::nullopt;
}

// A square picture, or no video at all, counts as not landscape.
bool OpenedRecording::isLandscape() const {
    const TrackInfo* v = video();
    return v && v->width > 0 && v->height > 0 && v->height < v->width;
}

// Measured rates are sorted into two: 59.94 gives 60, while exactly 45, anything lower or no
// usable video gives 30.
int OpenedRecording::recordedFPS() const {
    const TrackInfo* v = video();
    return v && v->width > 0 && v->height > 0 && v->frameRate > 45 ? 60 : 30;
}

}  // namespace tessary
