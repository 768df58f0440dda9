#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

class SoundPlayback;

// Audible scrubbing: while the user drags the playhead of the paused editor, the sound under it
// is heard as short snippets that follow the drag, forwards or backwards, faster or slower,
// like tape under a finger. Keeps a decoded low-rate copy of the sound in memory and plays
// snippets through its own playback stream (opened with the first snippet, silent between
// snippets); it never touches the editor's player.
//
//   scrub.setGain(volume);
//   scrub.prepare(heardFile);   // decodes once, in the background
//   scrub.move(seconds);        // every drag position; the first one only sets the reference
//   scrub.reset();              // the heard sound changed
//
// Threads: every call on the main thread (which needs a running event loop for the decoded
// sound to arrive). Only the decode runs elsewhere, on a worker thread; it touches no member
// and hands its result back to the main thread, where it is dropped when reset() came between.
class ScrubAudio {
public:
    static constexpr int sampleRate = 24000;  // of the decoded copy and of every snippet

    // A snippet to play: `span` seconds of the sound starting at `start` (negative: played
    // backwards from `start`), squeezed or stretched into `length` seconds of playing time.
    struct Snippet {
        double start = 0;
        double span = 0;
        double length = 0;
        friend bool operator==(const Snippet&, const Snippet&) = default;
    };
    // A drag position (seconds of the sound) and when it arrived (host seconds).
    struct Position {
        double time = 0;
        double at = 0;
    };

    ScrubAudio();
    ~ScrubAudio();
    ScrubAudio(const ScrubAudio&) = delete;
    ScrubAudio& operator=(const ScrubAudio&) = delete;

    // Starts decoding the file's first sound track unless a decode has already started or
    // finished since the last reset(). Returns at once.
    void prepare(const QString& path);
    // The drag reached `seconds`; may schedule one snippet. `now`: host seconds (none: the
    // host clock now).
    void move(double seconds, std::optional<double> now = std::nullopt);
    // Forgets the sound so that the next prepare() decodes again, and drops the snippets still
    // waiting; the playback stream keeps running.
    void reset();
    // Ends the sound of the current drag: forgets the last position and drops the snippets still
    // waiting, keeping the decoded sound for the next drag.
    void stop();
    // As reset(), and closes the playback stream (it opens again with the next snippet).
    void shutDown();

    // Linear volume of every snippet sample (any time before a move).
    void setGain(float gain) { m_gain = gain; }
    float gain() const { return m_gain; }
    // Whether the decoded sound has arrived (it may be empty: then scrubbing stays mute).
    bool isDecoded() const { return m_samples.has_value(); }

    // The host clock: monotonic seconds.
    static double hostSeconds();
    // What a move to `x` at host time `now` plays, given the previous position and until when
    // the snippets scheduled so far play; none for the first position of a drag, for a move of
    // less than 4 ms, or while more than 0.1 s of sound is still queued.
    static std::optional<Snippet> plan(const std::optional<Position>& last, double x, double now, double queuedUntil);
    // Renders a snippet from 16-bit samples at `sampleRate` into `out` (resized; linear
    // interpolation, silence outside the sound, a fade of up to 96 frames at both ends, times
    // `gain`). False, with `out` empty, when it would be 8 frames or fewer.
    static bool render(const std::vector<std::int16_t>& samples, const Snippet& snippet, float gain, std::vector<float>& out);

private:
    struct Alive {};
    static std::vector<std::int16_t> decode(const QString& path);
    bool start();

    std::unique_ptr<SoundPlayback> m_playback;
    std::optional<std::vector<std::int16_t>> m_samples;  // the heard sound, mono, 24 kHz
    std::uint64_t m_loading = 0;                         // the decode whose result is awaited; 0: none started
    std::uint64_t m_generation = 0;                      // numbers the decodes, so a reset drops a late result
    std::optional<Position> m_last;
    double m_queuedUntil = 0;  // host time when the scheduled snippets end
    float m_gain = 1;
    std::vector<float> m_snippet;  // scratch of the snippet being made
    // Expires with the object: a decode finishing after the object is gone finds it expired
    // on the main thread and drops its result.
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

}  // namespace tessary
