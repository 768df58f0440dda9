#pragma once

#include <atomic>
#include <memory>

namespace tessary {

// Stops the movie reads of worker threads from their owner's thread, so that an owner that is
// going away never waits for a long read.
//
//   ReadStop m_stop;                                       // the owner's
//   pool.start([stop = m_stop] {                           // a copy shares the stop
//       ReadStop::Scope reads(stop);
//       auto info = MovieInfo::probe(path);                // cancelled once stop.request() ran
//   });
//   m_stop.request(); pool.waitForDone();                  // in the owner's destructor
//
// Every movie or sound file the media layer opens on a thread while a scope lives there obeys
// that scope's stop for as long as the file stays open: once the stop is requested, the read
// under way (opening the file, or the next packet) fails with MediaError::cancelled, and so
// does every later one. A request reaches a read at its next access to the file; work between
// two accesses (decoding one frame) finishes first. Copies share one stop; any thread may
// request it, more than once. Caption drawing on the thread obeys it too, between words.
class ReadStop {
public:
    ReadStop() : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    void request() const { m_flag->store(true); }
    bool requested() const { return m_flag->load(); }

    class Scope {
    public:
        explicit Scope(const ReadStop& stop);
        // A stop owned elsewhere (an export's cancel flag), which must outlive the scope.
        explicit Scope(const std::atomic_bool* stop);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const std::atomic_bool> m_outer;  // the scope this one hides, restored after it
    };

    // The stop of the innermost scope alive on the calling thread; null when there is none.
    static std::shared_ptr<const std::atomic_bool> current();

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

}  // namespace tessary
