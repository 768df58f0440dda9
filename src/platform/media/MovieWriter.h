#pragma once

#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/Pcm.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

enum class MovieFileType {
    mp4 = 1,    // MPEG-4 (".mp4", ".m4a")
    quickTime,  // QuickTime movie (".mov")
};

enum class VideoCodec {
    h264 = 1,     // libx264, High profile, CABAC
    hevc,         // libx265
    proRes422LT,  // prores_ks, 4:2:2 10-bit
    proRes422,
    proRes422HQ,
    proRes4444,  // 4:4:4 10-bit with alpha
};

enum class AudioCodec {
    aac = 1,
    pcm16,  // signed 16-bit little-endian; QuickTime only
    pcm24,  // signed 24-bit little-endian; QuickTime only
};

struct VideoSettings {
    VideoCodec codec = VideoCodec::h264;
    int width = 0;
    int height = 0;
    int fps = 30;                 // expected frame rate; frames may still come at any times
    std::int64_t bitrate = 0;     // average bits per second; 0 for constant quality
    double quality = 0;           // 0 to 1 when `bitrate` is 0 (0: the encoder's default)
    int maxKeyFrameInterval = 0;  // at most this many frames from one key frame to the next; 0: default
    bool colorTags = true;        // tag BT.709 primaries and matrix, and the transfer below
    // Use a VAAPI encoder (H.264 or HEVC) when one opens and encodes a test frame; otherwise
    // the software encoder is used without a word. Ignored for ProRes.
    bool preferHardware = false;
    // Threads of a software encoder; 0 leaves it to the encoder (x264 takes 1.5 per core, and
    // each of its frame threads keeps whole pictures in flight).
    int encoderThreads = 0;
    // A movie that is only decoded again later (a recording's source movies): in real time
    // H.264 takes x264's fastest settings (no CABAC, no B-frames, Constrained Baseline), which
    // need a higher bit rate for the same picture. Otherwise real-time H.264 keeps High
    // profile with CABAC.
    bool intermediate = false;
    // A software H.264 encoder at this constant quantizer instead (0: not used; a hardware
    // encoder keeps `bitrate`): no rate control at all, whose look at every picture costs a
    // real-time encode a third of its time; the size follows the picture. Last, so that the
    // settings written in order above keep their places.
    int quantizer = 0;
    // The transfer tagged with `colorTags`: IEC 61966-2-1 (sRGB), which the application's own
    // movies carry, or BT.709, which players and sites read as a movie's usual one (exports).
    // The pictures are the same either way: only the tag differs.
    bool bt709Transfer = false;
};

struct AudioSettings {
    AudioCodec codec = AudioCodec::aac;
    int sampleRate = 48000;
    int channels = 1;
    int bitrate = 128000;  // bits per second, AAC only
};

struct MovieWriterSettings {
    QString path;  // created exclusively: an existing file makes start() fail and stays untouched
    // The path is an empty file its caller made for this writer (and holds claimed as its own
    // temporary): written into instead of created. Any other file there still fails start().
    bool pathReserved = false;
    MovieFileType fileType = MovieFileType::mp4;
    std::optional<VideoSettings> video;  // none: a sound-only file
    std::vector<AudioSettings> audio;    // one sound track each, in this order
    // Real time: appends never block; a frame or sound buffer that finds its queue full is
    // dropped and counted. Otherwise appends wait for room (the encoder paces the caller).
    bool realTime = false;
    // While writing, the file is a fragmented movie (a first fragment as soon as every track
    // has media, then one at least every 0.5 s and at every key frame), so a process killed at
    // any moment after the first fragment leaves a file that plays up to its last fragment,
    // less than a second short. Killed before it, the file is empty (0 bytes).
    // finish() rewrites it as a plain movie. Off: a plain movie is written directly.
    bool crashSafe = true;
    // After finish the movie header (index) comes before the media data.
    bool optimizeForNetworkUse = true;
    int videoQueueCapacity = 8;    // frames waiting for the encoder
    int audioQueueCapacity = 256;  // sound buffers waiting, over all tracks
    // BGRA frames of the track's size become the software encoder's 4:2:0 picture on the thread
    // that appends them, and wait in the queue as such: the writer's thread only encodes, a
    // waiting frame holds less than half the memory, and the BGRA frame goes back to its pool
    // at once. Otherwise (and for a hardware encoder, or ProRes) the writer's thread converts.
    bool convertsOnAppend = false;
    // The writer's thread and the encoder's own threads run at a lower priority than the rest
    // of the process: when the cores are short, this movie falls behind (and, in real time,
    // drops frames) before anything else does.
    bool background = false;
};

