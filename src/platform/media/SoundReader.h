#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessary {

enum class SoundTrackChoice {
    first = 1,  // the first sound track in the file's order
    firstMono,  // the first sound track with one channel (the microphone of a recording)
    trackId,    // the track with Options::trackId
};

// Decodes one sound track of a movie or sound file to interleaved PCM at a requested rate,
// channel count and sample format, in buffers stamped with the presentation time of their
// first sample (a hole in the track shows as a jump in those times).
// Not thread-safe: one reader per thread. Fails with noAudioTrack when the choice finds none.
class SoundReader {
public:
    struct Options {
        SoundTrackChoice choice = SoundTrackChoice::first;
        int trackId = 0;
        PcmFormat format;                     // what the buffers hold
        std::optional<MediaTimeRange> range;  // none: the whole track
    };

    static Result<SoundReader, MediaError> open(const QString& path, Options options);
    SoundReader(SoundReader&&) noexcept;
    SoundReader& operator=(SoundReader&&) noexcept;
    ~SoundReader();

    // The next buffer, or none at the end of the track (or range). notMedia when the track
    // promises a duration but not one frame of it decodes (a damaged sample table).
    Result<std::optional<PcmBuffer>, MediaError> next();
    // Everything left, as one buffer stamped with the time of its first sample.
    Result<PcmBuffer, MediaError> readAll();

    int trackId() const;         // the container's ID of the chosen track
    int sourceChannels() const;  // channels stored in the track
    int sourceSampleRate() const;
    MediaTime duration() const;  // the track's duration

private:
    struct Impl;
    explicit SoundReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
