#pragma once

#include "capture/CursorTimeline.h"
#include "document/EditDocument.h"
#include "document/FaceTrack.h"
#include "document/LayoutRegion.h"
#include "document/PrivacyTrack.h"
#include "document/SourceInfo.h"
#include "layout/CameraRegion.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieInfo.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// A recording as it was found when it was opened: the facts of its movie and of the separately
// recorded screen and camera movies, and the sidecars that the recording session wrote once and
// nothing changes later (sources, camera track, pointer track, the scans of a desktop
// recording). Read once and shared, read-only, by the editor, its rebuilds and exports, and the
// library's edited pictures, so that none of them reads the same headers again.
//
// Usage:
//     OpenedRecording r = OpenedRecording::read(path);   // any thread; never fails
//     if (auto d = r.duration()) ...
//
// What changes while a recording is open is not held here: the edit document, the voice-isolated
// sound (written by a job), and scans made after opening.
struct OpenedRecording {
    QString moviePath;
    // The movie's facts, or why they cannot be read.
    Result<MovieInfo, MediaError> movie = MediaError{MediaError::Code::cannotOpen, {}, {}};
    bool movieRead = false;  // `movie` holds what reading it found (readRest() ran)
    // The separately recorded movies the sources name (".screen.mov", ".camera.mov"); absent when
    // the sources do not name them, an error when named but unreadable.
    std::optional<Result<MovieInfo, MediaError>> screenMovie;
    std::optional<Result<MovieInfo, MediaError>> cameraMovie;
    std::optional<SourceInfo> sources;
    std::optional<std::vector<CameraRegion>> cameraTrack;  // none when absent, damaged or empty
    std::shared_ptr<const CursorTimeline> cursorTimeline;  // none when the pointer is in the picture
    std::optional<PrivacyTrack> privacy;                   // desktop recordings only
    std::optional<FaceTrack> face;                         // desktop recordings only
    // The natural sizes of the separate screen and camera movies of a recording that has both.
    std::map<FullscreenTarget, Size> sourceSizes;

    // Everything of the recording at `moviePath`; any thread. Unreadable parts are left out.
    static OpenedRecording read(const QString& moviePath);
    // Only the small sidecars the editor needs at once (sources, camera track); `readRest` adds
    // the movies, the pointer track and the scans.
    static OpenedRecording readSidecars(const QString& moviePath);
    void readRest();

    // The movie's duration in seconds, when it can be read and it holds media.
    std::optional<double> duration() const;
    // What the lists of the tracks beside the movie are bounded by (see sidecar::listBound): the
    // movie's duration; 0 for a movie that does not open or holds nothing; none (the fixed bound)
    // before the movie was read, and for one cut short, whose tracks may reach past what decodes.
    std::optional<double> sidecarSpan() const;
    // The movie ends before the media its header describes; only what decodes is used.
    bool truncated() const { return movie && movie->truncated; }
    const TrackInfo* video() const { return movie ? movie->firstVideoTrack() : nullptr; }
    // The container track ID of the microphone (the first sound track with one channel).
    std::optional<int> voiceTrack() const;
    bool isDesktop() const { return sources && sources->isDesktop(); }
    // The recording is wider than high.
    bool isLandscape() const;
    // The rate the recording was made at: 60 above 45 frames a second, else 30.
    int recordedFPS() const;
    // The camera once filled a full-width band (a region less than 0.999 high and more than
    // 0.999 wide): a fullscreen region has a camera picture to show.
    bool hasSplit() const;
    // The recorded screen's size in the edit, for a desktop recording with a readable screen movie.
    std::optional<Size> screenSize() const;

    // A stored edit belongs to this version of the recording: its last segment ends less than
    // 0.25 s from the movie's end.
    bool fits(const EditDocument& document) const;
    // The edit a recording starts with when it has none that fits: the whole movie, and the
    // pointer left out of the picture when the recorded track says it was not shown.
    EditDocument startingEdit() const;
};

}  // namespace tessary