enum class WriterStatus {
    idle = 1,  // not started yet
    writing,
    completed,  // finish() succeeded; the file is complete
    failed,     // see error()
    cancelled,  // cancel() ran; the file is gone
};

struct MovieWriterStats {
    std::int64_t framesWritten = 0;
    std::int64_t droppedFrames = 0;        // real-time mode: queue full, or out of order
    std::int64_t droppedAudioBuffers = 0;  // real-time mode: queue full
    QString videoEncoder;                  // "libx264", "h264_vaapi", ...
};

// Writes one movie: at most one video track and any number of sound tracks, from our BGRA
// frames and interleaved PCM, each stamped with a presentation time on one clock.
//
//   MovieWriter w(settings);
//   if (auto s = w.start(); !s) show(s.error().message());
//   w.startSession(firstFrameTime);                // movie time zero
//   w.appendVideo(frame, t); w.appendAudio(0, pcm);  // from any thread, returns at once in real time
//   w.endSession(lastFrameTime);
//   w.finish([](Status<MediaError> s) { ... });    // completion on the writer's thread
//
// Threads: the caller only queues work (and, with convertsOnAppend, converts its frames).
// Pictures are converted and encoded on the writer's own thread ("moviewriter"; its label is
// "app.tessary.moviewriter"), sound on a thread of its own ("app.tessary.moviesound"), and both
// hand their packets to the file in turns. A frame handed to appendVideo() is kept (shared, not
// copied) until it is encoded; do not draw into it afterwards. PCM is copied into pooled buffers. Frames of another size than the video settings
// are scaled to fill the picture (aspect fill, centred). Sound before the session start, or after the session end, is cut off;
// a hole in a sound track's times is filled with silence, an overlap is cut off.
// The destructor cancels a writer that was neither finished nor cancelled.
class MovieWriter {
public:
    explicit MovieWriter(MovieWriterSettings settings);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Creates the file exclusively, opens the encoders and starts the writer's thread. Fails
    // with fileExists (the file keeps its bytes), cannotCreateFile, encoderUnavailable or
    // invalidSettings; after a failure nothing is left on disk by this writer.
    Status<MediaError> start();

    // The movie's time zero. Media stamped earlier is dropped. Call once, before the first append.
    void startSession(MediaTime time);
    // Media stamped later is dropped; the movie ends here. Optional; call before finish.
    void endSession(MediaTime time);

    // Queues a frame at presentation time `time`. Returns false when it is dropped: not
    // writing, before the session, not later than the previous frame, or (real time) the
    // queue is full. In non-real-time mode it waits while the queue is full. With
    // convertsOnAppend the frame is converted here and not kept.
    bool appendVideo(const Frame& frame, MediaTime time);
    // The same for a decoded 8-bit 4:2:0 picture, kept (shared) until it is encoded. One of the
    // track's size in the colours it is tagged with (BT.709, video range) is encoded as it is.
    bool appendVideo(const YuvPicture& planes, MediaTime time);
    // Queues a copy of `pcm` for sound track `track` (index into settings.audio). Any rate,
    // channel count and sample format; it is converted to the track's. Same drop rules.
    bool appendAudio(int track, const PcmView& pcm);
    // Whether a video frame appended now would be queued rather than dropped.
    bool isReadyForMoreMediaData() const;
    // Frames appended and not yet taken by the encoder: how far behind the writer is.
    int queuedVideoFrames() const;

    // Ends writing: drains the queues, flushes the encoders, closes the file and, when crash
    // safe, rewrites it as a plain movie (index in front when optimising for network use). A
    // rewrite that fails (a full disk) leaves the complete fragmented movie, which plays, and
    // still succeeds, with a logged warning. The completion runs once, on the writer's thread;
    // on failure the status becomes failed and the file is left as far as it was written: a
    // crash-safe movie is cut back to its last complete fragment, as soon as writing fails.
    void finish(std::function<void(Status<MediaError>)> completion);
    Status<MediaError> finishAndWait();
    // Stops writing at once and deletes the file. Safe to call in any state, more than once.
    void cancel();

    WriterStatus status() const;
    std::optional<MediaError> error() const;  // set when status() is failed
    MovieWriterStats stats() const;
    const MovieWriterSettings& settings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace tessary
