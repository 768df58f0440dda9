#pragma once

#include "platform/image/Frame.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <functional>
#include <memory>

namespace tessary {

class MovieWriter;

// Writes one raw source of a recording (the screen or the camera, unchanged) into its own
// QuickTime movie beside the recording, so the editor can compose the canvas again later. It
// shares the recording's time base: the movie's time zero is the recording's first frame and
// every frame keeps the recording's presentation time (paused stretches removed).
//
// Nothing is created on disk until the first frame; that frame fixes the movie's size, and
// frames of another size are dropped. H.264 (a hardware encoder at the bit rate when one works,
// else x264's fastest settings at a constant quantizer: the editor decodes the movie again, and
// without rate control it costs the least) with a key frame every second; the file is crash
// safe while it is written. The movie is written in the background: its encoder
// runs at a lower priority and queues only a few frames, so when the cores are short a source
// movie loses frames before the recording's own movie does.
//
// Threads: every call is made on the recorder's queue. The completion of finish() runs on the
// movie writer's thread, or at once on the caller's thread when there was nothing to finish.
// A source writer is used for one recording and then discarded.
class SourceWriter {
public:
    // `encoderThreads` is what the movie's encoder may use (the recorder decides it for all of
    // a recording's encoders). `quantizer` is the software encoder's constant quantizer (0: it
    // keeps the bit rate too).
    SourceWriter(QString url, int bitrate, int fps, int encoderThreads, int quantizer = 0);
    ~SourceWriter();  // cancels a movie that was neither finished nor cancelled
    SourceWriter(const SourceWriter&) = delete;
    SourceWriter& operator=(const SourceWriter&) = delete;

    const QString& url() const { return m_url; }
    int bitrate() const { return m_bitrate; }
    int fps() const { return m_fps; }
    bool failed() const { return m_failed; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Whether a frame was queued for the movie: without one there is no movie to finish.
    bool hasPicture() const { return m_last.isValid(); }

    // Appends `frame` at presentation time `time`; `sessionStart` is the recording's first
    // frame time. Opens the movie on the first call. Frames out of time order, of another size
    // than the first, or that the encoder has no room for are dropped without a word; a movie
    // that cannot be opened (or whose writing fails later) is logged once and then ignored.
    // Returns whether the frame was queued for the movie.
    bool append(const Frame& frame, MediaTime time, MediaTime sessionStart);

    // Ends the movie at the later of the last frame and `end` (the recording's last frame
    // time) and reports whether it was completed. A movie that never got a frame, failed, or
    // is no longer being written is cancelled (its file deleted) and reports false.
    void finish(MediaTime end, std::function<void(bool completed)> completion);

    // Stops writing and deletes the movie this writer made.
    void cancel();

private:
    void start(const Frame& first, MediaTime sessionStart);
    bool writing() const;

    const QString m_url;
    const int m_bitrate;
    const int m_fps;
    const int m_encoderThreads;
    const int m_quantizer;
    std::unique_ptr<MovieWriter> m_writer;
    MediaTime m_last = MediaTime::invalid();
    bool m_failed = false;
    bool m_failureLogged = false;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace tessary
