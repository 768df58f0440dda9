#pragma once

#include "document/Composition.h"
#include "platform/media/MediaTime.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace tessary {

// Where the player's sound is: the output time being heard at a moment of the steady clock.
// The sound thread writes it after every feed; the player reads it to place pictures. Guarded by
// its own lock, held only to copy it.
struct SoundClock {
    MediaTime heard;  // output time heard at `at`
    std::chrono::steady_clock::time_point at;
    double rate = 0;  // output seconds per second while running
    std::uint64_t generation = 0;
    bool running = false;  // the sound is playing (false until the first sample was heard)
};

class SoundClockShare {
public:
    SoundClock read() const {
        std::lock_guard lock(m_lock);
        return m_clock;
    }
    void write(const SoundClock& clock) {
        std::lock_guard lock(m_lock);
        m_clock = clock;
    }

private:
    mutable std::mutex m_lock;
    SoundClock m_clock;
};

// The player's sound side: a thread ("player.sound") with its own event loop that renders the
// composition's mix with the SoundMixer and keeps SoundOutput's buffer filled while playing. Its
// played-sample clock is published through the SoundClockShare: it is the player's master clock.
// When no sound output can be opened the steady clock stands in, so pictures still play.
//
// Every call is made from the owner's thread and is queued to the sound thread; nothing waits.
class SoundFeeder {
public:
    explicit SoundFeeder(std::shared_ptr<SoundClockShare> clock);
    ~SoundFeeder();
    SoundFeeder(const SoundFeeder&) = delete;
    SoundFeeder& operator=(const SoundFeeder&) = delete;

    void setMix(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix);
    // Plays from output time `from` at `rate` (pitch kept); the clock runs once sound is heard.
    void start(MediaTime from, double rate, std::uint64_t generation);
    // Stops at once, dropping what waits in the output.
    void stop(std::uint64_t generation);

private:
    class Worker;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;  // lives on m_thread
};

}  // namespace tessary
