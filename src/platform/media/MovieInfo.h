#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tessary {

enum class TrackKind {
    other = 1,  // subtitles, data, timecode
    video,
    audio,
};

// One track of a movie as its container describes it.
struct TrackInfo {
    int trackId = 0;  // the container's track ID (1-based in MP4 and QuickTime)
    int index = 0;    // position among all tracks of the file
    TrackKind kind = TrackKind::other;
    QString codec;             // FFmpeg codec name: "h264", "hevc", "prores", "aac", "pcm_s16le", ...
    QString profile;           // "High", "Main", "LC", ... or empty
    MediaTimeRange timeRange;  // the track's own start and duration
    // video
    int width = 0;  // natural size, stored pixels (no rotation applied)
    int height = 0;
    double frameRate = 0;  // nominal frames per second; 0 when unknown
    std::int64_t frameCount = 0;
    QString colorPrimaries;  // FFmpeg names: "bt709", ...; empty when untagged
    QString colorTransfer;   // "iec61966-2-1", ...
    QString colorMatrix;     // "bt709", ...
    // audio
    int sampleRate = 0;
    int channels = 0;
    std::int64_t bitrate = 0;  // bits per second; 0 when unknown
};

// What a movie or sound file holds. Probing reads the container header only (and decodes
// nothing), so it is cheap; a non-media file, or one whose header is damaged, gives notMedia
// (or cannotOpen when it cannot be read), never a crash.
//
// A file cut short (a copy that stopped half way, a disk that filled) may still carry a header
// that describes all of it. Its media then ends where the first sample whose bytes are not all
// in the file begins: `truncated` is set, and `duration` and every track's range end there, so
// that whatever plays or exports it takes only what really decodes.
struct MovieInfo {
    QString path;
    QString format;          // container names, "mov,mp4,m4a,3gp,3g2,mj2"
    MediaTime duration;      // the whole movie's duration, as far as it decodes
    bool truncated = false;  // the file ends before the media its header describes
    // The file describes its tracks but holds not one whole picture of them (a sound-only file:
    // not one whole sound sample): a movie stopped between its header and its first media, or
    // inside its first fragment (a recording killed in its first half second), or one cut off
    // before it. It opens, but there is nothing to show.
    bool noMedia = false;
    std::vector<TrackInfo> tracks;  // in the file's track order

    static Result<MovieInfo, MediaError> probe(const QString& path);

    std::vector<TrackInfo> videoTracks() const;
    std::vector<TrackInfo> audioTracks() const;
    const TrackInfo* firstVideoTrack() const;
    const TrackInfo* firstAudioTrack() const;
    // The first sound track with exactly one channel (the microphone of a recording).
    const TrackInfo* firstMonoAudioTrack() const;
    const TrackInfo* track(int trackId) const;
};

}  // namespace tessary
